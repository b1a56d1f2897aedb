var ok = "\u0041";
var broken = "\u12";
