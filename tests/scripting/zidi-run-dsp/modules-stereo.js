// "ms_encoder", "allpass" and "stereo".
const var core = Libraries.load("core");

function r4(number) {
    return Math.round(number * 10000) / 10000;
}

function pair(n) {
    var p = [Buffer.create(n), Buffer.create(n)];
    for (i = 0; i < n; i++) {
        p[0][i] = 0.1 * (i + 1);
        p[1][i] = -0.05 * (i + 1);
    }
    return p;
}

function show(name, p) {
    Console.print(name + " L " + r4(p[0][0]) + " " + r4(p[0][1]) + " R " + r4(p[1][0]) + " " + r4(p[1][1]));
}

const var ms = core.createModule("ms_encoder");
ms.prepareToPlay(44100, 2);
var p = pair(2);
ms.processBlock(p);
show("width 1", p);
ms.setParameter(ms.Width, 0);
p = pair(2);
ms.processBlock(p);
show("width 0", p);
const var mono = Buffer.create(2);
mono[0] = 0.3;
ms.processBlock(mono);
Console.print("mono untouched " + r4(mono[0]) + " width " + ms.getParameter(0) + " other " + ms.getParameter(1));

// One channel uses "DelayLeft" at once; two channels ramp over about 0.3 s of blocks.
const var ap = core.createModule("allpass");
ap.prepareToPlay(1000, 100);
ap.setParameter(ap.DelayLeft, 0.5);
ap.setParameter(ap.DelayRight, 2.0);
Console.print("allpass reads " + ap.getParameter(0) + " " + ap.getParameter(1) + " " + ap.getParameter(2));
const var x = Buffer.create(3);
x[0] = 1.0;
ap.processBlock(x);
Console.print("mono impulse " + r4(x[0]) + " " + r4(x[1]) + " " + r4(x[2]));

const var st = core.createModule("allpass");
st.prepareToPlay(1000, 100);
st.setParameter(st.DelayLeft, 0.6);
var firsts = "";
for (k = 0; k < 4; k++) {
    var q = [Buffer.create(100), Buffer.create(100)];
    q[0][0] = 1.0;
    q[1][0] = 1.0;
    st.processBlock(q);
    firsts += " " + r4(-q[0][0]) + "/" + r4(q[1][0]);
}
Console.print("ramped coefficient" + firsts);

// The widener at amount 0: three zero-coefficient allpasses (a sample each) and width 1.
const var w = core.createModule("stereo");
Console.print("widener reads " + w.getParameter(w.Width) + " " + w.getParameter(w.PseudoStereoAmount));
w.prepareToPlay(44100, 8);
var z = [Buffer.create(8), Buffer.create(8)];
z[0][0] = 1.0;
z[1][0] = 0.5;
w.processBlock(z);
Console.print("amount 0 " + z[0][2] + " " + z[0][3] + " " + z[1][3]);

// A NaN is cleared by the instance before the module; amount is clamped.
w.setParameter(w.PseudoStereoAmount, 3.0);
Console.print("amount " + w.getParameter(1));
z = [Buffer.create(8), Buffer.create(8)];
z[0][0] = Math.sqrt(-1.0);
z[1][0] = 1.0;
w.processBlock(z);
var finite = true;
for (i = 0; i < 8; i++)
    finite = finite && Math.abs(z[0][i]) < 10 && Math.abs(z[1][i]) < 10;
Console.print("finite " + finite + " decorrelated " + (z[0][4] != z[1][4]));
