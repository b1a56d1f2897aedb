// The inline editors of the control nodes that choose their behaviour by a "Mode": the smoothed
// parameter (mode box and a lamp lit while the value moves), the cross-fader (mode box, the gain
// shapes of its outputs with the input line, and the output list), the MIDI node (mode box, drag
// source and a meter of the last value) and the clone cable (mode box and the value each clone
// receives). The nodes' display records are atomics the audio thread writes; the timers here
// take them.
//
// Message thread only.

#pragma once

#include "radedodade/nodes/control/CloneNodes.h"
#include "radedodade/nodes/control/EventNodes.h"
#include "radedodade/nodes/control/FaderNodes.h"
#include "radedodade/nodes/control/SmoothedParameter.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/look/BlackTextButtonLookAndFeel.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/radedodade/ComboBoxWithModeProperty.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/MultiOutputEditor.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"
#include "ui/widgets/VuMeter.h"

namespace radedodade
{

/** Gives the smoother, fader, MIDI and clone cable nodes their editors. */
void registerModeNodeEditors();

/** A single bar showing a node's last value; repaints only when the node wrote a new one. */
class VuMeterWithModValue : public vezu::VuMeter, public vezu::PooledUIUpdater::SimpleTimer
{
public:
    explicit VuMeterWithModValue (vezu::PooledUIUpdater* updater);
    ~VuMeterWithModValue() override;

    void timerCallback() override;

    /** Not owned; set by the owner. */
    control::display_record* source = nullptr;
};

class smoothers::dynamic_base::editor : public RadedodadeExtraComponent<smoothers::dynamic_base>
{
public:
    static constexpr juce::uint32 activeColour = 0xff90ffb1;
    static constexpr juce::uint32 idleColour = 0xff808080;

    editor (smoothers::dynamic_base* smoother, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater);

    /** The lamp: lit after a tick in which the value moved, grey otherwise. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Fills the mode box once the editor sits in its node's box. */
    void parentHierarchyChanged() override;

    juce::Colour getLampColour() const noexcept { return lampColour; }
    juce::Rectangle<float> getLampArea() const;
    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }

    ModulationSourceBaseComponent dragger;

private:
    void bindModes();

    ComboBoxWithModeProperty modeSelector;
    juce::Colour lampColour;
};

using xfader_node = control::xfader<parameter::dynamic_list, faders::dynamic>;

class faders::dynamic::editor : public RadedodadeExtraComponent<mothernode>
{
public:
    /** The gain shapes of the outputs (at most 8) with the input line and a marker per shape. */
    class FaderGraph : public RadedodadeExtraComponent<mothernode>
    {
    public:
        static constexpr int maxShapes = 8;

        FaderGraph (xfader_node* fader, vezu::PooledUIUpdater* updater);

        void setInputValue (double v);
        double getInputValue() const noexcept { return inputValue; }

        /** Samples each output's gain at 256 points of the input. */
        void rebuildFaders();

        /** The hue of shape i of n. */
        static juce::Colour getShapeColour (int i, int n);

        /** Where the input line crosses shape i's top edge; (0, 0) when it misses the shape. */
        juce::Point<float> getMarker (int i) const;

        const juce::Array<juce::Path>& getFaderPaths() const noexcept { return faderPaths; }

        void timerCallback() override;
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        vezu::valuetree::RecursivePropertyListener treeListener;
        double inputValue = 0.0;
        juce::Array<juce::Path> faderPaths;
    };

    editor (xfader_node* fader, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater);

    void timerCallback() override {}
    void resized() override;

    parameter::ui::dynamic_list_editor* getOutputList() noexcept { return outputList.get(); }
    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }
    FaderGraph& getGraph() noexcept { return graph; }

private:
    std::unique_ptr<parameter::ui::dynamic_list_editor> outputList;
    ComboBoxWithModeProperty modeSelector;
    FaderGraph graph;
};

class midi_logic::dynamic::editor : public RadedodadeExtraComponent<midi_logic::dynamic>, private juce::Value::Listener
{
public:
    editor (midi_logic::dynamic* logic, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater);

    /** Tints the meter's bar with the node colour (white for none). */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }
    VuMeterWithModValue& getMeter() noexcept { return meter; }

private:
    void valueChanged (juce::Value&) override {}

    // Before the children, so that a look set on one of them outlives it.
    vezu::BlackTextButtonLookAndFeel blackTextLaf;
    vezu::GlobalVezuLookAndFeel globalLaf;
    ComboBoxWithModeProperty modeSelector;

public:
    ModulationSourceBaseComponent dragger;

private:
    VuMeterWithModValue meter;
};

class duplilogic::dynamic::editor : public RadedodadeExtraComponent<control::clone_cable>
{
public:
    editor (control::clone_cable* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (control::clone_cable* node, vezu::PooledUIUpdater* updater);

    /** Fills the mode box once it sits in a node box; repaints. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    juce::Rectangle<float> getGraphArea() const noexcept { return graphArea; }

    /** The dots drawn by the last paint (tests). */
    int getNumDotsPainted() const noexcept { return numDots; }

    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }

    ModulationSourceBaseComponent dragger;

private:
    void bindModes();

    juce::Rectangle<float> graphArea;
    ComboBoxWithModeProperty modeSelector;
    bool modesInitialised = false;
    int numDots = 0;
};

} // namespace radedodade
