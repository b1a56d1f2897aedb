// The panel that edits one value tree of a network (a node's, a parameter's or the network's
// own): one row per shown property and, for nodes, one per entry of its "Properties" child.
// Every edit goes straight into the tree, through the network's undo manager while undo is on.
//
// Message thread only.

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

/** Rows top to bottom at full width, each with its preferred height. */
class MultiColumnPropertyPanel : public juce::Component
{
public:
    void addProperty (juce::PropertyComponent* row);
    int getTotalContentHeight() const noexcept { return totalContentHeight; }
    int getNumRows() const noexcept { return rows.size(); }
    juce::PropertyComponent* getRow (int index) const noexcept { return rows[index]; }

    void resized() override;

    bool useTwoColumns = true;

private:
    int totalContentHeight = 0;
    juce::OwnedArray<juce::PropertyComponent> rows;
};

/** The row of one node property ("Properties" child of a node): a toggle, a callback list or
    a text field, chosen by the part of its "ID" after the last ".". */
class NodePropertyComponent : public juce::PropertyComponent
{
public:
    class Comp : public juce::Component,
                 public juce::ComboBox::Listener,
                 public juce::Value::Listener,
                 public juce::TextEditor::Listener
    {
    public:
        Comp (const juce::ValueTree& propertyTree, NodeBase* node);
        ~Comp() override;

        void resized() override;
        void comboBoxChanged (juce::ComboBox* box) override;
        void valueChanged (juce::Value& v) override;
        void textEditorReturnKeyPressed (juce::TextEditor& e) override;
        void textEditorFocusLost (juce::TextEditor& e) override;
        void textEditorEscapeKeyPressed (juce::TextEditor& e) override;

        juce::Component* getEditor() const noexcept { return editor.get(); }
        juce::Value& getValue() noexcept { return value; }

    private:
        juce::WeakReference<DspNetwork> network;
        juce::ValueTree propertyTree;
        juce::Value value;
        vezu::HiPropertyPanelLookAndFeel laf;
        std::unique_ptr<juce::Component> editor;
    };

    NodePropertyComponent (const juce::ValueTree& propertyTree, NodeBase* node);

    void refresh() override {}
    Comp& getComp() noexcept { return comp; }

private:
    Comp comp;
};

class PropertyEditor : public juce::Component
{
public:
    PropertyEditor (NodeBase* node, bool useTwoColumns, const juce::ValueTree& tree,
                    const juce::Array<juce::Identifier>& hiddenIds, bool includeNodeProperties);
    ~PropertyEditor() override;

    MultiColumnPropertyPanel& getPanel() noexcept { return panel; }
    void resized() override;

private:
    vezu::HiPropertyPanelLookAndFeel laf;
    MultiColumnPropertyPanel panel;
};

/** The property editors of the selected nodes, stacked in a scrolling view; rebuilt on every
    selection change. */
class NodePropertyContent : public juce::Component, public DspNetwork::SelectionListener
{
public:
    explicit NodePropertyContent (DspNetwork* network);
    ~NodePropertyContent() override;

    void selectionChanged (const juce::Array<juce::WeakReference<NodeBase>>& selection) override;
    void resized() override;

    int getNumEditors() const noexcept { return editors.size(); }
    PropertyEditor* getEditor (int index) const noexcept { return editors[index]; }
    juce::Component& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    juce::WeakReference<DspNetwork> network;
    juce::Component content;
    juce::Viewport viewport;
    juce::OwnedArray<PropertyEditor> editors;
};

} // namespace radedodade
