// A buffer splits into tonal, noise and transient parts as long as itself, which add up to it,
// and the noise frames of the short transform.
var b = Buffer.create(20000);
for (i = 0; i < b.length; i++)
    b[i] = 0.4 * Math.sin(2.0 * Math.PI * 440.0 * i / 44100.0) + (i % 5000 == 200 ? 0.5 : 0.0);

function largestError(parts) {
    var e = 0.0;
    for (i = 0; i < b.length; i++) {
        var s = 0.0;
        for (p = 0; p < parts.length - 1; p++)
            s += parts[p][i];
        e = Math.max(e, Math.abs(s - b[i]));
    }
    return e;
}

var parts = b.decompose(44100);
Console.print("entries " + parts.length);
Console.print("lengths " + parts[0].length + " " + parts[1].length + " " + parts[2].length);
Console.print("sum holds " + (largestError(parts) < 1e-5));
Console.print("tonal above noise " + (parts[0].getRMSLevel() > parts[1].getRMSLevel()));
Console.print("noise frames " + parts[3].length + " of " + parts[3][0].length);

// Without transients, tonal and noise make up the input alone.
var two = b.decompose(48000, { "CalculateTransients": false, "SlowFFTOrder": 11 });
Console.print("without transients " + two.length + " " + two[1].length + " frames " + two[2].length);
Console.print("sum holds " + (largestError(two) < 1e-5));

// Shorter than a hop, and empty.
var short = Buffer.create(10);
short[3] = 1.0;
Console.print("short " + short.decompose()[0].length + " " + short.decompose()[2].length);
Console.print("empty " + Buffer.create(0).decompose()[1].length);
