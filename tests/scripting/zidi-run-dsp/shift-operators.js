// A module instance on the left of << or >> runs the buffers on the right through its module in
// place, as processBlock does; the value of the expression is the instance.
const var core = Libraries.load("core");

function fill(target, value) {
    for (fillIndex = 0; fillIndex < target.length; fillIndex++)
        target[fillIndex] = value;
}

const var byCall = core.createModule("smoothed_gainer");
const var byShift = core.createModule("smoothed_gainer");
const var byRightShift = core.createModule("smoothed_gainer");

for (m in [byCall, byShift, byRightShift]) {
    m.prepareToPlay(44100, 64);
    m.setParameter(m.Gain, 0.5);
}

const var l1 = Buffer.create(64);
const var r1 = Buffer.create(64);
const var l2 = Buffer.create(64);
const var r2 = Buffer.create(64);
const var mono = Buffer.create(64);
fill(l1, 1.0);
fill(r1, 1.0);
fill(l2, 1.0);
fill(r2, 1.0);
fill(mono, 1.0);

byCall.processBlock([l1, r1]);
const var result = byShift << [l2, r2];
byRightShift >> mono;

Console.print("processed " + (l2[63] != 1.0) + " same as processBlock " + (l2[63] == l1[63]) + " " + (r2[10] == r1[10]));
Console.print("the result is the instance " + (result == byShift));
Console.print("a single buffer " + (mono[63] != 1.0));

// Anything else on the right leaves the instance alone.
const var before = l2[0];
byShift << 5;
Console.print("a number changes nothing " + (l2[0] == before));

// The instance's own errors pass through.
const var unprepared = core.createModule("smoothed_gainer");
unprepared << mono;
