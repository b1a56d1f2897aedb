// Audio files for tests: written from a buffer in any format, WAV files read back whole, and
// streams whose headers claim other lengths than they hold (a WAV header, a FLAC stream).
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

/** A WAV header for 16-bit stereo at 44.1 kHz whose data chunk claims dataBytes (the RIFF size
    saturates near 4 GB), followed by heldBytes zeros. */
inline juce::MemoryBlock wavHeader (juce::uint32 dataBytes, int heldBytes)
{
    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt ((int) (dataBytes > 0xffffffffu - 36 ? 0xfffffff8u : dataBytes + 36));
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1);
    wav.writeShort (2);
    wav.writeInt (44100);
    wav.writeInt (44100 * 4);
    wav.writeShort (4);
    wav.writeShort (16);
    wav.write ("data", 4);
    wav.writeInt ((int) dataBytes);
    wav.writeRepeatedByte (0, (size_t) heldBytes);
    return wav.getMemoryBlock();
}

/** The FLAC stream with the 36-bit sample count of its stream info replaced (the count ends at
    byte 25, after "fLaC" and the block header). */
inline juce::MemoryBlock withClaimedLength (juce::MemoryBlock flacData, juce::uint64 numSamples)
{
    auto* b = static_cast<uint8_t*> (flacData.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) b, 4), "fLaC");
    juce::uint64 word = 0;

    for (int i = 18; i < 26; ++i)
        word = (word << 8) | b[i];

    word = (word & ~((juce::uint64 (1) << 36) - 1)) | numSamples;

    for (int i = 25; i >= 18; --i, word >>= 8)
        b[i] = (uint8_t) (word & 0xff);

    return flacData;
}

} // namespace vezu::test
