// A Buffer index past its end is a located error.
const var b = Buffer.create(4);
b[1] = 0.5;
Console.print(b[1]);
b[10] = 1.0;
