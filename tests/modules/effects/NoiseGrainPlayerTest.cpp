// The noise grain player with a test file loaded from disk: grains of the file's noise part per
// grain size, the playback ratio of a file at another rate, the mix against the voice, grains
// that have nothing to play, rebuild requests from two threads, allocation-free voices and
// restore fallbacks.

#include "EffectTestRoot.h"

#include "modules/effects/NoiseGrainPlayer.h"
#include "support/AllocationCounter.h"
#include "support/AudioFiles.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <chrono>
#include <cmath>
#include <thread>

namespace vezu::test
{
namespace
{

using G = NoiseGrainPlayer;

constexpr int noiseGrainPlayerBlockSize = 64;
constexpr double noiseGrainPlayerSampleRate = 44100.0;

struct NoiseGrainPlayerTest : public ::testing::Test
{
    ~NoiseGrainPlayerTest() override { folder.deleteRecursively(); }

    /** A WAV of noise over a 220 Hz sine, two channels, written to the temporary folder. */
    juce::File writeTestFile (const juce::String& name, double rate, double seconds)
    {
        const int n = (int) (rate * seconds);
        juce::AudioBuffer<float> audio (2, n);
        juce::Random r (42);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                audio.setSample (c, i,
                                 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate) +
                                     0.2f * (r.nextFloat() - 0.5f));

        const auto f = folder.getChildFile (name);
        writeWavFile (f, audio, rate, 32);
        return f;
    }

    std::unique_ptr<NoiseGrainPlayer> make (const juce::File& file, int grainSize = 6)
    {
        auto fx = std::make_unique<NoiseGrainPlayer> (mc.host(), "Grains", 4);
        fx->prepareToPlay (noiseGrainPlayerSampleRate, noiseGrainPlayerBlockSize);
        fx->setAttribute (G::GrainSize, (float) grainSize, juce::dontSendNotification);
        fx->setLoadedFile (file.getFullPathName());
        return fx;
    }

    static void start (NoiseGrainPlayer& fx, int voice)
    {
        const VezuEvent noteOn (VezuEvent::Type::NoteOn, 60, 100, 1);
        fx.receiveEvent (noteOn);
        fx.startVoice (voice, noteOn);
    }

    /** The voice's input (a constant) through the effect, block by block. */
    static juce::AudioSampleBuffer render (NoiseGrainPlayer& fx, int voice, int numSamples, float input)
    {
        juce::AudioSampleBuffer b (2, numSamples);
        fillConstant (b, 0, input);
        fillConstant (b, 1, input);

        for (int s = 0; s < numSamples; s += noiseGrainPlayerBlockSize)
        {
            fx.preRenderRange (0, noiseGrainPlayerBlockSize);
            juce::AudioSampleBuffer view (b.getArrayOfWritePointers(), 2, s, noiseGrainPlayerBlockSize);
            fx.renderVoice (voice, view, 0, noiseGrainPlayerBlockSize);
        }

        return b;
    }

    RootChainHost mc{ 16 };
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("noisegrains", {}, false);
};

TEST_F (NoiseGrainPlayerTest, GrainsAreFramesOfTheFilesNoiseAtTheGrainSize)
{
    const auto file = writeTestFile ("noise.wav", noiseGrainPlayerSampleRate, 0.5);
    auto fx = make (file);

    // Order GrainSize + 7: 8192 samples at 6, a new grain every quarter of that.
    ASSERT_GT (fx->getNumGrains(), 0);
    EXPECT_EQ (fx->getGrainLength(), 8192);
    EXPECT_EQ (fx->getGrainPeriod(), 2048.0);
    EXPECT_EQ (fx->getGrain (0)->getNumChannels(), 2);
    EXPECT_EQ (fx->getPlaybackRatio(), 1.0);

    // Limited to 1 ... 6; each change rebuilds once.
    const std::pair<float, int> sizes[] = { { 1.0f, 256 },  { 0.0f, 256 },  { -3.0f, 256 },
                                            { 3.6f, 1024 }, { 9.0f, 8192 }, { 4.0f, 2048 } };

    for (const auto& [size, length] : sizes)
    {
        const int before = fx->getNumRebuilds();
        fx->setAttribute (G::GrainSize, size, juce::dontSendNotification);
        EXPECT_EQ (fx->getNumRebuilds(), before + 1) << size;
        EXPECT_EQ (fx->getGrainLength(), length) << size;
        EXPECT_EQ (fx->getAttribute (G::GrainSize), std::log2 ((float) length) - 7.0f) << size;
    }

    // No file: no grains, and the voice only takes the dry gain.
    fx->setLoadedFile ({});
    EXPECT_EQ (fx->getNumGrains(), 0);
    EXPECT_EQ (fx->getGrainPeriod(), 0.0);
    start (*fx, 0);
    fx->setAttribute (G::Mix, 0.75f, juce::dontSendNotification);
    const auto b = render (*fx, 0, 256, 0.4f);
    EXPECT_NEAR (b.getSample (1, 200), 0.2f, 1.0e-6f);
}

// The sample range shortens what the display shows, not what the grains are cut from.
TEST_F (NoiseGrainPlayerTest, GrainsAreCutFromTheWholeFileWhateverTheSampleRange)
{
    const auto file = writeTestFile ("noise.wav", noiseGrainPlayerSampleRate, 0.5);
    auto fx = make (file);
    const int wholeFile = fx->getNumGrains();
    ASSERT_GT (wholeFile, 0);

    // A range shorter than one analysis window of the slow stage.
    fx->getBuffer().setRange ({ 0, 4000 });
    ASSERT_EQ (fx->getBuffer().getCurrentRange().getLength(), 4000);
    const int before = fx->getNumRebuilds();
    fx->setAttribute (G::GrainSize, 6.0f, juce::dontSendNotification);
    ASSERT_GT (fx->getNumRebuilds(), before);

    EXPECT_EQ (fx->getNumGrains(), wholeFile);
    EXPECT_EQ (fx->getGrainLength(), 8192);
}

TEST_F (NoiseGrainPlayerTest, GrainsAreReadAtTheRatioOfTheRates)
{
    // Position 0, no jitter, fully wet: the first grain alone until the next period starts
    // (P / r output samples), read r samples per output sample.
    for (const auto& [rate, ratio] :
         { std::pair<double, double>{ noiseGrainPlayerSampleRate, 1.0 }, { noiseGrainPlayerSampleRate / 2.0, 2.0 } })
    {
        auto fx = make (writeTestFile ("rate" + juce::String ((int) rate) + ".wav", rate, 0.5));
        ASSERT_EQ (fx->getPlaybackRatio(), ratio) << rate;

        start (*fx, 1);
        const auto b = render (*fx, 1, 4096, 0.0f);
        const auto* grain = fx->getGrain (0);
        ASSERT_NE (grain, nullptr);

        const int alone = (int) (fx->getGrainPeriod() / ratio);
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < alone; ++j)
                ASSERT_EQ (b.getSample (c, j), grain->getSample (c, (int) (j * ratio))) << rate << " " << c << " " << j;

        // Then a second grain joins in.
        double sum = 0.0;
        for (int j = alone; j < alone + 64; ++j)
            sum += std::abs (b.getSample (0, j) - grain->getSample (0, (int) (j * ratio)));
        EXPECT_GT (sum, 0.0) << rate;
    }
}

TEST_F (NoiseGrainPlayerTest, TheMixFadesTheVoiceAgainstTheGrains)
{
    const auto file = writeTestFile ("mix.wav", noiseGrainPlayerSampleRate, 0.5);
    auto fx = make (file);

    auto renderAt = [&] (float mix, float input)
    {
        fx->setAttribute (G::Mix, mix, juce::dontSendNotification);
        start (*fx, 2);
        return render (*fx, 2, 1024, input);
    };

    const auto grainsOnly = renderAt (1.0f, 0.0f);
    ASSERT_GT (grainsOnly.getMagnitude (0, 1024), 0.0f);

    struct Case
    {
        float mix, dry, wet;
    };

    // f = 2 Mix: the dry gain is 2 - f, the grains' f, each within 0 ... 1.
    const Case cases[] = { { 0.0f, 1.0f, 0.0f },  { 1.0f, 0.0f, 1.0f },  { 0.5f, 1.0f, 1.0f },
                           { 0.25f, 1.0f, 0.5f }, { 0.75f, 0.5f, 1.0f }, { 3.0f, 0.0f, 1.0f } };

    for (const auto& c : cases)
    {
        const auto b = renderAt (c.mix, 0.25f);
        for (int i = 0; i < 1024; i += 3)
            ASSERT_NEAR (b.getSample (0, i), 0.25f * c.dry + grainsOnly.getSample (0, i) * c.wet, 1.0e-6f)
                << c.mix << " " << i;
    }
}

TEST_F (NoiseGrainPlayerTest, GrainsWithoutChannelsOrSamplesPlayNothing)
{
    G::Grains grains;
    grains.emplace_back (0, 512);
    grains.emplace_back (2, 1);
    grains.emplace_back (1, 0);

    for (size_t i = 0; i < grains.size(); ++i)
    {
        G::GrainVoice voice;
        juce::Random random (3);
        juce::AudioSampleBuffer b (2, noiseGrainPlayerBlockSize);
        fillConstant (b, 0, 0.5f);
        fillConstant (b, 1, 0.5f);

        G::Grains one;
        one.push_back (grains[i]);
        voice.whiteNoise = 0.3f;
        voice.render (b, 0, noiseGrainPlayerBlockSize, 1.0, one, 64.0, 0.0f, 1.0f, random);

        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < noiseGrainPlayerBlockSize; ++j)
                ASSERT_EQ (b.getSample (c, j), 0.5f) << i;

        for (const auto& s : voice.slots)
            EXPECT_EQ (s.grain, nullptr) << "the slot is free again " << i;
    }
}

TEST_F (NoiseGrainPlayerTest, ARebuildRequestedWhileOneRunsEndsWithTheLatestSize)
{
    // While no audio runs a rebuild runs on the thread that asks for it: one thread analyses a
    // long file at size 1, and the size changes to 6 while it does.
    const auto file = writeTestFile ("race.wav", noiseGrainPlayerSampleRate, 1.0);
    auto fx = make (file, 3);
    ASSERT_FALSE (fx->isRebuildPending());

    std::thread other ([&] { fx->setAttribute (G::GrainSize, 1.0f, juce::dontSendNotification); });

    while (!fx->isRebuildPending() && fx->getGrainLength() != 256)
        std::this_thread::yield();

    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    fx->setAttribute (G::GrainSize, 6.0f, juce::dontSendNotification);
    other.join();

    EXPECT_FALSE (fx->isRebuildPending());
    EXPECT_EQ (fx->getGrainLength(), 8192);
}

TEST_F (NoiseGrainPlayerTest, VoicesRenderWithoutAllocating)
{
    auto fx = make (writeTestFile ("voices.wav", noiseGrainPlayerSampleRate / 2.0, 0.5), 3);
    fx->setAttribute (G::WhiteNoise, 0.8f, juce::dontSendNotification);
    fx->setAttribute (G::Mix, 0.5f, juce::dontSendNotification);

    for (int v = 0; v < 4; ++v)
        start (*fx, v);

    juce::AudioSampleBuffer b (2, noiseGrainPlayerBlockSize);
    ScopedAllocationCounter allocations;

    for (int round = 0; round < 200; ++round)
        for (int v = 0; v < 4; ++v)
        {
            fillConstant (b, 0, 0.1f);
            fillConstant (b, 1, 0.1f);
            fx->preRenderRange (0, noiseGrainPlayerBlockSize);
            fx->renderVoice (v, b, 0, noiseGrainPlayerBlockSize);
            fx->setAttribute (G::Position, (float) (round % 10) / 10.0f, juce::dontSendNotification);
        }

    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (allocations.getFreeCount(), 0);
    EXPECT_TRUE (std::isfinite (b.getMagnitude (0, noiseGrainPlayerBlockSize)));
}

TEST_F (NoiseGrainPlayerTest, MissingOrBrokenPropertiesRestoreAsDefaults)
{
    const auto file = writeTestFile ("state.wav", noiseGrainPlayerSampleRate, 0.3);
    auto source = make (file, 2);
    source->setAttribute (G::Position, 0.4f, juce::dontSendNotification);
    source->setAttribute (G::Mix, 0.3f, juce::dontSendNotification);
    source->setAttribute (G::WhiteNoise, 0.6f, juce::dontSendNotification);

    const auto state = source->exportAsValueTree();
    EXPECT_EQ (state.getProperty ("FileName").toString(), file.getFullPathName());

    NoiseGrainPlayer copy (mc.host(), "Copy", 4);
    copy.prepareToPlay (noiseGrainPlayerSampleRate, noiseGrainPlayerBlockSize);
    copy.restoreFromValueTree (state);
    for (int i = 0; i < G::numParameters; ++i)
        EXPECT_NEAR (copy.getAttribute (i), source->getAttribute (i), 1.0e-6f) << i;
    EXPECT_EQ (copy.getGrainLength(), 512);

    // A state without "GrainSize" keeps 6, one without "Mix" stays fully wet.
    auto broken = state.createCopy();
    broken.removeProperty ("GrainSize", nullptr);
    broken.removeProperty ("Mix", nullptr);
    broken.setProperty ("Position", "middle", nullptr);
    copy.restoreFromValueTree (broken);
    EXPECT_EQ (copy.getAttribute (G::GrainSize), 6.0f);
    EXPECT_EQ (copy.getAttribute (G::Mix), 1.0f);
    EXPECT_EQ (copy.getAttribute (G::Position), 0.0f);
    EXPECT_EQ (copy.getGrainLength(), 8192);
}

} // namespace
} // namespace vezu::test
