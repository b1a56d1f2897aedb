// Neural networks by id: a dense model built from layer descriptions and given weights, run on a
// number, an array and Buffers; a second handle on the same id sees the same model; loads that
// fail leave the model as it was and raise no script error, while a NAM document without usable
// weights makes a silent model that replaces it.
var nn = Engine.createNeuralNetwork("dense");
Console.print("before a model: " + typeof nn.process([1.0, 2.0]));

nn.build([{"type": "Linear", "name": "0", "inputs": 2, "outputs": 1, "isActivation": false}]);
nn.loadWeights({"0.weight": [[0.5, 0.25]], "0.bias": [0.125]});
Console.print("array of two: " + nn.process([1.0, 2.0]));
Console.print("array of one: " + nn.process([1.0]) + ", of three: " + nn.process([1.0, 2.0, 3.0]));

var exact = Buffer.create(2);
exact[0] = 1.0;
exact[1] = 2.0;
var longer = Buffer.create(3);
longer[0] = 2.0;
longer[1] = 4.0;
longer[2] = 100.0;
Console.print("Buffer of two: " + nn.process(exact) + ", of three: " + nn.process(longer));

var other = Engine.createNeuralNetwork("dense");
other.loadWeights({"0.weight": [[1.0, 1.0]], "0.bias": [0.0]});
Console.print("after the other handle's weights: " + nn.process([1.0, 2.0]));

nn.loadWeights({"something": "else"});
nn.loadWeights("not a weights document");
nn.build([{"type": "Conv", "name": "0", "inputs": 2, "outputs": 1, "isActivation": false}]);
nn.loadTensorFlowModel({"layers": 5});
Console.print("after failed loads: " + nn.process([1.0, 2.0]));
Console.print(JSON.stringify(nn.getModelJSON()));
nn.loadNAMModel({"weights": [1, 2, 3]});
Console.print("a NAM document without its weights: " + nn.process(0.5) + ", " + JSON.stringify(nn.getModelJSON()));

// A model with two outputs writes them into one Buffer, the same on every call.
var wide = Engine.createNeuralNetwork("wide");
wide.loadPytorchModel({"layers": "Sequential(\n  (0): Linear(in_features=1, out_features=2, bias=True)\n  (1): ReLU()\n)",
                       "weights": {"0.weight": [[1.0], [-2.0]], "0.bias": [0.5, 1.0]}});
var out = wide.process(3.0);
Console.print("two outputs: " + out[0] + " " + out[1]);
Console.print("same Buffer: " + (wide.process(-1.0) == out) + ", now " + out[0] + " " + out[1]);
Console.print(JSON.stringify(wide.getModelJSON()));

wide.clearModel();
Console.print("cleared: " + JSON.stringify(wide.getModelJSON()));
Console.print("no FFT: " + JSON.stringify(wide.processFFTSpectrum(0, 4, 4)));
