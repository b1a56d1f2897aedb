// The knob that shows and edits one node parameter. It edits the parameter only through the
// parameter's tree ("Value" and the range with the network's undo manager) and follows that
// tree and the network's connections: a knob driven by a connection is disabled, names its
// source in the tooltip and flashes when the value jumps. It opens the range editor, takes
// dropped connection descriptions and shows the ring of an external modulation slot.
//
// Message thread only.

#pragma once

#include "processors/modulators/ModulationQueries.h"
#include "radedodade/core/NodeBase.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "runtime/gui/PathFactory.h"
#include "ui/radedodade/ParameterKnobLookAndFeel.h"
#include "ui/widgets/Learnable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

class ParameterSlider : public juce::Slider,
                        public juce::Slider::Listener,
                        public juce::DragAndDropTarget,
                        public vezu::Learnable,
                        public vezu::PooledUIUpdater::SimpleTimer
{
public:
    class RangeButton;
    class RangeComponent;

    /** The "range" and "unscaled" icons of the knob. */
    struct ParameterIcons : public vezu::PathFactory
    {
        juce::Path createPath (const juce::String& name) const override;
    };

    /** An index out of range gives a disabled knob that edits nothing. */
    ParameterSlider (NodeBase* node, int parameterIndex);
    ~ParameterSlider() override;

    Parameter* getParameter() const { return parameter.get(); }
    NodeBase* getNode() const { return node.get(); }
    int getParameterIndex() const noexcept { return parameterIndex; }
    juce::ValueTree getParameterTree() const { return parameterTree; }

    /** Enabled unless a connection drives the parameter; the tooltip names the source then. */
    void refreshConnectionState();

    /** Repaints the enclosing graph whole, so that its cables are drawn again. */
    void repaintParentGraph();

    /** Replaces the open range editor; a temporary one makes the graph's other temporary ones close. */
    void showRangeEditor (bool temporary);
    RangeComponent* getRangeEditor() const noexcept { return rangeEditor.get(); }

    /** Deletes the range editor (posted by the editor itself) and makes the knob opaque again. */
    void removeRangeEditor();

    /** The slot of the hosting module's external modulation this knob shows, -1 for none. */
    void setExternalModulationSlot (int slot);
    int getExternalModulationSlot() const noexcept { return externalModulationSlot; }

    /** The hosting module's chain of the knob's slot, or null (no slot, no such chain). */
    vezu::ModulatorChain* findExternalModulationChain() const;

    /** True when the knob's node is its network's root node (an exposed parameter). */
    bool isLearnable() const noexcept { return learnable; }

    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    /** The parameter's value; the slider's own without a parameter or while it shows a slot. */
    double getDisplayedValue() const;

    /** The label's text follows hover and value again. */
    void refreshLabel();

    RangeButton& getRangeButton() noexcept { return *rangeButton; }
    ParameterKnobLookAndFeel& getKnobLookAndFeel() noexcept { return knobLookAndFeel; }
    float getFlashAlpha() const noexcept { return flashAlpha; }
    const vezu::ValueToTextConverter& getValueConverter() const noexcept { return valueConverter; }

    /** The result of the last drop's connection. */
    const juce::var& getLastDropResult() const noexcept { return lastDropResult; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** Connection descriptions: an object naming a source ("ID", "Automated", "ParameterId"). */
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool isDragOver() const noexcept { return dragOver; }

    /** A message window a drop or a double click shows; the alert window by default. */
    std::function<void (const juce::String& title, const juce::String& text, int iconType)> showMessage;

private:
    /** A learnable knob hands its parameter to the script component that waits to be learned. */
    void offerToLearnTarget();

    void onConnectionTreeChanged (const juce::ValueTree& child, bool wasAdded);
    void applyRange();
    void applyConverter();
    void applyDefaultValue (const juce::var& v);
    juce::Label* findLabel() const;
    bool isInsideLaterClone() const;
    void message (const juce::String& title, const juce::String& text, int iconType);

    std::unique_ptr<RangeButton> rangeButton;
    vezu::ModulationDisplayValue::QueryFunction::Ptr modulationQuery;
    juce::WeakReference<vezu::Processor> modulationProcessor;
    vezu::ModulationDisplayValue displayValueCache;
    vezu::valuetree::RecursiveTypedChildListener connectionListener[3];
    vezu::valuetree::PropertyListener valueListener, defaultValueListener, rangeListener, automatedListener,
        converterListener;
    bool isAutomated = false;
    juce::WeakReference<Parameter> parameter;
    vezu::ValueToTextConverter valueConverter;
    juce::ValueTree parameterTree;
    ParameterKnobLookAndFeel knobLookAndFeel;
    juce::WeakReference<NodeBase> node;
    std::unique_ptr<RangeComponent> rangeEditor;
    int parameterIndex;
    double lastValue = -1.0;
    bool textEditGuard = false;
    float flashAlpha = 0.0f;
    int externalModulationSlot = -1;
    bool learnable = false;
    bool dragOver = false;
    bool unscaledTarget = false; // registered as taking unscaled modulation: marked in the corner
    juce::Point<int> modulationDragStart;
    juce::var lastDropResult;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterSlider)
    JUCE_DECLARE_NON_COPYABLE (ParameterSlider)
};

/** The small corner button that opens a sticky range editor. */
class ParameterSlider::RangeButton : public juce::Component
{
public:
    RangeButton();
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::Path icon;
};

} // namespace radedodade

#include "ui/radedodade/ParameterRangeEditor.h"
