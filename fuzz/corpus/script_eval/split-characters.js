// More pieces than a split may give: refused with a located error.
var s = "ab";
for (var i = 0; i < 23; i++)
    s = s + s;
var pieces = s.split("");
