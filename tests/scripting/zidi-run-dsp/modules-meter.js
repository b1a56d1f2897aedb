// "peak_meter": levels per block, their decay and the switches.
const var core = Libraries.load("core");

function r4(number) {
    return Math.round(number * 10000) / 10000;
}

function levels(m) {
    return r4(m.getParameter(m.PeakLevelLeft)) + " " + r4(m.getParameter(m.PeakLevelRight)) + " " +
           r4(m.getParameter(m.RMSLevelLeft)) + " " + r4(m.getParameter(m.RMSLevelRight));
}

function block(m, left, right, n) {
    var p = [Buffer.create(n), Buffer.create(n)];
    for (i = 0; i < n; i++) {
        p[0][i] = (i % 2 == 0) ? left : -left;
        p[1][i] = right;
    }
    m.processBlock(p);
    return p;
}

const var m = core.createModule("peak_meter");
var text = "";
for (i = 0; i < 9; i++)
    text += " " + m.getParameter(i);
Console.print("defaults" + text);

// 512 samples at 44.1 kHz: one decay factor per block.
m.prepareToPlay(44100, 512);
m.setParameter(m.EnableRMS, 1);
var p = block(m, 0.8, 0.4, 512);
Console.print("loud " + levels(m) + " audio kept " + p[0][1]);
block(m, 0.0, 0.0, 512);
Console.print("quiet " + levels(m));
block(m, 0.1, 0.1, 512);
Console.print("rising slower than decay " + levels(m));

// Twice the block: the square of the factor.
m.prepareToPlay(44100, 1024);
block(m, 1.0, 1.0, 1024);
block(m, 0.0, 0.0, 1024);
Console.print("double block " + levels(m));

// A mono block in stereo mode leaves the right levels alone; switches clear their levels.
const var one = Buffer.create(16);
one[0] = 0.5;
m.processBlock(one);
Console.print("mono " + levels(m));
m.setParameter(m.StereoMode, 0);
block(m, 0.5, 0.9, 1024);
Console.print("stereo off " + levels(m));
m.setParameter(m.EnablePeak, 0);
m.setParameter(m.EnableRMS, 0);
block(m, 0.7, 0.7, 1024);
Console.print("off " + levels(m) + " flags " + m.getParameter(0) + m.getParameter(1) + m.getParameter(2));
m.setParameter(m.PeakLevelLeft, 0.5);
Console.print("levels are read only " + m.getParameter(m.PeakLevelLeft));
