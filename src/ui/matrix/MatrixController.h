// The strip of matrix controls: "Add", "Remove" and "Clear" edit the connections of one target,
// and one dragger per global modulator starts a modulation drag onto the interface's knobs.
// The style-sheet root of these controls carries their default style sheet.
//
// Threads: message thread only.
#pragma once

#include "ui/matrix/MatrixContent.h"

namespace vezu
{

namespace simple_css
{
class StyleSheetLookAndFeel;
}

class MatrixContent::Controller : public simple_css::FlexboxComponent,
                                  public ControlledObject,
                                  public juce::Button::Listener
{
public:
    /** A source of the first container: pressed, it starts a modulation drag and becomes the
        selected source. */
    class ModulationDragger final : public juce::Component,
                                    public simple_css::FlexboxComponent::ComponentWithAutoTextSize,
                                    public juce::SettableTooltipClient
    {
    public:
        explicit ModulationDragger (const juce::String& modulatorId);

        juce::String getTextToCalculate() const override { return getName(); }
        int getExtraWidth() const override { return 24; }

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        void setActive (bool shouldBeActive);
        bool isActive() const noexcept { return active; }

        /** The style-sheet id: "#" and the id in lower case with blanks as "_". */
        static juce::String getStyleSheetId (const juce::String& modulatorId);

        // The drag onto the interface's knobs: while it runs, every slider that can take a
        // connection shows it through its "modulationDragState" property (1 a drag is under
        // way, 2 it is over this slider, 0 none).

        /** The description's "SourceIndex" when its "Type" is "ModulationDrag", else -1. The
            main controller's description names these two so; the wrappers' summary calls them
            getModulationDragIndex and setModulationDragState. */
        static int getSourceIndex (const juce::var& description);

        /** Sets the drag state of every slider with a modulation target at or below the
            component and repaints it. */
        static void setSliderDragState (juce::Component& root, int state);

        /** On mouse-down: marks the sliders under the nearest drag-and-drop container and
            starts dragging the description (no image). Nothing without a container. The slider
            description's start and end drag are the dragger's own, so they stay startDrag and
            stopDrag; the module tree's summary calls them startModulationDrag and
            stopModulationDrag. */
        static void startDrag (juce::Component* source, int sourceIndex);

        /** On mouse-up: the sliders under the container are unmarked. */
        static void stopDrag (juce::Component* source);

    private:
        juce::String dragPathData;
        bool active = false;
    };

    /** styleSource: where to look for the style-sheet root (null: the controller itself). */
    Controller (MainController* mc, juce::Component* styleSource);
    ~Controller() override;

    /** The buttons are enabled exactly when the tree is valid. */
    void setData (const juce::ValueTree& matrixData, const juce::String& targetId, juce::UndoManager* um);

    void updateLookAndFeel (juce::Component* c);

    /** Marks the dragger at the index as the selected one, and only that one. */
    void setActiveDragger (int index);

    int getNumDraggers() const noexcept { return draggers.size(); }
    ModulationDragger* getDragger (int index) const { return draggers[index]; }
    int indexOfDragger (const ModulationDragger* d) const { return draggers.indexOf (d); }

    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::TextButton& getRemoveButton() noexcept { return removeButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    const juce::ValueTree& getData() const noexcept { return data; }
    const juce::String& getTargetId() const noexcept { return targetId; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* b) override;

private:
    std::unique_ptr<simple_css::StyleSheetLookAndFeel> styleLookAndFeel;
    juce::String targetId;
    juce::ValueTree data;
    juce::UndoManager* undoManager = nullptr;
    juce::TextButton addButton{ "Add" }, removeButton{ "Remove" }, clearButton{ "Clear" };
    juce::OwnedArray<ModulationDragger> draggers;
    juce::WeakReference<Processor> container;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Controller)
};

/** The style-sheet root of the matrix controls, with their default style sheet. */
class MatrixContent::Parent : public simple_css::CSSRootComponent
{
public:
    Parent();

    /** The default style sheet of the controller, the draggers and the table rows. */
    static const juce::String& getDefaultStyleSheet();
};

} // namespace vezu
