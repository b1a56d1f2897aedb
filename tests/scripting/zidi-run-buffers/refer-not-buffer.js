Buffer.referTo(5);
