// A device never ends: reading it gives what a missing file gives instead of filling the
// memory, the report names the limit and the script goes on.
var zero = FileSystem.fromAbsolutePath("/dev/zero");
Console.print("is a file: " + zero.isFile());
var text = zero.loadAsString();
Console.print("read: " + text.length);
