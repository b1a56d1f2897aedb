// A missing method is named, and so is the file it is called in.
include("include/Sum.js");
Console.print("before");
Console.print(total([1, 2, 3]));
