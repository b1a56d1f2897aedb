// The connection lists of a node with a list of outputs. One output's column has a row per
// "Connection" record of the output, each row a swatch in the output's hue, the target's
// "<node>.<parameter>", a button that removes the connection and one that replaces it with a
// local cable; the column follows the output's "Connections" tree. A wrapped column scrolls
// beyond 500 pixels, and the popup "Edit Connections" puts the columns of every connected output
// side by side.
//
// Message thread only.

#pragma once

#include "radedodade/core/DynamicList.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/MultiOutputEditor.h"

namespace radedodade::parameter::ui
{

class dynamic_list_editor::MultiConnectionEditor : public juce::Component
{
public:
    static constexpr int columnWidth = 416, maxHeight = 500;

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

    /** One output's column in a viewport, named "Output <index + 1>". */
    class WrappedOutputEditor : public juce::Component
    {
    public:
        explicit WrappedOutputEditor (dynamic_list::MultiOutputSlot* slot);

        bool hasConnections() const noexcept { return connected; }
        int getOutputIndex() const noexcept { return index; }
        juce::Viewport& getViewport() noexcept { return viewport; }
        OutputEditor* getOutputEditor() const;

        void resized() override { viewport.setBounds (getLocalBounds()); }

    private:
        bool connected = false;
        int index = -1;
        juce::Viewport viewport;
    };

    /** The columns of the list's outputs that have connections; empty (0 x 0) when none has. */
    explicit MultiConnectionEditor (dynamic_list* list);
    ~MultiConnectionEditor() override;

    int getNumColumns() const noexcept { return editors.size(); }
    WrappedOutputEditor* getColumn (int i) const noexcept { return editors[i]; }

    void resized() override;

private:
    juce::OwnedArray<WrappedOutputEditor> editors;
};

} // namespace radedodade::parameter::ui
