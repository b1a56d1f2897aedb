// Look-ahead peak limiter: the signal is delayed by the attack time so the gain can fall
// before a peak arrives.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "dsp/dynamics/DynamicsStage.h"

namespace vezu
{

/** Design: the key (larger magnitude of the channels, never below the threshold) feeds a
    peak hold as long as the look-ahead; the envelope follows the held peak with the attack
    time when it rises and the release time when it falls; the gain is threshold / envelope
    and is applied to the signal delayed by the look-ahead, which equals the attack time.

    The envelope covers 99 % of a rise within the attack time, so the last per cent of a
    sudden peak would pass the ceiling. The gain therefore also covers the delayed frame that
    it is applied to: no output sample is ever louder than the threshold.

    Starts at threshold 0 dB, attack 1 ms, release 10 ms. The look-ahead is limited to
    maxLookaheadMs (or a count of samples an owner sets); longer attack times still set the
    envelope. Threads: see DynamicsStage;
    setSampleRate() allocates the delay memory and so belongs to prepare.
*/
class DynamicsLimiter final : public DynamicsStage
{
public:
    static constexpr double maxLookaheadMs = 100.0;

    DynamicsLimiter();

    /** Prepare: allocates the look-ahead memory for this rate and clears it. */
    void setSampleRate (double newSampleRate);

    /** Prepare, or the audio thread between blocks: clears the look-ahead memory, the hold
        and the envelope, so that no old signal comes out. */
    void reset() noexcept;

    /** Audio thread: takes up changed settings. */
    void beginBlock() noexcept;

    double processFrame (double& left, double& right) noexcept
    {
        const double g = nextEnvelope (std::max (std::abs (left), std::abs (right)));
        const auto delayedIndex = static_cast<std::size_t> ((writeIndex - holdLength) & mask);
        leftDelay[static_cast<std::size_t> (writeIndex)] = left;
        rightDelay[static_cast<std::size_t> (writeIndex)] = right;
        writeIndex = (writeIndex + 1) & mask;

        const double dl = leftDelay[delayedIndex];
        const double dr = rightDelay[delayedIndex];
        gain = thresholdGain / std::max (g, std::max (std::abs (dl), std::abs (dr)));
        left = dl * gain;
        right = dr * gain;
        return gain;
    }

    double processFrame (double& mono) noexcept
    {
        const double g = nextEnvelope (std::abs (mono));
        const auto delayedIndex = static_cast<std::size_t> ((writeIndex - holdLength) & mask);
        leftDelay[static_cast<std::size_t> (writeIndex)] = mono;
        writeIndex = (writeIndex + 1) & mask;

        const double d = leftDelay[delayedIndex];
        gain = thresholdGain / std::max (g, std::abs (d));
        mono = d * gain;
        return gain;
    }

    /** Audio thread: keyed on another signal's magnitude (a sidechain); the gain follows the
        key alone, so only the key is kept below the threshold. */
    double processKeyedFrame (double key, double& left, double& right) noexcept
    {
        const double g = nextEnvelope (std::abs (key));
        const auto delayedIndex = static_cast<std::size_t> ((writeIndex - holdLength) & mask);
        leftDelay[static_cast<std::size_t> (writeIndex)] = left;
        rightDelay[static_cast<std::size_t> (writeIndex)] = right;
        writeIndex = (writeIndex + 1) & mask;

        gain = thresholdGain / g;
        left = leftDelay[delayedIndex] * gain;
        right = rightDelay[delayedIndex] * gain;
        return gain;
    }

    double processKeyedFrame (double key, double& mono) noexcept
    {
        const double g = nextEnvelope (std::abs (key));
        const auto delayedIndex = static_cast<std::size_t> ((writeIndex - holdLength) & mask);
        leftDelay[static_cast<std::size_t> (writeIndex)] = mono;
        writeIndex = (writeIndex + 1) & mask;

        gain = thresholdGain / g;
        mono = leftDelay[delayedIndex] * gain;
        return gain;
    }

    /** Prepare, before setSampleRate: the look-ahead is limited to this many samples instead of
        maxLookaheadMs (0 or below: maxLookaheadMs again). */
    void setMaxLookaheadSamples (int numSamples) noexcept { maxLookaheadSamples = numSamples; }

    /** Audio thread: a block of one channel (right == nullptr, or the same as left) or two. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Audio thread: the gain of the last frame (1 = no reduction). */
    double getGain() const noexcept { return gain; }

    /** Audio thread view: the current look-ahead (the latency) in samples. */
    int getLookaheadSamples() const noexcept { return holdLength; }

private:
    /** Steps the hold and the envelope with a new key; the envelope never reads below the threshold. */
    double nextEnvelope (double key) noexcept
    {
        key = std::min (std::max (thresholdGain, key), maxKey); // in this order a NaN key gives the threshold

        if (key > heldPeak || holdCounter <= 0)
        {
            heldPeak = key;
            holdCounter = holdLength;
        }
        else
        {
            --holdCounter;
        }

        return std::max (envelope.process (heldPeak), thresholdGain);
    }

    std::vector<double> leftDelay;
    std::vector<double> rightDelay;
    int mask = 0;
    int writeIndex = 0;
    int holdLength = 0;
    int holdCounter = 0;
    int maxLookaheadSamples = 0;
    double heldPeak = 0.0;
    double thresholdGain = 1.0;
    double gain = 1.0;
};

} // namespace vezu
