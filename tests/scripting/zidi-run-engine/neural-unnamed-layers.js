// Layers built without names are named by their position, so that each Linear layer gets its
// own weights; a one-input model takes a number, an array of one number or a Buffer.
var nn = Engine.createNeuralNetwork("unnamed");
nn.build([{"type": "Linear", "inputs": 1, "outputs": 2},
          {"type": "ReLU", "inputs": 2, "outputs": 2, "isActivation": true},
          {"type": "Linear", "inputs": 2, "outputs": 1}]);
nn.loadWeights({"0.weight": [[1.0], [2.0]], "0.bias": [0.0, 0.5],
                "2.weight": [[1.0, 10.0]], "2.bias": [0.25]});

var b = Buffer.create(4);
b[0] = 0.5;
Console.print("number: " + nn.process(0.5) + ", array: " + nn.process([0.5]) + ", Buffer: " + nn.process(b));
Console.print("array of two: " + nn.process([0.5, 0.5]));

// A weights document that misses a layer says which key it lacks; the model keeps its weights.
nn.loadWeights({"0.weight": [[1.0], [2.0]], "0.bias": [0.0, 0.5]});
nn.build([{"type": "Linear", "inputs": 1, "outputs": 2}, {"type": "Softplus", "inputs": 2, "outputs": 2}]);
Console.print("kept: " + nn.process(0.5));
