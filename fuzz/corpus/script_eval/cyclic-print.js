// An object that holds itself cannot be printed: a located error names the reference.
var o = { name: "loop" };
o.self = o;
Console.print("before");
Console.print(o);
