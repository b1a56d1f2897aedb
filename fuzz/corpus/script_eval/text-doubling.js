var s = "aB";
for (var i = 0; i < 22; i++)
    s = s + s;
for (var i = 0; i < 22; i++)
    s = s + s;
var words = s.splitCamelCase();
