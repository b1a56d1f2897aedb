#include "streaming/sampler/StreamingSamplerSound.h"

#include "streaming/codec/VezuLosslessAudioFormat.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vezu;

namespace
{
juce::AudioBuffer<float> material (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, static_cast<float> (0.5 * std::sin (i * (0.013 + 0.004 * c))));

    return b;
}

// Writes audio as a 16-bit file of the format for the file's extension and reads it back as the
// values the file holds.
juce::AudioBuffer<float> writeFile (const juce::File& f, const juce::AudioBuffer<float>& audio)
{
    std::unique_ptr<juce::AudioFormat> format;

    if (f.hasFileExtension ("wav"))
        format = std::make_unique<juce::WavAudioFormat>();
    else if (f.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<zevu::VezuLosslessAudioFormat>();

    f.deleteFile();
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            new juce::FileOutputStream (f), 44100.0, static_cast<unsigned int> (audio.getNumChannels()), 16, {}, 0));
        EXPECT_NE (writer, nullptr);

        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    manager.registerFormat (new zevu::VezuLosslessAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (f));
    // The lossless format pads its last block: the file is as long as its reader says.
    const int length = reader != nullptr ? static_cast<int> (reader->lengthInSamples) : 0;
    juce::AudioBuffer<float> stored (audio.getNumChannels(), length);
    stored.clear();

    if (reader != nullptr)
        reader->read (&stored, 0, length, 0, true, true);

    return stored;
}

void expectEqualTo (const juce::AudioBuffer<float>& actual, int actualStart, const juce::AudioBuffer<float>& expected,
                    int expectedStart, int count, const juce::String& what)
{
    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int i = 0; i < count; ++i)
            if (actual.getSample (c, actualStart + i) != expected.getSample (c, expectedStart + i))
            {
                ADD_FAILURE() << what << ": channel " << c << " sample " << i;
                return;
            }
}
} // namespace

TEST (StreamingSamplerSound, PreloadSizesAndRanges)
{
    struct Case
    {
        int fileLength, preload, start, end;
        int expectedBufferSize;
        bool expectedEntire;
    };

    const Case cases[] = {
        { 1000, -1, 0, -1, 2048, true },     // the smallest buffer, holding the whole file
        { 10000, 0, 0, -1, 0, false },       // no preload
        { 10000, 512, 0, -1, 2048, false },  // below the smallest buffer
        { 10000, 4096, 0, -1, 4096, false }, // a larger head
        { 10000, -1, 0, -1, 10000, true },   // whole sample
        { 10000, 4096, 3000, 5000, 4096, true }, { 10000, 1000, 2000, 9000, 2048, false },
    };

    StreamingSamplerSoundPool pool;
    const juce::TemporaryFile temp (".wav");

    for (const auto& c : cases)
    {
        const auto stored = writeFile (temp.getFile(), material (2, c.fileLength));
        StreamingSamplerSound sound (temp.getFile().getFullPathName(), pool);

        if (c.end >= 0)
            sound.setSampleEnd (c.end);

        sound.setSampleStart (c.start);
        sound.setPreloadSize (c.preload);

        SCOPED_TRACE (juce::String (c.fileLength) + " " + juce::String (c.preload) + " " + juce::String (c.start));
        EXPECT_EQ (sound.getPreloadBufferSize(), c.expectedBufferSize);
        EXPECT_EQ (sound.getPreloadBuffer().getNumSamples(), c.expectedBufferSize);
        EXPECT_EQ (sound.isEntireSampleLoaded(), c.expectedEntire);
        EXPECT_DOUBLE_EQ (sound.getSampleRate(), 44100.0);

        // Without a preload (and an end) the length stays unknown until the file is read.
        const int end = c.end >= 0 ? c.end : c.fileLength;

        if (c.preload != 0)
        {
            EXPECT_EQ (sound.getSampleLength(), end - c.start);
        }

        const int held = std::min (c.expectedBufferSize, end - c.start);
        expectEqualTo (sound.getPreloadBuffer().getFloatBuffer(), 0, stored, c.start, held, "preload");

        // Past the playable range the buffer stays silent.
        const auto& pre = sound.getPreloadBuffer().getFloatBuffer();

        for (int i = held; i < pre.getNumSamples(); ++i)
            ASSERT_EQ (pre.getSample (0, i), 0.0f);
    }
}

// Files the mapped path does not take (lossless ones) read through the ordinary reader and do
// not fall silent behind the preload.
TEST (StreamingSamplerSound, BlocksBehindThePreloadComeFromDiskForEveryFormat)
{
    for (const auto* extension : { ".wav", ".zevu" })
    {
        SCOPED_TRACE (extension);
        StreamingSamplerSoundPool pool;
        const juce::TemporaryFile temp (extension);
        const auto stored = writeFile (temp.getFile(), material (2, 20000));
        const int fileEnd = stored.getNumSamples();
        ASSERT_GE (fileEnd, 20000);

        StreamingSamplerSound sound (temp.getFile().getFullPathName(), pool);
        sound.setSampleStart (100);
        sound.setPreloadSize (2048);
        EXPECT_FALSE (sound.isEntireSampleLoaded());

        zevu::ZevuSampleBuffer block (true, 2, 4096);

        for (int position = 2048; position < fileEnd; position += 4096)
        {
            sound.fillSampleBuffer (block, 4096, position);
            const int valid = std::min (4096, fileEnd - 100 - position);
            expectEqualTo (block.getFloatBuffer(), 0, stored, 100 + position, valid, "block");

            for (int i = std::max (0, valid); i < 4096; ++i)
                ASSERT_EQ (block.getFloatBuffer().getSample (1, i), 0.0f);
        }

        EXPECT_TRUE (sound.hasSamplesLeftAt (fileEnd - 101));
        EXPECT_FALSE (sound.hasSamplesLeftAt (fileEnd - 100));
    }
}

TEST (StreamingSamplerSound, OpenHandlesAreCountedByThePool)
{
    StreamingSamplerSoundPool pool;
    const juce::TemporaryFile a (".zevu"), b (".wav");
    writeFile (a.getFile(), material (1, 3000));
    writeFile (b.getFile(), material (1, 3000));

    {
        StreamingSamplerSound first (a.getFile().getFullPathName(), pool);
        StreamingSamplerSound second (b.getFile().getFullPathName(), pool);
        first.setPreloadSize (2048);
        second.setPreloadSize (2048);
        EXPECT_FALSE (first.isStereo());
        EXPECT_EQ (pool.getNumOpenFileHandles(), 2);

        first.closeFileHandle();
        first.closeFileHandle();
        EXPECT_EQ (pool.getNumOpenFileHandles(), 1);

        // Reopened by a read.
        zevu::ZevuSampleBuffer block (true, 1, 256);
        first.fillSampleBuffer (block, 256, 2500);
        EXPECT_EQ (pool.getNumOpenFileHandles(), 2);
    }

    EXPECT_EQ (pool.getNumOpenFileHandles(), 0);
}

TEST (StreamingSamplerSound, AMissingFileHasNoPreload)
{
    StreamingSamplerSoundPool pool;
    StreamingSamplerSound sound ("/nonexistent/folder/sample.wav", pool);
    sound.setPreloadSize (4096);
    EXPECT_TRUE (sound.isMissing());
    EXPECT_EQ (sound.getPreloadBufferSize(), 0);

    zevu::ZevuSampleBuffer block (true, 2, 64);
    sound.fillSampleBuffer (block, 64, 0);
    EXPECT_EQ (block.getFloatBuffer().getMagnitude (0, 64), 0.0f);
}

TEST (StreamingSamplerSound, AReversedSamplePlaysItsRangeBackwards)
{
    for (const auto* extension : { ".wav", ".zevu" })
    {
        SCOPED_TRACE (extension);
        StreamingSamplerSoundPool pool;
        const juce::TemporaryFile temp (extension);
        const auto stored = writeFile (temp.getFile(), material (2, 12288));

        StreamingSamplerSound sound (temp.getFile().getFullPathName(), pool);
        sound.setSampleEnd (10000);
        sound.setSampleStart (300);
        sound.setPreloadSize (2048);
        sound.setReversed (true);

        juce::AudioBuffer<float> expected (2, 9700);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 9700; ++i)
                expected.setSample (c, i, stored.getSample (c, 9999 - i));

        expectEqualTo (sound.getPreloadBuffer().getFloatBuffer(), 0, expected, 0, 2048, "preload");

        zevu::ZevuSampleBuffer block (true, 2, 1000);

        for (int position = 2048; position + 1000 <= 9700; position += 1000)
        {
            sound.fillSampleBuffer (block, 1000, position);
            expectEqualTo (block.getFloatBuffer(), 0, expected, position, 1000, "block");
        }
    }
}
