// The control nodes with several outputs: control.xfader (one gain per output from one input,
// by the fader's mode) and control.xy (a position's two coordinates).
#pragma once

#include "radedodade/core/DynamicList.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/nodes/control/ControlNodeBases.h"
#include "radedodade/nodes/control/ModeHolders.h"

namespace vezu
{
class VezuEvent;
}

namespace radedodade::control
{

/** What the list-output nodes share: no audio, no modulation query. */
struct list_node_base : public mothernode,
                        public pimpl::parameter_node_base<parameter::dynamic_list>,
                        public pimpl::no_processing
{
    explicit list_node_base (const juce::Identifier& nodeId) : parameter_node_base (nodeId) {}

    void process (ProcessDataDyn&) noexcept {}
    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame&) noexcept {}
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    bool handleModulation (double&) noexcept { return false; }

    parameter::dynamic_list& getOutputs() noexcept { return p; }
};

/** "Value" sends every output below nine its gain by the "Mode" curve. Any thread. */
template <typename ListType = parameter::dynamic_list, typename FaderType = faders::dynamic>
class xfader : public list_node_base, public pimpl::templated_mode
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Apply a crossfade to multiple outputs"; }
    static constexpr bool isNormalisedModulation() { return true; }

    xfader();

    /** Binds the outputs and the mode; a new fader without outputs gets two. */
    void initialise (NodeBase* node) override;

    void setValue (double v);
    void createParameters (ParameterDataList& list);

    /** The last input, for the editor. */
    float getLastValue() const noexcept { return display.lastValue.get(); }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<xfader, mothernode>::template createFrom<xfader> (object, updater);
    }

    FaderType fader;

    /** Each input, for the editor's graph. */
    display_record display;
};

/** "X" through output 0 and "Y" through output 1, when they exist. */
template <typename ListType = parameter::dynamic_list> class xy : public list_node_base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return ""; }
    static constexpr bool isNormalisedModulation() { return true; }

    xy() : list_node_base (getNodeTypeId()) {}

    /** Binds the outputs and makes them two (an undoable change while undo is on). */
    void initialise (NodeBase* node) override;

    void setX (double v);
    void setY (double v);
    void createParameters (ParameterDataList& list);

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<xy, mothernode>::template createFrom<xy> (object, updater);
    }
};

} // namespace radedodade::control
