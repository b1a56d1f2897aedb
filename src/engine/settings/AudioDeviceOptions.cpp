/*
 * Builds option lists from the device handed in and stores nothing, so a list must be asked for
 * again after the device changes. Channel names come from the settings class, while rates and
 * block sizes are filtered here.
 */
#include "engine/settings/AudioDeviceOptions.h"

#include "engine/settings/VezuSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace vezu
{

juce::String AudioDeviceOptions::getNameForChannelPair (const juce::String& first, const juce::String& second)
{
    return VezuSettings::Data::makeChannelPairName (first, second);
}

juce::StringArray AudioDeviceOptions::getChannelPairs (juce::AudioIODevice* device)
{
    return VezuSettings::getChannelPairNames (device);
}

juce::Array<double> AudioDeviceOptions::getSampleRates (juce::AudioIODevice* device)
{
    juce::Array<double> result;

    if (device == nullptr)
        return result;

    const auto offered = device->getAvailableSampleRates();

    // Walking this list fixes the order; the comparison is exact, so a reported 44099.9 adds
    // nothing.
    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        if (offered.contains (rate))
            result.add (rate);

    return result;
}

juce::Array<int> AudioDeviceOptions::getBufferSizes (juce::AudioIODevice* device)
{
    juce::Array<int> result;

    if (device == nullptr)
        return result;

    result = device->getAvailableBufferSizes();

    if (result.size() > 7)
    {
        juce::Array<int> common;

        for (const auto size : { 64, 128, 256, 512, 1024 })
            if (result.contains (size))
                common.add (size);

        // From 16, 32, 48, 64, 96, 128, 192, 256 the three common sizes replace all eight; with
        // only two, the long list stays.
        if (common.size() >= 3)
            result = common;
    }

    result.addIfNotAlreadyThere (device->getCurrentBufferSizeSamples());
    result.addIfNotAlreadyThere (device->getDefaultBufferSize());
    result.sort();
    return result;
}

} // namespace vezu
