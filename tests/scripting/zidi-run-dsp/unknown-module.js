Libraries.load("core").createModule("flanger");
