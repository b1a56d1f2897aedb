// Shared values are written twice; a cycle through an array is an error, for JSON.stringify and trace alike.
var shared = { x: 1 };
Console.print(JSON.stringify([shared, shared]));
var a = [1, { b: [] }];
a[1].b[0] = a;
var s = JSON.stringify(a);
