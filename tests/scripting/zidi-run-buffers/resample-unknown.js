var b = Buffer.create(8);
b.resample(2, "cubic");
