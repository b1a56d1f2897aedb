/*
 * Writes sine material through VezuLosslessAudioFormat and checks that it comes back as the same
 * 16-bit values through a stream reader, a memory-mapped reader and a sub-section of the mapped
 * one. Further tests build headers byte by byte to pin down raw, damaged and truncated input, and
 * check refused sample rates, file name matching, flushing and loading through an audio file pool.
 * The expected values come from two helpers: one generates the signal, the other applies the
 * 16-bit rounding. Writers have to be destroyed before their output is read, because destruction
 * finishes the file.
 */
#include "streaming/codec/VezuLosslessAudioFormat.h"

#include "pools/pools/AudioFormatRegistry.h"
#include "pools/pools/PoolCollection.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zevu;

namespace
{
// Each channel gets its own frequency, so swapped channels show up as mismatches. The factor 44100
// / rate keeps the pitch the same at each rate, and the peak of 0.5 stays clear of the clamp in
// stored().
juce::AudioBuffer<float> material (int channels, int n, double rate)
{
    juce::AudioBuffer<float> b (channels, n);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, static_cast<float> (0.5 * std::sin (i * (0.01 + 0.003 * c) * 44100.0 / rate)));

    return b;
}

// The values a 16-bit file holds, as the readers give them back.
float stored (float x)
{
    // The tests compare with ==, so the last step multiplies by the float reciprocal; a division
    // could differ in the last bit. For example 0.5 scales to 16383.5, rounds to 16384 and comes
    // back as 16384 * (1 / 32767), slightly above 0.5.
    return static_cast<float> (juce::roundToInt (juce::jlimit (-32767.0, 32767.0, 32767.0 * x))) * (1.0f / 32767.0f);
}

// The smallest handler that gives a pool collection a project folder: paths are resolved below
// root and log output is dropped.
class FolderHandler final : public vezu::FileHandlerBase
{
public:
    explicit FolderHandler (const juce::File& rootFolder) : FileHandlerBase (false), root (rootFolder) {}

    juce::File getRootFolder() const override { return root; }
    juce::File getSubDirectory (int kind) const override { return root.getChildFile (getSubDirectoryName (kind)); }
    void writeToDebugLog (const juce::String&) override {}

    const juce::File root;
};

juce::File writeFile (const juce::File& f, const juce::AudioBuffer<float>& audio, double rate)
{
    VezuLosslessAudioFormat format;
    // A FileOutputStream opens an existing file at its end, so without this a second write to the
    // same path would append to the old content.
    f.deleteFile();
    auto* out = new juce::FileOutputStream (f);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out, rate, static_cast<unsigned int> (audio.getNumChannels()), 16, {}, 0));
    // An ASSERT macro returns void and can't be used in a function that returns a File, hence
    // EXPECT followed by an explicit null check.
    EXPECT_NE (writer, nullptr);

    if (writer != nullptr)
    {
        EXPECT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    // The writer owns the stream and is destroyed as this function returns, so the caller gets a
    // file that is complete and closed.
    return f;
}
} // namespace

TEST (VezuLosslessAudioFormat, FilesReadBackBitExactThroughEveryReader)
{
    struct Case
    {
        int channels, samples;
        double rate;
    };

    // One path serves all cases. The readers of a case are locals of the loop body, so they have
    // released the file before the next case rewrites it.
    const juce::TemporaryFile temp (".zevu");

    // The lengths cover a single sample, exactly one block of 4096, exactly two blocks, and 5000,
    // which ends inside the second block. Together the cases use all four rates the format offers.
    for (const auto& c : { Case{ 1, 1, 44100.0 }, Case{ 2, 4096, 48000.0 }, Case{ 1, 5000, 88200.0 },
                           Case{ 2, 8192, 96000.0 }, Case{ 2, 5000, 44100.0 } })
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, " + juce::String (c.samples) + " samples at " +
                      juce::String (c.rate));
        const auto audio = material (c.channels, c.samples, c.rate);
        const auto file = writeFile (temp.getFile(), audio, c.rate);

        VezuLosslessAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> stream (
            format.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (stream, nullptr);
        // The length is rounded up to full blocks: 1 becomes 4096, 4096 stays as it is and 5000
        // becomes 8192.
        const auto rounded = ((c.samples + 4095) / 4096) * 4096;
        EXPECT_EQ (stream->lengthInSamples, rounded) << "whole blocks";
        EXPECT_EQ (stream->numChannels, static_cast<unsigned int> (c.channels));
        EXPECT_EQ (stream->sampleRate, c.rate);

        std::unique_ptr<ZevuMemoryMappedAudioFormatReader> mapped (
            dynamic_cast<ZevuMemoryMappedAudioFormatReader*> (format.createMemoryMappedReader (file)));
        ASSERT_NE (mapped, nullptr);
        // The section has to be mapped before anything is read from it. The sub-section reader
        // below refers to the mapped reader, so it is declared later and destroyed first.
        ASSERT_TRUE (mapped->mapSectionOfFile ({ 0, mapped->lengthInSamples }));
        ZevuSubSectionReader range (*mapped, 0, mapped->lengthInSamples);

        // From the start, and from a position inside a block.
        for (const int start : { 0, std::min (c.samples - 1, 4100) })
        {
            for (auto* reader : std::initializer_list<juce::AudioFormatReader*>{ stream.get(), mapped.get(), &range })
            {
                juce::AudioBuffer<float> back (c.channels, rounded - start);
                back.clear();
                ASSERT_TRUE (reader->read (&back, 0, rounded - start, start, true, c.channels > 1));
                int mismatches = 0;

                // Mismatches are counted and reported once, as a broken decoder could otherwise
                // print thousands of failures. Past the written samples the padding of the last
                // block must read as exact zeros.
                for (int ch = 0; ch < c.channels; ++ch)
                    for (int i = start; i < rounded; ++i)
                        mismatches +=
                            back.getSample (ch, i - start) != (i < c.samples ? stored (audio.getSample (ch, i)) : 0.0f);

                EXPECT_EQ (mismatches, 0) << reader->getFormatName() << " from " << start;
            }
        }

        // A range inside the file reads the file's samples from its start.
        ZevuSubSectionReader inner (*mapped, c.samples / 2, 100);
        juce::AudioBuffer<float> part (c.channels, 200);
        inner.read (&part, 0, 200, 0, true, c.channels > 1);
        EXPECT_EQ (part.getSample (0, 0), stored (audio.getSample (0, c.samples / 2)));
        EXPECT_EQ (part.getSample (0, 150), 0.0f) << "past the range";

        // Into a 16-bit sample buffer.
        ZevuSampleBuffer ints (false, 2, 64);
        EXPECT_TRUE (mapped->readIntoBuffer (ints, c.channels, 0, 0, 64));
        EXPECT_EQ (static_cast<const int16_t*> (ints.getReadPointer (0))[0],
                   juce::roundToInt (32767.0 * audio.getSample (0, 0)));
    }
}

TEST (VezuLosslessAudioFormat, RawFilesHaveNoHeader)
{
    // One version byte and 4000 bytes of samples: 1000 stereo frames of four bytes for version 0,
    // or 2000 mono frames of two bytes for version 1.
    juce::MemoryBlock bytes (4001, true);

    for (const int version : { 0, 1 })
    {
        // The first sample follows the version byte directly, low byte first, so 0x00 0x40 is
        // 0x4000.
        static_cast<uint8_t*> (bytes.getData())[0] = static_cast<uint8_t> (version);
        static_cast<uint8_t*> (bytes.getData())[1] = 0x00;
        static_cast<uint8_t*> (bytes.getData())[2] = 0x40; // 16384

        VezuLosslessAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        EXPECT_EQ (reader->lengthInSamples, version == 0 ? 1000 : 2000);
        EXPECT_EQ (reader->numChannels, version == 0 ? 2u : 1u);

        juce::AudioBuffer<float> b (2, 4);
        reader->read (&b, 0, 4, 0, true, true);
        // The expected value is 16384 / 32768. Raw files therefore use a different scale from the
        // 1 / 32767 in stored(); with that one the result would miss the tolerance.
        EXPECT_FLOAT_EQ (b.getSample (0, 0), 0.5f);
    }
}

TEST (VezuLosslessAudioFormat, DamagedHeadersGiveEmptyReadersAndUnstorableRatesNoWriter)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };

    // The fixed seed gives the same check word in each run.
    juce::Random r (2);
    const auto word = createCheckWord (r);
    auto le = [] (uint32_t v) {
        return std::vector<uint8_t>{ uint8_t (v), uint8_t (v >> 8), uint8_t (v >> 16), uint8_t (v >> 24) };
    };
    // Builds an 11-byte header: the version byte 3, the check word, a zero byte, the format byte
    // and the block count, with both 32-bit values stored low byte first.
    auto header = [&] (uint32_t check, uint8_t format, uint32_t count)
    {
        std::vector<uint8_t> b{ 3 };
        for (auto x : le (check))
            b.push_back (x);
        b.push_back (0);
        b.push_back (format);
        for (auto x : le (count))
            b.push_back (x);
        return b;
    };

    // Each case spoils one thing. Flipping bit 16 of a valid word is enough to fail the check, and
    // the last case stops after three of the eleven bytes.
    for (const auto& c : { Case{ "a check word of 0", header (0, 0x09, 0) },
                           Case{ "a check word failing its product", header (word ^ 0x10000, 0x09, 0) },
                           Case{ "a block count the file cannot hold", header (word, 0x09, 0xffffffffu) },
                           Case{ "no channels", header (word, 0x01, 0) }, Case{ "a header cut short", { 3, 1, 2 } } })
    {
        VezuLosslessAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (c.bytes.data(), c.bytes.size(), true), true));
        // Damaged input still yields a reader, not null: one with no samples and a default rate of
        // 44100.
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->lengthInSamples, 0) << c.name;
        EXPECT_EQ (reader->sampleRate, 44100.0) << c.name;

        juce::AudioBuffer<float> b (2, 100);
        b.clear();
        // Reading from an empty reader counts as success and leaves silence, so a caller needs no
        // special case for it.
        EXPECT_TRUE (reader->read (&b, 0, 100, 0, true, true)) << c.name;
        EXPECT_EQ (b.getMagnitude (0, 100), 0.0f) << c.name;
    }

    VezuLosslessAudioFormat format;
    EXPECT_EQ (format.getPossibleSampleRates(), (juce::Array<int>{ 44100, 48000, 88200, 96000 }));

    for (const double rate : { 22050.0, 32000.0, 192000.0 })
    {
        juce::MemoryBlock sink;
        auto* out = new juce::MemoryOutputStream (sink, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out, rate, 2, 16, {}, 0));
        EXPECT_EQ (writer, nullptr) << rate;
        // No writer was created to take over the stream, so it still belongs to the test.
        delete out;
    }

    // Matching is case-sensitive, and "a.chx" shows that the character after "ch" need not be a
    // digit. The files are never created, so the name alone has to decide.
    for (const auto& [name, handled] : std::vector<std::pair<const char*, bool>>{ { "a.zevu", true },
                                                                                  { "a.ch1", true },
                                                                                  { "Piano_Main.ch5", true },
                                                                                  { "a.ZEVU", false },
                                                                                  { "a.CH1", false },
                                                                                  { "a.wav", false },
                                                                                  { "a.chx", true } })
        EXPECT_EQ (format.canHandleFile (juce::File::getCurrentWorkingDirectory().getChildFile (name)), handled)
            << name;
}

TEST (VezuLosslessAudioFormat, AFlushWithoutMaterialWritesNothing)
{
    VezuLosslessAudioFormat format;
    juce::MemoryBlock sink;
    {
        // The inner scope destroys the writer and its stream before the size is checked. A
        // MemoryOutputStream may keep its block larger than the data until it is flushed or
        // deleted, and the writer's destructor must not add anything either.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (sink, false), 44100.0, 1, 16, {}, 0));
        EXPECT_TRUE (writer->flush());
        EXPECT_TRUE (writer->flush());
    }
    EXPECT_EQ (sink.getSize(), 0u);

    // Two writers of one format each keep their own block table.
    juce::MemoryBlock a, b;
    std::unique_ptr<juce::AudioFormatWriter> first (
        format.createWriterFor (new juce::MemoryOutputStream (a, false), 44100.0, 1, 16, {}, 0));
    std::unique_ptr<juce::AudioFormatWriter> second (
        format.createWriterFor (new juce::MemoryOutputStream (b, false), 44100.0, 1, 16, {}, 0));
    const auto audio = material (1, 9000, 44100.0);
    // Both writers exist before either one writes, so a block table shared through the format
    // would mix their entries. The first needs three blocks for 9000 samples, the second exactly
    // one.
    first->writeFromAudioSampleBuffer (audio, 0, 9000);
    second->writeFromAudioSampleBuffer (audio, 0, 4096);
    first.reset();
    second.reset();

    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (a, false), true));
    EXPECT_EQ (reader->lengthInSamples, 3 * 4096);
    juce::AudioBuffer<float> back (1, 9000);
    reader->read (&back, 0, 9000, 0, true, false);
    // Sample 8999 lies in the third block, at offset 807, so finding it depends on the first
    // writer's own table being intact.
    EXPECT_EQ (back.getSample (0, 8999), stored (audio.getSample (0, 8999)));
}

TEST (VezuLosslessAudioFormat, AudioFilePoolsLoadItLikeTheToolkitsFormats)
{
    // The format has to be registered before the pool is asked for the file, so that the pool can
    // find a reader for it.
    vezu::AudioFormatRegistry::add ("ZEVU", [] { return std::make_unique<VezuLosslessAudioFormat>(); });

    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zevu-pool", {}, false);
    // This creates the unique parent folder too. The name has to match the subdirectory the
    // handler returns for AudioFiles.
    folder.getChildFile ("AudioFiles").createDirectory();
    FolderHandler handler{ folder };
    auto& pool = *handler.getPoolCollection()->getPool<juce::AudioBuffer<float>>();

    const auto audio = material (2, 5000, 48000.0);
    const auto file = writeFile (folder.getChildFile ("AudioFiles").getChildFile ("Loop.zevu"), audio, 48000.0);
    const vezu::PoolEntryReference reference (nullptr, file.getFullPathName(), vezu::FileHandlerBase::AudioFiles);

    auto handle = pool.loadEntryFromReference (reference, vezu::LoadStrong);
    ASSERT_NE (handle.get(), nullptr);
    const auto& loaded = *handle.getData();
    ASSERT_EQ (loaded.getNumChannels(), 2);
    // The pool keeps the padding: 5000 samples take two blocks, so the loaded buffer has 8192.
    EXPECT_EQ (loaded.getNumSamples(), 8192);
    EXPECT_EQ (loaded.getSample (1, 4999), stored (audio.getSample (1, 4999)));

    // The handle is let go before the folder is deleted. The reference loaded points into its data
    // and must not be used from here on.
    handle = {};
    folder.deleteRecursively();
}
