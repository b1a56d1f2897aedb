// A library file that lists modules but cannot be initialised: it must not stay loaded.

extern "C" __attribute__ ((visibility ("default"))) const char* const* getModuleList()
{
    static const char* const list[] = { "gain", nullptr };
    return list;
}
