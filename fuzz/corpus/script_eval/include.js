// Included files are found beside the script; their namespaces are declared before the run.
include("include/Helper.js");
Console.print(Helper.greet("you"));
