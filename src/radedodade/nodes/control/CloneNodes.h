// The control nodes that address the clones of a clone container, one value per clone:
// "control.clone_forward" sends its value unchanged to every clone, "control.clone_cable" a value
// per clone computed by a spread rule, "control.clone_pack" slider i times its value to clone i.
// They learn the clone count from the container's clone manager and send through their clone
// holder, from their parameter callbacks (the audio thread included, when a connection drives
// them): the values are atomics and sending allocates nothing.

#pragma once

#include "radedodade/core/CloneHolder.h"
#include "radedodade/core/CloneManager.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/data/DataBase.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/control/ControlNodeBases.h"
#include "radedodade/nodes/control/ModeHolders.h"
#include "runtime/containers/ExternalDataHolder.h"

#include <atomic>

namespace vezu
{
class VezuEvent;
}

namespace radedodade
{
class NodeBase;
}

namespace radedodade::duplilogic
{

/** The value of clone i of n for the input x and the gamma g in mode m (0 "Spread" ... 8
    "Toggle"; 0 for other modes). "Random" draws a new number on every call. */
double getValue (int mode, int i, int n, double x, double g);

} // namespace radedodade::duplilogic

namespace radedodade::control
{

/** 1 ... 128 (a value at or below 0 gives 1); NaN gives 1. */
int limitNumClones (double value) noexcept;

/** The part of the three nodes that owns the clone holder and the count. */
class clone_node_base : public pimpl::parameter_node_base<parameter::clone_holder>, public wrap::clone_manager::Listener
{
public:
    explicit clone_node_base (const juce::Identifier& nodeId);

    int getNumClones() const noexcept { return numClones.load (std::memory_order_relaxed); }
    parameter::clone_holder& getHolder() noexcept { return p; }

    void process (ProcessDataDyn&) noexcept {}
    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame&) noexcept {}

protected:
    /** Stores the limited count when the count as given differs from the stored one (a count
        outside 1 ... 128 never equals it); true when it did, and the clones are to be resent. */
    bool storeNumClones (double v) noexcept;

    std::atomic<int> numClones{ 1 };
    std::atomic<double> value{ 0.0 };
};

class clone_forward : public clone_node_base, public pimpl::no_processing, public pimpl::no_mod_normalisation
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "forwards the unscaled input parameter to all clones"; }

    clone_forward();

    static constexpr bool isNormalisedModulation() { return false; }

    void createParameters (ParameterDataList& list);
    void setNumClones (double v);
    void setValue (double v);
    void numClonesChanged (int n) override;

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::modulation_display_factory::template createFrom<clone_forward> (object, updater);
    }

private:
    void sendToClones();
};

class clone_cable : public clone_node_base, public pimpl::no_processing, public pimpl::templated_mode
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Send different values to cloned nodes"; }

    clone_cable();
    ~clone_cable() override { masterReference.clear(); }

    static constexpr bool isNormalisedModulation() { return true; }
    static constexpr bool isProcessingVezuEvent() { return true; }

    void initialise (NodeBase* node) override;
    void createParameters (ParameterDataList& list);

    void setNumClones (double v);
    void setValue (double v);
    void setGamma (double v);

    /** Only while the mode is one of the first eight ("Toggle" keeps its count). */
    void numClonesChanged (int n) override;

    /** Note-ons set the value to the note's frequency / 20000 in "Harmonics", "Fixed" and
        "Nyquist", and draw new values in "Random". */
    void handleVezuEvent (vezu::VezuEvent& e);

    duplilogic::dynamic& getLogic() noexcept { return logic; }

    /** "Value" and "Gamma" as last set; any thread. */
    double getValue() const noexcept { return value.load(); }
    double getGamma() const noexcept { return gamma.load(); }

    /** What clone i of n receives at the current mode, value and gamma. */
    double getValueForClone (int i, int n) const noexcept;

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<clone_cable>::create (object, updater);
    }

private:
    void sendToClones();

    std::atomic<double> gamma{ 0.0 };
    duplilogic::dynamic logic;

    JUCE_DECLARE_WEAK_REFERENCEABLE (clone_cable)
};

class clone_pack : public clone_node_base,
                   public pimpl::no_processing,
                   public data::base,
                   public vezu::ComplexDataUIUpdaterBase::EventListener
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "control cloned parameters with a slider pack"; }

    clone_pack();
    ~clone_pack() override;

    static constexpr bool isNormalisedModulation() { return true; }

    void createParameters (ParameterDataList& list);
    void setExternalData (const diza::ExternalData& d, int index) override;

    /** Only the clones that join get their values. */
    void setNumClones (double v);

    /** Every clone below the count and the slider count gets slider i times the value. */
    void setValue (double v);

    void numClonesChanged (int n) override { setNumClones (n); }

    /** A changed slider below the clone count is sent to its clone. */
    void onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType t, juce::var v) override;

    /** Audio thread: the clones whose send met the pack being rewritten get their values now. */
    void process (ProcessDataDyn&) noexcept { sendPending(); }
    void processFrame (MonoFrame&) noexcept { sendPending(); }
    void processFrame (StereoFrame&) noexcept { sendPending(); }

private:
    /** Clones from..to - 1 (within the sliders) get slider i times the value; while another
        thread rewrites the pack they wait for the next block. */
    void sendRange (int from, int to);
    void sendPending() noexcept;

    diza::ExternalData sliders;
    juce::WeakReference<vezu::ComplexDataUIBase> listenedPack;
    pimpl::pending_sends pending;
};

/** "control.clone_pack" as the network creates it: over the slider-pack slot. */
using dynamic_dupli_pack = wrap::data<clone_pack, data::dynamic::sliderpack>;

} // namespace radedodade::control
