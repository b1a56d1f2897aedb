const var m = Libraries.load("core").createModule("ms_encoder");
m.prepareToPlay(44100, 8);
m.processBlock([Buffer.create(8), 5]);
