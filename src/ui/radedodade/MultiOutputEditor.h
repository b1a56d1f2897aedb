// The inline editor of a node whose modulation outputs form a list: one drag handle per output
// (labelled "1", "2" ... unless the owning editor labels them) and buttons that add an output,
// remove the last one and list the outputs' connections. The handles follow the list's output
// count on the pooled UI timer; a right click on one lists that output's connections.
//
// Message thread only.
#pragma once

#include "radedodade/core/DynamicList.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/MultiOutputDragSource.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

#include <functional>
#include <memory>

namespace radedodade::parameter::ui
{

/** The icons "add", "delete", "local", "drag" and "edit". */
struct Factory : public vezu::PathFactory
{
    juce::Path createPath (const juce::String& name) const override;
};

class dynamic_list_editor : public RadedodadeExtraComponent<dynamic_list>, public juce::Button::Listener
{
public:
    /** At most this many outputs can be added from the editor. */
    static constexpr int maxOutputsFromEditor = 8;

    using TextFunction = std::function<juce::String (int)>;

    /** The connection lists of the outputs (MultiConnectionEditor.h). */
    class MultiConnectionEditor;

    struct DragComponent : public juce::Component, public MultiOutputDragSource
    {
        DragComponent (dynamic_list* list, int index);

        /** The list's node, kept from construction (also for a handle outside a node box). */
        NodeBase* getNode() const override;
        int getOutputIndex() const override { return index; }
        int getNumOutputs() const override;
        bool isConnectedTo (Parameter* p) const override;

        /** {"ID", "ParameterId", "SwitchTarget"}; void without a node. */
        juce::var createDragDescription() const override;

        /** The icon and label colour: the output's hue, the given alpha. */
        juce::Colour getColour (float alpha) const;

        /** 0.5 at rest, 0.6 under the mouse, 0.2 more while pressed. */
        float getAlpha() const;

        /** The right button opens the output's connection list (nothing when it has none). */
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::WeakReference<NodeBase> node;
        TextFunction textFunction;
        const int index;
        juce::Path dragIcon;
        juce::Rectangle<float> textArea;
        juce::WeakReference<dynamic_list> list;
    };

    dynamic_list_editor (dynamic_list* list, vezu::PooledUIUpdater* updater);

    /** Recreates the handles when the output count changed; true when it did. */
    bool updateHandles();

    void timerCallback() override { updateHandles(); }
    void resized() override;
    void buttonClicked (juce::Button* b) override;

    /** Shows the content in the enclosing viewport's popup, placed at the source. An empty
        content (no connections to list) or a source outside a viewport opens nothing: false. */
    static bool showPopup (std::unique_ptr<juce::Component> content, juce::Component& source);

    int getNumHandles() const noexcept { return dragComponents.size(); }
    DragComponent* getHandle (int index) const noexcept { return dragComponents[index]; }

    juce::Array<TextFunction> textFunctions;
    Factory factory;
    vezu::VezuShapeButton addButton, deleteButton, editButton;

private:
    void setNumOutputs (int n);

    juce::OwnedArray<DragComponent> dragComponents;
};

} // namespace radedodade::parameter::ui
