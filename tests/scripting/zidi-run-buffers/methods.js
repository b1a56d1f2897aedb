// Every script method of a buffer, on small buffers whose results can be checked by hand.
var b = Buffer.create(4);
b[0] = 0; b[1] = 0.5; b[2] = 1; b[3] = -2;

Console.print("toCharString " + b.toCharString(4));
Console.print("toCharString range " + b.toCharString(2, [-2, 2]));
Console.print("toCharString too many " + b.toCharString(100).length);
Console.print("indexOfPeak " + b.indexOfPeak());
Console.print("indexOfPeak range " + b.indexOfPeak(0, 3));
Console.print("getMagnitude " + b.getMagnitude());
Console.print("getMagnitude range " + b.getMagnitude(1, 2));
Console.print("getRMSLevel " + Math.round(b.getRMSLevel() * 1000));
Console.print("getPeakRange " + trace(b.getPeakRange()));
Console.print("getPeakRange clear " + trace(Buffer.create(3).getPeakRange()));

var z = Buffer.create(3);
z[0] = 1; z[1] = -1; z[2] = 1;
Console.print("getNextZeroCrossing " + z.getNextZeroCrossing(0));
Console.print("getNextZeroCrossing none " + z.getNextZeroCrossing());

var ten = Buffer.create(10);
for (i = 0; i < 10; i++)
    ten[i] = i;

var t = ten.trim(2, 3);
Console.print("trim " + t.length + " " + t[0] + " " + t[4]);

var slice = ten.getSlice(2);
slice[0] = 42;
Console.print("getSlice " + slice.length + " " + ten[2]);
ten = 0;
Console.print("slice after source dropped " + slice[0] + " " + slice[7]);

var r = Buffer.create(1001);
Console.print("resample " + r.resample(2).length + " " + r.resample(0).length);
Console.print("resample kinds " + r.resample(2, "WindowedSinc").length + " " + r.resample(2, "ZeroOrderHold", true).length);

var m = Buffer.create(6);
m[0] = 1; m[1] = 9; m[2] = 1; m[3] = 1; m[4] = 9; m[5] = 1;
var filtered = m.applyMedianFilter(3);
Console.print("applyMedianFilter " + trace([filtered[0], filtered[1], filtered[2], filtered[3], filtered[4], filtered[5]]));

var n = Buffer.create(2);
n[0] = 0.25; n[1] = -0.5;
n.normalise();
Console.print("normalise " + n[0] + " " + n[1]);

var encoded = n.toBase64();
Console.print("toBase64 " + encoded);
var restored = Buffer.create(5);
Console.print("fromBase64 " + restored.fromBase64(encoded) + " " + restored.length + " " + restored[1]);
Console.print("fromBase64 without prefix " + restored.fromBase64("QUJD"));

var v = Buffer.referTo(b, 1, 2);
Console.print("referTo " + v.length + " " + v[0] + " " + v[1]);
Console.print("create two arguments " + Buffer.create(3, 4).length);
Console.print("create negative " + Buffer.create(-5).length);
Console.print("json " + trace(b));
