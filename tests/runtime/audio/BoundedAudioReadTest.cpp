/*
 * Builds WAV and FLAC data in memory, some of it with a false length in its header, and passes
 * each block through open and then readWhole. An empty text from readWhole means that the stream
 * was read whole; any other text gives the reason for refusal, and the buffer then holds no
 * samples.
 */
#include "runtime/audio/BoundedAudioRead.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

using namespace vezu;

namespace
{

using vezu::test::wavHeader;
using vezu::test::withClaimedLength;

// Encodes a mono 16-bit sine of the given length as FLAC.
juce::MemoryBlock flacOf (int numSamples)
{
    juce::MemoryBlock data;
    juce::FlacAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (data, false), 44100.0, 1, 16, {}, 0));
    juce::AudioBuffer<float> b (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        b.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));

    writer->writeFromAudioSampleBuffer (b, 0, numSamples);
    // The writer owns its output stream. Destroying it writes out what is still buffered and
    // completes data, so this must come before the return.
    writer.reset();
    return data;
}

} // namespace

TEST (BoundedAudioRead, HeadersThatClaimMoreThanTheDataHoldsOrTheLimitAllowsAreRefusedBeforeSizing)
{
    const auto flac = flacOf (3000);

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        juce::int64 maxBytes;
        juce::String error; // empty: read whole
        int numSamples;
    };

    // The WAV frames take 4 bytes each, so 0xfffffff0 / 4 gives 1073741820 samples and 8000 / 4
    // gives 2000. Sizes print in whole kilobytes, which is why a limit of 7999 bytes shows 7 kB on
    // both sides. A FLAC stream's size doesn't tell its length, so a false count there comes out
    // only when the data ends.
    const Case cases[] = {
        { "a 44-byte header that claims 4 GB", wavHeader (0xfffffff0u, 0), BoundedAudioRead::defaultMaxBytes,
          "its header claims 1073741820 samples, more than its 44 bytes can hold", 0 },
        { "a header beyond its data", wavHeader (8000, 4000), BoundedAudioRead::defaultMaxBytes,
          "its header claims 2000 samples, more than its 4044 bytes can hold", 0 },
        { "a header that fits its data", wavHeader (4000, 4000), BoundedAudioRead::defaultMaxBytes, {}, 1000 },
        { "a fitting header beyond the limit", wavHeader (4000, 4000), 7999,
          "it unpacks to 7 kB, more than the 7 kB allowed (the MaxUnpackedSize setting)", 0 },
        { "a compressed stream that ends before its count", withClaimedLength (flac, 100000),
          BoundedAudioRead::defaultMaxBytes, "the data ends before the 100000 samples its header claims", 0 },
        { "a compressed stream with its own count", flac, BoundedAudioRead::defaultMaxBytes, {}, 3000 },
        { "a longer one", flacOf (300001), BoundedAudioRead::defaultMaxBytes, {}, 300001 },
        { "a frame long", flacOf (4096), BoundedAudioRead::defaultMaxBytes, {}, 4096 },
        { "one sample", flacOf (1), BoundedAudioRead::defaultMaxBytes, {}, 1 },
        { "one sample more than it holds", withClaimedLength (flac, 3001), BoundedAudioRead::defaultMaxBytes,
          "the data ends before the 3001 samples its header claims", 0 },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The stream refers to c.data without copying it, so the case must outlive source.
        auto source = BoundedAudioRead::open (formats, std::make_unique<juce::MemoryInputStream> (c.data, false));
        // open accepts even a false header; the refusal comes from readWhole.
        ASSERT_NE (source.reader, nullptr);
        EXPECT_EQ (source.dataBytes, (juce::int64) c.data.getSize());

        // Starts with 16 samples, so a count of 0 after a refusal shows that readWhole emptied the
        // buffer.
        juce::AudioBuffer<float> audio (2, 16);
        EXPECT_EQ (BoundedAudioRead::readWhole (source, audio, c.maxBytes), c.error);
        EXPECT_EQ (audio.getNumSamples(), c.numSamples);
    }

    // No format reads some bytes: open gives no reader, and nothing is read.
    auto none = BoundedAudioRead::open (formats, std::make_unique<juce::MemoryInputStream> ("no audio", 8, false));
    EXPECT_EQ (none.reader, nullptr);
    juce::AudioBuffer<float> audio;
    EXPECT_EQ (BoundedAudioRead::readWhole (none, audio), "no audio format reads it");
}
