// The signal path of the gain effect: polarity, static delay, smoothed gain, stereo width
// and constant-power balance.
#pragma once

#include <atomic>
#include <utility>

#include <juce_audio_basics/juce_audio_basics.h>

#include "runtime/math/DelayLine.h"
#include "runtime/realtime/Smoother.h"

namespace vezu
{

/** Module-independent: the effect module maps its attributes onto the setters and hands in
    its modulation values once per range.

    Threads: the setters and getters may be called from any thread; they write single atomic
    words that process() reads at its next call. prepare() must not run while process() runs.
    process() is the audio thread's and allocates nothing.
*/
class GainCore
{
public:
    /** Samples each delay line holds; the longest delay is one less. */
    static constexpr int delayCapacity = 16384;

    /** Values of the four modulation chains at the first sample of a range. A chain that is
        bypassed or holds no modulators gives 1. */
    struct Modulation
    {
        float gain = 1.0f;    // multiplies the linear gain
        float delay = 1.0f;   // multiplies the delay time
        float width = 1.0f;   // scales the width's deviation from 100 %
        float balance = 1.0f; // multiplies the balance
    };

    struct Peaks
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    GainCore();

    /** Decibels; -100 or less is silence. Reads back as max(20 log10 factor, -100). */
    void setGainDecibels (float decibels) noexcept;
    float getGainDecibels() const noexcept;
    float getLinearGain() const noexcept { return linearGain.load (std::memory_order_relaxed); }

    /** Milliseconds for both channels; 0 takes the delay lines out of the path. */
    void setDelayMilliseconds (float milliseconds) noexcept { delayMs.store (milliseconds, std::memory_order_relaxed); }
    float getDelayMilliseconds() const noexcept { return delayMs.load (std::memory_order_relaxed); }

    /** Percent: 100 leaves the pair unchanged, 0 is mono, above 100 widens. A value that is
        not finite counts as 100. */
    void setWidthPercent (float percent) noexcept;
    float getWidthPercent() const noexcept { return widthFactor.load (std::memory_order_relaxed) * 100.0f; }

    /** -100 (left) ... 100 (right), clamped where applied; stored as given. A value that is
        not finite counts as 0: it would otherwise stay in the balance smoother for good. */
    void setBalance (float balance) noexcept;
    float getBalance() const noexcept { return balanceValue.load (std::memory_order_relaxed); }

    void setInvertPolarity (bool shouldInvert) noexcept { invert.store (shouldInvert, std::memory_order_relaxed); }
    bool isPolarityInverted() const noexcept { return invert.load (std::memory_order_relaxed); }

    /** Prepare: delay lines fade over one block, the balance is smoothed at the block rate
        over 1000 ms, the gain ramps over 50 ms and jumps to its current value. */
    void prepare (double sampleRate, int blockSize);

    /** Audio thread or prepare: empties the delay lines; the gain and balance smoothers jump
        to the values set last. */
    void clearState() noexcept;

    /** Audio thread: in place over a range of the view. Channel 0 is left, channel 1 right;
        a view with one channel (or whose two channels share their samples) is processed as
        its left channel alone and channel 1 is never touched. peaks, when given, receives the
        peak magnitudes of the range (on one channel both are that channel's). */
    void process (juce::AudioBuffer<float>& view, int startSample, int numSamples, const Modulation& modulation,
                  Peaks* peaks = nullptr) noexcept;

    /** The left and right gains of the constant-power balance law for -100 ... 100: both 1 at
        the centre, 0 and sqrt 2 at the ends. */
    static std::pair<float, float> balanceGains (float balance) noexcept;

private:
    void updateDelayLines (float modulation) noexcept;

    std::atomic<float> linearGain{ 1.0f };
    std::atomic<float> delayMs{ 0.0f };
    std::atomic<float> widthFactor{ 1.0f };
    std::atomic<float> balanceValue{ 0.0f };
    std::atomic<bool> invert{ false };

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> leftGain;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> rightGain;
    DelayLine leftDelay{ delayCapacity };
    DelayLine rightDelay{ delayCapacity };
    Smoother balanceSmoother;

    double appliedDelayMs = 0.0; // audio thread: the time the delay lines were last given
};

} // namespace vezu
