var a = [1, 2];
a[2] = a;
var s = trace(a);
