// Assigning far past the end of an array is refused instead of filling gigabytes.
var a = [];
a[1000] = 1;
Console.print(a.length);
a[1e9] = 1;
