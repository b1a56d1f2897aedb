// Settings shared by the gate, compressor and limiter: threshold, attack, release, rate.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

#include "dsp/dynamics/AttackReleaseEnvelope.h"
#include "dsp/dynamics/StageBlock.h"

namespace vezu
{

/** Base of the three dynamics stages.

    Threshold, attack and release may be set from any thread (the message or scripting
    thread, a state restore); they are single atomic words, and a change flag tells the
    audio thread to take them up at the start of its next block. Getters return the values
    as they were set; the stages limit them only where they are used.

    setSampleRate() and reset() belong to prepare and must not run while the stage processes.
    Processing runs on one thread at a time: call beginBlock() once per block, then one
    process call per sample frame. The frame calls are inline so that a caller's loop over
    several stages stays cheap.
*/
class DynamicsStage
{
public:
    /** Added to detector levels so that envelopes never decay into denormals. */
    static constexpr double dcOffset = 1.0e-25;

    /** Detectors read keys above +200 dBFS as +200 dBFS, so that an infinite sample cannot
        stay in an envelope for good. */
    static constexpr double maxKey = 1.0e10;

    void setThreshold (double decibels) noexcept { store (threshold, decibels); }
    void setAttack (double milliseconds) noexcept { store (attack, milliseconds); }
    void setRelease (double milliseconds) noexcept { store (release, milliseconds); }

    double getThreshold() const noexcept { return threshold.load (std::memory_order_relaxed); }
    double getAttack() const noexcept { return attack.load (std::memory_order_relaxed); }
    double getRelease() const noexcept { return release.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate; }

    /** A threshold as the detectors use it: not a number counts as 0 dB, and the value is
        held within +-200 dB so that its linear gain stays finite and above zero. */
    static double usableDecibels (double decibels) noexcept;

protected:
    DynamicsStage (double thresholdDb, double attackMs, double releaseMs) noexcept
        : threshold (thresholdDb), attack (attackMs), release (releaseMs)
    {
    }

    void store (std::atomic<double>& field, double value) noexcept
    {
        field.store (value, std::memory_order_relaxed);
        changed.store (true, std::memory_order_release);
    }

    void markChanged() noexcept { changed.store (true, std::memory_order_release); }

    /** Audio thread: true once after any setting changed. */
    bool takeChanges() noexcept
    {
        return changed.load (std::memory_order_relaxed) && changed.exchange (false, std::memory_order_acquire);
    }

    std::atomic<double> threshold;
    std::atomic<double> attack;
    std::atomic<double> release;
    double sampleRate = 44100.0;
    AttackReleaseEnvelope envelope;

private:
    std::atomic<bool> changed{ true };
};

/** A stage whose gain depends only on the key magnitude, the larger of a frame's samples (the
    gate and the compressor). Derived provides beginBlock() and computeGain(key). */
template <typename Derived> class KeyedDynamicsStage : public DynamicsStage
{
public:
    /** Prepare. */
    void setSampleRate (double newSampleRate) noexcept
    {
        if (newSampleRate > 0.0)
            sampleRate = newSampleRate;
        markChanged();
    }

    /** Audio thread: keyed on the larger magnitude of the two samples. */
    double processFrame (double& left, double& right) noexcept
    {
        const double g = self().computeGain (std::max (std::abs (left), std::abs (right)));
        left *= g;
        right *= g;
        return g;
    }

    double processFrame (double& mono) noexcept
    {
        const double g = self().computeGain (std::abs (mono));
        mono *= g;
        return g;
    }

    /** Audio thread: keyed on another signal's magnitude (a sidechain). */
    double processKeyedFrame (double key, double& left, double& right) noexcept
    {
        const double g = self().computeGain (std::abs (key));
        left *= g;
        right *= g;
        return g;
    }

    double processKeyedFrame (double key, double& mono) noexcept
    {
        const double g = self().computeGain (std::abs (key));
        mono *= g;
        return g;
    }

    /** Audio thread: a block of one channel (right == nullptr, or the same as left) or two. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        self().beginBlock();
        processStageBlock (self(), left, right, numSamples);
    }

protected:
    using DynamicsStage::DynamicsStage;

private:
    Derived& self() noexcept { return static_cast<Derived&> (*this); }
};

} // namespace vezu
