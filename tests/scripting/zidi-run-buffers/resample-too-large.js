// Resampling at the lowest ratio multiplies the length by a hundred.
var b = Buffer.create(1000000);
Console.print(b.resample(0.5).length);
var r = b.resample(0.01);
