// A library file with only the first of the four functions of a script DSP library: it loads,
// and the others are missed when they are used.

extern "C" __attribute__ ((visibility ("default"))) int initialise (const char*)
{
    return 0;
}
