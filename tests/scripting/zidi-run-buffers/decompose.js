var b = Buffer.create(64);
b.decompose(44100);
