// "sine", "noise" and "additive_synth".
const var core = Libraries.load("core");

function r4(number) {
    return Math.round(number * 10000) / 10000;
}

function stereo(length) {
    return [Buffer.create(length), Buffer.create(length)];
}

// A quarter of the sample rate: the sine steps through 0, 1, 0, -1, added to the input.
const var sine = core.createModule("sine");
Console.print("sine reads " + sine.getParameter(sine.Frequency));
sine.prepareToPlay(1000, 8);
sine.setParameter(sine.Frequency, 250);
var p = stereo(8);
p[0][1] = 0.5;
p[1][1] = 0.25;
sine.processBlock(p);
var text = "";
var same = true;
for (i = 0; i < 8; i++) {
    text += " " + r4(p[0][i]);
    same = same && p[0][i] == p[1][i];
}
Console.print("sine" + text + " channels equal " + same);

// A phase offset of pi/2 and a reset give a cosine from the start.
sine.setParameter(sine.ResetPhase, 1);
sine.setParameter(sine.Phase, Math.PI / 2);
const var m = Buffer.create(4);
sine.processBlock(m);
Console.print("cosine " + r4(m[0]) + " " + r4(m[1]) + " " + r4(m[2]));

// The amplitude ramps over 20 ms (20 samples at 1 kHz).
sine.setParameter(sine.Amplitude, 0.0);
const var a = Buffer.create(24);
sine.setParameter(sine.ResetPhase, 0);
sine.setParameter(sine.Phase, Math.PI / 2);
sine.processBlock(a);
Console.print("amplitude ramp " + r4(a[0]) + " " + r4(Math.abs(a[10])) + " " + r4(a[20]) + " " + r4(a[23]));

// Noise overwrites a mono buffer and is added to both channels of a pair, the same value to each.
const var noise = core.createModule("noise");
noise.prepareToPlay(44100, 256);
Console.print("noise gain " + noise.getParameter(noise.Gain));
const var n = Buffer.create(256);
for (i = 0; i < 256; i++)
    n[i] = 5.0;
noise.processBlock(n);
var inRange = true;
for (i = 0; i < 256; i++)
    inRange = inRange && n[i] >= -1.0 && n[i] < 1.0;
Console.print("mono overwritten " + inRange + " varies " + (n[0] != n[1]));
p = stereo(256);
for (i = 0; i < 256; i++) {
    p[0][i] = 5.0;
    p[1][i] = -5.0;
}
noise.processBlock(p);
var added = true;
for (i = 0; i < 256; i++)
    added = added && Math.abs((p[0][i] - 5.0) - (p[1][i] + 5.0)) < 1.0e-5 && Math.abs(p[0][i] - 5.0) <= 1.0;
Console.print("stereo added " + added);
noise.setParameter(noise.Gain, 0.0);
Console.print("gain target " + noise.getParameter(0));

// Six harmonics of a 0.03 radian phase step into channel 0, copied into channel 1.
const var add = core.createModule("additive_synth");
add.prepareToPlay(44100, 4);
add.setParameter(0, 1.0);
p = stereo(4);
p[0][0] = 7.0;
add.processBlock(p);
Console.print("additive " + r4(p[0][0]) + " " + r4(p[0][1] * 1000) + "e-3 copy " + (p[1][3] == p[0][3]));
