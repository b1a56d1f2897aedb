// "control.smoothed_parameter" and "control.smoothed_parameter_unscaled": a "Value" smoothed at
// control rate by the dynamic smoother and sent through the modulation output, each new value
// once. The two differ only in whether the output is normalised.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/nodes/control/ModeHolders.h"
#include "radedodade/nodes/control/Smoothers.h"

namespace radedodade::control
{

/** What the smoother's editor reaches through the node. */
struct smoothed_parameter_base : public mothernode
{
    virtual smoothers::dynamic_base* getSmootherObject() = 0;
};

/** Processing, reset and the parameter setters run on the audio thread (parameter connections)
    or where the network is prepared; the mode change of the smoother may come from any thread
    (see smoothers::dynamic_base). */
template <int NV, typename SmootherClass, bool IsScaled>
class smoothed_parameter_pimpl : public pimpl::templated_mode, public polyphonic_base, public smoothed_parameter_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getStaticId();
    static const char* getDescription() { return "Smoothes an incoming modulation signal"; }

    smoothed_parameter_pimpl();

    bool isNormalisedModulation() const noexcept { return IsScaled; }

    void prepare (PrepareSpecs specs) { value.prepare (specs); }

    /** The active smoother jumps to its target; its output is sent again. */
    void reset();

    /** Each call is one smoothing step; the audio is left alone. */
    void process (ProcessDataDyn&) noexcept { step(); }
    void processFrame (MonoFrame&) noexcept { step(); }
    void processFrame (StereoFrame&) noexcept { step(); }

    void initialise (NodeBase* node) { value.initialise (node); }

    /** True (and the value) once per new output. */
    bool handleModulation (double& v) noexcept;

    void setValue (double v) { value.set (v); }
    void setSmoothingTime (double milliseconds);

    /** Off freezes the output; every value above 0.5 also jumps to the latest target. */
    void setEnabled (double v);

    void createParameters (ParameterDataList& list);

    smoothers::dynamic_base* getSmootherObject() override { return &value; }
    SmootherClass& getSmoother() noexcept { return value; }

private:
    void step() noexcept;

    SmootherClass value;
    int modChanged = 0;
    float modValue = 0.0f;
};

template <int NV> using smoothed_parameter = smoothed_parameter_pimpl<NV, smoothers::dynamic<NV>, true>;
template <int NV> using smoothed_parameter_unscaled = smoothed_parameter_pimpl<NV, smoothers::dynamic<NV>, false>;

} // namespace radedodade::control
