// "math.map": maps the input range onto the output range, limiting to the output range.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"

#include <atomic>

namespace vezu
{
class VezuEvent;
class PooledUIUpdater;
} // namespace vezu

namespace radedodade::math
{

/** The setters may run while a block is processed; the six values are relaxed atomics read once
    per call, so a block may use a mix of old and new values but never a torn one. */
class map : public mothernode
{
public:
    static constexpr int NumVoices = 1;
    static constexpr bool isPolyphonic() { return false; }
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A math operator that maps a signal from one range to another"; }

    /** The inline display, set by the interface layer (none while unset). */
    using DisplayFactory = juce::Component* (*) (vezu::PooledUIUpdater* updater);
    static DisplayFactory displayFactory;

    static juce::Component* createExtraComponent (void*, vezu::PooledUIUpdater* updater)
    {
        return displayFactory != nullptr ? displayFactory (updater) : nullptr;
    }

    void prepare (PrepareSpecs) noexcept {}
    void reset() noexcept {}
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}

    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept;
    void processFrame (StereoFrame& frame) noexcept;

    /** Any thread. */
    void setInputStart (double v) noexcept { store (inputStart, v); }
    void setInputEnd (double v) noexcept { store (inputEnd, v); }
    void setOutputStart (double v) noexcept { store (outputStart, v); }
    void setOutputEnd (double v) noexcept { store (outputEnd, v); }

    void createParameters (ParameterDataList& list);

private:
    struct Mapping
    {
        float apply (float x) const noexcept
        {
            return outputStart + scale * std::min (std::max (x - inputStart, 0.0f), inputRange);
        }

        float inputStart, outputStart, scale, inputRange;
    };

    void store (std::atomic<float>& field, double v) noexcept;
    Mapping load() const noexcept;

    std::atomic<float> inputStart{ 0.0f };
    std::atomic<float> inputEnd{ 1.0f };
    std::atomic<float> outputStart{ 0.0f };
    std::atomic<float> outputEnd{ 1.0f };
    std::atomic<float> inputRange{ 1.0f };
    std::atomic<float> scale{ 1.0f };
};

} // namespace radedodade::math
