// Feed-forward compressor: threshold, ratio, attack and release on a level in decibels.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

#include "dsp/dynamics/DynamicsStage.h"
#include "runtime/math/FloatKernels.h"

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
        constexpr double nepersPerDecibel = 0.11512925464970229; // ln 10 / 20
        const double reductionDb = curve.reductionDecibelsFor (keyMagnitude, envelope);

        if (reductionDb == 0.0)
            gain = 1.0;
        else
            gain = reductionDb > -100.0 ? std::exp (reductionDb * nepersPerDecibel) : 0.0;

        return gain;
    }

    /** Audio thread: in place over one channel (right == nullptr, or the same as left) or two,
        keyed on the larger magnitude. The block's exponentials go through the float kernels
        together: each gain lies within 3e-7 of computeGain()'s. onGain sees every frame's gain
        in order. */
    template <class OnGain> void processBlock (float* left, float* right, int numSamples, OnGain&& onGain) noexcept
    {
        constexpr double log2PerDecibel = 0.16609640474436813; // log2(10) / 20
        constexpr int chunk = 16;
        float gains[2][chunk];

        if (right == left)
            right = nullptr;

        if (numSamples <= 0)
            return;

        // Local copies stay in registers across the kernels' calls.
        const GainCurve c = curve;
        AttackReleaseEnvelope env = envelope;

        // The envelope's recursion for the next piece runs in the loop that applies this
        // piece's gains, so that it overlaps onGain's own recursion instead of following it.
        auto gainExponent = [&] (int i) noexcept
        {
            const double key = right != nullptr ? std::max (std::abs ((double) left[i]), std::abs ((double) right[i]))
                                                : std::abs ((double) left[i]);
            const double reductionDb = c.reductionDecibelsFor (key, env);
            // 2^-1000 is 0 in float: the curve's silence at -100 dB and below.
            return reductionDb > -100.0 ? (float) (reductionDb * log2PerDecibel) : -1000.0f;
        };

        auto apply = [&] (int i, float gainOfFrame) noexcept
        {
            const double g = gainOfFrame;
            onGain (g);
            left[i] = static_cast<float> (left[i] * g);
            if (right != nullptr)
                right[i] = static_cast<float> (right[i] * g);
        };

        int start = 0;
        int n = std::min (chunk, numSamples);

        for (int i = 0; i < n; ++i)
            gains[0][i] = gainExponent (i);

        FloatKernels::exp2 (gains[0], n);

        for (int piece = 0;; piece ^= 1)
        {
            const float* current = gains[piece];
            float* next = gains[piece ^ 1];
            const int nextStart = start + n;
            const int nextN = std::min (chunk, numSamples - nextStart);

            if (nextN == n)
            {
                for (int i = 0; i < n; ++i)
                {
                    next[i] = gainExponent (nextStart + i);
                    apply (start + i, current[i]);
                }
            }
            else
            {
                for (int i = 0; i < nextN; ++i)
                    next[i] = gainExponent (nextStart + i);

                for (int i = 0; i < n; ++i)
                    apply (start + i, current[i]);
            }

            gain = current[n - 1];

            if (nextN <= 0)
                break;

            FloatKernels::exp2 (next, nextN);
            start = nextStart;
            n = nextN;
        }

        envelope = env;
    }

    /** Audio thread: a block through processBlock(). */
    void process (float* left, float* right, int numSamples) noexcept
    {
        beginBlock();
        processBlock (left, right, numSamples, [] (double) noexcept {});
    }

    /** Audio thread: the gain of the last frame. */
    double getGain() const noexcept { return gain; }

private:
    struct GainCurve
    {
        double thresholdDb = 0.0;
        double quietLevel = 0.0;
        double slopeMinusOne = 0.0;

        /** The envelope's step for a key magnitude: the reduction in dB, 0 or below. */
        double reductionDecibelsFor (double keyMagnitude, AttackReleaseEnvelope& env) const noexcept
        {
            // Natural logarithm and exponent: the same curve as log10 and pow at half the cost.
            constexpr double decibelsPerNeper = 8.685889638065036; // 20 / ln 10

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

            return (env.process (over) - dcOffset) * slopeMinusOne;
        }
    };

    std::atomic<double> ratio{ 1.0 };
    GainCurve curve;
    double gain = 1.0;
};

} // namespace vezu
