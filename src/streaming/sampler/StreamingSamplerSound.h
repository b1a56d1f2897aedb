// A sample played from a preloaded head while the rest streams from disk. For now only the error
// record its loading raises.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class StreamingSamplerSound
{
public:
    // What a failed load reports: the file (or sample) it concerns and what went wrong.
    struct LoadingError
    {
        juce::String fileName;
        juce::String errorDescription;
    };
};

} // namespace vezu
