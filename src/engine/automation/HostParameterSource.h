// A module that contributes host parameters of its own (the interface script's flagged
// controls); the plug-in asks each such module while it builds its parameter list.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vezu
{

struct HostParameterSource
{
    virtual ~HostParameterSource() = default;

    /** Message thread. Appends its parameters; the running index of each is list.size() when it
        is made. */
    virtual void createHostParameters (juce::AudioProcessor& plugin,
                                       std::vector<std::unique_ptr<juce::AudioProcessorParameter>>& list) = 0;
};

} // namespace vezu
