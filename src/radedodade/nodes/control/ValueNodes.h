// Control nodes that turn one input into one output value: control.input_toggle, normaliser,
// unscaler, locked_mod, locked_mod_unscaled, random, resetter and converter. They process no
// audio and send from their parameter callbacks, on whichever thread sets the parameter; what
// they keep between calls is held in shared fields, so any thread may set them while another
// sends.
#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/nodes/control/ControlNodeBases.h"
#include "radedodade/nodes/control/ModeHolders.h"
#include "radedodade/nodes/control/RandomSequence.h"

#include <atomic>
#include <memory>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::control
{

/** What every value node shares: the output and the empty audio entries. */
struct value_node_base : public mothernode,
                         public pimpl::parameter_node_base<parameter::dynamic_base_holder>,
                         public pimpl::no_processing
{
    explicit value_node_base (const juce::Identifier& nodeId) : parameter_node_base (nodeId) {}

    void process (ProcessDataDyn&) noexcept {}
    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame&) noexcept {}
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    bool handleModulation (double&) noexcept { return false; }
};

/** What the toggle's editor reads. */
struct input_toggle_base
{
    virtual ~input_toggle_base() = default;

    /** True while the first voice sends "Value1"; any thread. */
    virtual bool getToggleState() const noexcept = 0;
};

/** Sends "Value1" or "Value2" by "Input" (below 0.5: the first), per voice. */
template <int NV, typename ParameterType = parameter::dynamic_base_holder>
class input_toggle : public value_node_base,
                     public input_toggle_base,
                     public polyphonic_base,
                     public pimpl::no_mod_normalisation
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Switch between two input values as modulation signal"; }
    static constexpr bool isNormalisedModulation() { return false; }

    input_toggle();

    void prepare (PrepareSpecs specs) override { states.prepare (specs.voiceIndex); }

    void setInput (double v);
    void setValue1 (double v);
    void setValue2 (double v);
    void createParameters (ParameterDataList& list);

    bool getToggleState() const noexcept override
    {
        return const_cast<PerVoiceData<State, NV>&> (states)[0].useValue1.get();
    }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<input_toggle_base, mothernode>::template createFrom<input_toggle> (object,
                                                                                                        updater);
    }

    struct State
    {
        shared_value<bool> useValue1{ false };
        shared_value<double> value1{ 0.0 }, value2{ 0.0 };
    };

private:
    PerVoiceData<State, NV> states;
};

/** Sends "Value" unchanged; Normalised tells whether the receiver scales it into its range, and
    the locked forms are the same nodes under another name (their dragger is the parent's). */
template <bool Normalised, bool Locked> class value_forwarder : public value_node_base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription();
    static constexpr bool isNormalisedModulation() { return Normalised; }

    value_forwarder();

    void setValue (double v) { p.call (v); }
    void createParameters (ParameterDataList& list);

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::modulation_display_factory::template createFrom<value_forwarder> (object, updater);
    }

private:
    std::unique_ptr<pimpl::no_mod_normalisation> unscaledMarker;
};

using normaliser = value_forwarder<true, false>;
using unscaler = value_forwarder<false, false>;
using locked_mod = value_forwarder<true, true>;
using locked_mod_unscaled = value_forwarder<false, true>;

/** A new number in 0 ... 1 (48-bit linear congruential) for every "Value" call. */
class random : public value_node_base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "creates a random value"; }
    static constexpr bool isNormalisedModulation() { return true; }

    random();

    void setValue (double);
    void createParameters (ParameterDataList& list);

    /** The next number of the generator (any thread). */
    double getNextValue() noexcept { return sequence.next(); }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::modulation_display_factory::template createFrom<random> (object, updater);
    }

private:
    random_sequence sequence;
};

/** Sends 0 and then 1 on every "Value" call. */
class resetter : public value_node_base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Sends an inverted impulse (0,1) to reset gate-like parameters"; }
    static constexpr bool isNormalisedModulation() { return true; }

    resetter() : value_node_base (getNodeTypeId()) {}

    void setValue (double);
    void createParameters (ParameterDataList& list);
    int getNumResets() const noexcept { return numResets.load(); }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<resetter, mothernode>::template createFrom<resetter> (object, updater);
    }

private:
    std::atomic<int> numResets{ 0 };
};

/** Converts "Value" between units by its "Mode"; a prepare sends the last input's conversion at
    the new rate again. */
class converter : public value_node_base, public pimpl::templated_mode, public pimpl::no_mod_normalisation
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "converts a control value"; }
    static constexpr bool isNormalisedModulation() { return false; }

    converter();

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<converter>::create (object, updater);
    }

    void initialise (NodeBase* node) override { mode.initialise (node); }
    void prepare (PrepareSpecs specs) override;

    void setValue (double v);
    void createParameters (ParameterDataList& list);

    /** The conversion of x by the mode index at the sample rate (other indexes: x). */
    static double convert (int modeIndex, double x, double sampleRate) noexcept;

    conversion_logic::dynamic mode;

private:
    shared_value<double> sampleRate{ 0.0 }, lastInput{ 0.0 };
    shared_value<bool> hasInput{ false };
};

} // namespace radedodade::control
