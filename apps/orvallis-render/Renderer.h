// Offline rendering of audio through a hosted plug-in instance.

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vezu::render
{

struct Options
{
    juce::File input; // empty: the built-in test signal
    juce::File output;
    juce::File preset; // optional state for the plug-in
    juce::File plugin;
    double sampleRate = 0.0; // 0: the input's rate (44.1 kHz for the test signal)
    int blockSize = 512;
};

using ProgressCallback = std::function<void (double fraction)>;

// A few seconds of bass-like material: a decaying plucked tone over a slow sine sweep, stereo.
juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds);

// Message thread. Renders the whole input through the plug-in and writes a 24-bit WAV file.
juce::Result render (const Options& options, const ProgressCallback& progress);

} // namespace vezu::render
