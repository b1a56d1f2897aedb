// Bypassing crossfades over exactly one block, in both directions; blocks before and after are
// processed or left alone as a whole. A gainer at gain 0 without smoothing silences all it gets.
function fill(target, value) {
    for (fillIndex = 0; fillIndex < target.length; fillIndex++)
        target[fillIndex] = value;
}

const var m = Libraries.load("core").createModule("smoothed_gainer");
m.prepareToPlay(44100, 8);
m.setParameter(m.FastMode, 0);
m.setParameter(m.SmoothingTime, 0);
m.setParameter(m.Gain, 0);

const var l = Buffer.create(8);
const var r = Buffer.create(8);

function block(name) {
    fill(l, 1.0);
    fill(r, -1.0);
    m.processBlock([l, r]);
    var text = name + ":";
    for (i = 0; i < 8; i++)
        text += " " + Math.round(l[i] * 1000) / 1000;
    Console.print(text + " | right[7] " + Math.round(r[7] * 1000) / 1000);
}

block("processed");
m.setBypassed(true);
block("to dry");
block("bypassed");
block("bypassed");
m.setBypassed(false);
block("to processed");
block("processed");

// Setting the same state again still fades once.
m.setBypassed(false);
block("same state");

// A block longer than the prepared size fades over its whole length.
const var long = [Buffer.create(20), Buffer.create(20)];
m.setBypassed(true);
fill(long[0], 1.0);
fill(long[1], 1.0);
m.processBlock(long);
Console.print("long " + Math.round(long[0][0] * 100) / 100 + " " + Math.round(long[0][10] * 100) / 100 + " " +
              Math.round(long[0][19] * 100) / 100);

// A single buffer bypasses too.
const var mono = Libraries.load("core").createModule("smoothed_gainer");
mono.prepareToPlay(44100, 4);
mono.setParameter(0, 0.0);
mono.setParameter(2, 0.0);
mono.setParameter(1, 0.0);
const var one = Buffer.create(4);
mono.setBypassed(true);
fill(one, 1.0);
mono.processBlock(one);
Console.print("mono to dry " + one[0] + " " + one[3]);
fill(one, 1.0);
mono.processBlock(one);
Console.print("mono bypassed " + one[0] + " " + one[3]);
