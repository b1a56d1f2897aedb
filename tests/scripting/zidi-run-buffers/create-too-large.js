// A buffer of a billion samples would take four gigabytes.
Console.print(Buffer.create(1000).length);
var b = Buffer.create(1e9);
