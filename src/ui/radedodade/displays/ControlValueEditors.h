// The inline editors of the control nodes that scale, blend or read one value: pma and
// pma_unscaled (three arcs around the drag icon; the editor is the drag source), blend (a thumb
// on a track over the blended value), midi_cc (a bar that lights up at each new value and fades),
// sliderbank (the slider pack over its list of outputs) and file_analyser (the mode box over the
// audio file).
//
// Message thread only.

#pragma once

#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/control/MultiLogic.h"
#include "radedodade/nodes/control/ModeHolders.h"
#include "ui/radedodade/ComboBoxWithModeProperty.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/MultiOutputEditor.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

#include <memory>

namespace radedodade::control
{

/** Gives pma, pma_unscaled, blend, midi_cc, sliderbank, file_analyser and converter their
    editors. */
void registerControlValueEditors();

/** The range of the "Value" parameter of the enclosing node box's node (0 ... 1 without one). */
ParameterRange getValueRangeOfNodeBox (const juce::Component& c);

/** The node of the enclosing node box, or null. */
NodeBase* getNodeOfNodeBox (const juce::Component& c);

template <typename Logic> class pma_editor : public ModulationSourceBaseComponent
{
public:
    /** The arcs: input, multiplied value and output, as normalised positions of the range. */
    struct Positions
    {
        double input, multiplied, output;
    };

    pma_editor (pimpl::combined_parameter_base<Logic>* node, vezu::PooledUIUpdater* updater);
    ~pma_editor() override;

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater);

    /** Start, middle and end of the range, with 1 decimal, or more for finer intervals. */
    static juce::StringArray getRangeLabels (const ParameterRange& r);

    /** pma clamps the output to 0 ... 1 before normalising it; pma_unscaled does not. */
    static Positions getPositions (const Logic& data, const ParameterRange& r);

    /** -2.5 ... 2.5 radians for the normalised position (0 straight up). */
    static float getAngle (double normalised);

    /** The track and icon colour: brighter under the mouse, once more while pressed. */
    juce::Colour getTrackColour() const;

    void timerCallback() override { repaint(); }
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::WeakReference<pimpl::combined_parameter_base<Logic>> object;
    juce::Path dragPath;
};

class blend_editor : public RadedodadeExtraComponent<pimpl::combined_parameter_base<multilogic::blend>>
{
public:
    blend_editor (pimpl::combined_parameter_base<multilogic::blend>* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater);

    /** Repaints when alpha or a value changed. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Rectangle<float> getTrack() const;
    juce::Rectangle<float> getThumb() const;

    /** The blended value with two decimals. */
    juce::String getText() const;

    const multilogic::blend& getLastData() const noexcept { return lastData; }
    ModulationSourceBaseComponent& getDragger() noexcept { return dragger; }

private:
    multilogic::blend lastData;
    ModulationSourceBaseComponent dragger;
};

class midi_cc_editor : public RadedodadeExtraComponent<mothernode>
{
public:
    midi_cc_editor (mothernode* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater);

    /** Checks the MIDI context once (inside a node box), then follows the output's value:
        full alpha at a new value, fading to 0.5 while it stays. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    float getAlpha() const noexcept { return alpha; }
    double getValue() const noexcept { return lastValue; }
    bool hasCheckedContext() const noexcept { return contextChecked; }

    /** The filled bar: never narrower than high. */
    juce::Rectangle<float> getBar() const;

private:
    ModulationSourceBaseComponent dragger;
    bool contextChecked = false;
    float alpha = 0.5f;
    double lastValue = 0.0;
};

class sliderbank_editor : public RadedodadeExtraComponent<parameter::dynamic_list>
{
public:
    /** The pack is the node's slider pack slot; its node's outputs make the list. */
    sliderbank_editor (sliderbank_pack* pack, vezu::PooledUIUpdater* updater);
    ~sliderbank_editor() override;

    void timerCallback() override {}
    void resized() override;

    juce::Component* getPackEditor() const noexcept { return packEditor.get(); }
    parameter::ui::dynamic_list_editor* getListEditor() const noexcept { return listEditor.get(); }

private:
    std::unique_ptr<juce::Component> packEditor;
    std::unique_ptr<parameter::ui::dynamic_list_editor> listEditor;
};

} // namespace radedodade::control

namespace radedodade::file_analysers
{

class dynamic::editor : public RadedodadeExtraComponent<data::pimpl::dynamic_base>
{
public:
    /** The slot is the node's audio file slot. */
    editor (data::dynamic::audiofile* slot, vezu::PooledUIUpdater* updater);
    ~editor() override;

    void timerCallback() override {}
    void resized() override;
    void parentHierarchyChanged() override;

    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }
    juce::Component* getFileEditor() const noexcept { return fileEditor.get(); }

private:
    ComboBoxWithModeProperty modeSelector;
    std::unique_ptr<juce::Component> fileEditor;
};

} // namespace radedodade::file_analysers
