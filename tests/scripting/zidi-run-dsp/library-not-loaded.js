// A library whose file is missing creates no modules.
const var lib = Libraries.load("../x");
Console.print(lib.getErrorCode());
lib.createModule("biquad");
