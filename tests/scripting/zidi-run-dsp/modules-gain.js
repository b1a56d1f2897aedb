// "smoothed_gainer", "smoother" and "glitch_creator".
const var core = Libraries.load("core");

function fill(target, value) {
    for (fillIndex = 0; fillIndex < target.length; fillIndex++)
        target[fillIndex] = value;
}

function r4(number) {
    return Math.round(number * 10000) / 10000;
}

// Fast mode starts from 0 and passes 99 % of the target after 459 samples, on both channels.
const var g = core.createModule("smoothed_gainer");
g.prepareToPlay(44100, 512);
const var l = Buffer.create(512);
const var r = Buffer.create(512);
fill(l, 1.0);
fill(r, 2.0);
g.processBlock([l, r]);
Console.print("fast " + r4(l[0]) + " " + (l[457] < 0.99) + " " + (l[458] >= 0.99) + " right twice " + (r[300] == 2.0 * l[300]));
Console.print("smoother value " + g.getParameter(g.FastMode));

// Smoothed mode: a 1 ms smoother from "TargetValue" 0 towards gain 0.5.
const var s = core.createModule("smoothed_gainer");
s.prepareToPlay(1000, 4);
s.setParameter(s.FastMode, 0);
s.setParameter(s.SmoothingTime, 1000);
s.setParameter(s.TargetValue, 0);
s.setParameter(s.Gain, 0.5);
const var one = Buffer.create(4);
fill(one, 1.0);
s.processBlock(one);
Console.print("smoothed " + r4(one[0]) + " " + r4(one[1]) + " " + r4(one[3]) + " value " + r4(s.getParameter(2)));

// A one-pole smoother per channel; a time of 0 passes the signal.
const var sm = core.createModule("smoother");
sm.prepareToPlay(1000, 4);
const var a = Buffer.create(4);
const var b = Buffer.create(4);
fill(a, 1.0);
fill(b, -1.0);
sm.processBlock([a, b]);
Console.print("time 0 " + a[0] + " " + b[3]);
sm.setParameter(1, 1000);
Console.print("index 1 ignored " + sm.getParameter(0));
sm.setParameter(0, 1000);
Console.print("time " + sm.getParameter(0) + " " + sm.getParameter(3) + " " + sm[0]);
fill(a, 1.0);
fill(b, -1.0);
sm.processBlock([a, b]);
Console.print("step " + r4(a[0]) + " " + r4(a[1]) + " " + r4(b[1]) + " " + r4(a[3]));

// Glitches off: the signal passes.
const var gl = core.createModule("glitch_creator");
gl.setParameter(gl.EnableGlitches, 0);
gl.prepareToPlay(44100, 4);
fill(a, 0.5);
gl.processBlock(a);
Console.print("glitches off " + a[0] + " " + a[3] + " reads " + gl.getParameter(0));
