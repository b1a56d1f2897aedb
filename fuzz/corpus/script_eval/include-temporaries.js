include("a.js");
var r = f(A.k) && A.r[0] == A.k[0];
