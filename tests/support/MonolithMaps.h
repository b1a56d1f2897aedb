// Monoliths for tests: a lossless monolith file of a buffer and the sample map of one entry in it.
#pragma once

#include "streaming/codec/VezuLosslessAudioFormat.h"
#include "support/AudioFiles.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vezu::test
{

/** Writes the buffer as a 16-bit lossless monolith. */
inline void writeMonolith (const juce::File& f, const juce::AudioBuffer<float>& audio, double sampleRate = 44100.0)
{
    zevu::VezuLosslessAudioFormat format;
    writeAudioFile (format, f, audio, sampleRate);
}

/** A monolithic sample map ("SaveMode" 2) of one sample: length frames from offset in the
    monolith, named fileName. */
inline juce::ValueTree monolithSampleMap (const juce::String& id, int offset, int length, double sampleRate,
                                          const juce::String& fileName)
{
    juce::ValueTree map ("samplemap");
    map.setProperty ("ID", id, nullptr);
    map.setProperty ("SaveMode", 2, nullptr);
    juce::ValueTree sample ("sample");
    sample.setProperty ("MonolithOffset", offset, nullptr);
    sample.setProperty ("MonolithLength", length, nullptr);
    sample.setProperty ("SampleRate", sampleRate, nullptr);
    sample.setProperty ("FileName", fileName, nullptr);
    map.appendChild (sample, nullptr);
    return map;
}

} // namespace vezu::test
