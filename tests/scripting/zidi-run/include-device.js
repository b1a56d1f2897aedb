// Only regular files are included: a device would be read forever.
include("/dev/zero");
