// Loads a VST3 bundle through JUCE's own VST3 hosting, as a host would. Shared by the
// render tool and the end-to-end tests, so both exercise the same loading path.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vezu::hosting
{

struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Message thread. Fails with a readable message when the bundle is missing, holds no plug-in
// or refuses to instantiate.
juce::Result loadVst3 (const juce::File& bundle, double sampleRate, int blockSize, LoadedPlugin& result);

} // namespace vezu::hosting
