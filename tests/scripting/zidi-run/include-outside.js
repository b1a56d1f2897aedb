// Included files stay inside the script's folder unless --include-anywhere is given.
include("include/Helper.js");
include("../TokenizerTests.cpp");
