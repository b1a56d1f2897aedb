// Driving a network by hand: buffers as channels, and what is refused. The network here gets
// no channels from its module, so preparing it leaves it silent and buffers keep their samples.
const var n = Engine.createDspNetwork("net");
n.createFromJSON({ "FactoryPath": "core.gain", "ID": "gain" }, "net");
n.setParameterDataFromJSON({ "gain.Gain": -6.0206 });

const var left = Buffer.create(8);
const var right = Buffer.create(8);
left[0] = 1.0;
right[0] = 1.0;

n.prepareToPlay(44100.0, 4);
n.processBlock([left, "not a buffer", right]);
Console.print("without channels: " + left[0] + " " + right[0]);

// Anything but an array, and arrays without buffers, do nothing.
n.processBlock(left);
n.processBlock([]);
n.processBlock([1, 2]);
Console.print("still: " + left[0]);

n.processBlock([left, Buffer.create(4)]);
