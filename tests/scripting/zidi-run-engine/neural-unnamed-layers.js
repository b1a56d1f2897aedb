// Layers built without names keep an empty name, so two unnamed Linear layers read the same
// ".weight" and ".bias"; a one-input model reads its input as a number (an array or a Buffer
// reads as 0).
var nn = Engine.createNeuralNetwork("unnamed");
nn.build([{"type": "Linear", "inputs": 1, "outputs": 1}, {"type": "Linear", "inputs": 1, "outputs": 1}]);
nn.loadWeights({".weight": [[2.0]], ".bias": [0.25]});

var b = Buffer.create(4);
b[0] = 0.5;
Console.print("number: " + nn.process(0.5) + ", array: " + nn.process([0.5]) + ", Buffer: " + nn.process(b));

// A weights document that misses a layer says which key it lacks; the model keeps its weights.
nn.loadWeights({"0.weight": [[1.0]], "0.bias": [0.0]});
nn.build([{"type": "Linear", "inputs": 1, "outputs": 2}, {"type": "Softplus", "inputs": 2, "outputs": 2}]);
Console.print("kept: " + nn.process(0.5));
