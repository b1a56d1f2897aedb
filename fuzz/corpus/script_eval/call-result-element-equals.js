var x = {a: 1};
function f() { return [x]; }
var r = f()[0] == x;
