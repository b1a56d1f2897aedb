// Audio files for tests: written from a buffer in any format, and WAV files read back whole.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace vezu::test
{

/** Writes every channel of the buffer to f in the format (its folder is made, an old file
    replaced); a writer that cannot be made or write fails the test. */
inline void writeAudioFile (juce::AudioFormat& format, const juce::File& f, const juce::AudioBuffer<float>& audio,
                            double sampleRate = 44100.0, int bitsPerSample = 16,
                            const juce::StringPairArray& metadata = {})
{
    f.getParentDirectory().createDirectory();
    f.deleteFile();
    auto out = std::make_unique<juce::FileOutputStream> (f);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        out.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, metadata, 0));
    ASSERT_NE (writer, nullptr) << f.getFullPathName();
    out.release(); // the writer owns the stream now
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples())) << f.getFullPathName();
}

inline void writeWavFile (const juce::File& f, const juce::AudioBuffer<float>& audio, double sampleRate = 44100.0,
                          int bitsPerSample = 16, const juce::StringPairArray& metadata = {})
{
    juce::WavAudioFormat wav;
    writeAudioFile (wav, f, audio, sampleRate, bitsPerSample, metadata);
}

/** Every channel and sample of a WAV file (empty when it does not read). */
inline juce::AudioBuffer<float> readWavFile (const juce::File& f)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (f), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

} // namespace vezu::test
