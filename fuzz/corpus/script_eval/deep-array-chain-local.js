function f() { var o = []; for (var i = 0; i < 1000000; i++) o = [o]; return 1; }
var r = f();
