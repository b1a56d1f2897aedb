// The connection list of one output of a node with a list of outputs: a column with one row per
// "Connection" record of the output, each row a swatch in the output's hue, the target's
// "<node>.<parameter>", a button that removes the connection and one that replaces it with a
// local cable. The column follows the output's "Connections" tree.
//
// Message thread only.

#pragma once

#include "radedodade/core/DynamicList.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/MultiOutputEditor.h"

namespace radedodade::parameter::ui
{

struct dynamic_list_editor::MultiConnectionEditor
{
    class ConnectionEditor : public juce::Component, public juce::Button::Listener
    {
    public:
        /** The node must exist. */
        ConnectionEditor (NodeBase* node, const juce::ValueTree& connection, int index, int numOutputs);
        ~ConnectionEditor() override;

        /** The output's swatch colour; transparent black without outputs. */
        static juce::Colour getSwatchColour (int index, int numOutputs);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void buttonClicked (juce::Button* b) override;

        vezu::VezuShapeButton& getDeleteButton() noexcept { return deleteButton; }
        vezu::VezuShapeButton& getLocalButton() noexcept { return localButton; }

    private:
        int index, numOutputs;
        juce::WeakReference<NodeBase> node;
        Factory pathFactory;
        juce::ValueTree connection;
        vezu::VezuShapeButton deleteButton, localButton;
    };

    class OutputEditor : public juce::Component
    {
    public:
        OutputEditor (dynamic_list::MultiOutputSlot* slot, int index, int numOutputs);
        ~OutputEditor() override;

        void rebuild();
        int getNumRows() const noexcept { return editors.size(); }
        ConnectionEditor* getRow (int i) const noexcept { return editors[i]; }

    private:
        juce::ValueTree getConnections() const;

        vezu::valuetree::ChildListener connectionListener;
        int index, numOutputs;
        dynamic_list::MultiOutputSlot* slot;
        juce::OwnedArray<ConnectionEditor> editors;
    };
};

} // namespace radedodade::parameter::ui
