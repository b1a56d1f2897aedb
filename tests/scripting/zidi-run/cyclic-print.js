// An object that holds itself cannot be printed: a located report names the reference, nothing
// is printed for it and the script goes on.
var o = { name: "loop" };
o.self = o;
Console.print("before");
Console.print(o);
Console.print("after");
