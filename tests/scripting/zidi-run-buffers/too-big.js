// 44101 samples are one more than a base-64 text may hold.
var big = Buffer.create(44101);
var other = Buffer.create(1);
other.fromBase64(big.toBase64());
