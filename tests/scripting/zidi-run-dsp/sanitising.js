// Zero, denormal, infinite and NaN samples reach the module and the script as 0; a module that
// writes NaN or infinity never hands it back, not even during a bypass crossfade.
// (Its .args raise the time limit: the thousands of blocks take seconds on a loaded machine.)
function fill(target, value) {
    for (fillIndex = 0; fillIndex < target.length; fillIndex++)
        target[fillIndex] = value;
}

const var core = Libraries.load("core");
const var pass = core.createModule("glitch_creator");
pass.setParameter(pass.EnableGlitches, 0);
pass.prepareToPlay(44100, 4);

const var b = Buffer.create(4);
b[0] = 1.0e-40;
b[1] = 0.5;
b[2] = 1.0 / 0.0;
b[3] = Math.sqrt(-1.0);
pass.processBlock(b);
Console.print(b[0] + " " + b[1] + " " + b[2] + " " + b[3]);

const var glitch = core.createModule("glitch_creator");
glitch.prepareToPlay(44100, 64);
const var l = Buffer.create(64);
const var r = Buffer.create(64);
var bad = 0;

for (k = 0; k < 3000; k++) {
    if (k % 7 == 0)
        glitch.setBypassed(k % 2 == 0);
    fill(l, 0.25);
    fill(r, 0.25);
    glitch.processBlock([l, r]);
    for (i = 0; i < 64; i++)
        if (!(Math.abs(l[i]) < 1.0e39) || !(Math.abs(r[i]) < 1.0e39))
            bad++;
}

Console.print("not finite " + bad);
Console.print("slow parameter reads " + glitch.getParameter(glitch.SlowParameter));
