var a = []; a[0] = a; var b = []; b[0] = b; var r = a == b;
switch (a) { case b: r = 2; }
