/*
 * Plays streamed samples through real voices and compares the rendered blocks with the file,
 * across preload ends, buffer swaps, loops, pitch changes, delayed starts, release tails and time
 * stretching. The fixture runs a loading thread; a test prepares a voice, sets its pitch, starts a
 * note, then renders block by block and waits after the blocks until the loader has no request
 * queued. That waiting makes the results independent of disk speed, because a voice that reaches a
 * swap with its request still queued gives up. Stopping a voice hands its sound to an unmapper on
 * the loading thread, so voice counts and file handles fall a little later and are polled for.
 */
#include "streaming/sampler/StreamingSamplerVoice.h"

#include "streaming/codec/VezuLosslessAudioFormat.h"
#include "support/AudioFiles.h"
#include "support/MonolithMaps.h"
#include "support/SleepUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace vezu;

namespace
{
// Returns the values read back from the 24-bit file, not the sines computed here, so the tests can
// demand exact equality with what the voice plays. The two channels differ in frequency to reveal
// mixed-up channels.
juce::AudioBuffer<float> writeWav (const juce::File& f, int channels, int length, double sampleRate = 44100.0)
{
    juce::AudioBuffer<float> audio (channels, length);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, static_cast<float> (0.5 * std::sin (i * (0.011 + 0.003 * c))));

    test::writeWavFile (f, audio, sampleRate, 24);
    return test::readWavFile (f);
}

// Polls until the loading thread has dealt with the request. There is no timeout: with a pool
// whose thread was never started this would not return.
void waitForLoader (StreamingSamplerVoice& voice)
{
    while (voice.getLoader().isQueued())
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

struct VoiceFixture : public ::testing::Test
{
    void SetUp() override { pool.startThread(); }

    // Runs after the voices and sounds of the test body are gone but while both pools still exist,
    // so the unmappers are finished with before soundPool, which counts their file handles, is
    // destroyed.
    void TearDown() override { pool.stop (2000); }

    // Plays the sound at a constant pitch block by block, waiting for each disk read, until the
    // voice ends or maxBlocks have played; returns what it rendered.
    juce::AudioBuffer<float> play (StreamingSamplerVoice& voice, StreamingSamplerSound* sound, int maxBlocks,
                                   int blockSize = 512, double pitch = 1.0, int* blocksPlayed = nullptr)
    {
        voice.prepareToPlay (44100.0, blockSize);
        voice.setPitchFactor (60, 60, sound, pitch);
        voice.startNote (60, 1.0f, sound, 8192);
        waitForLoader (voice);

        juce::AudioBuffer<float> out (2, maxBlocks * blockSize), block (2, blockSize);
        out.clear();
        int blocks = 0;

        while (voice.isActive() && blocks < maxBlocks)
        {
            block.clear();
            // Tells the voice how many source samples the coming block consumes, which at double
            // speed is 1024 for 512 output samples. It is set before rendering.
            voice.setBlockAdvance (blockSize * voice.getPitchFactor());
            voice.renderNextBlock (block, 0, blockSize);

            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, blocks * blockSize, block, c, 0, blockSize);

            ++blocks;
            // The next block may need the buffer now being read. Rendering runs much faster than
            // real time here, so without the wait a swap could meet an unfinished request and end
            // the voice.
            waitForLoader (voice);
        }

        if (blocksPlayed != nullptr)
            *blocksPlayed = blocks;

        // `out` keeps its full length of maxBlocks blocks; what follows the voice's end stays
        // silent.
        return out;
    }

    // Starts the note on a voice that stretches with the pre-roll mode and ratio, its start
    // reports (deferred or not) going to `calls`, and waits for the loader.
    static void startStretched (StreamingSamplerVoice& voice, StreamingSamplerSound* sound, std::vector<bool>& calls,
                                int preRollMode, double stretchRatio, int note = 60)
    {
        // Collects the reports by reference, so the caller's vector has to live as long as the
        // note can still report.
        voice.setStartCallback ([&calls] (bool deferred, int) { calls.push_back (deferred); });
        // Stretching is enabled before prepareToPlay, and mode and ratio are set before startNote,
        // so the note starts with the stretcher fully configured.
        voice.setTimeStretchEnabled (true);
        voice.prepareToPlay (44100.0, 512);
        voice.setPreRollMode (preRollMode);
        voice.setStretchRatio (stretchRatio);
        voice.setPitchFactor (note, 60, sound, 1.0);
        voice.startNote (note, 1.0f, sound, 0);
        waitForLoader (voice);
    }

    SampleThreadPool pool;
    StreamingSamplerSoundPool soundPool;
};
} // namespace

// Across every swap of the double buffer the voice plays the file sample for sample, for plain
// files and for the 16-bit data of monolith entries.
TEST_F (VoiceFixture, PlaysFarBeyondThePreloadExactlyAsTheFileAcrossEveryBufferSwap)
{
    const juce::TemporaryFile temp (".wav");
    const auto stored = writeWav (temp.getFile(), 2, 60000);

    StreamingSamplerSound::Ptr sound (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
    // Just 2048 of the 60000 samples are in memory; with loader buffers of 4096 the rest takes
    // many swaps.
    sound->setPreloadSize (2048);

    StreamingSamplerVoice voice (&pool);
    voice.setLoaderBufferSize (4096);
    int blocks = 0;
    const auto out = play (voice, sound.get(), 200, 512, 1.0, &blocks);
    // Rounds up: 60511 / 512 = 118 blocks. The first 117 cover 59904 samples and the last carries
    // the remaining 96.
    EXPECT_EQ (blocks, (60000 + 511) / 512) << "ends with the sample";

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 60000; ++i)
            ASSERT_EQ (out.getSample (c, i), stored.getSample (c, i)) << "channel " << c << " sample " << i;

    EXPECT_FALSE (voice.isActive());

    // The unmapper lowers the count on the loading thread.
    vezu::test::sleepUntil ([&] { return sound->getVoiceCount() == 0; });
    EXPECT_EQ (sound->getVoiceCount(), 0);
}

TEST_F (VoiceFixture, PlaysAMonolithEntryAcrossEveryBufferSwap)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("voice", {}, false);
    folder.createDirectory();
    constexpr int offset = 1000, length = 50000;

    // Quiet passages get their own normalisation, which the voice must undo.
    juce::AudioBuffer<float> audio (2, offset + length);
    audio.clear();

    // The level changes every 8192 samples, from 0.6 to 0.004 and back. The level check at the end
    // looks at 9000 to 15999, which lies wholly inside the first quiet stretch of 8192 to 16383.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, offset + i, (i / 8192 % 2 == 0 ? 0.6f : 0.004f) * std::sin (i * (0.013f + 0.002f * c)));

    const auto file = folder.getChildFile ("Long_Pad.ch1");
    test::writeMonolith (file, audio);

    const auto map = test::monolithSampleMap ("Long/Pad", offset, length, 44100.0, "Pad.wav");

    ZevuMonolithInfo::Ptr info (new ZevuMonolithInfo (juce::Array<juce::File>{ file }));
    info->loadEntries (map);

    // What the entry holds, through its float reader.
    std::unique_ptr<juce::AudioFormatReader> reader (info->createMonolithicReader (0, 0));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> expected (2, length);
    reader->read (&expected, 0, length, 0, true, true);

    {
        // Sound and voice live in their own scope and are gone before the folder is deleted.
        StreamingSamplerSound::Ptr sound (new StreamingSamplerSound (info, 0, 0));
        sound->setPreloadSize (2048);

        StreamingSamplerVoice voice (&pool);
        // Switches the loader's buffers away from float to match the 16-bit data of the entry,
        // before a note starts to use them.
        voice.getLoader().setStreamingBufferDataType (false);
        const auto out = play (voice, sound.get(), 200);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (out.getSample (c, i), expected.getSample (c, i), 1.0e-6f)
                    << "channel " << c << " sample " << i;

        // A quiet passage plays at its level, not at the level it is stored at.
        EXPECT_LT (out.getMagnitude (0, 9000, 7000), 0.005f);
    }

    folder.deleteRecursively();
}

TEST_F (VoiceFixture, EndsLoopsAndLimitsPitchAsTheSampleSays)
{
    struct Case
    {
        const char* what;
        int length, preload;
        bool loop;
        double pitch;
        int expectedBlocks; // 0: still playing after the blocks given
        int maxBlocks;
    };

    // Block counts are rounded up: 1000 samples need 2 blocks of 512 and 30000 need 59 (58.6). At
    // double speed 30000 source samples give 15000 output samples, so 30 blocks (29.3). The loop
    // rows play 40 blocks, 20480 samples, several times the length of their files.
    const Case cases[] = {
        { "one-shot of 1000 samples", 1000, 2048, false, 1.0, 2, 10 },
        { "one-shot streamed", 30000, 2048, false, 1.0, 59, 100 },
        { "one-shot at double speed", 30000, 2048, false, 2.0, 30, 100 },
        { "a loop plays past its end", 5000, 2048, true, 1.0, 0, 40 },
        { "a loop from memory", 1000, -1, true, 1.0, 0, 40 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::TemporaryFile temp (".wav");
        writeWav (temp.getFile(), 1, c.length);
        StreamingSamplerSound::Ptr sound (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
        sound->setPreloadSize (c.preload);

        if (c.loop)
        {
            sound->setLoopStart (100);
            sound->setLoopEnd (c.length - 100);
            sound->setLoopEnabled (true);
        }

        StreamingSamplerVoice voice (&pool);
        int blocks = 0;
        const auto out = play (voice, sound.get(), c.maxBlocks, 512, c.pitch, &blocks);

        if (c.expectedBlocks == 0)
        {
            EXPECT_TRUE (voice.isActive());
            EXPECT_EQ (blocks, c.maxBlocks);
            // Being active is not enough: the last block must also be audible. One period of the
            // sine is about 571 samples, so a block of 512 nearly always sees its peak of 0.5.
            EXPECT_GT (out.getMagnitude (0, (c.maxBlocks - 1) * 512, 512), 0.1f);
        }
        else
            EXPECT_EQ (blocks, c.expectedBlocks);

        // The looping voices are still playing here. They are stopped and their loader waited for
        // before the voice and the sound go out of scope.
        voice.stopNote (0.0f, false);
        waitForLoader (voice);
    }
}

// Only the pre-roll modes "now" (2) and "on the loading thread" (3) start the stretcher; any other
// switches it off, and the voice plays at its own speed, until stretching is set again.
TEST_F (VoiceFixture, AnotherPreRollModeSwitchesTheStretcherOff)
{
    const juce::TemporaryFile temp (".wav");
    test::writeWavFile (temp.getFile(), juce::AudioBuffer<float> (1, 20000), 44100.0, 24);
    StreamingSamplerSound::Ptr sound (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
    sound->setPreloadSize (8192);

    StreamingSamplerVoice voice (&pool);
    std::vector<bool> calls;
    // Mode 1 does not start the stretcher. The ratio of 0.5 is chosen so that a stretcher that ran
    // anyway would show: the position would be 256 after one block and not 512.
    startStretched (voice, sound.get(), calls, 1, 0.5);

    juce::AudioBuffer<float> block (2, 512);
    voice.setBlockAdvance (512.0);
    voice.renderNextBlock (block, 0, 512);
    EXPECT_FALSE (voice.isTimeStretchEnabled());
    EXPECT_NEAR (voice.getPosition(), 512.0, 1.0e-9) << "at its own speed";
    EXPECT_TRUE (calls.empty());
    voice.stopNote (0.0f, false);
    waitForLoader (voice);

    voice.setTimeStretchEnabled (true);
    EXPECT_TRUE (voice.isTimeStretchEnabled());
}

// Per-sample pitch values (a modulated pitch) step through the source one by one, across disk
// swaps and blocks whose length is no multiple of four; each block starts where the last ended.
TEST_F (VoiceFixture, PerSamplePitchValuesStepThroughTheSource)
{
    const juce::TemporaryFile temp (".wav");
    const auto stored = writeWav (temp.getFile(), 2, 60000);
    StreamingSamplerSound::Ptr sound (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
    sound->setPreloadSize (2048);

    struct Case
    {
        int blockSize;
        // The pitch is the number of source samples to move per output sample.
        float low, high; // the pitch swings between them
    };

    // 509 and 3 leave a remainder when divided by four, 512 and 256 do not. The last row holds the
    // pitch at 1.0, so per-sample values must also reproduce plain playback.
    const Case cases[] = { { 512, 0.6f, 1.9f }, { 509, 0.25f, 1.0f }, { 3, 1.0f, 2.5f }, { 256, 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockSize);
        StreamingSamplerVoice voice (&pool);
        voice.setLoaderBufferSize (4096);
        voice.prepareToPlay (44100.0, c.blockSize);
        voice.setPitchFactor (60, 60, sound.get(), 1.0);
        voice.startNote (60, 1.0f, sound.get(), 0);
        waitForLoader (voice);

        std::vector<float> pitch ((size_t) c.blockSize);
        juce::AudioBuffer<float> block (2, c.blockSize);
        // The test's own source position, kept across blocks. It follows the same float pitch
        // values the voice receives, so both walk the same path through the file.
        double x = 0.0;
        int n = 0;

        while (x < 40000.0)
        {
            double advance = 0.0;

            for (int i = 0; i < c.blockSize; ++i)
            {
                // The phase uses the running output index, so the pitch continues smoothly over
                // block borders. At index 0 the swing is 0.5, which for the first row means 0.6 +
                // 1.3 * 0.5 = 1.25.
                const double swing = 0.5 + 0.5 * std::sin ((n + i) * 0.0007);
                pitch[(size_t) i] = c.low + (c.high - c.low) * (float) swing;
                advance += pitch[(size_t) i];
            }

            block.clear();
            // The advance must be the sum of exactly the pitch values handed over with it: one
            // tells the voice how much source the block needs, the other how to step through it.
            voice.setBlockAdvance (advance);
            voice.setPitchValues (pitch.data());
            voice.renderNextBlock (block, 0, c.blockSize);
            ASSERT_TRUE (voice.isActive());

            for (int i = 0; i < c.blockSize; ++i, ++n)
            {
                // Linear interpolation between neighbours. At x = 10.25 the output is 0.75 of
                // sample 10 plus 0.25 of sample 11.
                const int k = (int) x;
                const double d = x - k;

                for (int ch = 0; ch < 2; ++ch)
                {
                    const double expected = (1.0 - d) * stored.getSample (ch, k) + d * stored.getSample (ch, k + 1);
                    ASSERT_NEAR (block.getSample (ch, i), expected, 1.0e-5) << "output sample " << n;
                }

                // Moves on after the sample has been compared, so the first output sample lies
                // exactly on source sample 0.
                x += pitch[(size_t) i];
            }

            EXPECT_NEAR (voice.getPosition(), x, 1.0e-6);
            waitForLoader (voice);
        }

        // Takes the values away from the voice before the vector is freed; the vector is declared
        // after the voice and so is destroyed first.
        voice.setPitchValues (nullptr);
        voice.stopNote (0.0f, false);
        waitForLoader (voice);
    }
}

TEST_F (VoiceFixture, PitchFactorFollowsNoteAndRateAndIsLimitedWhileStreaming)
{
    const juce::TemporaryFile temp (".wav");
    writeWav (temp.getFile(), 1, 30000, 48000.0);
    StreamingSamplerSound::Ptr streamed (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
    streamed->setPreloadSize (2048);
    StreamingSamplerSound::Ptr whole (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
    whole->setPreloadSize (-1);

    StreamingSamplerVoice voice (&pool);
    voice.prepareToPlay (44100.0, 512);

    voice.setPitchFactor (72, 60, streamed.get(), 1.0);
    voice.startNote (72, 1.0f, streamed.get(), 0);
    // Note 72 lies an octave above the root of 60, a factor of 2, and the 48000 Hz file on a 44100
    // Hz output adds 48000 / 44100, about 2.177 together.
    EXPECT_NEAR (voice.getPitchFactor(), 2.0 * 48000.0 / 44100.0, 1.0e-12);
    voice.stopNote (0.0f, false);

    // Four octaves up would be 16 * 48000 / 44100, about 17.4. A streamed sample is held at 8,
    // since the disk has to keep up, and one entirely in memory at 16.
    voice.setPitchFactor (108, 60, streamed.get(), 1.0);
    EXPECT_EQ (voice.getPitchFactor(), 8.0);
    voice.setPitchFactor (108, 60, whole.get(), 1.0);
    EXPECT_EQ (voice.getPitchFactor(), 16.0);
    waitForLoader (voice);
}

// A start delayed into the block skips the rest of the delay in output samples.
TEST_F (VoiceFixture, ADelayedStartBeginsInsideTheBlock)
{
    const juce::TemporaryFile temp (".wav");
    const auto stored = writeWav (temp.getFile(), 1, 20000);
    StreamingSamplerSound::Ptr sound (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
    sound->setPreloadSize (4096);

    StreamingSamplerVoice voice (&pool);
    voice.prepareToPlay (44100.0, 512);
    voice.setPitchFactor (60, 60, sound.get(), 1.0);
    voice.startNote (60, 1.0f, sound.get(), 0);
    // Set after the note has started, and longer than one block, so the delay has to carry over
    // into the second.
    voice.setStartDelay (700.0);

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    voice.setBlockAdvance (512.0);
    voice.renderNextBlock (block, 0, 512);
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    // While the delay runs the position is negative: 512 of the 700 samples have passed and 188
    // remain.
    EXPECT_DOUBLE_EQ (voice.getPosition(), -188.0);

    // The second block has 188 silent samples followed by 324 from the file, 188 + 324 = 512,
    // which is where the position of 324 below comes from. The advance set before the first block
    // still holds.
    voice.renderNextBlock (block, 0, 512);
    EXPECT_EQ (block.getMagnitude (0, 0, 188), 0.0f);

    for (int i = 188; i < 512; ++i)
        ASSERT_EQ (block.getSample (0, i), stored.getSample (0, i - 188)) << i;

    EXPECT_DOUBLE_EQ (voice.getPosition(), 324.0);
    waitForLoader (voice);
}

TEST_F (VoiceFixture, AReleaseStartCrossesIntoTheTailAndPlaysToTheEnd)
{
    const juce::TemporaryFile temp (".wav");
    const auto stored = writeWav (temp.getFile(), 2, 40000);
    StreamingSamplerSound::Ptr sound (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
    StreamingHelpers::ReleaseStartOptions::Ptr options (new StreamingHelpers::ReleaseStartOptions());
    // A fade of 1024 samples is exactly two blocks of 512, so the tail is compared from a block
    // border on.
    options->releaseFadeTime = 1024;
    sound->setReleaseStartOptions (options);
    sound->setPreloadSize (2048);
    sound->setLoopStart (3000);
    sound->setLoopEnd (6000);
    sound->setLoopEnabled (true);
    // The release start lies behind the loop end at 6000, in a part of the file that the looping
    // voice does not reach by itself.
    sound->setReleaseStart (20000);

    StreamingSamplerVoice voice (&pool);
    voice.prepareToPlay (44100.0, 512);
    voice.setPitchFactor (60, 60, sound.get(), 1.0);
    voice.startNote (60, 1.0f, sound.get(), 0);
    waitForLoader (voice);

    juce::AudioBuffer<float> block (2, 512);
    int blocks = 0;

    auto render = [&]
    {
        block.clear();
        voice.setBlockAdvance (512.0);
        voice.renderNextBlock (block, 0, 512);
        ++blocks;
        waitForLoader (voice);
    };

    // 20 blocks are 10240 samples, so the voice has already been round the loop and stands at 3000
    // + 7240 % 3000 = 4240 in the file when the release is triggered.
    for (int i = 0; i < 20; ++i)
        render();

    ASSERT_TRUE (voice.isActive()) << "looping";
    ASSERT_TRUE (voice.triggerReleaseStart());

    // The crossfade takes two blocks, then the tail plays the file from the release start on.
    render();
    render();
    int filePosition = 20000 + 1024;

    // From 21024 there are 18976 samples left, so the tail takes 38 blocks, the last with 32
    // samples of the file. The limit of 200 blocks ends the test if the voice kept looping.
    while (voice.isActive() && blocks < 200)
    {
        render();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512 && filePosition + i < 40000; ++i)
                ASSERT_EQ (block.getSample (c, i), stored.getSample (c, filePosition + i))
                    << "file position " << filePosition + i;

        filePosition += 512;
    }

    EXPECT_FALSE (voice.isActive()) << "the tail ends with the sample despite the loop";
    EXPECT_GE (filePosition, 40000);
    // 38 blocks end at 40480; the bound leaves room for one more block in which the voice notices
    // its end.
    EXPECT_LT (filePosition, 40000 + 2 * 512);
}

// A loader whose thread never runs finds its first request still queued at the first swap (the
// block that reaches the preload's end): that block is silenced and the voice ends instead of
// playing stale data.
TEST (StreamingSamplerVoice, AStalledLoaderEndsTheVoiceAtTheFirstSwap)
{
    StreamingSamplerSoundPool soundPool;
    // startThread is never called on this pool, so requests stay queued for good. For the same
    // reason waitForLoader must not be used in this test.
    SampleThreadPool stalled;
    const juce::TemporaryFile temp (".wav");
    const auto stored = writeWav (temp.getFile(), 2, 20000);
    StreamingSamplerSound::Ptr sound (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
    sound->setPreloadSize (2048);

    StreamingSamplerVoice voice (&stalled);
    voice.prepareToPlay (44100.0, 512);
    voice.setPitchFactor (60, 60, sound.get(), 1.0);
    voice.startNote (60, 1.0f, sound.get(), 0);
    EXPECT_TRUE (voice.getLoader().isQueued());

    juce::AudioBuffer<float> block (2, 512);

    // Three blocks use samples 0 to 1535 of the 2048 preloaded ones and need no disk. The block is
    // not cleared in between, so equality also means that rendering replaces its old content.
    for (int b = 0; b < 3; ++b)
    {
        voice.setBlockAdvance (512.0);
        voice.renderNextBlock (block, 0, 512);

        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (0, i), stored.getSample (0, b * 512 + i)) << b << " " << i;

        ASSERT_TRUE (voice.isActive());
    }

    // This block reaches 2048, the end of the preload, and would have to swap to the buffer that
    // was never filled.
    voice.setBlockAdvance (512.0);
    voice.renderNextBlock (block, 0, 512);
    EXPECT_FALSE (voice.isActive());
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
}

TEST_F (VoiceFixture, LoaderBuffersHandlesAndQueueing)
{
    // With buffer size 4096 and blocks of 1024 the buffers hold 8192 samples.
    SampleLoader loader (&pool);
    // Four bytes per sample of buffer size: 16384 bytes at 4096 and 32768 at 8192.
    EXPECT_EQ (loader.getMemoryUsage(), 4096u * 4);
    loader.setMinimumBufferSize (8 * 1024);
    EXPECT_EQ (loader.getMemoryUsage(), 8192u * 4);
    loader.setBufferSize (2048);
    EXPECT_EQ (loader.getMemoryUsage(), 8192u * 4) << "never shrinks";

    const juce::TemporaryFile temp (".wav");
    writeWav (temp.getFile(), 1, 20000);

    // The unmapper runs on the loading thread: wait for what it does.
    auto eventually = [] (auto condition) { return vezu::test::sleepUntil (condition); };

    // An entirely preloaded sample never queues the loader.
    {
        StreamingSamplerSound::Ptr whole (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
        whole->setPreloadSize (-1);
        loader.startNote (whole.get(), 0);
        EXPECT_FALSE (loader.isQueued());
        // Lets go of the sound, which starts the unmapper whose effect is awaited below.
        loader.reset();
    }

    // The unmapper holds the sound until it has closed its file.
    EXPECT_TRUE (eventually ([&] { return soundPool.getNumOpenFileHandles() == 0; }));

    // Two voices on one sample: the file stays open until the second voice's unmapper has run.
    StreamingSamplerSound::Ptr sound (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
    sound->setPreloadSize (2048);
    StreamingSamplerVoice first (&pool), second (&pool);
    const auto opened = soundPool.getNumOpenFileHandles();
    // Loading the preload opened the file once; the two voices share that handle and do not add to
    // it.
    ASSERT_EQ (opened, 1);

    for (auto* v : { &first, &second })
    {
        v->prepareToPlay (44100.0, 512);
        v->setPitchFactor (60, 60, sound.get(), 1.0);
        v->startNote (60, 1.0f, sound.get(), 0);
        waitForLoader (*v);
    }

    EXPECT_EQ (sound->getVoiceCount(), 2);
    first.stopNote (0.0f, false);

    EXPECT_TRUE (eventually ([&] { return sound->getVoiceCount() == 1; }));
    // The file must not be closed here, and something that should not happen cannot be polled for.
    // The pause gives the loading thread time to do it wrongly before the count is checked.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (soundPool.getNumOpenFileHandles(), 1) << "the second voice still reads it";

    second.stopNote (0.0f, false);
    EXPECT_TRUE (eventually ([&] { return soundPool.getNumOpenFileHandles() == 0; }));
    EXPECT_EQ (sound->getVoiceCount(), 0);
}

namespace
{
// Measures the mean distance between the first and last rising zero crossing. `count` crossings
// enclose count - 1 periods, and fewer than two give 0.
double frequencyOf (const float* x, int n, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int count = 0;

    for (int i = 1; i < n; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Places the crossing between two samples by a straight line: from -0.1 to 0.3 it lies
            // a quarter of a step after the first. The divisor cannot be 0, as the first value is
            // below 0 and the second is not.
            const double t = (i - 1) + (double) x[i - 1] / (double) (x[i - 1] - x[i]);
            first = first < 0.0 ? t : first;
            last = t;
            ++count;
        }

    return count > 1 ? sampleRate * (count - 1) / (last - first) : 0.0;
}
} // namespace

// Stretched, the voice steps through the source at the stretch ratio and keeps its pitch; the
// pitch factor transposes instead of changing the speed. A deferred pre-roll is announced and
// reported done from the loading thread.
TEST_F (VoiceFixture, StretchingChangesTheSpeedAndKeepsThePitch)
{
    const juce::TemporaryFile temp (".wav");
    {
        // 441 Hz at 44100 Hz has a period of exactly 100 samples. At ratio 2 the 120 blocks
        // consume about 122880 source samples, so 200000 keep the voice active to the end.
        juce::AudioBuffer<float> audio (1, 200000);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 441.0f * i / 44100.0f));

        test::writeWavFile (temp.getFile(), audio, 44100.0, 24);
    }

    struct Case
    {
        int preRollMode;
        double stretchRatio;
        int note;
        double expectedFrequency;
    };

    // The first two rows change the speed and must keep 441 Hz. The third plays at normal speed an
    // octave up, so the pitch doubles to 882 Hz while the position still moves 512 per block.
    const Case cases[] = { { 2, 0.5, 60, 441.0 }, { 3, 2.0, 60, 441.0 }, { 2, 1.0, 72, 882.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stretchRatio);
        StreamingSamplerSound::Ptr sound (new StreamingSamplerSound (temp.getFile().getFullPathName(), soundPool));
        sound->setPreloadSize (8192);

        StreamingSamplerVoice voice (&pool);
        std::vector<bool> calls;
        startStretched (voice, sound.get(), calls, c.preRollMode, c.stretchRatio, c.note);

        constexpr int numBlocks = 120;
        juce::AudioBuffer<float> out (2, 512 * numBlocks), block (2, 512);
        double before = 0.0;

        for (int b = 0; b < numBlocks && voice.isActive(); ++b)
        {
            // Remembers where the last rendered block began; the difference afterwards is one
            // block's step through the source, 256, 1024 and 512 samples in the three rows.
            before = voice.getPosition();
            voice.renderNextBlock (block, 0, 512);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, b * 512, block, ch, 0, 512);

            waitForLoader (voice);
        }

        ASSERT_TRUE (voice.isActive());
        EXPECT_NEAR (voice.getPosition() - before, 512 * c.stretchRatio, 1.0e-9);

        // Mode 3 leaves the pre-roll to the loading thread and reports twice, true when deferred
        // and false when done. Mode 2 does it at once and reports nothing.
        if (c.preRollMode == 3)
            EXPECT_EQ (calls, (std::vector<bool>{ true, false }));
        else
            EXPECT_TRUE (calls.empty());

        // Leaves out the first 20 blocks, so that the stretcher's start does not disturb the
        // measurement of frequency and level.
        const int skip = 20 * 512;
        // Measures the second output channel although the file is mono, which also shows that a
        // mono sample reaches both sides.
        EXPECT_NEAR (frequencyOf (out.getReadPointer (1, skip), out.getNumSamples() - skip, 44100.0),
                     c.expectedFrequency, c.expectedFrequency * 0.01);
        if (c.note == 60)
        {
            EXPECT_NEAR (out.getMagnitude (0, skip, out.getNumSamples() - skip), 0.5f, 0.06f) << "within 1 dB";
        }

        voice.stopNote (0.0f, false);
        waitForLoader (voice);
    }
}
