/*
 * Shows a list's connections as nested components and edits them through the value tree. The popup
 * asks each output slot for a wrapped column, the column's OutputEditor creates a row for every
 * child of the slot's "Connections" tree, and a row's buttons change that tree using the network's
 * undo manager. A click therefore doesn't touch the rows: the tree listener calls rebuild(), which
 * throws them away and creates them anew. Sizes run the other way, from the rows up to the popup,
 * and are measured at construction.
 */
#include "ui/radedodade/MultiConnectionEditor.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"
#include "ui/radedodade/LocalCableEditor.h"

namespace radedodade::parameter::ui
{

using Rows = dynamic_list_editor::MultiConnectionEditor;

Rows::ConnectionEditor::ConnectionEditor (NodeBase* n, const juce::ValueTree& c, int i, int num)
    : index (i), numOutputs (num), node (n), connection (c), deleteButton ("delete", this, pathFactory),
      localButton ("local", this, pathFactory)
{
    addAndMakeVisible (deleteButton);
    addAndMakeVisible (localButton);
    deleteButton.setTooltip ("Remove connection");
    localButton.setTooltip ("Replace connection with local cable node");

    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;

    // A target whose path already contains "local_cable" gets no replace button. If the network or
    // the target node can't be found, the button stays visible.
    if (auto* target =
            network != nullptr ? network->getNodeWithId (connection[PropertyIds::NodeId].toString()) : nullptr)
        localButton.setVisible (!target->getPath().toString().contains ("local_cable"));

    setSize (400, 24);
}

Rows::ConnectionEditor::~ConnectionEditor() = default;

// Spreads the hues from 0.2 up to, but not including, 0.8. Output 1 of 4 gets 1 / 4 * 0.6 + 0.2 =
// 0.35. DragComponent::getColour() uses the same hue, saturation and brightness, so a row matches
// its output's handle; keep both formulas in step.
juce::Colour Rows::ConnectionEditor::getSwatchColour (int index, int numOutputs)
{
    if (numOutputs == 0)
        return juce::Colour (0x00000000);

    return juce::Colour::fromHSV ((float) index / (float) numOutputs * 0.6f + 0.2f, 0.3f, 1.0f, 1.0f)
        .withAlpha ((juce::uint8) 102);
}

void Rows::ConnectionEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = juce::jmin (getHeight(), 24);
    const auto s = juce::jmin (w, h);

    g.setColour (getSwatchColour (index, numOutputs));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (s - 2, 0), (float) juce::jmax (h - 2, 0), 2.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (connection[PropertyIds::NodeId].toString() + "." + connection[PropertyIds::ParameterId].toString(),
                juce::Rectangle<int> (s, 0, w - s, h), juce::Justification::centred, true);
}

void Rows::ConnectionEditor::resized()
{
    // At 400 x 24 the swatch square takes s = 24, leaving r = 376. The delete button lands at x =
    // 24 + 2 + 352 = 378 and the local button at x = 26, both 20 x 20. In a narrow row the delete
    // button claims its space first and the local button gets what is left, down to zero width.
    const auto w = getWidth();
    const auto h = juce::jmin (getHeight(), 24);
    const auto s = juce::jmin (w, h);
    const auto r = w - s;
    const auto d = juce::jmin (r, 24);
    const auto l = juce::jmin (r - d, 24);

    deleteButton.setBounds (s + 2 + (r - d), 2, juce::jmax (d - 4, 0), juce::jmax (h - 4, 0));
    localButton.setBounds (s + 2, 2, juce::jmax (l - 4, 0), juce::jmax (h - 4, 0));
}

void Rows::ConnectionEditor::buttonClicked (juce::Button* b)
{
    auto* n = node.get();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;

    if (network == nullptr)
        return;

    // Only the tree is changed here; the row disappears when the column's listener rebuilds. A
    // record that has already left its parent has an invalid parent tree, on which removeChild()
    // does nothing.
    if (b == &deleteButton)
        connection.getParent().removeChild (connection, network->getUndoManager());
    else if (b == &localButton)
        routing::local_cable_base::editor::createFromConnection (network, connection);
}

//==============================================================================
Rows::OutputEditor::OutputEditor (dynamic_list::MultiOutputSlot* s, int i, int num)
    : index (i), numOutputs (num), slot (s)
{
    rebuild();
    // Asynchronous mode matters because rebuild() deletes the rows: a synchronous call would
    // destroy a row while its own delete button is still inside buttonClicked().
    connectionListener.setCallback (getConnections(), vezu::valuetree::AsyncMode::Asynchronously,
                                    [this] (const juce::ValueTree&, bool) { rebuild(); });
}

Rows::OutputEditor::~OutputEditor()
{
    editors.clear();
    // The callback captures this, so listening has to end before the object goes.
    connectionListener.stopListening();
}

// Not a pure read: a slot without a "Connections" child gets one added to its switchTarget. A null
// slot gives an invalid tree, which iterates as empty, so rebuild() then creates no rows and never
// dereferences the slot.
juce::ValueTree Rows::OutputEditor::getConnections() const
{
    if (slot == nullptr)
        return {};

    auto* n = slot->parentNode.get();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;
    return slot->switchTarget.getOrCreateChildWithName (PropertyIds::Connections,
                                                        network != nullptr ? network->getUndoManager (true) : nullptr);
}

void Rows::OutputEditor::rebuild()
{
    editors.clear();
    auto y = 0;

    for (auto c : getConnections())
    {
        auto* row = editors.add (new ConnectionEditor (slot->parentNode.get(), c, index, numOutputs));
        row->setTopLeftPosition (0, y);
        addAndMakeVisible (row);
        y += row->getHeight();
    }

    // Three rows of 24 pixels sit at y = 0, 24 and 48 and give a height of 72. Without connections
    // the height is 0.
    setSize (400, y);
}

//==============================================================================
Rows::WrappedOutputEditor::WrappedOutputEditor (dynamic_list::MultiOutputSlot* slot)
{
    // A slot whose tree has no parent gets index -1, the name "Output 0" and an output count of 0,
    // which makes its swatches transparent.
    const auto parent = slot != nullptr ? slot->switchTarget.getParent() : juce::ValueTree();
    index = parent.isValid() ? parent.indexOf (slot->switchTarget) : -1;
    setName ("Output " + juce::String (index + 1));

    auto* content = new OutputEditor (slot, index, parent.getNumChildren());
    // Taken once from the first set of rows; later changes to the connections don't update it.
    connected = content->getNumRows() > 0;
    viewport.setViewedComponent (content, true);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    // 20 rows need 480 pixels and fit; 21 need 504, so the column stops at 500 and scrolls.
    setSize (columnWidth, juce::jmin (content->getHeight(), maxHeight));
}

Rows::OutputEditor* Rows::WrappedOutputEditor::getOutputEditor() const
{
    return dynamic_cast<OutputEditor*> (viewport.getViewedComponent());
}

//==============================================================================
Rows::MultiConnectionEditor (dynamic_list* list)
{
    setName ("Edit Connections");
    int height = 0;

    for (int i = 0; list != nullptr && i < list->getNumOutputs(); ++i)
    {
        auto column = std::make_unique<WrappedOutputEditor> (list->getSlot (i));

        // The unique_ptr destroys the skipped column here. A kept one is released into the owned
        // array below.
        if (!column->hasConnections())
            continue;

        height = juce::jmax (height, column->getHeight());
        addAndMakeVisible (*column);
        editors.add (column.release());
    }

    // Three connected outputs give 3 * 416 = 1248 pixels. With none the size is 0 x 0, which
    // showPopup() refuses to open.
    setSize (columnWidth * editors.size(), juce::jmin (height, maxHeight));
}

Rows::~MultiConnectionEditor()
{
    editors.clear();
}

void Rows::resized()
{
    int x = 0;

    for (auto* e : editors)
    {
        // Columns keep their full width until the space runs out: 1000 pixels are split into 416,
        // 416 and 168, and further columns get 0.
        const int w = juce::jmin (getWidth() - x, columnWidth);
        e->setBounds (x, 0, juce::jmax (w, 0), getHeight());
        x += w;
    }
}

} // namespace radedodade::parameter::ui
