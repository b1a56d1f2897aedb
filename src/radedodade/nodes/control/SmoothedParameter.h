// "control.smoothed_parameter" and "control.smoothed_parameter_unscaled": a "Value" smoothed at
// control rate by the dynamic smoother and sent through the modulation output, each new value
// once. The two differ only in whether the output is normalised.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/nodes/control/ControlNodeBases.h"
#include "radedodade/nodes/control/ModeHolders.h"
#include "radedodade/nodes/control/Smoothers.h"

#include <atomic>
#include <cstdint>

namespace radedodade::control
{

/** What the smoother's editor reaches through the node. */
struct smoothed_parameter_base : public mothernode
{
    virtual smoothers::dynamic_base* getSmootherObject() = 0;
};

/** The setters may run on any thread (connections on the audio thread, editors and scripts on
    theirs) while the audio thread advances: each is a request in atomics that the audio thread
    carries out at its next processing call or reset, before the step, so the smoother itself is
    only touched there. A "Value" request remembers the voices it addressed. The mode change of
    the smoother is handed over the same way (see smoothers::dynamic_base). */
template <int NV, typename SmootherClass, bool IsScaled>
class smoothed_parameter_pimpl : public pimpl::templated_mode, public polyphonic_base, public smoothed_parameter_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Smoothes an incoming modulation signal"; }

    smoothed_parameter_pimpl();

    bool isNormalisedModulation() const noexcept { return IsScaled; }

    void prepare (PrepareSpecs specs)
    {
        pendingValues.prepare (specs.voiceIndex);
        value.prepare (specs);
    }

    /** The active smoother jumps to its target; its output is sent again. */
    void reset();

    /** Each call is one smoothing step; the audio is left alone. */
    void process (ProcessDataDyn&) noexcept { step(); }
    void processFrame (MonoFrame&) noexcept { step(); }
    void processFrame (StereoFrame&) noexcept { step(); }

    void initialise (NodeBase* node) { value.initialise (node); }

    /** True (and the value) once per new output. */
    bool handleModulation (double& v) noexcept;

    /** Any thread. */
    void setValue (double v) noexcept;
    void setSmoothingTime (double milliseconds) noexcept;

    /** Any thread. Off freezes the output; every value above 0.5 also jumps to the latest target. */
    void setEnabled (double v) noexcept;

    void createParameters (ParameterDataList& list);

    smoothers::dynamic_base* getSmootherObject() override { return &value; }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<smoothed_parameter_base,
                                     mothernode>::template createFrom<smoothed_parameter_pimpl> (object, updater);
    }
    SmootherClass& getSmoother() noexcept { return value; }

private:
    struct PendingValue
    {
        std::atomic<double> value{ 0.0 };
        std::atomic<uint32_t> version{ 0 };
        uint32_t seen = 0; // audio thread
    };

    void step() noexcept;

    /** Audio thread: carries out what the setters asked for. */
    void takeRequests() noexcept;

    SmootherClass value;
    int modChanged = 0;
    float modValue = 0.0f;

    PerVoiceData<PendingValue, NV> pendingValues;
    std::atomic<uint32_t> valueVersion{ 0 };
    uint32_t seenValueVersion = 0;
    std::atomic<double> requestedTime{ 0.0 };
    std::atomic<bool> timePending{ false };
    std::atomic<int> requestedEnabled{ -1 }; // -1: none, 0 off, 1 on
};

template <int NV> using smoothed_parameter = smoothed_parameter_pimpl<NV, smoothers::dynamic<NV>, true>;
template <int NV> using smoothed_parameter_unscaled = smoothed_parameter_pimpl<NV, smoothers::dynamic<NV>, false>;

} // namespace radedodade::control
