// Two passes of spectra and the noise frames take about 200 bytes per sample.
var b = Buffer.create(5000000);
b.decompose(44100);
