// The signal path of the dynamics effect: gate, compressor and limiter in series, with
// make-up gains, reduction values for displays and a cross-fade when the limiter switches.
#pragma once

#include <atomic>

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/dynamics/DynamicsCompressor.h"
#include "dsp/dynamics/DynamicsGate.h"
#include "dsp/dynamics/DynamicsLimiter.h"

namespace vezu
{

/** Module-independent: the effect module maps its attributes onto the setters and getters.

    Threads: setters and getters may be called from any thread (message, scripting, restore);
    switches and make-up gains are atomic words, stage settings are taken up by the audio
    thread at its next block. prepare() allocates and must not run while process() runs.
    process() is the audio thread's and allocates nothing.

    Reduction values are gains (1 = no reduction) for displays: a frame's gain replaces the
    stored value when it is larger, otherwise the stored value decays by 0.9999 per frame.
    They start at 0 and keep their value while their stage is off.
*/
class DynamicsCore
{
public:
    /** Prepare: resets the three stages, then gives them the sample rate. */
    void prepare (double sampleRate);

    /** Audio thread or prepare: the three stages' envelopes start again from 0. */
    void reset() noexcept;

    /** Audio thread: in place over one channel (right == nullptr, or the same pointer as
        left) or two. A one-channel block is keyed on its own magnitude. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Audio thread: a range of a view whose channel 0 is left and channel 1, when the view
        has one, right. Channel 1 of a one-channel view is never touched. */
    void process (juce::AudioBuffer<float>& view, int startSample, int numSamples) noexcept;

    void setGateEnabled (bool shouldBeOn) noexcept { gateEnabled.store (shouldBeOn); }
    void setGateThreshold (double decibels) noexcept { gate.setThreshold (decibels); }
    void setGateAttack (double milliseconds) noexcept { gate.setAttack (milliseconds); }
    void setGateRelease (double milliseconds) noexcept { gate.setRelease (milliseconds); }

    void setCompressorEnabled (bool shouldBeOn) noexcept { compressorEnabled.store (shouldBeOn); }
    void setCompressorThreshold (double decibels) noexcept;
    /** An x:1 ratio; below 1 (0 among them) compresses nothing, see DynamicsCompressor. */
    void setCompressorRatio (double ratio) noexcept;
    void setCompressorAttack (double milliseconds) noexcept { compressor.setAttack (milliseconds); }
    void setCompressorRelease (double milliseconds) noexcept { compressor.setRelease (milliseconds); }
    void setCompressorMakeup (bool shouldBeOn) noexcept;

    /** Switching the limiter cross-fades between the dry and the limited signal over the next
        processed block. */
    void setLimiterEnabled (bool shouldBeOn) noexcept;
    void setLimiterThreshold (double decibels) noexcept;
    void setLimiterAttack (double milliseconds) noexcept { limiter.setAttack (milliseconds); }
    void setLimiterRelease (double milliseconds) noexcept { limiter.setRelease (milliseconds); }
    void setLimiterMakeup (bool shouldBeOn) noexcept;

    bool isGateEnabled() const noexcept { return gateEnabled.load(); }
    bool isCompressorEnabled() const noexcept { return compressorEnabled.load(); }
    bool isCompressorMakeupOn() const noexcept { return compressorMakeup.load(); }
    bool isLimiterEnabled() const noexcept { return limiterEnabled.load(); }
    bool isLimiterMakeupOn() const noexcept { return limiterMakeup.load(); }

    const DynamicsGate& getGate() const noexcept { return gate; }
    const DynamicsCompressor& getCompressor() const noexcept { return compressor; }
    const DynamicsLimiter& getLimiter() const noexcept { return limiter; }

    float getGateReduction() const noexcept { return gateReduction.load (std::memory_order_relaxed); }
    float getCompressorReduction() const noexcept { return compressorReduction.load (std::memory_order_relaxed); }
    float getLimiterReduction() const noexcept { return limiterReduction.load (std::memory_order_relaxed); }

    /** Linear make-up gains; 1 while their switch is off. */
    float getCompressorMakeupGain() const noexcept { return compressorMakeupGain.load(); }
    float getLimiterMakeupGain() const noexcept { return limiterMakeupGain.load(); }

private:
    enum class MakeupStage
    {
        compressor,
        limiter
    };

    void updateMakeupGain (MakeupStage stage) noexcept;
    void processLimiter (float* left, float* right, int numSamples) noexcept;

    DynamicsGate gate;
    DynamicsCompressor compressor;
    DynamicsLimiter limiter;

    std::atomic<bool> gateEnabled{ false };
    std::atomic<bool> compressorEnabled{ false };
    std::atomic<bool> limiterEnabled{ false };
    std::atomic<bool> limiterSwitched{ false };
    std::atomic<bool> compressorMakeup{ false };
    std::atomic<bool> limiterMakeup{ false };

    std::atomic<float> gateReduction{ 0.0f };
    std::atomic<float> compressorReduction{ 0.0f };
    std::atomic<float> limiterReduction{ 0.0f };

    std::atomic<float> compressorMakeupGain{ 1.0f };
    std::atomic<float> limiterMakeupGain{ 1.0f };
};

} // namespace vezu
