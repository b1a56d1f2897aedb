/*
 * Drives a GainCore with a signal that can be computed at any sample index and compares the output
 * with gain, delay, width and balance worked out in the test. The fixture holds the core, one
 * block and a running position: a test sets the core, calls next() or runBlocks() until ramps and
 * smoothing have gone far enough, then reads the last block relative to start(). Tests that need a
 * setting before prepare(), another buffer layout or no prepare() at all build their own core. The
 * last test changes settings from a second thread while blocks run.
 */
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/gain/GainCore.h"

namespace vezu
{
namespace
{

constexpr double gainCoreRate = 44100.0;
constexpr int gainCoreBlockSize = 512;
const float sqrt2 = std::sqrt (2.0f);

/** A prepared core with a two-channel block filled with a test signal for each call. */
struct Fixture
{
    GainCore core;
    juce::AudioBuffer<float> block{ 2, gainCoreBlockSize };
    int position = 0;

    Fixture() { core.prepare (gainCoreRate, gainCoreBlockSize); }

    // A pure function of the index, so a test can ask for the sample as it was 441 steps earlier.
    // The channels differ in level, frequency and phase, which lets a swap or a leak between them
    // show.
    static float leftAt (int i) { return static_cast<float> (0.5 * std::sin (0.05 * i)); }
    static float rightAt (int i) { return static_cast<float> (0.3 * std::cos (0.031 * i)); }

    /** Fills the next block of the test signal and processes it. */
    GainCore::Peaks next (const GainCore::Modulation& modulation = {})
    {
        for (int i = 0; i < gainCoreBlockSize; ++i)
        {
            block.setSample (0, i, leftAt (position + i));
            block.setSample (1, i, rightAt (position + i));
        }
        position += gainCoreBlockSize;
        // A magnitude is never negative, so a peak still at -1 shows that process() did not write
        // it.
        GainCore::Peaks peaks{ -1.0f, -1.0f };
        core.process (block, 0, gainCoreBlockSize, modulation, &peaks);
        return peaks;
    }

    void runBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
            next();
    }

    float left (int i) const { return block.getSample (0, i); }
    float right (int i) const { return block.getSample (1, i); }
    // next() has already moved position on, so the block in memory began 512 samples before it:
    // after the third call position is 1536 and start() is 1024. Meaningful only once next() has
    // run.
    int start() const { return position - gainCoreBlockSize; }
};

TEST (GainCore, DecibelsAreStoredAsALinearFactor)
{
    struct Case
    {
        float set;
        float linear;
        float readBack;
    };

    // -100 dB is stored as exactly 0, which has no finite level in decibels, so reading it back
    // gives the floor: -140 goes in and -100 comes out.
    for (const Case c : { Case{ 0.0f, 1.0f, 0.0f }, Case{ -6.0f, 0.5011872f, -6.0f }, Case{ 12.0f, 3.9810717f, 12.0f },
                          Case{ -100.0f, 0.0f, -100.0f }, Case{ -140.0f, 0.0f, -100.0f } })
    {
        GainCore core;
        core.setGainDecibels (c.set);
        EXPECT_FLOAT_EQ (core.getLinearGain(), c.linear) << c.set;
        EXPECT_NEAR (core.getGainDecibels(), c.readBack, 1e-4) << c.set;
    }
}

TEST (GainCore, MinusOneHundredDecibelsIsSilence)
{
    Fixture f;
    f.core.setGainDecibels (-100.0f);
    // The gain ramp takes 2205 samples. 2205 / 512 gives 4 whole blocks, and the 2 added make 6,
    // so the block checked starts at sample 2560, wholly after the ramp.
    f.runBlocks (static_cast<int> (gainCoreRate * 0.05) / gainCoreBlockSize + 2);

    EXPECT_EQ (f.block.getMagnitude (0, gainCoreBlockSize), 0.0f);
}

TEST (GainCore, AGainChangeRampsLinearlyOverFiftyMillisecondsOnBothChannels)
{
    Fixture f;
    f.runBlocks (1);
    f.core.setGainDecibels (-6.0f);

    const int rampLength = static_cast<int> (std::floor (0.05 * gainCoreRate)); // 2205
    const float target = juce::Decibels::decibelsToGain (-6.0f);

    std::vector<float> gains;
    for (int done = 0; done < rampLength + gainCoreBlockSize; done += gainCoreBlockSize)
    {
        f.next();
        // The gain is recovered by dividing output by input, which near a zero crossing would
        // magnify rounding errors, so samples of 0.05 or less are skipped.
        for (int i = 0; i < gainCoreBlockSize; ++i)
            if (std::abs (Fixture::leftAt (f.start() + i)) > 0.05f)
            {
                const float leftGain = f.left (i) / Fixture::leftAt (f.start() + i);
                const float step = (1.0f - target) / rampLength;
                // Counts from 1, as the first sample after the change has already moved one step.
                // With a step of about 0.000226, sample 1000 should stand near 1 - 0.226 = 0.774.
                const int n = done + i + 1;
                EXPECT_NEAR (leftGain, n >= rampLength ? target : 1.0f - step * n, 1e-4) << n;
            }
    }

    // Once arrived the factor is exact, on the right channel as well.
    f.next();
    for (int i = 0; i < gainCoreBlockSize; ++i)
    {
        EXPECT_EQ (f.left (i), Fixture::leftAt (f.start() + i) * target);
        EXPECT_EQ (f.right (i), Fixture::rightAt (f.start() + i) * target);
    }
}

TEST (GainCore, PrepareJumpsToTheCurrentGain)
{
    GainCore core;
    core.setGainDecibels (-6.0f);
    core.prepare (gainCoreRate, gainCoreBlockSize);

    juce::AudioBuffer<float> block (2, gainCoreBlockSize);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0f, gainCoreBlockSize);
    core.process (block, 0, gainCoreBlockSize, {});

    EXPECT_EQ (block.getSample (0, 0), juce::Decibels::decibelsToGain (-6.0f));
    EXPECT_EQ (block.getSample (1, gainCoreBlockSize - 1), juce::Decibels::decibelsToGain (-6.0f));
}

TEST (GainCore, TheDefaultSettingsLeaveTheSignalUntouched)
{
    Fixture f;
    for (int b = 0; b < 3; ++b)
    {
        const auto peaks = f.next();
        for (int i = 0; i < gainCoreBlockSize; ++i)
        {
            ASSERT_EQ (f.left (i), Fixture::leftAt (f.start() + i));
            ASSERT_EQ (f.right (i), Fixture::rightAt (f.start() + i));
        }
        EXPECT_EQ (peaks.left, f.block.getMagnitude (0, 0, gainCoreBlockSize));
        EXPECT_EQ (peaks.right, f.block.getMagnitude (1, 0, gainCoreBlockSize));
    }
}

TEST (GainCore, PolarityInversionNegatesBothChannels)
{
    Fixture f;
    f.core.setInvertPolarity (true);
    f.next();

    for (int i = 0; i < gainCoreBlockSize; ++i)
    {
        EXPECT_EQ (f.left (i), -Fixture::leftAt (f.start() + i));
        EXPECT_EQ (f.right (i), -Fixture::rightAt (f.start() + i));
    }
}

TEST (GainCore, TheDelayTakesEffectAfterOneBlockOfCrossFade)
{
    struct Case
    {
        float ms;
        int samples;
    };

    // The delay is cut to whole samples: 1 ms is 44.1 samples and becomes 44. 1000 ms would be
    // 44100 and is held at 16383.
    for (const Case c : { Case{ 10.0f, 441 }, Case{ 1.0f, 44 }, Case{ 1000.0f, 16383 } })
    {
        Fixture f;
        f.core.setDelayMilliseconds (c.ms);
        // One block for the cross-fade, enough to fill the delay's past, and one more to check.
        // For 16383 samples that is 1 + 31 + 1 = 33 blocks, so the last starts at 16384 and reads
        // back to index 1. With fewer, the comparison would ask for samples from before the signal
        // began.
        f.runBlocks (1 + c.samples / gainCoreBlockSize + 1);

        for (int i = 0; i < gainCoreBlockSize; ++i)
        {
            ASSERT_EQ (f.left (i), Fixture::leftAt (f.start() + i - c.samples)) << c.ms << " ms, sample " << i;
            ASSERT_EQ (f.right (i), Fixture::rightAt (f.start() + i - c.samples)) << c.ms << " ms, sample " << i;
        }
    }
}

TEST (GainCore, DelayModulationReturningToOneRestoresThePlainDelay)
{
    Fixture f;
    f.core.setDelayMilliseconds (10.0f);
    f.runBlocks (3);

    GainCore::Modulation halfDelay;
    halfDelay.delay = 0.5f;
    f.next (halfDelay);
    f.runBlocks (3);

    for (int i = 0; i < gainCoreBlockSize; ++i)
        ASSERT_EQ (f.left (i), Fixture::leftAt (f.start() + i - 441)) << i;
}

TEST (GainCore, WidthMixesMidAndSide)
{
    struct Case
    {
        float percent;
        float modulation;
    };

    for (const Case c :
         { Case{ 0.0f, 1.0f }, Case{ 50.0f, 1.0f }, Case{ 200.0f, 1.0f }, Case{ 200.0f, 0.5f }, Case{ 0.0f, 0.0f } })
    {
        Fixture f;
        f.core.setWidthPercent (c.percent);
        GainCore::Modulation modulation;
        modulation.width = c.modulation;
        f.next (modulation);

        // Modulation scales the distance from 100 %, not the width itself: 200 % at 0.5 gives (2 -
        // 1) x 0.5 + 1 = 1.5, and 0 % at modulation 0 gives 1, the plain signal. At w = 0 both
        // outputs equal mid.
        const float w = (c.percent / 100.0f - 1.0f) * c.modulation + 1.0f;
        for (int i = 0; i < gainCoreBlockSize; ++i)
        {
            const float l = Fixture::leftAt (f.start() + i);
            const float r = Fixture::rightAt (f.start() + i);
            const float mid = (l + r) * 0.5f;
            const float side = (r - l) * w * 0.5f;
            ASSERT_NEAR (f.left (i), mid - side, 1e-6) << c.percent << "% x " << c.modulation;
            ASSERT_NEAR (f.right (i), mid + side, 1e-6) << c.percent << "% x " << c.modulation;
        }
        EXPECT_EQ (f.core.getWidthPercent(), c.percent); // modulation leaves the setting alone
    }
}

TEST (GainCore, FullWidthIgnoresWidthModulation)
{
    Fixture f;
    GainCore::Modulation modulation;
    modulation.width = 0.25f;
    f.next (modulation);

    for (int i = 0; i < gainCoreBlockSize; ++i)
        ASSERT_EQ (f.left (i), Fixture::leftAt (f.start() + i));
}

TEST (GainCore, GainWidthAndBalanceTogetherOnBlocksOfAnyLength)
{
    struct Case
    {
        float decibels;
        float widthPercent;
        float balance;
        int numSamples;
    };

    // Lengths below, at and past a multiple of four: the vector pass and its scalar tail.
    for (const Case c :
         { Case{ -6.0f, 150.0f, 40.0f, 1 }, Case{ -6.0f, 150.0f, 40.0f, 7 }, Case{ 3.0f, 50.0f, -30.0f, 61 },
           Case{ 0.0f, 0.0f, 100.0f, 64 }, Case{ -12.0f, 200.0f, 0.0f, 13 }, Case{ 6.0f, 100.0f, -70.0f, 10 } })
    {
        // All settings precede prepare(), so the gain starts at its target and the expected values
        // need no ramp. The balance still starts from 0 and makes one smoothing step for this
        // block.
        GainCore core;
        core.setGainDecibels (c.decibels);
        core.setWidthPercent (c.widthPercent);
        core.setBalance (c.balance);
        core.prepare (gainCoreRate, gainCoreBlockSize);

        juce::AudioBuffer<float> block (2, c.numSamples);
        for (int i = 0; i < c.numSamples; ++i)
        {
            block.setSample (0, i, Fixture::leftAt (i));
            block.setSample (1, i, Fixture::rightAt (i));
        }
        core.process (block, 0, c.numSamples, {});

        const float g = juce::Decibels::decibelsToGain (c.decibels, -100.0f);
        const float sideGain = c.widthPercent * 0.01f * 0.5f;
        // The smoothing step follows the block size given to prepare(), not the length of this
        // block: a block of 1 sample moves the balance as far as one of 512. e is about 0.93, so a
        // balance of 40 acts as about 2.8 here.
        const double e = std::exp (-2.0 * M_PI * gainCoreBlockSize / gainCoreRate);
        const auto [leftGain, rightGain] = GainCore::balanceGains (static_cast<float> ((1.0 - e) * c.balance));

        for (int i = 0; i < c.numSamples; ++i)
        {
            const float l = Fixture::leftAt (i) * g, r = Fixture::rightAt (i) * g;
            const float mid = (l + r) * 0.5f, side = (r - l) * sideGain;
            ASSERT_NEAR (block.getSample (0, i), (mid - side) * leftGain, 1e-5) << c.numSamples << " at " << i;
            ASSERT_NEAR (block.getSample (1, i), (mid + side) * rightGain, 1e-5) << c.numSamples << " at " << i;
        }
    }
}

TEST (GainCore, TheBalanceLawKeepsPowerConstant)
{
    struct Case
    {
        float balance;
        float left;
        float right;
    };

    // Balance runs over a quarter turn, from 0 at -100 to pi / 2 at 100, so 50 lies at 3 pi / 8.
    // The factor sqrt2 makes the centre 1 on each side instead of 0.707, and the squares add up to
    // 2.
    const float quarter = static_cast<float> (std::cos (3.0 * M_PI / 8.0)) * sqrt2;
    const float threeQuarters = static_cast<float> (std::sin (3.0 * M_PI / 8.0)) * sqrt2;

    for (const Case c : { Case{ 0.0f, 1.0f, 1.0f }, Case{ 100.0f, 0.0f, sqrt2 }, Case{ -100.0f, sqrt2, 0.0f },
                          Case{ 50.0f, quarter, threeQuarters }, Case{ -50.0f, threeQuarters, quarter },
                          Case{ 250.0f, 0.0f, sqrt2 }, Case{ -1000.0f, sqrt2, 0.0f } })
    {
        const auto [left, right] = GainCore::balanceGains (c.balance);
        EXPECT_FLOAT_EQ (left, c.left) << c.balance;
        EXPECT_FLOAT_EQ (right, c.right) << c.balance;
        EXPECT_NEAR (left * left + right * right, 2.0f, 1e-5) << c.balance;
    }

    // The ends are exact: a hard pan silences the other side completely.
    EXPECT_EQ (GainCore::balanceGains (100.0f).first, 0.0f);
    // A float cosine at pi / 2 gives about -4e-8, not 0, which an exact comparison would reject.
    EXPECT_EQ (GainCore::balanceGains (-100.0f).second, 0.0f);
}

TEST (GainCore, BalanceIsSmoothedOncePerBlock)
{
    Fixture f;
    f.core.setBalance (100.0f);

    const double e = std::exp (-2.0 * M_PI * gainCoreBlockSize / gainCoreRate);
    // Mirrors the core's smoother, which starts at 0 and advances once per block. With a target of
    // 100 it goes through about 7.0, 13.6 and 19.7.
    double smoothed = 0.0;
    for (int b = 0; b < 5; ++b)
    {
        f.next();
        smoothed = (1.0 - e) * 100.0 + e * smoothed;
        const auto [leftGain, rightGain] = GainCore::balanceGains (static_cast<float> (smoothed));
        for (int i = 0; i < gainCoreBlockSize; i += 64)
        {
            EXPECT_NEAR (f.left (i), Fixture::leftAt (f.start() + i) * leftGain, 1e-5) << b;
            EXPECT_NEAR (f.right (i), Fixture::rightAt (f.start() + i) * rightGain, 1e-5) << b;
        }
    }
}

TEST (GainCore, FullRightBalanceSilencesTheLeftAndRaisesTheRight)
{
    Fixture f;
    f.core.setBalance (100.0f);
    f.runBlocks (400);

    EXPECT_LT (f.block.getMagnitude (0, 0, gainCoreBlockSize), 1e-6f);
    for (int i = 0; i < gainCoreBlockSize; ++i)
        ASSERT_NEAR (f.right (i), Fixture::rightAt (f.start() + i) * sqrt2, 1e-6);
}

TEST (GainCore, BalanceModulationScalesTheBalance)
{
    Fixture f;
    f.core.setBalance (100.0f);
    f.runBlocks (400);

    // Modulation acts behind the smoother: the balance still rests at 100, yet a factor of 0
    // centres it in this very block. If it scaled the smoother's target, the left channel would
    // come back only over many blocks.
    GainCore::Modulation none;
    none.balance = 0.0f;
    f.next (none);
    for (int i = 0; i < gainCoreBlockSize; ++i)
        ASSERT_EQ (f.left (i), Fixture::leftAt (f.start() + i));
}

TEST (GainCore, ValuesThatAreNotFiniteFallBackToNeutral)
{
    Fixture f;
    // A NaN that entered the recursive balance smoother would stay there, so blocks run with the
    // bad values in place before recovery is checked. Balance falls back to 0 and width to 100,
    // while a gain that is not a number becomes silence.
    f.core.setBalance (std::nanf (""));
    f.core.setWidthPercent (INFINITY);
    f.core.setGainDecibels (std::nanf (""));
    f.runBlocks (200);

    EXPECT_EQ (f.core.getBalance(), 0.0f);
    EXPECT_EQ (f.core.getWidthPercent(), 100.0f);
    EXPECT_EQ (f.core.getLinearGain(), 0.0f);

    f.core.setGainDecibels (0.0f);
    f.runBlocks (10);
    for (int i = 0; i < gainCoreBlockSize; ++i)
        ASSERT_EQ (f.right (i), Fixture::rightAt (f.start() + i));
}

TEST (GainCore, AOneChannelViewIsProcessedAsItsLeftChannel)
{
    GainCore core;
    core.prepare (gainCoreRate, gainCoreBlockSize);
    // Width needs two channels and must have no effect here, while balance, delay and polarity
    // still act on the single one.
    core.setWidthPercent (0.0f);
    core.setBalance (-100.0f);
    core.setDelayMilliseconds (1.0f);
    core.setInvertPolarity (true);

    // Exactly one channel of memory: a read or write of channel 1 would leave it.
    std::vector<float> samples (gainCoreBlockSize);
    float* channels[] = { samples.data() };
    juce::AudioBuffer<float> view (channels, 1, gainCoreBlockSize);

    for (int b = 0; b < 400; ++b)
    {
        for (int i = 0; i < gainCoreBlockSize; ++i)
            samples[static_cast<size_t> (i)] = Fixture::leftAt (b * gainCoreBlockSize + i);
        GainCore::Peaks peaks{ -1.0f, -2.0f };
        core.process (view, 0, gainCoreBlockSize, {}, &peaks);
        EXPECT_EQ (peaks.left, peaks.right);
    }

    // Block 399 is the last, 1 ms is 44 samples, the minus sign is the inversion and sqrt2 the
    // left gain at full left balance.
    for (int i = 0; i < gainCoreBlockSize; ++i)
        ASSERT_NEAR (samples[static_cast<size_t> (i)], -Fixture::leftAt (399 * gainCoreBlockSize + i - 44) * sqrt2,
                     1e-5)
            << i;
}

TEST (GainCore, ChannelsSharingTheirSamplesAreProcessedOnce)
{
    GainCore core;
    core.setGainDecibels (-6.0f);
    core.prepare (gainCoreRate, gainCoreBlockSize);

    std::vector<float> samples (gainCoreBlockSize, 1.0f);
    float* channels[] = { samples.data(), samples.data() };
    juce::AudioBuffer<float> view (channels, 2, gainCoreBlockSize);
    core.process (view, 0, gainCoreBlockSize, {});

    // A second pass over the same memory would give the gain squared, about 0.251 instead of
    // 0.501.
    EXPECT_EQ (samples[0], juce::Decibels::decibelsToGain (-6.0f));
}

TEST (GainCore, ARangeLeavesTheRestOfTheViewAlone)
{
    GainCore core;
    core.setGainDecibels (-100.0f);
    core.prepare (gainCoreRate, gainCoreBlockSize);

    juce::AudioBuffer<float> block (2, gainCoreBlockSize);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0f, gainCoreBlockSize);
    core.process (block, 100, 200, {});

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (block.getMagnitude (c, 0, 100), 1.0f);
        EXPECT_EQ (block.getMagnitude (c, 100, 200), 0.0f);
        EXPECT_EQ (block.getMagnitude (c, 300, gainCoreBlockSize - 300), 1.0f);
    }
}

TEST (GainCore, SettingsMayChangeFromAnotherThreadWhileBlocksRun)
{
    Fixture f;

    std::atomic<bool> done{ false };
    std::thread setter (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                f.core.setGainDecibels (static_cast<float> (-(i % 110)));
                f.core.setDelayMilliseconds (static_cast<float> (i % 400)); // past the longest delay too
                f.core.setWidthPercent (static_cast<float> (i % 300));
                f.core.setBalance (static_cast<float> (i % 201 - 100));
                f.core.setInvertPolarity ((i & 1) != 0);
                std::this_thread::yield();
            }
        });

    for (int block = 0; block < 2000; ++block)
    {
        f.next();
        // The setters are separate calls, so a block may run between two of them and see a mix of
        // old and new settings. No exact output can be expected, only a finite one.
        ASSERT_TRUE (std::isfinite (f.block.getMagnitude (0, gainCoreBlockSize))) << block;
    }

    // The setter loops until it sees this flag, so join() would never return if it came first.
    done.store (true);
    setter.join();
}

} // namespace
} // namespace vezu
