// An array of one buffer crossfades a bypass switch as a single buffer does; once the fade is
// over the bypassed module passes its input.
const var m = Libraries.load("core").createModule("smoothed_gainer");
m.prepareToPlay(44100, 8);
m.setParameter(0, 0.0);
m.setBypassed(true);
const var b = Buffer.create(8);

for (i = 0; i < 2000; i++)
{
    for (j = 0; j < 8; j++)
        b[j] = 0.5;

    m.processBlock([b]);
}

Console.print("after the fade " + b[7]);
