// A sample rate of 0 would divide the median lengths by zero.
var b = Buffer.create(100);
Console.print(b.decompose(44100).length);
b.decompose(0);
