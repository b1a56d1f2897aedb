// A library file that lists modules but cannot be initialised: it lists them, and makes none.

extern "C" __attribute__ ((visibility ("default"))) const char* const* getModuleList()
{
    static const char* const list[] = { "gain", nullptr };
    return list;
}
