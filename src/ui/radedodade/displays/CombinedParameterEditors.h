// The inline editors of the nodes that combine several inputs into one output: the mapping
// nodes (intensity, bipolar, minmax) draw their transfer curve with the travelled part solid,
// the decision nodes (compare, logic_op) show their inputs and output as three lamps around
// the operator. Each polls a copy of its node's logic on the pooled UI timer and repaints only
// when a shown field changed; each carries the drag source of the node's output.
//
// Message thread only.

#pragma once

#include "radedodade/core/RangePresets.h"
#include "radedodade/nodes/control/MultiLogic.h"
#include "ui/look/RadedodadeComboBoxLookAndFeel.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

namespace radedodade::control
{

/** Gives the five node types their editors. */
void registerCombinedParameterEditors();

template <typename Logic> using logic_editor_base = RadedodadeExtraComponent<pimpl::combined_parameter_base<Logic>>;

/** Whether the editor shows something else for b than for a. */
bool differsForEditor (const multilogic::intensity& a, const multilogic::intensity& b) noexcept;
bool differsForEditor (const multilogic::bipolar& a, const multilogic::bipolar& b) noexcept;
bool differsForEditor (const multilogic::minmax& a, const multilogic::minmax& b) noexcept;
bool differsForEditor (const multilogic::compare& a, const multilogic::compare& b) noexcept;
bool differsForEditor (const multilogic::logic_op& a, const multilogic::logic_op& b) noexcept;

/** The symbol between the decision lamps ("==" ... "max", "AND", "OR", "XOR"). */
juce::String getOperatorSymbol (const multilogic::compare& data);
juce::String getOperatorSymbol (const multilogic::logic_op& data);

/** The polling and the drag source the five editors share. */
template <typename Logic> class combined_editor : public logic_editor_base<Logic>
{
public:
    combined_editor (pimpl::combined_parameter_base<Logic>* node, vezu::PooledUIUpdater* updater)
        : logic_editor_base<Logic> (node, updater), dragger (updater)
    {
        this->addAndMakeVisible (dragger);
    }

    /** Takes the node's copy; rebuilds on a change of a shown field. */
    void timerCallback() override
    {
        auto* node = this->getObject();

        if (node == nullptr)
            return;

        auto data = node->getUIData();

        if (!differsForEditor (data, lastData))
            return;

        lastData = data;
        dataChanged();
    }

    const Logic& getLastData() const noexcept { return lastData; }
    ModulationSourceBaseComponent& getDragger() noexcept { return dragger; }

protected:
    virtual void dataChanged() = 0;

    Logic lastData{};
    ModulationSourceBaseComponent dragger;
};

/** The curve of a mapping node: the whole line dashed, the travelled part solid. */
template <typename Logic> class mapping_editor : public combined_editor<Logic>
{
public:
    using combined_editor<Logic>::combined_editor;

    virtual void rebuildPaths() = 0;

    const juce::Path& getFullPath() const noexcept { return fullPath; }
    const juce::Path& getValuePath() const noexcept { return valuePath; }
    juce::Rectangle<float> getArea() const noexcept { return area; }

protected:
    void dataChanged() override { rebuildPaths(); }

    /** The area reduced by 10 on every side. */
    juce::Rectangle<float> getTarget() const;

    /** Background and the two paths in the curve colour. */
    void paintCurves (juce::Graphics& g, juce::Colour curveColour);

    juce::Path fullPath, valuePath;
    juce::Rectangle<float> area;
};

class intensity_editor : public mapping_editor<multilogic::intensity>
{
public:
    intensity_editor (pimpl::combined_parameter_base<multilogic::intensity>* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater);

    void rebuildPaths() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
};

class bipolar_editor : public mapping_editor<multilogic::bipolar>
{
public:
    bipolar_editor (pimpl::combined_parameter_base<multilogic::bipolar>* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater);

    void rebuildPaths() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
};

class minmax_editor : public mapping_editor<multilogic::minmax>, private juce::ComboBox::Listener
{
public:
    minmax_editor (pimpl::combined_parameter_base<multilogic::minmax>* node, vezu::PooledUIUpdater* updater,
                   const juce::File& presetFile = RangePresets::getPresetFile());
    ~minmax_editor() override;

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater);

    void rebuildPaths() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Writes the range into the enclosing node box's "Minimum" ... "Polarity" parameters. */
    void applyPreset (const ParameterRange& range);

    juce::ComboBox& getPresetSelector() noexcept { return presetSelector; }

private:
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox presetSelector;
    vezu::RadedodadeComboBoxLookAndFeel selectorLaf;
    RangePresets presets;
};

/** Two input lamps, the operator between them and the output lamp beside the drag source. */
template <typename Logic> class decision_editor : public combined_editor<Logic>
{
public:
    using combined_editor<Logic>::combined_editor;

    void resized() override;

    /** The lamps A (left), B (right) and C (output). */
    juce::Rectangle<float> getLamp (int index) const;

protected:
    void dataChanged() override { this->repaint(); }
    void paintFrame (juce::Graphics& g, const juce::String& symbol);
};

class compare_editor : public decision_editor<multilogic::compare>
{
public:
    compare_editor (pimpl::combined_parameter_base<multilogic::compare>* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater);

    /** The filled disc of a lamp showing v: 10 pixels at 1, none at 0. */
    static juce::Rectangle<float> getLampFill (juce::Rectangle<float> lamp, double v);

    void paint (juce::Graphics& g) override;
};

class logic_op_editor : public decision_editor<multilogic::logic_op>
{
public:
    logic_op_editor (pimpl::combined_parameter_base<multilogic::logic_op>* node, vezu::PooledUIUpdater* updater);

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater);

    void paint (juce::Graphics& g) override;
};

} // namespace radedodade::control
