// "biquad" and "delay".
const var core = Libraries.load("core");

function r4(number) {
    return Math.round(number * 10000) / 10000;
}

function rmsOfSine(module, frequency) {
    var q = [Buffer.create(4410), Buffer.create(4410)];
    for (i = 0; i < 4410; i++) {
        q[0][i] = Math.sin(2.0 * Math.PI * frequency * i / 44100.0);
        q[1][i] = q[0][i];
    }
    module.processBlock(q);
    var sum = 0.0;
    for (i = 2205; i < 4410; i++)
        sum += q[0][i] * q[0][i];
    return Math.round(Math.sqrt(sum / 2205.0) * Math.sqrt(2.0) * 100) / 100;
}

const var bq = core.createModule("biquad");
Console.print("biquad reads " + bq.getParameter(bq.Frequency) + " " + bq.getParameter(bq.Q) + " " +
              bq.getParameter(bq.Gain) + " " + bq.getParameter(bq.Mode) + " " + bq.getParameter(4));
bq.prepareToPlay(44100, 4410);

// Until a parameter changes, the filters pass the signal.
Console.print("unset " + rmsOfSine(bq, 5000));

bq.setParameter(bq.Frequency, 500);
Console.print("low-pass 100 Hz " + rmsOfSine(bq, 100) + " 5 kHz " + rmsOfSine(bq, 5000));
bq.setParameter(bq.Mode, 1.7);
Console.print("mode cut to " + bq.getParameter(bq.Mode) + ": high-pass 100 Hz " + rmsOfSine(bq, 100) + " 5 kHz " +
              rmsOfSine(bq, 5000));
bq.setParameter(bq.Mode, 4);
bq.setParameter(bq.Gain, 4.0);
bq.setParameter(bq.Frequency, 1000);
Console.print("peak x4 at 1 kHz " + rmsOfSine(bq, 1000) + " far away " + rmsOfSine(bq, 10000));
bq.setParameter(bq.Mode, 2);
Console.print("low shelf 100 Hz " + rmsOfSine(bq, 100) + " 10 kHz " + rmsOfSine(bq, 10000));
bq.setParameter(bq.Mode, 3);
Console.print("high shelf 100 Hz " + rmsOfSine(bq, 100) + " 10 kHz " + rmsOfSine(bq, 10000));

// A mode above 4 keeps the last coefficients; as the first change, the initial 20 kHz low-pass.
bq.setParameter(bq.Mode, 5);
Console.print("mode 5 keeps high shelf " + rmsOfSine(bq, 10000));
const var first = core.createModule("biquad");
first.prepareToPlay(44100, 4410);
first.setParameter(first.Mode, 7);
Console.print("first change mode 7: 21 kHz " + rmsOfSine(first, 21000) + " " + first.getParameter(first.Mode));

// The delay writes the delayed signal back into both channels; a new time fades over 1024 samples.
const var d = core.createModule("delay");
d.prepareToPlay(44100, 16);
d.setParameter(0, 3.9);
Console.print("delay reads " + d.getParameter(0));
var p = [Buffer.create(2048), Buffer.create(2048)];
p[0][0] = 1.0;
p[1][1] = 1.0;
d.processBlock(p);
var found = "";
for (i = 0; i < 2048; i++) {
    if (p[0][i] != 0.0)
        found += " L" + i + "=" + r4(p[0][i]);
    if (p[1][i] != 0.0)
        found += " R" + i + "=" + r4(p[1][i]);
}
Console.print("impulses" + found);

p = [Buffer.create(2048), Buffer.create(2048)];
p[0][0] = 1.0;
d.processBlock(p);
var after = "";
for (i = 0; i < 8; i++)
    after += " " + p[0][i];
Console.print("settled" + after);

// A single buffer runs through the first line; a far too long time is clamped.
d.setParameter(0, 1.0e9);
Console.print("long " + d.getParameter(0));
const var mono = Buffer.create(4);
mono[0] = 1.0;
d.processBlock(mono);
Console.print("mono " + mono[0]);
