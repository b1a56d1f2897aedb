// Feed-forward compressor: threshold, ratio, attack and release on a level in decibels.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

#include "dsp/dynamics/DynamicsStage.h"

namespace vezu
{

/** The envelope follows how far the key level lies above the threshold (in dB); the gain
    reduction is that overshoot times (1 / ratio - 1). No knee. Starts at threshold 0 dB,
    ratio 1, attack 10 ms, release 100 ms. Threads: see DynamicsStage.

    The ratio is an x:1 ratio and reads back as it was set. A ratio below 1 (among them 0,
    which a restore gives for a missing value, negative ratios and not a number) compresses
    nothing: its inverse would be infinite or turn the compressor into an unbounded
    amplifier. */
class DynamicsCompressor final : public KeyedDynamicsStage<DynamicsCompressor>
{
public:
    DynamicsCompressor() noexcept : KeyedDynamicsStage (0.0, 10.0, 100.0) {}

    /** Any thread. */
    void setRatio (double newRatio) noexcept { store (ratio, newRatio); }
    double getRatio() const noexcept { return ratio.load (std::memory_order_relaxed); }

    /** The ratio that the gain computer uses for a ratio as set: at least 1. */
    static double usableRatio (double ratioAsSet) noexcept { return ratioAsSet >= 1.0 ? ratioAsSet : 1.0; }

    /** The gain in dB that brings a signal at 0 dBFS back to 0 dBFS after compression with
        this threshold and ratio: -(1 - 1 / ratio) * threshold. */
    static double makeupGainDecibels (double thresholdDb, double ratioAsSet) noexcept
    {
        return -(1.0 - 1.0 / usableRatio (ratioAsSet)) * usableDecibels (thresholdDb);
    }

    /** Prepare: no reduction. */
    void reset() noexcept;

    /** Audio thread: takes up changed settings. */
    void beginBlock() noexcept;

    /** Audio thread: the linear gain for a key magnitude. */
    double computeGain (double keyMagnitude) noexcept
    {
        // Natural logarithm and exponent: the same curve as log10 and pow at half the cost.
        constexpr double decibelsPerNeper = 8.685889638065036;   // 20 / ln 10
        constexpr double nepersPerDecibel = 0.11512925464970229; // ln 10 / 20

        // The floor comes first so that a key that is not a number reads as the floor and
        // cannot settle in the envelope for good.
        const double level = std::min (keyMagnitude, maxKey) + dcOffset;
        double over = dcOffset;

        // A level below quietLevel lies under the threshold whatever the logarithm rounds to.
        if (!(level < quietLevel))
        {
            const double keyDb = std::max (-100.0, decibelsPerNeper * std::log (level));
            over = std::max (0.0, keyDb - thresholdDb) + dcOffset;
        }

        const double reductionDb = (envelope.process (over) - dcOffset) * slopeMinusOne;

        if (reductionDb == 0.0)
            gain = 1.0;
        else
            gain = reductionDb > -100.0 ? std::exp (reductionDb * nepersPerDecibel) : 0.0;

        return gain;
    }

    /** Audio thread: the gain of the last frame. */
    double getGain() const noexcept { return gain; }

private:
    std::atomic<double> ratio{ 1.0 };
    double thresholdDb = 0.0;
    double quietLevel = 0.0;
    double slopeMinusOne = 0.0;
    double gain = 1.0;
};

} // namespace vezu
