// "core.smoother": a per-voice one-pole low pass over the first channel, restarting at its
// "DefaultValue" on reset and on every note-on.

#pragma once

#include "runtime/realtime/Smoother.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"

#include <atomic>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::core
{

/** Setters run on any thread: the smoothers' time and rate are atomics of vezu::Smoother, and a
    state jump asked for by "DefaultValue" is a request the audio thread takes up at its next
    step. Nothing on the audio thread waits. */
template <int NV> class smoother : public mothernode, public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic() { return NV > 1; }
    bool isProcessingVezuEvent() const noexcept { return true; }
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Smoothes the input signal using a low pass filter"; }

    smoother();

    void prepare (PrepareSpecs specs) noexcept;

    /** Audio thread or prepare: the addressed voices restart at "DefaultValue". */
    void reset() noexcept;

    /** A note-on resets (the voice being started). */
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    /** Smooths the first channel; the others pass. */
    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept;
    void processFrame (StereoFrame& frame) noexcept;

    /** Any thread. */
    void setSmoothingTime (double milliseconds) noexcept;

    /** Any thread. Jumps the addressed voices there while smoothing is off; otherwise it is the
        value of the next reset or note-on. */
    void setDefaultValue (double value) noexcept;

    void createParameters (ParameterDataList& list);

private:
    std::atomic<double> smoothingTime{ 100.0 };
    std::atomic<float> defaultValue{ 0.0f };
    PerVoiceData<vezu::Smoother, NV> smoothers;
};

} // namespace radedodade::core
