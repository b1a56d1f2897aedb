// A device never ends: reading it fails at the call instead of filling the memory.
var zero = FileSystem.fromAbsolutePath("/dev/zero");
Console.print("is a file: " + zero.isFile());
var text = zero.loadAsString();
