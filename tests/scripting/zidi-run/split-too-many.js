// A 64M-character text split into characters would take gigabytes of pieces.
var s = "ab";
for (var i = 0; i < 25; i++)
    s = s + s;
Console.print(s.length);
Console.print(s.split("x").length);
var pieces = s.split("");
