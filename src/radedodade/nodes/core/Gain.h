// "core.gain": a per-voice gain in decibels that ramps linearly to each new level, and starts
// every voice from its "ResetValue" level.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "runtime/realtime/LinearRamp.h"

#include <atomic>
#include <cstdint>

namespace vezu
{
class VezuEvent;
}

namespace radedodade
{

/** The ramp of the node parameters: a length from a time in milliseconds, one ramp of that
    length per new target; a ramp ends on the sum of its steps, not snapped to the target.
    The gain node's description gives this ramp fields of its own (stepsToDo, stepDivider); it is
    the one shared linear ramp, whose own description names them as a countdown and a length,
    so the shared ramp's fields hold. */
using SmoothedFloat = vezu::LinearRamp<float, false>;

namespace core
{

/** 10^(dB / 20), exactly 0 at -100 dB and below. */
double decibelsToGain (double decibels) noexcept;

/** The setters run on any thread while the audio thread processes: they only write atomics (the
    node's values and each voice's requested target and ramp length), and the audio thread
    takes the requests into its ramps at the next block or frame, so a ramp is only ever
    touched by the audio thread. */
template <int NV> class gain : public mothernode, public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic() { return NV > 1; }
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A gain module with decibel range and parameter smoothing"; }

    gain();

    /** Prepare (network's lock): the rate, the voice handler and the ramp lengths. */
    void prepare (PrepareSpecs specs) noexcept;

    /** Audio thread or prepare: each addressed voice ramps from "ResetValue" to "Gain". Nothing
        before the first prepare. */
    void reset() noexcept;

    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept;
    void processFrame (StereoFrame& frame) noexcept;

    /** Any thread. */
    void setGain (double decibels) noexcept;
    void setSmoothing (double milliseconds) noexcept;
    void setResetValue (double decibels) noexcept;

    void createParameters (ParameterDataList& list);

    /** The ramp of the voice being rendered (audio thread; tests). */
    const SmoothedFloat& getCurrentRamp() noexcept { return takeRequests (gains.getCurrent()).ramp; }

private:
    struct Voice
    {
        SmoothedFloat ramp;      // audio thread only
        uint32_t seenTarget = 0; // audio thread only
        std::atomic<float> requestedTarget{ 0.0f };
        std::atomic<uint32_t> targetVersion{ 0 };
        std::atomic<int> requestedSteps{ 0 };
    };

    Voice& takeRequests (Voice& v) noexcept;
    template <size_t C> void processFrameT (std::array<float, C>& frame) noexcept;

    std::atomic<double> gainValue{ 1.0 };
    std::atomic<double> sampleRate{ 0.0 };
    std::atomic<double> smoothingTime{ 0.02 };
    std::atomic<double> resetValue{ 0.0 };
    PerVoiceData<Voice, NV> gains;
};

} // namespace core
} // namespace radedodade
