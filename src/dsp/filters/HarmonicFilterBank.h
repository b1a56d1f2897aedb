// Up to sixteen peak filters in series, tuned to a root frequency and its harmonics.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vezu
{

/** A state-variable peak (bell) filter in trapezoidal form: gain factor A = 10 ^ (dB / 40),
    g = tan (pi f / sampleRate), k = 1 / (A Q). It starts at 0 dB with g = 0, so an untuned
    filter passes the signal unchanged. Audio thread. */
struct HarmonicPeakFilter
{
    HarmonicPeakFilter() noexcept { updateCoefficients(); }

    /** A gain equal to the stored one changes nothing. */
    void setGain (float dB) noexcept;

    /** Tunes the filter with the Q it keeps from then on. */
    void tune (double frequency, double sampleRate, double newQ) noexcept;

    void clearState() noexcept { ic1 = ic2 = 0.0f; }

    float processSample (float x) noexcept
    {
        const float d = x - ic2;
        const float band = a1 * ic1 + a2 * d;
        const float low = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        return x + m1 * band;
    }

    void updateCoefficients() noexcept;

    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, m1 = 0.0f;
    float A = 1.0f;
    float ic1 = 0.0f, ic2 = 0.0f;
    float g = 0.0f, k = 1.0f, q = 1.0f;
    float gainDb = 0.0f;
    float frequency = 0.0f; // Hz, of the last tuning
};

/** The filters of one note. The band limit and Q come from the module (message thread) and
    reach the filters at the next tuning; tuning, gains and processing are the audio thread's.

    A root runs the harmonics up to 0.4 x the sample rate (the nearest whole count, at most 16
    and at most the band limit), and never one at or above half the sample rate, which would
    turn a filter unstable: a root up there runs none. */
class HarmonicFilterBank
{
public:
    static constexpr int maxBands = 16;

    /** Message thread: the band limit (clamped to 1 ... 16) and as many active filters, whose
        state the audio thread clears before its next block. */
    void setNumBands (int numBands) noexcept;

    /** Message thread: the Q of the next tuning. */
    void setQ (double newQ) noexcept { q.store (newQ, std::memory_order_relaxed); }

    /** While preparing. */
    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    /** Audio thread: tunes the active filters to the root and its harmonics. */
    void setRootFrequency (double frequency) noexcept;

    /** Audio thread: clears the state of the active filters. */
    void clearState() noexcept;

    /** Audio thread: the gain of one band; ignored for a band that is not active. */
    void setGain (int band, float dB) noexcept;

    /** Audio thread: channel 0 through the active filters in series, written to channel 0 and,
        when there is one, to channel 1. */
    void processSamples (juce::AudioSampleBuffer& buffer, int startSample, int numSamples) noexcept;

    int getNumActiveBands() const noexcept { return activeBands.load (std::memory_order_relaxed); }
    int getBandLimit() const noexcept { return bandLimit.load (std::memory_order_relaxed); }
    double getQ() const noexcept { return q.load (std::memory_order_relaxed); }
    double getRootFrequency() const noexcept { return rootFrequency; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The filters (tests and displays read their tuning). */
    const HarmonicPeakFilter& getFilter (int band) const noexcept { return filters[(size_t) band]; }

private:
    void applyPendingClear() noexcept;

    std::atomic<int> bandLimit{ 1 }, activeBands{ 1 };
    std::atomic<double> q{ 1.0 };
    std::atomic<bool> clearPending{ false };
    double sampleRate = 44100.0;
    double rootFrequency = 0.0;
    std::array<HarmonicPeakFilter, maxBands> filters;
};

} // namespace vezu
