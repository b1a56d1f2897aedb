// The math operator nodes ("math.add", "math.tanh", ...): one operation from MathOperations.h
// applied to every sample, with the operand "Value" kept per voice.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"

#include <atomic>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::math
{

template <typename Op> struct OpNodeBase : public mothernode, public polyphonic_base
{
    OpNodeBase() : polyphonic_base (getNodeTypeId()) {}

    static juce::Identifier getNodeTypeId()
    {
        static const juce::Identifier nodeId (Op::getId());
        return nodeId;
    }
};

/** NV is 1 or 256. "Value" is written from whichever thread sets the parameter and read once
    per block or frame on the audio thread, so each slot is a relaxed atomic. */
template <typename Op, int NV> class OpNode : public OpNodeBase<Op>
{
public:
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic() { return NV > 1; }
    static const char* getDescription() { return Op::description; }

    OpNode();

    void prepare (PrepareSpecs specs) noexcept { value.prepare (specs.voiceIndex); }
    void reset() noexcept {}
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}

    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept;
    void processFrame (StereoFrame& frame) noexcept;

    /** Any thread: the addressed voices' operand. */
    void setValue (double newValue) noexcept;

    /** The operand the audio thread reads now (the rendered voice's). */
    float getValue() const noexcept { return value.getCurrent().load (std::memory_order_relaxed); }

    void createParameters (ParameterDataList& list);

private:
    PerVoiceData<std::atomic<float>, NV> value;
};

} // namespace radedodade::math
