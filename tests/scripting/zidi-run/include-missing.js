// A misspelt include is an error, not an empty script.
include("Helpres.js");
Console.print("not reached");
