// An object that holds itself cannot be written as JSON: nothing is written, the write answers
// false, the report names the reference and the script goes on.
var o = { name: "loop" };
o.self = o;
var f = FileSystem.getFolder(FileSystem.Temp).getChildFile("zidi-run-cyclic.json");
Console.print("written: " + f.writeObject(o));
Console.print("exists: " + f.isFile());
