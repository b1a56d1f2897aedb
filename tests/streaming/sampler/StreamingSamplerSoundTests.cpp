/*
 * Checks a disk-streamed sample sound against the very values its file holds: how much goes into
 * the preload, and what later blocks deliver for plain, looped, crossfaded, reversed, release and
 * monolith material. A helper generates sines, writes them and reads them back, and that copy is
 * the reference, so quantisation or padding by the format never counts as an error. Tests then set
 * range, loop and preload on a sound, compare the preload buffer, and ask fillSampleBuffer for
 * blocks at positions counted from the sample start. Sounds built from a path share a pool that
 * counts open file handles and is declared before them, so it outlives them. Reads behind the
 * preload are mostly bracketed by increaseVoiceCount, as a streaming voice would do.
 */
#include "streaming/sampler/StreamingSamplerSound.h"

#include "streaming/codec/VezuLosslessAudioFormat.h"
#include "support/AudioFiles.h"
#include "support/MonolithMaps.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vezu;

namespace
{
// Gives the channels different sines (steps of 0.013 and 0.017 radians for the first two), so
// swapped or duplicated channels show up in a comparison. The peak of 0.5 stays clear of clipping,
// and sample 0 is exactly 0, which matters to the zero-crossing checks.
juce::AudioBuffer<float> streamingSamplerSoundMaterial (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, static_cast<float> (0.5 * std::sin (i * (0.013 + 0.004 * c))));

    return b;
}

// Writes audio as a 16-bit file of the format for the file's extension and reads it back as the
// values the file holds.
juce::AudioBuffer<float> streamingSamplerSoundWriteFile (const juce::File& f, const juce::AudioBuffer<float>& audio)
{
    std::unique_ptr<juce::AudioFormat> format;

    // The extension picks the writer, and whatever is neither wav nor flac goes to the lossless
    // format, so a mistyped extension does not fail here.
    if (f.hasFileExtension ("wav"))
        format = std::make_unique<juce::WavAudioFormat>();
    else if (f.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<zevu::VezuLosslessAudioFormat>();

    test::writeAudioFile (*format, f, audio);

    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    // The manager takes ownership of the raw pointer. The basic formats do not include this one,
    // so without the registration createReaderFor would find no reader for a .zevu file.
    manager.registerFormat (new zevu::VezuLosslessAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (f));
    // The lossless format pads its last block: the file is as long as its reader says.
    const int length = reader != nullptr ? static_cast<int> (reader->lengthInSamples) : 0;
    // The channel count comes from the audio passed in and the length from the reader. If the file
    // cannot be opened the result has length 0, which a later length check or comparison has to
    // notice.
    juce::AudioBuffer<float> stored (audio.getNumChannels(), length);
    stored.clear();

    if (reader != nullptr)
        reader->read (&stored, 0, length, 0, true, true);

    return stored;
}

// Compares bit for bit, without a tolerance, and reports only the first difference, since the
// return leaves both loops. The channel count is that of `actual`, so `expected` needs at least as
// many channels. A count of zero or less compares nothing, which callers rely on for blocks past
// the end.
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
        // A preload of -1 asks for the whole sample and an end of -1 leaves the file's own end in
        // place. Start and end are file positions, the end exclusive.
        int fileLength, preload, start, end;
        int expectedBufferSize;
        bool expectedEntire;
    };

    // The last two rows show that the range decides, not the file length. From 3000 to 5000 are
    // 2000 samples, which fit into 4096, so the sample counts as entirely loaded. From 2000 to
    // 9000 are 7000 samples, and the requested 1000 is raised to 2048, so the rest must be
    // streamed.
    const Case cases[] = {
        { 1000, -1, 0, -1, 2048, true },     // the smallest buffer, holding the whole file
        { 10000, 0, 0, -1, 0, false },       // no preload
        { 10000, 512, 0, -1, 2048, false },  // below the smallest buffer
        { 10000, 4096, 0, -1, 4096, false }, // a larger head
        { 10000, -1, 0, -1, 10000, true },   // whole sample
        { 10000, 4096, 3000, 5000, 4096, true }, { 10000, 1000, 2000, 9000, 2048, false },
    };

    StreamingSamplerSoundPool pool;
    // One path serves all rows and is rewritten each time. That works because the sound of the
    // previous row is destroyed at the end of its iteration, before the next write.
    const juce::TemporaryFile temp (".wav");

    for (const auto& c : cases)
    {
        const auto stored =
            streamingSamplerSoundWriteFile (temp.getFile(), streamingSamplerSoundMaterial (2, c.fileLength));
        StreamingSamplerSound sound (temp.getFile().getFullPathName(), pool);

        if (c.end >= 0)
            sound.setSampleEnd (c.end);

        sound.setSampleStart (c.start);
        // The preload is requested after the range is set, so the buffer compared below has to
        // begin at the sample start and not at the start of the file.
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

        // The part of the buffer that holds real audio. In the first row that is min (2048, 1000)
        // = 1000, leaving 1048 samples that must be silent. Without a preload it is 0, and both
        // comparisons run over nothing.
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
        const auto stored = streamingSamplerSoundWriteFile (temp.getFile(), streamingSamplerSoundMaterial (2, 20000));
        // Taken from the stored copy and not from the 20000 samples written, because the padded
        // lossless file may be longer and the sound plays to the file's real end.
        const int fileEnd = stored.getNumSamples();
        ASSERT_GE (fileEnd, 20000);

        StreamingSamplerSound sound (temp.getFile().getFullPathName(), pool);
        sound.setSampleStart (100);
        sound.setPreloadSize (2048);
        EXPECT_FALSE (sound.isEntireSampleLoaded());

        // Blocks are read for the loaders streaming from the sample.
        sound.increaseVoiceCount();
        // The first argument selects floating point data, the others are channels and samples. The
        // monolith test passes false to get 16-bit data.
        zevu::ZevuSampleBuffer block (true, 2, 4096);

        // Positions count from the sample start, so position 2048 is file sample 2148. For the wav
        // the last block starts at 18432 and has 20000 - 100 - 18432 = 1468 valid samples; the
        // other 2628 must be silent. Blocks may even start behind the sample's end, where `valid`
        // is negative, hence the max (0, valid) below.
        for (int position = 2048; position < fileEnd; position += 4096)
        {
            sound.fillSampleBuffer (block, 4096, position);
            const int valid = std::min (4096, fileEnd - 100 - position);
            expectEqualTo (block.getFloatBuffer(), 0, stored, 100 + position, valid, "block");

            for (int i = std::max (0, valid); i < 4096; ++i)
                ASSERT_EQ (block.getFloatBuffer().getSample (1, i), 0.0f);
        }

        // The range holds fileEnd - 100 samples, so fileEnd - 101 is the last playable position:
        // for the wav, 19899 still has material and 19900 has none.
        EXPECT_TRUE (sound.hasSamplesLeftAt (fileEnd - 101));
        EXPECT_FALSE (sound.hasSamplesLeftAt (fileEnd - 100));
    }
}

TEST (StreamingSamplerSound, OpenHandlesAreCountedByThePool)
{
    StreamingSamplerSoundPool pool;
    const juce::TemporaryFile a (".zevu"), b (".wav");
    streamingSamplerSoundWriteFile (a.getFile(), streamingSamplerSoundMaterial (1, 3000));
    streamingSamplerSoundWriteFile (b.getFile(), streamingSamplerSoundMaterial (1, 3000));

    {
        StreamingSamplerSound first (a.getFile().getFullPathName(), pool);
        StreamingSamplerSound second (b.getFile().getFullPathName(), pool);
        // Loading a preload opens the file and leaves it open, which is why two handles are
        // counted as soon as both sounds have one.
        first.setPreloadSize (2048);
        second.setPreloadSize (2048);
        EXPECT_FALSE (first.isStereo());
        EXPECT_EQ (pool.getNumOpenFileHandles(), 2);

        first.closeFileHandle();
        // Closing an already closed file must not lower the pool's count again; otherwise the
        // second sound's handle would vanish from the count.
        first.closeFileHandle();
        EXPECT_EQ (pool.getNumOpenFileHandles(), 1);

        // Reopened by a read, and held open while a loader streams from it.
        first.increaseVoiceCount();
        zevu::ZevuSampleBuffer block (true, 1, 256);
        // Samples 2500 to 2755 lie behind the 2048 preloaded ones but inside the 3000 of the file,
        // so this needs the disk and forces the file open again.
        first.fillSampleBuffer (block, 256, 2500);
        EXPECT_EQ (pool.getNumOpenFileHandles(), 2);
        first.closeFileHandle();
        EXPECT_EQ (pool.getNumOpenFileHandles(), 2);
        first.decreaseVoiceCount();
        // One more decrease than increases: the voice count stops at 0. A negative count would
        // break the rule that a file can be closed exactly when nobody streams from it.
        first.decreaseVoiceCount();
        EXPECT_EQ (first.getVoiceCount(), 0);
        first.closeFileHandle();
        EXPECT_EQ (pool.getNumOpenFileHandles(), 1);
    }

    // Both sounds have been destroyed by now, and the one whose file was still open has handed its
    // handle back.
    EXPECT_EQ (pool.getNumOpenFileHandles(), 0);
}

TEST (StreamingSamplerSound, AMissingFileHasNoPreload)
{
    StreamingSamplerSoundPool pool;
    StreamingSamplerSound sound ("/nonexistent/folder/sample.wav", pool);
    // Asking for a preload of a file that does not exist must neither crash nor allocate: the
    // sound reports itself missing and the buffer size stays 0.
    sound.setPreloadSize (4096);
    EXPECT_TRUE (sound.isMissing());
    EXPECT_EQ (sound.getPreloadBufferSize(), 0);

    zevu::ZevuSampleBuffer block (true, 2, 64);
    // A read from a missing sample still has to leave the block silent, so that a voice never
    // plays whatever the block held before.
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
        const auto stored = streamingSamplerSoundWriteFile (temp.getFile(), streamingSamplerSoundMaterial (2, 12288));

        StreamingSamplerSound sound (temp.getFile().getFullPathName(), pool);
        sound.setSampleEnd (10000);
        sound.setSampleStart (300);
        sound.setPreloadSize (2048);
        sound.setReversed (true);

        // The play order of the reversed range [300, 10000): 9700 samples, index 0 being file
        // sample 9999 and index 9699 file sample 300. The end is exclusive, hence 9999 and not
        // 10000.
        juce::AudioBuffer<float> expected (2, 9700);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 9700; ++i)
                expected.setSample (c, i, stored.getSample (c, 9999 - i));

        expectEqualTo (sound.getPreloadBuffer().getFloatBuffer(), 0, expected, 0, 2048, "preload");

        sound.increaseVoiceCount();
        zevu::ZevuSampleBuffer block (true, 2, 1000);

        // Takes whole blocks only, so the last one starts at 8048. Since blocks are read backwards
        // from the file, each position also checks that neighbouring reads join without a gap or
        // an overlap.
        for (int position = 2048; position + 1000 <= 9700; position += 1000)
        {
            sound.fillSampleBuffer (block, 1000, position);
            expectEqualTo (block.getFloatBuffer(), 0, expected, position, 1000, "block");
        }
    }
}

namespace
{
// Keeps a temporary file together with the values it holds, so tests can compute what should be
// heard at a play position.
struct StreamedFile
{
    explicit StreamedFile (int length, int channels = 2, const char* extension = ".wav")
        : temp (extension),
          stored (streamingSamplerSoundWriteFile (temp.getFile(), streamingSamplerSoundMaterial (channels, length)))
    {
    }

    juce::String path() const { return temp.getFile().getFullPathName(); }

    // What a loop of [loopStart, loopEnd) plays from play position p on, without a crossfade.
    float looped (int channel, int p, int loopStart, int loopEnd) const
    {
        // Wraps a play position into the loop, whose end is exclusive. For a loop of [5000, 5100),
        // position 5130 gives 5000 + 130 % 100 = 5030. Positions before the loop end pass
        // unchanged, including those before the loop start.
        if (p >= loopEnd)
            p = loopStart + (p - loopStart) % (loopEnd - loopStart);

        return stored.getSample (channel, p);
    }

    // Must stay declared before `stored`: members are initialised in declaration order, and the
    // initialiser of `stored` writes to this file.
    juce::TemporaryFile temp;
    juce::AudioBuffer<float> stored;
};

// Reads one stereo float block and returns a copy that owns its samples, because the sample buffer
// itself ends with this function. The sound must be stereo or able to fill two channels.
juce::AudioBuffer<float> fill (StreamingSamplerSound& sound, int position, int n, bool releaseTail = false)
{
    zevu::ZevuSampleBuffer block (true, 2, n);
    sound.fillSampleBuffer (block, n, position, releaseTail);
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (block.getFloatBuffer());
    return copy;
}
} // namespace

TEST (StreamingSamplerSound, StartModulationWidensThePreload)
{
    struct Case
    {
        int fileLength, preload, modulation, expectedSize;
        bool expectedEntire;
    };

    // The modulation range is added to the preload before the limits apply: 8192 + 4000 = 12192 in
    // the first row, the same sum cut to the file's 10000 in the second, and 1000 + 500 = 1500
    // raised to 2048 in the third.
    const Case cases[] = {
        { 20000, 8192, 4000, 12192, false }, // head plus the room a later start needs
        { 10000, 8192, 4000, 10000, true },  // shorter than both: held whole
        { 20000, 1000, 500, 2048, false },   // still the smallest buffer
    };

    StreamingSamplerSoundPool pool;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileLength);
        StreamedFile file (c.fileLength);
        StreamingSamplerSound sound (file.path(), pool);
        sound.setPreloadSize (c.preload);
        // Set after the preload on purpose: the change alone has to rebuild the buffer at its new
        // size.
        sound.setSampleStartModulation (c.modulation);
        EXPECT_EQ (sound.getPreloadBufferSize(), c.expectedSize);
        EXPECT_EQ (sound.isEntireSampleLoaded(), c.expectedEntire);
        expectEqualTo (sound.getPreloadBuffer().getFloatBuffer(), 0, file.stored, 0,
                       std::min (c.expectedSize, c.fileLength), "head");
        // Two channels of four-byte floats, so 12192 samples take 97536 bytes.
        EXPECT_EQ (sound.getMemoryUsage(), static_cast<size_t> (c.expectedSize) * 2 * 4);
    }
}

// Loops are read as they play: repeated inside the preload, from a loop buffer when short, from
// disk when long, and whole repetitions fill a block that straddles the loop end several times.
TEST (StreamingSamplerSound, LoopsPlayFromThePreloadTheLoopBufferOrTheDisk)
{
    struct Case
    {
        const char* what;
        int loopStart, loopEnd, preload, position, count;
        bool expectLoopBuffer;
    };

    // Positions are play positions and keep counting through the repetitions. Row two plays 100
    // samples up to the loop and then the 100-sample loop nine times. The last row starts at
    // 20000, which is 3000 + 17000 % 9000 = 11000 in the file, so 1000 samples remain to the loop
    // end and the other 3096 come from 3000 on.
    const Case cases[] = {
        { "inside the preload", 500, 600, 4096, 0, 4096, false },
        { "short loop behind the preload", 5000, 5100, 2048, 4900, 1000, true },
        { "short loop, block inside it", 5000, 5100, 2048, 5020, 300, true },
        { "long loop streamed", 3000, 12000, 2048, 11500, 1000, false },
        { "long loop, several blocks on", 3000, 12000, 2048, 20000, 4096, false },
    };

    StreamingSamplerSoundPool pool;
    StreamedFile file (20000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StreamingSamplerSound sound (file.path(), pool);
        sound.setPreloadSize (c.preload);
        sound.setLoopStart (c.loopStart);
        sound.setLoopEnd (c.loopEnd);
        sound.setLoopEnabled (true);
        sound.increaseVoiceCount();

        EXPECT_EQ (sound.getLoopBuffer() != nullptr, c.expectLoopBuffer);
        // Position 50000 lies far behind the 20000 samples of the file, but an enabled loop never
        // runs out.
        EXPECT_TRUE (sound.hasSamplesLeftAt (50000));

        // The preload is stored in play order with the loop already unrolled: with the loop [500,
        // 600) index 600 holds file sample 500 again. Loops that lie behind the preload leave it a
        // plain copy of the file's head.
        const auto& preload = sound.getPreloadBuffer().getFloatBuffer();

        for (int i = 0; i < sound.getPreloadBufferSize(); ++i)
            ASSERT_EQ (preload.getSample (1, i), file.looped (1, i, c.loopStart, c.loopEnd)) << i;

        const auto block = fill (sound, c.position, c.count);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.count; ++i)
                ASSERT_EQ (block.getSample (ch, i), file.looped (ch, c.position + i, c.loopStart, c.loopEnd))
                    << "channel " << ch << " sample " << i;

        sound.decreaseVoiceCount();
    }
}

TEST (StreamingSamplerSound, TheLoopSeamIsCrossfadedWithMaterialBeforeTheLoopStart)
{
    StreamingSamplerSoundPool pool;
    StreamedFile file (20000);

    // Only 100 samples lie before a loop at 100.
    {
        StreamingSamplerSound sound (file.path(), pool);
        sound.setPreloadSize (2048);
        sound.setLoopStart (100);
        sound.setLoopEnd (1500);
        // A fade of 500 is requested, but the fade needs material from before the loop start. It
        // is therefore cut to 100 samples and covers the last 100 of the loop, 1400 to 1499.
        sound.setLoopCrossfade (500);
        sound.setLoopEnabled (true);
        EXPECT_EQ (sound.getCrossfadeArea(), juce::Range<int> (1400, 1500));
        ASSERT_NE (sound.getCrossfadeBuffer(), nullptr);
        EXPECT_EQ (sound.getCrossfadeBuffer()->getNumSamples(), 100);
    }

    struct Case
    {
        const char* what;
        int loopStart, loopEnd, preload;
    };

    // One row for each place the faded seam can be read from. In the first the loop is exactly as
    // long as the fade, so the whole loop is crossfade.
    const Case cases[] = {
        { "seam inside the preload", 2000, 3000, 8192 },
        { "seam in the loop buffer", 6000, 8000, 2048 },
        { "seam streamed", 4000, 16000, 2048 },
    };

    constexpr int fade = 1000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StreamingSamplerSound sound (file.path(), pool);
        sound.setPreloadSize (c.preload);
        sound.setLoopStart (c.loopStart);
        sound.setLoopEnd (c.loopEnd);
        sound.setLoopCrossfade (fade);
        sound.setLoopEnabled (true);
        sound.increaseVoiceCount();

        const int length = c.loopEnd - c.loopStart;
        // Reference for the faded loop. The position is wrapped first, then mixed over the last
        // `fade` samples. For the loop [2000, 3000), p = 2500 gives i = 500 and t = 0.5: half of
        // file sample 1500 plus half of 2500. Near the loop end the mix is almost purely sample
        // 1999, which leads straight into the 2000 that follows the jump.
        auto expected = [&] (int channel, int p)
        {
            p = p >= c.loopEnd ? c.loopStart + (p - c.loopStart) % length : p;
            const int i = p - (c.loopEnd - fade);

            if (i < 0)
                return file.stored.getSample (channel, p);

            const float t = static_cast<float> (i) / fade;
            return file.stored.getSample (channel, c.loopStart - fade + i) * t +
                   file.stored.getSample (channel, p) * (1.0f - t);
        };

        // Twice round the seam.
        const int from = c.loopEnd - fade - 10;
        // Begins 10 samples before the fade and ends 10 samples after the second jump. For the
        // first row that is 1990 to 4009, crossing 3000 and 4000.
        const auto block = fill (sound, from, length + fade + 20);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                ASSERT_NEAR (block.getSample (ch, i), expected (ch, from + i), 1.0e-5f) << "sample " << i;
    }
}

TEST (StreamingSamplerSound, RangeChangesKeepAnEnabledLoopWhole)
{
    StreamingSamplerSoundPool pool;
    StreamedFile file (20000);
    StreamingSamplerSound sound (file.path(), pool);
    sound.setPreloadSize (2048);
    sound.setLoopStart (5000);
    sound.setLoopEnd (9000);
    sound.setLoopEnabled (true);

    // The sample end has to lie behind the loop end of 9000. A value that breaks this is ignored
    // and the old end of 20000 stays; it is not moved to the nearest allowed value.
    sound.setSampleEnd (9000);
    EXPECT_EQ (sound.getSampleEnd(), 20000) << "an end at the loop end is refused";
    sound.setSampleEnd (8000);
    EXPECT_EQ (sound.getSampleEnd(), 20000);
    sound.setSampleStart (6000);
    EXPECT_EQ (sound.getSampleStart(), 0) << "a start inside the loop is refused";

    sound.setSampleEnd (12000);
    EXPECT_EQ (sound.getSampleLength(), 12000);
    // The loop points behave differently from the sample range: they are pulled to the nearest
    // allowed position, here the sample end of 12000, and below the sample start of 0.
    sound.setLoopEnd (15000);
    EXPECT_EQ (sound.getLoopEnd(), 12000) << "held at the sample end";
    sound.setLoopStart (-5);
    EXPECT_EQ (sound.getLoopStart(), 0);

    // Played backwards the loop lies mirrored in play order.
    sound.setLoopStart (5000);
    sound.setLoopEnd (9000);
    sound.setReversed (true);
    // The range is still 12000 long, so [5000, 9000) becomes [12000 - 9000, 12000 - 5000) = [3000,
    // 7000). Passing true asks for the points in play order.
    EXPECT_EQ (sound.getLoopStart (true), 3000);
    EXPECT_EQ (sound.getLoopEnd (true), 7000);
}

TEST (StreamingSamplerSound, DelayedInitialisationAppliesEverythingOnce)
{
    StreamingSamplerSoundPool pool;
    StreamedFile file (20000);
    StreamingSamplerSound sound (file.path(), pool);
    // From here on the setters only record their values. No buffer is built, so the preload size
    // stays 0 while the requested size can already be read.
    sound.setDelayPreloadInitialisation (true);
    sound.setSampleStart (1000);
    sound.setSampleEnd (15000);
    sound.setPreloadSize (4096);
    sound.setLoopStart (1500);
    sound.setLoopEnd (1600);
    sound.setLoopEnabled (true);
    EXPECT_EQ (sound.getPreloadBufferSize(), 0);
    EXPECT_EQ (sound.getRequestedPreloadSize(), 4096);

    sound.setDelayPreloadInitialisation (false);
    EXPECT_EQ (sound.getPreloadBufferSize(), 4096);
    const auto& preload = sound.getPreloadBuffer().getFloatBuffer();

    // Loop points are file positions while the preload counts from the sample start at 1000. Index
    // 600 is file sample 1600, the loop end, and must hold sample 1500 again.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (preload.getSample (0, i), file.looped (0, 1000 + i, 1500, 1600)) << i;
}

TEST (StreamingSamplerSound, ReleaseStartDataHoldsTheFadedInTailAndItsLevels)
{
    StreamingSamplerSoundPool pool;
    StreamedFile file (30000);
    StreamingSamplerSound sound (file.path(), pool);
    StreamingHelpers::ReleaseStartOptions::Ptr options (new StreamingHelpers::ReleaseStartOptions());
    options->fromJSON (juce::JSON::parse (
        R"({"ReleaseFadeTime": 1000, "GainMatchingMode": "Volume", "UseAscendingZeroCrossing": true, "FadeGamma": 1.0})"));
    EXPECT_EQ (options->gainMatchingMode, StreamingHelpers::ReleaseStartOptions::GainMatchingMode::Volume);
    EXPECT_EQ (options->toJSON()["ReleaseFadeTime"], juce::var (1000));

    // The options are in place before a release start is chosen, so the tail data built for it can
    // use the fade length and gamma given here.
    sound.setReleaseStartOptions (options);
    sound.setPreloadSize (2048);
    EXPECT_EQ (sound.getReleaseStartData(), nullptr);
    sound.setReleaseStart (40000);
    EXPECT_EQ (sound.getReleaseStart(), 30000) << "held at the sample end";
    sound.setReleaseStart (10000);

    // The sound owns this data. Once the release start is set back to 0 the sound has none to
    // give, so the pointer is not used after that.
    auto* data = sound.getReleaseStartData();
    ASSERT_NE (data, nullptr);
    const auto& b = data->buffer.getFloatBuffer();
    // 4096 samples more than the 1000 of the fade.
    EXPECT_EQ (data->buffer.getNumSamples(), 5096);
    EXPECT_FLOAT_EQ (data->releasePeak, file.stored.getMagnitude (0, 10000, 1000));
    EXPECT_EQ (b.getSample (0, 0), 0.0f);
    // With a gamma of 1 the fade-in is linear: index 500 of 1000 has gain 0.5. Index 0 is silent,
    // and from 1000 on the tail is the unchanged file, so index 3000 equals file sample 13000.
    EXPECT_NEAR (b.getSample (1, 500), 0.5f * file.stored.getSample (1, 10500), 1.0e-5f);
    EXPECT_EQ (b.getSample (1, 3000), file.stored.getSample (1, 13000));
    ASSERT_FALSE (data->zeroCrossings.isEmpty());

    // A stored crossing is the index of the first positive sample, with a negative one directly
    // before it.
    for (const auto& z : data->zeroCrossings)
        EXPECT_TRUE (b.getSample (0, z.first - 1) < 0.0f && b.getSample (0, z.first) > 0.0f);

    sound.setReleaseStart (0);
    EXPECT_EQ (sound.getReleaseStartData(), nullptr);
}

TEST (StreamingSamplerSound, AMonolithEntryStreamsSixteenBitData)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("entry", {}, false);
    folder.createDirectory();
    // The entry does not begin at the start of the monolith, so a read that ignored the offset
    // would return the silence in front of it.
    constexpr int offset = 300, length = 9000;

    juce::AudioBuffer<float> audio (2, offset + length);
    audio.clear();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, offset + i, 0.4f * std::sin (i * (0.01f + 0.003f * c)));

    const auto file = folder.getChildFile ("Kit_Snare.ch1");
    test::writeMonolith (file, audio, 48000.0);
    // A fatal assertion inside a helper leaves only that helper, so the test has to ask for it
    // here before it goes on with a file that may not exist.
    ASSERT_FALSE (HasFatalFailure());

    const auto map = test::monolithSampleMap ("Kit/Snare", offset, length, 48000.0, "Snare_1.wav");

    ZevuMonolithInfo::Ptr info (new ZevuMonolithInfo (juce::Array<juce::File>{ file }));
    info->loadEntries (map);

    {
        // A last argument of -1 names no file for the entry. The sound must still be constructible
        // and report itself missing.
        StreamingSamplerSound missing (info, 0, -1);
        EXPECT_TRUE (missing.isMissing());
        EXPECT_EQ (missing.getSampleStateAsString(), "Missing");
    }

    StreamingSamplerSound sound (info, 0, 0);
    EXPECT_TRUE (sound.isMonolithic());
    EXPECT_EQ (sound.getFileName(), "Snare_1.wav");
    sound.setPreloadSize (2048);
    EXPECT_FALSE (sound.getPreloadBuffer().isFloatingPoint());
    EXPECT_EQ (sound.getSampleLength(), length);
    EXPECT_DOUBLE_EQ (sound.getSampleRate(), 48000.0);
    // 2048 samples of two channels at two bytes each, 8192 bytes: half of what the float preload
    // of a plain file would take.
    EXPECT_EQ (sound.getMemoryUsage(), static_cast<size_t> (2048 * 2 * 2));

    auto toFloat = [] (const zevu::ZevuSampleBuffer& b, int n)
    {
        juce::AudioBuffer<float> f (2, n);
        b.convertToFloat (f.getArrayOfWritePointers(), 2, 0, n);
        return f;
    };

    // The tolerance is slightly more than one 16-bit step of 1/32768. An assertion in a lambda
    // ends only the lambda, so a failing block does not stop the blocks after it.
    auto expectEntry = [&] (const juce::AudioBuffer<float>& f, int from, int n, const char* what)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (f.getSample (c, i), audio.getSample (c, offset + from + i), 1.0f / 32000.0f)
                    << what << " channel " << c << " sample " << i;
    };

    expectEntry (toFloat (sound.getPreloadBuffer(), 2048), 0, 2048, "preload");

    sound.increaseVoiceCount();
    zevu::ZevuSampleBuffer block (false, 2, 4096);

    for (int position = 2048; position < length; position += 4096)
    {
        sound.fillSampleBuffer (block, 4096, position);
        expectEntry (toFloat (block, 4096), position, std::min (4096, length - position), "block");
    }

    // Entries leave their mapping open and refuse rewriting.
    juce::AudioBuffer<float> replacement (2, 100);
    EXPECT_FALSE (sound.replaceFileContent (replacement));
    std::unique_ptr<juce::AudioFormatReader> reader (sound.createAudioReader());
    ASSERT_NE (reader, nullptr);
    // The reader sees just the entry: 9000 samples, not the 9300 of the whole monolith.
    EXPECT_EQ (reader->lengthInSamples, length);

    folder.deleteRecursively();
}

TEST (StreamingSamplerSound, ZeroCrossingsAreTheRisingOnesAndARiseFromZeroCountsOnlyWhenAsked)
{
    StreamingSamplerSoundPool pool;
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("crossings", {}, false);
    folder.createDirectory();

    // A crossing is the index of a sample at or above 0 whose predecessor is below 0. In the first
    // row -0.5 to 0.5 gives 3 and -0.5 to 0 gives 6. With the flag, index 1 joins if the first
    // sample is exactly 0 and the second is not negative, even if that one is 0 too, as in row
    // two. A zero later in the sample, as in the last row, never counts as a start.
    const struct
    {
        std::vector<float> samples;
        juce::Array<int> crossings, risingFromZero; // without and with the first sample's rise from 0
    } rows[] = {
        { { 0.0f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.0f }, { 3, 6 }, { 1, 3, 6 } },
        { { 0.0f, 0.0f, 0.5f }, {}, { 1 } },
        { { 0.0f, -0.5f, 0.5f }, { 2 }, { 2 } },
        { { 0.5f, -0.5f, 0.5f, 0.0f, -0.5f }, { 2 }, { 2 } },
        { { -0.5f, 0.0f, 0.5f }, { 1 }, { 1 } },
        { { 0.25f, 0.0f, 0.5f }, {}, {} },
    };

    int n = 0;

    for (const auto& row : rows)
    {
        juce::AudioBuffer<float> audio (1, (int) row.samples.size());

        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, row.samples[(size_t) i]);

        // Each row gets its own file. The counter is already incremented when a failure prints it,
        // so "1" in a message belongs to c0.wav.
        const auto path = folder.getChildFile ("c" + juce::String (n++) + ".wav");
        streamingSamplerSoundWriteFile (path, audio);
        StreamingSamplerSound sound (path.getFullPathName(), pool);
        sound.setPreloadSize (-1, true);
        EXPECT_EQ (sound.getZeroCrossings(), row.crossings) << n;
        EXPECT_EQ (sound.getZeroCrossings (true), row.risingFromZero) << n;
    }

    folder.deleteRecursively();
}

TEST (StreamingSamplerSound, FileAccessorsAndState)
{
    StreamingSamplerSoundPool pool;
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("samples", {}, false);
    const auto path = folder.getChildFile ("Tone.wav");

    // The sound is created while neither file nor folder exists, and the name, path and hash must
    // be available all the same, since they derive from the path alone.
    StreamingSamplerSound sound (path.getFullPathName(), pool);
    EXPECT_EQ (sound.getSampleStateAsString(), "Missing");
    EXPECT_EQ (sound.getFileName(), "Tone.wav");
    EXPECT_EQ (sound.getFileName (true), path.getFullPathName());
    EXPECT_EQ (sound.getHashCode(), path.getFullPathName().hashCode64());
    EXPECT_EQ (sound.getNormalizedPeak(), 0.0f);
    EXPECT_EQ (sound.getMemoryUsage(), 0u);

    folder.createDirectory();
    const auto stored = streamingSamplerSoundWriteFile (path, streamingSamplerSoundMaterial (1, 3000));
    // Makes the sound look for its file again, now that the folder and file have been created.
    sound.checkFileReference();
    EXPECT_EQ (sound.getSampleStateAsString(), "Normal");
    sound.setPurged (true);
    EXPECT_EQ (sound.getSampleStateAsString(), "Purged");
    // A purged sound accepts the request but loads nothing. After the purge is lifted the preload
    // is requested again before the sample's content is examined.
    sound.setPreloadSize (2048, true);
    EXPECT_EQ (sound.getPreloadBufferSize(), 0);
    sound.setPurged (false);
    sound.setPreloadSize (2048, true);
    EXPECT_FALSE (sound.isStereo());

    EXPECT_FLOAT_EQ (sound.getNormalizedPeak(), stored.getMagnitude (0, 0, 3000));

    juce::Array<int> crossings;

    // Applies the crossing rule directly to the stored values. The sine starts at exactly 0, and
    // that first rise is left out, matching getZeroCrossings without its flag.
    for (int i = 1; i < 3000; ++i)
        if (stored.getSample (0, i) >= 0.0f && stored.getSample (0, i - 1) < 0.0f)
            crossings.add (i);

    ASSERT_FALSE (crossings.isEmpty());
    EXPECT_EQ (sound.getZeroCrossings(), crossings);

    // Replaced only with the sample's own channel count.
    juce::AudioBuffer<float> stereo (2, 500), mono (1, 500);
    stereo.clear();

    for (int i = 0; i < 500; ++i)
        mono.setSample (0, i, 0.25f);

    // The size is compared after the refused call to show that the file was not touched before the
    // channel counts were checked.
    const auto sizeBefore = path.getSize();
    EXPECT_FALSE (sound.replaceFileContent (stereo));
    EXPECT_EQ (path.getSize(), sizeBefore);
    EXPECT_TRUE (sound.replaceFileContent (mono));
    std::unique_ptr<juce::AudioFormatReader> reader (sound.createAudioReader());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 500);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left behind";

    // Keys and velocities as the sampler sound sets them; weak references see the end.
    std::bitset<128> keys;
    keys.set (60);
    sound.setKeySet (keys);
    sound.setVelocitySet (std::bitset<128>().set());
    EXPECT_TRUE (sound.appliesToNote (60));
    EXPECT_FALSE (sound.appliesToNote (61));
    // A note number beyond the 128 keys of the set is answered with false and must not index into
    // it.
    EXPECT_FALSE (sound.appliesToNote (200));
    EXPECT_TRUE (sound.appliesToVelocity (127));

    StreamingSamplerSound::Ptr owned (new StreamingSamplerSound (path.getFullPathName(), pool));
    juce::WeakReference<StreamingSamplerSound> weak (owned.get());
    EXPECT_EQ (weak.get(), owned.get());
    owned = nullptr;
    EXPECT_EQ (weak.get(), nullptr);

    // The reader holds the file open, and platforms such as Windows do not delete open files, so
    // it goes before the folder.
    reader.reset();
    folder.deleteRecursively();
}
