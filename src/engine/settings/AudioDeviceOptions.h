// What the current audio device offers, cut down to the short option lists that the settings
// window and the script settings object show.
#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class AudioIODevice;
}

namespace vezu
{

// The device lists' own description names these so; the script settings' summaries call them
// AudioProcessorDriver::getUsableSampleRates, getUsableBufferSizes and getChannelPairName.
struct AudioDeviceOptions
{
    /** "Out 1", "Out 2" give "Out 1 + 2": the second name loses the start both share up to a word
        break. */
    static juce::String getNameForChannelPair (const juce::String& first, const juce::String& second);

    /** The output channels two at a time, an odd last channel by its own name. */
    static juce::StringArray getChannelPairs (juce::AudioIODevice* device);

    /** The device's rates among 44100, 48000, 88200, 96000, 176400 and 192000, in that order. */
    static juce::Array<double> getSampleRates (juce::AudioIODevice* device);

    /** The device's block sizes; of a long list (more than seven) only the powers of two from
        64 to 1024 when it offers at least three of them; its current and default sizes are
        added when missing; ascending. */
    static juce::Array<int> getBufferSizes (juce::AudioIODevice* device);

    // Each list is empty without a device.
};

} // namespace vezu
