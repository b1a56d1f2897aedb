// The control nodes that read or write the slider pack or table of their data slot: the pack
// writers ("control.pack2_writer" ... "pack8_writer") and "control.pack_resizer" write into the
// pack; "control.sliderbank" scales its value by each slider for one output each,
// "control.cable_pack" sends the slider its value points at and "control.cable_table" the table
// value at its value. They send from their parameter callbacks, which may run on the audio
// thread: the data is read and written without waiting, and the pack resize, which allocates, is
// handed to the message thread. A send that meets its pack or table being rewritten on another
// thread is made at the node's next block.

#pragma once

#include "radedodade/containers/DeferredRebuild.h"
#include "radedodade/core/DynamicList.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/data/DataBase.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/data/SlotEditorFactory.h"
#include "radedodade/nodes/control/ControlNodeBases.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/updaters/ComplexDataUIUpdaterBase.h"

#include <atomic>

namespace radedodade
{
class NodeBase;
}

namespace radedodade::control
{

class sliderbank_pack;

/** N parameters "Value1" ... "ValueN": parameter k sets slider k - 1. No output. */
template <int N> class pack_writer : public pimpl::no_processing, public pimpl::no_parameter, public data::base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Writes the values from the parameter sliders into a slider pack"; }
    static constexpr bool isNormalisedModulation() { return true; }

    void createParameters (ParameterDataList& list);
    void setExternalData (const diza::ExternalData& d, int index) override;

    /** Any thread: the pack is written with one attempt at its value lock. */
    void writeSlider (int index, double value);

    template <int K> void setValue (double v) { writeSlider (K, v); }

    void process (ProcessDataDyn&) noexcept {}
    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame&) noexcept {}

private:
    std::atomic<vezu::ComplexDataUIBase*> pack{ nullptr };
};

class pack_resizer : public pimpl::no_processing, public pimpl::no_parameter, public data::base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Dynamically resizes a slider pack"; }
    static constexpr bool isNormalisedModulation() { return true; }

    void createParameters (ParameterDataList& list);
    void setExternalData (const diza::ExternalData& d, int index) override;

    /** Any thread: the count (1 ... 128) is stored and the resize runs on the message thread,
        at once when this is the message thread; the latest count wins. Not under the pack's
        write lock here: the resize allocates, and the callback may run on the audio thread,
        which would also wait for the lock while an editor reads the pack. */
    void setNumSliders (double v);

    /** Message thread: runs a resize that came from another thread. */
    void applyPendingChanges() { resizer.runPending(); }

    /** The slider pack's editor with the drag bar; the object is the node's slot. */
    static juce::Component* createExtraComponent (void* slot, vezu::PooledUIUpdater* updater)
    {
        return data::pimpl::slot_editor_factory::create (static_cast<data::dynamic::sliderpack*> (slot), updater, true);
    }

    int getRequestedNumSliders() const noexcept { return requested.load(); }

    void process (ProcessDataDyn&) noexcept {}
    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame&) noexcept {}

private:
    void resize();

    std::atomic<int> requested{ 0 };
    juce::WeakReference<vezu::ComplexDataUIBase> pack;
    DeferredRebuild resizer{ nullptr, [this] { resize(); } }; // a slider pack of no network
};

/** The shared part of the nodes that read a slider pack and follow its slider events. */
class pack_reader : public data::base, public vezu::ComplexDataUIUpdaterBase::EventListener
{
public:
    ~pack_reader() override;

    void setExternalData (const diza::ExternalData& d, int index) override;

    /** Audio thread: the sends that met a writer are made now. */
    void process (ProcessDataDyn&) noexcept { sendPending(); }
    void processFrame (MonoFrame&) noexcept { sendPending(); }
    void processFrame (StereoFrame&) noexcept { sendPending(); }

protected:
    /** Calls f (values, count) with the values readable. While another thread rewrites them the
        outputs from .. to - 1 wait for the next block instead. */
    template <typename F> void withSliders (int from, int to, F&& f);

    /** The pack was bound or replaced. */
    virtual void dataChanged() = 0;

    /** Sends outputs from .. to - 1 again with the current value. */
    virtual void resend (int from, int to) = 0;

    void sendPending() noexcept;

    diza::ExternalData data;
    pimpl::pending_sends pending;
    juce::WeakReference<vezu::ComplexDataUIBase> listenedPack;
    std::atomic<double> lastValue{ 0.0 };
};

class sliderbank : public pack_reader,
                   public pimpl::parameter_node_base<parameter::dynamic_list>,
                   public pimpl::no_processing
{
public:
    static constexpr int NumVoices = 1;
    static constexpr int maxOutputs = 8;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Scale a value with a slider pack and send it to multiple targets"; }

    sliderbank();

    /** The object is the node's slider pack slot. */
    static juce::Component* createExtraComponent (void* slot, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<sliderbank, sliderbank_pack>::create (slot, updater);
    }

    parameter::dynamic_list& getOutputs() noexcept { return p; }

    static constexpr bool isNormalisedModulation() { return true; }

    void initialise (NodeBase* node) override;
    void createParameters (ParameterDataList& list);

    /** Output i (below the slider count, the output count and 8) gets slider i times the value. */
    void setValue (double v);

    void onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType t, juce::var v) override;

private:
    void dataChanged() override { setValue (lastValue.load()); }
    void resend (int from, int to) override { sendRange (from, to); }
    void sendRange (int from, int to);
};

class cable_pack : public pack_reader,
                   public pimpl::parameter_node_base<parameter::dynamic_base_holder>,
                   public pimpl::no_processing
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Uses a slider pack to modify a modulation signal"; }

    cable_pack();

    static constexpr bool isNormalisedModulation() { return true; }

    void createParameters (ParameterDataList& list);

    /** With n sliders, sends slider min (n - 1, int (n x)) and shows that index. */
    void setValue (double v);

    void onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType, juce::var) override {}

private:
    void dataChanged() override { setValue (lastValue.load()); }
    void resend (int, int) override { setValue (lastValue.load()); }
};

class cable_table : public data::base,
                    public pimpl::parameter_node_base<parameter::dynamic_base_holder>,
                    public pimpl::no_processing
{
public:
    static constexpr int NumVoices = 1;
    static constexpr int tableSize = 512;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Modify a modulation signal using a lookup table"; }

    cable_table();

    static constexpr bool isNormalisedModulation() { return true; }

    void createParameters (ParameterDataList& list);
    void setExternalData (const diza::ExternalData& d, int index) override;

    /** Sends the table read between its two neighbouring values at 512 x (the last value from
        x = 1 on) and shows x. Nothing without table data (x is not kept either). */
    void setValue (double v);

    /** The table value at x, as setValue reads it. */
    static float lookup (const float* values, int numValues, double x) noexcept;

    /** Audio thread: a value that met the table being rewritten is sent now. */
    void process (ProcessDataDyn&) noexcept { sendPending(); }
    void processFrame (MonoFrame&) noexcept { sendPending(); }
    void processFrame (StereoFrame&) noexcept { sendPending(); }

private:
    void sendPending() noexcept;

    diza::ExternalData data;
    std::atomic<double> lastValue{ 0.0 };
    pimpl::pending_sends pending;
};

} // namespace radedodade::control
