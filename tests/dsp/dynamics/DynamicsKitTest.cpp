/*
 * Drives the gate, the compressor, the limiter and their attack/release envelope with synthetic
 * signals and compares the results with values worked out by hand or by formula. Small helpers
 * convert between decibels and gain, build sines and find peaks. Some tests feed keys to a stage
 * one at a time and call beginBlock() themselves after the settings, while others pass whole
 * buffers to process(), which works in place. Where two paths should agree, both get the same
 * settings and input, and the outputs are compared to the bit or within a stated tolerance.
 */
#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/dynamics/DynamicsCompressor.h"
#include "dsp/dynamics/DynamicsGate.h"
#include "dsp/dynamics/DynamicsLimiter.h"

namespace vezu
{
namespace
{

// Amplitude decibels, so 20 dB is a factor of 10: -20 dB gives 0.1 and -6 dB about 0.501.
double dynamicsKitDbToGain (double db)
{
    return std::pow (10.0, db / 20.0);
}

// Needs a gain above zero: 0 gives minus infinity and a negative gain NaN.
double gainToDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

std::vector<float> sine (double amplitude, double frequency, double sampleRate, int length)
{
    std::vector<float> v (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        v[static_cast<size_t> (i)] =
            static_cast<float> (amplitude * std::sin (2.0 * M_PI * frequency * i / sampleRate));
    return v;
}

// Largest magnitude from index from to the end. An empty range gives 0, so a test that expects
// silence gets an exact 0.
float peak (const std::vector<float>& v, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < v.size(); ++i)
        p = std::max (p, std::abs (v[i]));
    return p;
}

// An envelope time is the time to cover 99 % of a step, so the remaining distance shrinks to a
// hundredth per attack or release time.
TEST (AttackReleaseEnvelope, AStepIsCoveredToNinetyNinePercentWithinItsTime)
{
    struct Case
    {
        double ms;
        double rate;
    };

    for (const Case c : { Case{ 1.0, 48000.0 }, Case{ 10.0, 44100.0 }, Case{ 100.0, 96000.0 } })
    {
        AttackReleaseEnvelope rising;
        rising.setCoefficients (c.ms, c.ms, c.rate);
        // 1 ms at 48 kHz is 48 samples. The product is rounded because one that lands just under a
        // whole number would lose a sample if truncated, and the 1e-9 tolerance would not forgive
        // that.
        const int samples = static_cast<int> (std::lround (c.ms * c.rate * 0.001));

        double state = 0.0;
        for (int i = 0; i < samples; ++i)
            state = rising.process (1.0);
        EXPECT_NEAR (state, 0.99, 1e-9) << c.ms << " ms at " << c.rate;

        // The fall starts from the 0.99 reached above, not from 1, so one release time leaves 0.99
        // * 0.01 = 0.0099.
        for (int i = 0; i < samples; ++i)
            state = rising.process (0.0);
        EXPECT_NEAR (state, 0.0099, 1e-9) << c.ms << " ms at " << c.rate;
    }
}

// A zero, negative or NaN time must give a coefficient of exactly 0, which makes the output equal
// the input. The step up to 0.5 takes the attack path and the step down to 0.25 the release path.
TEST (AttackReleaseEnvelope, UnusableTimesFollowAtOnce)
{
    for (double ms : { 0.0, -10.0, std::nan ("") })
    {
        EXPECT_EQ (AttackReleaseEnvelope::coefficientFor (ms, 48000.0), 0.0) << ms;

        AttackReleaseEnvelope envelope;
        envelope.setCoefficients (ms, ms, 48000.0);
        EXPECT_EQ (envelope.process (0.5), 0.5);
        EXPECT_EQ (envelope.process (0.25), 0.25);
    }
}

TEST (DynamicsGate, OpensAboveAndClosesBelowTheThreshold)
{
    constexpr double rate = 48000.0;
    DynamicsGate gate;
    gate.setSampleRate (rate);
    gate.reset();
    gate.setThreshold (-20.0);
    gate.setAttack (1.0);
    gate.setRelease (10.0);
    gate.beginBlock();

    // The key at -10 dB is above the threshold, so the gain heads for 1. At 48 kHz, 48 keys last 1
    // ms, and the gain covers 99 % of the way.
    for (int i = 0; i < 48; ++i)
        gate.computeGain (dynamicsKitDbToGain (-10.0));
    EXPECT_NEAR (gate.getGain(), 0.99, 1e-6); // one attack time

    for (int i = 0; i < 480; ++i)
        gate.computeGain (dynamicsKitDbToGain (-30.0));
    EXPECT_NEAR (gate.getGain(), 0.0099, 1e-6); // one release time

    // A further 100 release times. The decay nears zero without having to reach it, hence an upper
    // bound instead of equality; the lower bound catches a gain that slips below zero and would
    // flip the signal's sign.
    for (int i = 0; i < 48000; ++i)
        gate.computeGain (0.0);
    EXPECT_GE (gate.getGain(), 0.0);
    EXPECT_LT (gate.getGain(), 1e-20);
}

// 0.5 is about -6 dB and opens the gate, 0.001 is -60 dB and alone would keep it shut. The right
// channel comes through only because both share one gain, keyed by the louder one.
TEST (DynamicsGate, TheLouderChannelKeysBoth)
{
    DynamicsGate gate;
    gate.setSampleRate (48000.0);
    gate.reset();
    gate.setThreshold (-20.0);
    gate.setAttack (0.0);

    std::vector<float> left (64, 0.5f), right (64, 0.001f);
    gate.process (left.data(), right.data(), 64);

    EXPECT_FLOAT_EQ (left.back(), 0.5f);
    EXPECT_FLOAT_EQ (right.back(), 0.001f);
}

/** Steady level in, steady level out: the compressor's static curve. */
double compressedLevelDb (double thresholdDb, double ratio, double inputDb)
{
    DynamicsCompressor compressor;
    compressor.setSampleRate (48000.0);
    compressor.reset();
    compressor.setThreshold (thresholdDb);
    compressor.setRatio (ratio);
    compressor.setAttack (1.0);
    compressor.setRelease (1.0);

    // One second of a constant level is 1000 attack times, so the last sample carries the settled
    // gain.
    std::vector<float> left (48000, static_cast<float> (dynamicsKitDbToGain (inputDb)));
    auto right = left;
    compressor.process (left.data(), right.data(), static_cast<int> (left.size()));
    // Both channels hold the same samples and share one gain, so they must match to the bit.
    EXPECT_EQ (left.back(), right.back());
    return gainToDb (left.back());
}

TEST (DynamicsCompressor, ReducesTheOvershootByTheRatio)
{
    struct Case
    {
        double threshold;
        double ratio;
        double input;
        double output;
    };

    // In the first case -8 dB is 12 dB over the threshold; 4:1 leaves 3 dB of that, so -17 dB
    // comes out. An input below the threshold and a 1:1 ratio leave the level alone, and an
    // infinite ratio pins it to the threshold.
    for (const Case c : { Case{ -20.0, 4.0, -8.0, -17.0 }, Case{ -20.0, 4.0, -30.0, -30.0 }, Case{ 0.0, 2.0, 6.0, 3.0 },
                          Case{ -10.0, 1.0, 0.0, 0.0 }, Case{ -30.0, INFINITY, -6.0, -30.0 } })
        EXPECT_NEAR (compressedLevelDb (c.threshold, c.ratio, c.input), c.output, 0.01)
            << c.threshold << " dB, " << c.ratio << ":1, in " << c.input;
}

// Keys near the threshold take the logarithm or skip it: either way the gain is the curve's,
// to the bit.
TEST (DynamicsCompressor, KeysAroundTheThresholdGetTheCurvesGainExactly)
{
    // The last two thresholds lie at and below the -100 dB floor of the key. There even silence is
    // not under the threshold: at -150 dB it counts as 50 dB over and is reduced by 37.5 dB.
    for (const double thresholdDb : { -60.0, -20.0, -0.5, 0.0, 12.0, -99.9, -100.0, -150.0 })
    {
        DynamicsCompressor compressor;
        compressor.setSampleRate (48000.0);
        compressor.reset();
        compressor.setThreshold (thresholdDb);
        compressor.setRatio (4.0);
        compressor.setAttack (0.0); // the envelope follows at once
        compressor.setRelease (0.0);
        compressor.beginBlock();

        const double level = std::exp (thresholdDb * 0.11512925464970229);

        // Silence, a key well below, keys a hair to either side, the threshold itself and a key
        // well above. The close pairs straddle the point where the logarithm may be skipped.
        for (const double factor : { 0.0, 0.5, 1.0 - 1.0e-6, 1.0 - 1.0e-12, 1.0, 1.0 + 1.0e-12, 1.0 + 1.0e-6, 2.0 })
        {
            const double key = level * factor;
            const double keyDb = std::max (-100.0, 8.685889638065036 * std::log (key + DynamicsStage::dcOffset));
            // The offset is added here and taken off again in the next line. In floating point
            // that can change the last bits, so the pair must stay for the exact comparison below
            // to hold.
            const double over = std::max (0.0, keyDb - thresholdDb) + DynamicsStage::dcOffset;
            const double reductionDb = (over - DynamicsStage::dcOffset) * (1.0 / 4.0 - 1.0);
            // A key twice a -20 dB threshold is 6.02 dB over, which at 4:1 means -4.52 dB and a
            // gain of about 0.595. Reductions of 100 dB or more become exactly 0.
            const double expected = reductionDb > -100.0 ? std::exp (reductionDb * 0.11512925464970229) : 0.0;

            EXPECT_EQ (compressor.computeGain (key), expected) << thresholdDb << " dB, key x " << factor;
        }
    }
}

// A block takes its exponentials together: every gain stays within 3e-7 of the frame's, the
// envelope runs on across the block's inner chunks (a block of one chunk, of one frame, of a
// short last chunk), and a reduction past -100 dB still silences.
TEST (DynamicsCompressor, ABlockGivesTheFramesGainsWithinThreeTenMillionths)
{
    struct Case
    {
        double threshold, ratio, attack, release;
        int length;
        bool stereo;
    };

    // The lengths cover many chunks, a short last one and a single frame. With the -150 dB
    // threshold and infinite ratio the reduction equals the overshoot, so settled keys above -50
    // dB are silenced and quieter ones are not.
    for (const Case c : { Case{ -24.0, 4.0, 2.0, 30.0, 1000, true }, Case{ -6.0, 2.0, 0.0, 0.0, 63, false },
                          Case{ -150.0, INFINITY, 0.0, 5.0, 200, true }, Case{ -40.0, 1.0, 1.0, 10.0, 130, true },
                          Case{ -24.0, 3.0, 1.0, 20.0, 16, true }, Case{ -24.0, 3.0, 1.0, 20.0, 1, false } })
    {
        DynamicsCompressor byFrame, byBlock;
        for (auto* comp : { &byFrame, &byBlock })
        {
            comp->setSampleRate (48000.0);
            comp->reset();
            comp->setThreshold (c.threshold);
            comp->setRatio (c.ratio);
            comp->setAttack (c.attack);
            comp->setRelease (c.release);
            comp->beginBlock();
        }

        // A burst, a decay into silence and a quiet tail: above, across and below the threshold.
        auto left = sine (1.0, 220.0, 48000.0, c.length);
        auto right = sine (0.7, 330.0, 48000.0, c.length);
        for (int i = 0; i < c.length; ++i)
        {
            // Falls from 1 at the first frame towards e^-8, about -69.5 dB, whatever the length.
            const float fade = static_cast<float> (std::exp (-8.0 * i / c.length));
            left[(size_t) i] *= fade;
            right[(size_t) i] *= fade;
        }
        // processBlock() overwrites its buffers, so it gets copies and the frame path reads the
        // untouched input.
        auto blockLeft = left, blockRight = right;

        std::vector<double> gains;
        byBlock.processBlock (blockLeft.data(), c.stereo ? blockRight.data() : nullptr, c.length,
                              [&gains] (double g) { gains.push_back (g); });
        // The loop below indexes gains by frame, so a wrong count has to end the test here.
        ASSERT_EQ (gains.size(), (size_t) c.length);

        double worst = 0.0;
        for (int i = 0; i < c.length; ++i)
        {
            double l = left[(size_t) i], r = right[(size_t) i];
            const double g = c.stereo ? byFrame.processFrame (l, r) : byFrame.processFrame (l);
            worst = std::max (worst, std::abs (gains[(size_t) i] - g));
            // Full silence and an untouched signal have no tolerance: a gain of exactly 0 or 1
            // must come out of the block path unchanged.
            if (g == 0.0 || g == 1.0)
            {
                EXPECT_EQ (gains[(size_t) i], g) << "frame " << i;
            }
            // The gain error scales with the sample it multiplies, so the tolerance follows the
            // input; the small constant covers samples at or near zero.
            EXPECT_NEAR (blockLeft[(size_t) i], l, 3.0e-7 * std::abs (left[(size_t) i]) + 1.0e-12) << "frame " << i;
            if (c.stereo)
            {
                EXPECT_NEAR (blockRight[(size_t) i], r, 3.0e-7 * std::abs (right[(size_t) i]) + 1.0e-12)
                    << "frame " << i;
            }
        }

        EXPECT_LT (worst, 3.0e-7) << c.threshold << " dB, " << c.ratio << ":1";
        // The block path ends on a gain of float precision, so the frame path's double is rounded
        // to float before the exact comparison.
        EXPECT_EQ (byBlock.getGain(), (double) (float) byFrame.getGain()) << c.threshold << " dB";
    }
}

TEST (DynamicsCompressor, RatiosBelowOneCompressNothingAndStayFinite)
{
    for (double ratio : { 0.0, -4.0, 0.5, std::nan ("") })
    {
        EXPECT_NEAR (compressedLevelDb (-40.0, ratio, -3.0), -3.0, 1e-4) << ratio;
        EXPECT_EQ (DynamicsCompressor::makeupGainDecibels (-40.0, ratio), 0.0) << ratio;
    }
}

// The ratio is stored as given. A ratio of 0 acts like 1:1 in the test above but still reads back
// as 0.
TEST (DynamicsCompressor, TheRatioReadsBackAsSet)
{
    DynamicsCompressor compressor;
    EXPECT_EQ (compressor.getRatio(), 1.0);
    for (double ratio : { 4.0, 0.0, 1.5 })
    {
        compressor.setRatio (ratio);
        EXPECT_EQ (compressor.getRatio(), ratio);
    }
}

// Makeup is the reduction a 0 dB input would get: with a -20 dB threshold and 4:1 that is 20 * (1
// - 1/4) = 15 dB.
TEST (DynamicsCompressor, MakeupGainRestoresFullScale)
{
    EXPECT_DOUBLE_EQ (DynamicsCompressor::makeupGainDecibels (-20.0, 4.0), 15.0);
    EXPECT_DOUBLE_EQ (DynamicsCompressor::makeupGainDecibels (-12.0, 2.0), 6.0);
    EXPECT_DOUBLE_EQ (DynamicsCompressor::makeupGainDecibels (-12.0, 1.0), 0.0);
}

TEST (DynamicsStages, StartWithTheirOwnSettings)
{
    DynamicsGate gate;
    DynamicsCompressor compressor;
    DynamicsLimiter limiter;

    EXPECT_EQ (gate.getThreshold(), 0.0);
    EXPECT_EQ (gate.getAttack(), 1.0);
    EXPECT_EQ (gate.getRelease(), 100.0);
    EXPECT_EQ (compressor.getThreshold(), 0.0);
    EXPECT_EQ (compressor.getRatio(), 1.0);
    EXPECT_EQ (compressor.getAttack(), 10.0);
    EXPECT_EQ (compressor.getRelease(), 100.0);
    EXPECT_EQ (limiter.getThreshold(), 0.0);
    EXPECT_EQ (limiter.getAttack(), 1.0);
    EXPECT_EQ (limiter.getRelease(), 10.0);
}

struct LimiterCase
{
    double ceilingDb;
    double frequency;
    double attackMs;
    double releaseMs;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LimiterCase. Without it a failing case is printed as raw bytes.
void PrintTo (const LimiterCase& c, std::ostream* os)
{
    *os << c.ceilingDb << " dB, " << c.frequency << " Hz, attack " << c.attackMs << " ms, release " << c.releaseMs
        << " ms";
}

class LimiterOnALoudSine : public testing::TestWithParam<LimiterCase>
{
};

TEST_P (LimiterOnALoudSine, HoldsItsCeilingFromTheFirstSampleOn)
{
    const auto c = GetParam();
    constexpr double rate = 48000.0;

    DynamicsLimiter limiter;
    limiter.setSampleRate (rate);
    limiter.setThreshold (c.ceilingDb);
    limiter.setAttack (c.attackMs);
    limiter.setRelease (c.releaseMs);

    const double ceiling = dynamicsKitDbToGain (c.ceilingDb);
    // The left peak is about 3.98, far over every ceiling in the list. The right channel has half
    // the amplitude and 1.5 times the frequency, so the two do not peak together.
    auto left = sine (dynamicsKitDbToGain (12.0), c.frequency, rate, 48000);
    auto right = sine (dynamicsKitDbToGain (12.0) * 0.5, c.frequency * 1.5, rate, 48000);

    // 48000 is a multiple of 64, so the last block ends at the buffer's end. Gain and lookahead
    // have to carry over 750 calls.
    for (int start = 0; start < 48000; start += 64)
        limiter.process (left.data() + start, right.data() + start, 64);

    EXPECT_LE (peak (left), ceiling * (1.0 + 1e-6));
    EXPECT_LE (peak (right), ceiling * (1.0 + 1e-6));

    // It limits rather than silences: the settled peaks sit close under the ceiling.
    EXPECT_GT (peak (left, 24000), ceiling * dynamicsKitDbToGain (-1.0));
}

INSTANTIATE_TEST_SUITE_P (Settings, LimiterOnALoudSine,
                          testing::Values (LimiterCase{ 0.0, 1000.0, 1.0, 10.0 },
                                           LimiterCase{ -1.5, 1000.0, 1.0, 10.0 }, LimiterCase{ -1.5, 50.0, 1.0, 10.0 },
                                           LimiterCase{ -1.5, 9000.0, 1.0, 10.0 },
                                           LimiterCase{ -6.0, 440.0, 10.0, 40.0 }, LimiterCase{ -6.0, 440.0, 0.0, 0.0 },
                                           LimiterCase{ -3.0, 200.0, 500.0, 100.0 }));

// 2 ms at 48 kHz is 96 samples of lookahead, so the impulse from index 0 comes out at index 96. It
// is then cleared so that the peak of the rest must be exactly 0.
TEST (DynamicsLimiter, DelaysQuietSignalByTheAttackTimeWithoutChangingIt)
{
    DynamicsLimiter limiter;
    limiter.setSampleRate (48000.0);
    limiter.setThreshold (0.0);
    limiter.setAttack (2.0);

    std::vector<float> mono (200, 0.0f);
    mono[0] = 0.5f;
    limiter.process (mono.data(), nullptr, 200);

    EXPECT_EQ (limiter.getLookaheadSamples(), 96);
    EXPECT_FLOAT_EQ (mono[96], 0.5f);
    mono[96] = 0.0f;
    EXPECT_EQ (peak (mono), 0.0f); // nothing else came out
}

template <typename Stage> bool recoversFromANotANumberSample()
{
    Stage stage;
    stage.setSampleRate (48000.0);
    stage.setThreshold (-20.0);

    std::vector<float> left (4800, 0.5f);
    auto right = left;
    left[100] = std::nanf ("");
    right[200] = INFINITY;
    stage.process (left.data(), right.data(), static_cast<int> (left.size()));

    // Checked from 2200 samples after the infinite sample on. The test for zero catches a stage
    // that is finite again but stuck at full reduction.
    for (size_t i = 2400; i < left.size(); ++i)
        if (!std::isfinite (left[i]) || !std::isfinite (right[i]) || left[i] == 0.0f)
            return false;
    return true;
}

TEST (DynamicsStages, ANonFiniteSampleDoesNotStopAStageForGood)
{
    EXPECT_TRUE (recoversFromANotANumberSample<DynamicsGate>());
    EXPECT_TRUE (recoversFromANotANumberSample<DynamicsCompressor>());
    EXPECT_TRUE (recoversFromANotANumberSample<DynamicsLimiter>());
}

// At 1 ms the lookahead holds 48 samples, just what the loud block fills. Without the reset those
// samples would come out during the silent block.
TEST (DynamicsLimiter, ResetForgetsTheLookaheadContent)
{
    DynamicsLimiter limiter;
    limiter.setSampleRate (48000.0);
    limiter.setAttack (1.0);

    std::vector<float> loud (48, 0.9f);
    limiter.process (loud.data(), nullptr, 48);
    limiter.reset();

    std::vector<float> silence (48, 0.0f);
    limiter.process (silence.data(), nullptr, 48);
    EXPECT_EQ (peak (silence), 0.0f);
}

} // namespace
} // namespace vezu
