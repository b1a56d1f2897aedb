var b = Buffer.create(64);
b.detectPitch();
