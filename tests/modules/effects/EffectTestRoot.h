// Helpers that fill blocks for effect tests; their controller is the shared RootChainHost
// (support/ModuleHostFixtures.h), whose root is a real "Master Chain".
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

namespace vezu::test
{

/** Channel c holds a sine of the given amplitude, frequency 1 kHz at 44.1 kHz by default,
    continuing from the sample index offset. */
inline void fillSine (juce::AudioSampleBuffer& b, int channel, float amplitude, juce::int64 offset = 0,
                      double frequency = 1000.0, double sampleRate = 44100.0)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (channel, i,
                     amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency *
                                                   (double) (offset + i) / sampleRate));
}

inline void fillConstant (juce::AudioSampleBuffer& b, int channel, float value)
{
    juce::FloatVectorOperations::fill (b.getWritePointer (channel), value, b.getNumSamples());
}

} // namespace vezu::test
