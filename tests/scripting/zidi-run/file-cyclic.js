// An object that holds itself cannot be written as JSON: nothing is written.
var o = { name: "loop" };
o.self = o;
var f = FileSystem.getFolder(FileSystem.Temp).getChildFile("zidi-run-cyclic.json");
f.writeObject(o);
