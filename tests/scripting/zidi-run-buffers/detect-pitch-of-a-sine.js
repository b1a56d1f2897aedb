var b = Buffer.create(4096);
for (i = 0; i < 4096; i++)
    b[i] = Math.sin(2.0 * Math.PI * 441.0 * i / 44100.0);
Console.print(Math.round(b.detectPitch(44100)));
Console.print(Math.round(b.detectPitch(48000)));
Console.print(Math.round(Buffer.create(64).detectPitch(44100)));
