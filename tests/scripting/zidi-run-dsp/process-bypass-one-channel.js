// The bypass crossfade of an array needs a stereo pair.
const var m = Libraries.load("core").createModule("smoothed_gainer");
m.prepareToPlay(44100, 8);
m.setBypassed(true);
m.processBlock([Buffer.create(8)]);
