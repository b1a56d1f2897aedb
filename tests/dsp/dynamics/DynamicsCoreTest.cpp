/*
 * Feeds sine waves through the gate, compressor and limiter of a DynamicsCore and checks levels,
 * make-up gains, cross-fades and reported reductions. Signals are processed in place, so tests
 * that compare with the input copy it first. The core keeps state between blocks: the usual order
 * is to prepare it with the sample rate, apply settings and then run consecutive blocks. Since
 * switching a stage fades it in, tests of settled behaviour either send a silent block first or
 * measure only the later part of the output. The last test changes settings from a second thread
 * while blocks run.
 */
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/dynamics/DynamicsCore.h"

namespace vezu
{
namespace
{

constexpr double rate = 44100.0;
constexpr int blockSize = 512;

double dbToGain (double db)
{
    return std::pow (10.0, db / 20.0);
}

struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;

    // The right channel is a quieter cosine, so mixing up the channels shows. At 997 Hz a period
    // is about 44.23 samples, so successive periods are sampled at different phases and some
    // samples fall close to the true peak.
    Stereo (int length, double amplitude, double frequency = 997.0)
        : left (static_cast<size_t> (length)), right (static_cast<size_t> (length))
    {
        for (int i = 0; i < length; ++i)
        {
            const double phase = 2.0 * M_PI * frequency * i / rate;
            left[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (phase));
            right[static_cast<size_t> (i)] = static_cast<float> (amplitude * 0.7 * std::cos (phase));
        }
    }

    int size() const { return static_cast<int> (left.size()); }

    /** Runs the core block by block over the whole signal. */
    void run (DynamicsCore& core, int block = blockSize)
    {
        // The last block may be shorter: 44100 samples make 86 blocks of 512 and one of 68.
        for (int start = 0; start < size(); start += block)
            core.process (left.data() + start, right.data() + start, std::min (block, size() - start));
    }

    // Louder of the two channels from the given sample on; a start above zero leaves out the
    // settling phase.
    float peak (int from = 0) const
    {
        float p = 0.0f;
        for (size_t i = static_cast<size_t> (from); i < left.size(); ++i)
            p = std::max ({ p, std::abs (left[i]), std::abs (right[i]) });
        return p;
    }
};

/** Switching a stage on cross-fades from the dry signal over the next block, as on start-up
    after a restore, where that block is silent. */
void runSilentBlock (DynamicsCore& core)
{
    Stereo silence (blockSize, 0.0);
    silence.run (core);
}

/** The settings the shipped project's output limiter uses. */
void setUpOutputLimiter (DynamicsCore& core)
{
    // Gate and compressor only receive values here and stay switched off; the limiter is the one
    // stage this enables.
    core.setGateThreshold (0.0);
    core.setGateAttack (1.0);
    core.setGateRelease (100.0);
    core.setCompressorThreshold (0.0);
    core.setCompressorRatio (1.0);
    core.setCompressorAttack (10.0);
    core.setCompressorRelease (100.0);
    core.setLimiterEnabled (true);
    core.setLimiterThreshold (-1.5);
    core.setLimiterAttack (1.0);
    core.setLimiterRelease (10.0);
}

// The thresholds of -40 and -20 dB lie far below the 0.9 signal, so a stage that ran despite being
// off would change it. Exact equality also rules out a harmless-looking multiplication that
// rounds.
TEST (DynamicsCore, WithEveryStageOffTheBlockPassesUnchanged)
{
    DynamicsCore core;
    core.prepare (rate);
    core.setCompressorThreshold (-40.0);
    core.setCompressorRatio (8.0);
    core.setLimiterThreshold (-20.0);

    Stereo signal (4 * blockSize, 0.9);
    const Stereo original = signal;
    signal.run (core);

    EXPECT_EQ (signal.left, original.left);
    EXPECT_EQ (signal.right, original.right);
}

TEST (DynamicsCore, TheOutputLimiterHoldsItsCeilingOnASineTwelveDecibelsHot)
{
    DynamicsCore core;
    core.prepare (rate);
    setUpOutputLimiter (core);
    // Without this the fade from dry to limited would fall on the loud signal, and its first
    // samples, up to about 3.98, would break the ceiling.
    runSilentBlock (core);

    Stereo signal (static_cast<int> (rate), dbToGain (12.0));
    signal.run (core);

    const float ceiling = static_cast<float> (dbToGain (-1.5));
    // The small factor allows for float rounding only, around a ceiling of about 0.841.
    EXPECT_LE (signal.peak(), ceiling * 1.000001f);
    // The settled half must also come within 0.5 dB of the ceiling, above about 0.794, so a
    // limiter that simply turns everything down fails.
    EXPECT_GT (signal.peak (static_cast<int> (rate) / 2), ceiling * dbToGain (-0.5));
    EXPECT_LT (core.getLimiterReduction(), 1.0f);
    EXPECT_GT (core.getLimiterReduction(), 0.0f);
}

/** Runs the same signal with a make-up switch off and on; returns on / off of the settled output. */
double makeupFactor (void (*configure) (DynamicsCore&, bool))
{
    double peaks[2] = {};
    for (int on = 0; on < 2; ++on)
    {
        DynamicsCore core;
        core.prepare (rate);
        configure (core, on == 1);
        Stereo signal (static_cast<int> (rate) / 2, 0.9);
        signal.run (core);
        // Only the second half is measured, after the switch-on fade and the attack.
        peaks[on] = signal.peak (signal.size() / 2);
    }
    return peaks[1] / peaks[0];
}

TEST (DynamicsCore, MakeupGainsFollowThresholdAndRatio)
{
    const double compressor = makeupFactor (
        [] (DynamicsCore& core, bool on)
        {
            core.setCompressorEnabled (true);
            core.setCompressorThreshold (-20.0);
            core.setCompressorRatio (4.0);
            core.setCompressorMakeup (on);
        });
    // A threshold of -20 dB at ratio 4 brings a 0 dB level out at -20 + 20 / 4 = -15 dB, so the
    // make-up is 15 dB, a factor of about 5.62.
    EXPECT_NEAR (compressor, dbToGain (15.0), 1e-4);

    const double limiter = makeupFactor (
        [] (DynamicsCore& core, bool on)
        {
            core.setLimiterEnabled (true);
            core.setLimiterThreshold (-1.5);
            core.setLimiterMakeup (on);
        });
    // The limiter holds peaks at -1.5 dB, so its make-up is simply the negated threshold, a factor
    // of about 1.19.
    EXPECT_NEAR (limiter, dbToGain (1.5), 1e-4);
}

TEST (DynamicsCore, MakeupGainsAreRecomputedInAnyOrderOfSetting)
{
    // No sample rate is set: make-up gains follow from the settings alone and can be read before
    // any processing.
    DynamicsCore core;
    core.setCompressorMakeup (true);
    core.setCompressorThreshold (-20.0);
    EXPECT_FLOAT_EQ (core.getCompressorMakeupGain(), 1.0f); // ratio 1: nothing to make up
    core.setCompressorRatio (4.0);
    EXPECT_NEAR (core.getCompressorMakeupGain(), dbToGain (15.0), 1e-4);
    core.setCompressorMakeup (false);
    EXPECT_EQ (core.getCompressorMakeupGain(), 1.0f);

    // Here the threshold comes before the switch, the reverse of the compressor's order above, so
    // both setters have to refresh the gain.
    core.setLimiterThreshold (-6.0);
    core.setLimiterMakeup (true);
    EXPECT_NEAR (core.getLimiterMakeupGain(), dbToGain (6.0), 1e-4);
}

TEST (DynamicsCore, ACompressorRatioOfZeroCompressesNothing)
{
    // A restore that lacks the ratio (or every other property) hands over zeros.
    DynamicsCore core;
    core.prepare (rate);
    core.setCompressorEnabled (true);
    core.setCompressorThreshold (-30.0);
    core.setCompressorRatio (0.0);
    core.setCompressorAttack (0.0);
    core.setCompressorRelease (0.0);
    core.setCompressorMakeup (true);

    // The zero is kept as given and not replaced by 1, so the gain computation itself has to cope
    // with it.
    EXPECT_EQ (core.getCompressor().getRatio(), 0.0);
    EXPECT_EQ (core.getCompressorMakeupGain(), 1.0f);

    Stereo signal (4 * blockSize, 0.9);
    const Stereo original = signal;
    signal.run (core);

    for (size_t i = 0; i < original.left.size(); ++i)
    {
        // Dividing by a zero ratio or a zero time could give infinities or NaN, so finiteness is
        // asserted before the values are compared.
        ASSERT_TRUE (std::isfinite (signal.left[i])) << i;
        // The compressor is switched on and does run here, hence a small tolerance where the test
        // with all stages off demands equal bits.
        EXPECT_NEAR (signal.left[i], original.left[i], 1e-6) << i;
        EXPECT_NEAR (signal.right[i], original.right[i], 1e-6) << i;
    }
}

/** What the limiter alone makes of the left channel, block by block, continuing its state. */
void runLimiter (DynamicsLimiter& limiter, Stereo signal, std::vector<float>& left, int numSamples)
{
    // Each step processes a full block, so numSamples must be a multiple of blockSize and no
    // longer than the signal. The signal is a copy, which leaves the caller's input intact, while
    // the limiter is a reference and keeps its state for the next call.
    for (int start = 0; start < numSamples; start += blockSize)
        limiter.process (signal.left.data() + start, signal.right.data() + start, blockSize);
    left.assign (signal.left.begin(), signal.left.begin() + numSamples);
}

TEST (DynamicsCore, SwitchingTheLimiterCrossFadesOverExactlyOneBlock)
{
    const Stereo input (3 * blockSize, 0.9);

    DynamicsLimiter reference;
    reference.setThreshold (-12.0);
    reference.setSampleRate (rate); // resets it with the threshold in place
    std::vector<float> limited;
    runLimiter (reference, input, limited, input.size());

    DynamicsCore core;
    core.prepare (rate);
    core.setLimiterThreshold (-12.0);
    core.setLimiterEnabled (true);

    Stereo signal = input;
    signal.run (core);

    for (int i = 0; i < blockSize; ++i)
    {
        const auto n = static_cast<size_t> (i);
        // The limited share rises from 0 at the first sample to 0.5 at sample 256 and 511/512 at
        // the last; sample 512 is the first that is fully limited.
        const double wet = static_cast<double> (i) / blockSize;
        EXPECT_NEAR (signal.left[n], input.left[n] * (1.0 - wet) + limited[n] * wet, 1e-6) << i;
    }
    for (size_t n = blockSize; n < limited.size(); ++n)
        EXPECT_FLOAT_EQ (signal.left[n], limited[n]) << n;

    // Off again: one block fading from limited to dry, then dry.
    std::vector<float> limitedOnward;
    // The limiter keeps running while it fades out, so the reference continues from its state
    // after the first three blocks, for one more block of the same input.
    runLimiter (reference, input, limitedOnward, blockSize);

    core.setLimiterEnabled (false);
    Stereo after = input;
    after.run (core);

    for (int i = 0; i < blockSize; ++i)
    {
        const auto n = static_cast<size_t> (i);
        const double wet = 1.0 - static_cast<double> (i) / blockSize;
        EXPECT_NEAR (after.left[n], input.left[n] * (1.0 - wet) + limitedOnward[n] * wet, 1e-6) << i;
    }
    // After the fade the samples must be bit-identical to the input: the limiter no longer takes
    // part, not even with a gain of 1.
    for (size_t n = blockSize; n < input.left.size(); ++n)
        EXPECT_EQ (after.left[n], input.left[n]) << n;
}

TEST (DynamicsCore, SwitchingTheLimiterOnAgainBringsNoOldSignalBack)
{
    DynamicsCore core;
    core.prepare (rate);
    core.setLimiterEnabled (true);
    core.setLimiterAttack (5.0);

    Stereo loud (blockSize, 0.9);
    loud.run (core);
    core.setLimiterEnabled (false);
    // This block completes the fade-out, so the limiter is fully off before it is enabled again.
    loud.run (core);

    core.setLimiterEnabled (true);
    Stereo silence (blockSize, 0.0);
    silence.run (core);
    // The input is pure silence, so whatever the limiter had kept from the loud blocks would
    // appear as a non-zero sample.
    EXPECT_EQ (silence.peak(), 0.0f);
}

TEST (DynamicsCore, AReductionValueJumpsUpAtOnceAndDecaysPerSample)
{
    DynamicsCore core;
    core.prepare (rate);
    core.setGateEnabled (true);
    core.setGateThreshold (-40.0);
    core.setGateAttack (0.0);
    core.setGateRelease (0.0);

    // Ten samples at 0.5, about -6 dB and well above the -40 dB threshold, open the gate; the 100
    // zeros after them close it.
    std::vector<float> left (110, 0.0f);
    std::fill (left.begin(), left.begin() + 10, 0.5f);
    auto right = left;

    EXPECT_EQ (core.getGateReduction(), 0.0f);
    core.process (left.data(), right.data(), 10);
    const float open = core.getGateReduction();
    EXPECT_GE (open, 0.9999f); // an equal gain does not count as larger: it decays for a frame
    EXPECT_LE (open, 1.0f);

    core.process (left.data() + 10, right.data() + 10, 100); // the gate shuts at once
    const float decayed = core.getGateReduction();
    // The shut gate offers no larger gain, so the held value shrinks by 0.9999 for each sample, to
    // about 0.990 of its start after 100.
    EXPECT_FLOAT_EQ (decayed, static_cast<float> (open * std::pow (0.9999, 100)));

    core.setGateEnabled (false);
    core.process (left.data(), right.data(), 100);
    // With the gate off the value freezes: another 100 samples bring neither decay nor a new
    // maximum.
    EXPECT_EQ (core.getGateReduction(), decayed);
}

TEST (DynamicsCore, AOneChannelBlockIsProcessedOnItsOwn)
{
    DynamicsCore core;
    core.prepare (rate);
    setUpOutputLimiter (core);
    core.setCompressorEnabled (true);
    core.setCompressorThreshold (-20.0);
    core.setCompressorRatio (4.0);
    core.setGateEnabled (true);
    core.setGateThreshold (-60.0);
    // One silent block completes the switch-on fades of all three stages before the loud signal.
    // The temporary vector lives until the call returns.
    core.process (std::vector<float> (blockSize).data(), nullptr, blockSize);

    // Exactly one channel of memory: any read or write of a second channel is out of bounds.
    juce::AudioBuffer<float> mono (1, static_cast<int> (rate));
    Stereo signal (mono.getNumSamples(), dbToGain (12.0));
    mono.copyFrom (0, 0, signal.left.data(), mono.getNumSamples());

    for (int start = 0; start < mono.getNumSamples(); start += 64)
        core.process (mono, start, std::min (64, mono.getNumSamples() - start));

    EXPECT_LE (mono.getMagnitude (0, 0, mono.getNumSamples()), dbToGain (-1.5) * 1.000001);
}

TEST (DynamicsCore, TwoPointersToOneChannelCountAsOneChannel)
{
    DynamicsCore shared;
    DynamicsCore single;
    for (auto* core : { &shared, &single })
    {
        core->prepare (rate);
        core->setCompressorEnabled (true);
        core->setCompressorThreshold (-20.0);
        core->setCompressorRatio (4.0);
        core->setLimiterEnabled (true);
    }

    Stereo a (2 * blockSize, 0.9);
    Stereo b = a;
    for (int start = 0; start < a.size(); start += blockSize)
    {
        // If the core took these for two channels, it would process the same samples twice and the
        // result would differ from the single-channel run.
        shared.process (a.left.data() + start, a.left.data() + start, blockSize);
        single.process (b.left.data() + start, nullptr, blockSize);
    }

    EXPECT_EQ (a.left, b.left);
}

TEST (DynamicsCore, SettingsMayChangeFromAnotherThreadWhileBlocksRun)
{
    DynamicsCore core;
    core.prepare (rate);

    std::atomic<bool> done{ false };
    std::thread setter (
        [&]
        {
            // Successive rounds flip gate and compressor in opposition, while the limiter changes
            // every second round. The gate threshold sweeps -50 to -11 dB, the compressor's -30 to
            // -6 and the limiter's 0 to -11.
            for (int i = 0; !done.load(); ++i)
            {
                const bool on = (i & 1) != 0;
                core.setGateEnabled (on);
                core.setGateThreshold (-50.0 + i % 40);
                core.setCompressorEnabled (!on);
                core.setCompressorRatio (static_cast<double> (i % 5)); // 0 among them
                core.setCompressorThreshold (-30.0 + i % 25);
                core.setCompressorMakeup (on);
                core.setLimiterEnabled ((i & 2) != 0);
                core.setLimiterAttack (static_cast<double> (i % 7));
                core.setLimiterThreshold (-(i % 12));
                core.setLimiterMakeup (!on);
                std::this_thread::yield();
            }
        });

    Stereo signal (64, 2.0);
    for (int block = 0; block < 3000; ++block)
    {
        // A fresh copy for each block keeps the input at amplitude 2, since process overwrites its
        // buffers.
        Stereo work = signal;
        core.process (work.left.data(), work.right.data(), work.size());
        // The exact output depends on how the threads interleave, so only finiteness can be
        // demanded.
        for (float x : work.left)
            ASSERT_TRUE (std::isfinite (x)) << block;
    }

    // The flag has to be set before the join, because the setter loops until it sees it.
    done.store (true);
    setter.join();
}

} // namespace
} // namespace vezu
