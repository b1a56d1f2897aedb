// A size of 0 leaves the instance unprepared, so its first block fails.
const var bq = Libraries.load("core").createModule("biquad");
bq.prepareToPlay(44100, 0);
bq.prepareToPlay(0, 512);
bq.processBlock([Buffer.create(8), Buffer.create(8)]);
