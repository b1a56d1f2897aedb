// Offline rendering of audio through a hosted plug-in instance.

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vezu::render
{

// What the tool accepts; anything beyond is refused with a message before it sizes anything.
namespace limits
{
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 384000.0;
constexpr int maxInputChannels = 64;
constexpr double maxInputSeconds = 4.0 * 3600.0;
constexpr juce::int64 maxInputSamples = (juce::int64) 1 << 30; // all channels: 4 GB of samples
constexpr juce::int64 maxPresetBytes = 16 << 20;
constexpr int maxXmlDepth = 256;
} // namespace limits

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

// A RIFF or RF64 WAVE header's channel count, rate, sample size and data size, checked before
// JUCE's reader sees them; other files pass (their reader's claims are checked after).
juce::Result checkWavHeader (juce::InputStream& input, const juce::String& name);

// What an input's header claims (channels, rate, length against the file size and the memory
// it would take), checked before anything is sized by it; the reason names the input.
juce::Result checkInputClaims (const juce::AudioFormatReader& reader, juce::int64 fileSize, const juce::String& name);

// Reads the whole input into the buffer once its claims passed the check.
juce::Result readChecked (juce::AudioFormatReader& reader, juce::int64 fileSize, const juce::String& name,
                          juce::AudioBuffer<float>& buffer);

// A few seconds of bass-like material: a decaying plucked tone over a slow sine sweep, stereo.
juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds);

// Message thread. Renders the whole input through the plug-in and writes a 24-bit WAV file:
// into a new file beside the output, which then replaces it. A symbolic link is written through;
// a directory or another non-regular file is refused, as is a folder that cannot be written,
// before the render starts.
juce::Result render (const Options& options, const ProgressCallback& progress);

} // namespace vezu::render
