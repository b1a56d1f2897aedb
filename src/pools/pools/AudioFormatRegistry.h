// Audio formats beyond the toolkit's basic ones that every audio-file pool reads. Formats that
// live in higher areas (the lossless sample format) are added here by the layer that builds the
// plug-in, before its pools exist.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace vezu::AudioFormatRegistry
{

using Factory = std::function<std::unique_ptr<juce::AudioFormat>()>;

// Thread-safe; a format added twice under one name is registered once.
void add (const juce::String& formatName, Factory factory);

// The toolkit's basic formats followed by the added ones.
void registerFormats (juce::AudioFormatManager& manager);

} // namespace vezu::AudioFormatRegistry
