// A library file without the four functions of a script DSP library: it must not stay loaded.

extern "C" __attribute__ ((visibility ("default"))) int initialise (const char*)
{
    return 0;
}
