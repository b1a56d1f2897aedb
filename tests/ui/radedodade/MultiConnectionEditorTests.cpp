// The connection lists of a node's outputs: the swatch hue per output, the row layout, and a
// column that follows its output's "Connections" through a delete and its undo.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"
#include "support/MessageLoop.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/MultiConnectionEditor.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;
using Rows = parameter::ui::dynamic_list_editor::MultiConnectionEditor;

juce::ValueTree outputConnection (const juce::String& nodeId, const juce::String& parameterId)
{
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, nodeId, nullptr);
    c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
    return c;
}

TEST (MultiConnectionEditor, SwatchHuesSpreadOverTheOutputs)
{
    const float hues[] = { 0.2f, 0.35f, 0.5f, 0.65f };

    for (int i = 0; i < 4; ++i)
    {
        const auto c = Rows::ConnectionEditor::getSwatchColour (i, 4);
        EXPECT_NEAR (c.getHue(), hues[i], 0.005f) << i;
        EXPECT_NEAR (c.getSaturation(), 0.3f, 0.01f) << i;
        EXPECT_EQ (c.getAlpha(), 102) << i;
    }

    EXPECT_EQ (Rows::ConnectionEditor::getSwatchColour (0, 0).getARGB(), 0u);
}

TEST (MultiConnectionEditor, RowLayoutAndAColumnThatFollowsItsConnections)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network =
        new DspNetwork (makeNetwork ("net", { makeNode ("gain2", "core.gain"), makeNode ("gain3", "core.gain") }));
    network->setUndoEnabled (true);
    auto* gain = network->getNodeWithId ("gain2");

    struct Case
    {
        int w, h;
        juce::Rectangle<int> local, remove;
    };

    const Case cases[] = {
        { 400, 24, { 26, 2, 20, 20 }, { 378, 2, 20, 20 } },
        { 20, 24, { 22, 2, 0, 20 }, { 22, 2, 0, 20 } }, // the swatch takes it all
        { 60, 30, { 26, 2, 8, 20 }, { 38, 2, 20, 20 } },
    };

    const auto target = outputConnection ("gain3", "Gain");
    Rows::ConnectionEditor row (gain, target, 0, 1);
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 400, 24));
    EXPECT_TRUE (row.getLocalButton().isVisible());
    EXPECT_EQ (row.getDeleteButton().getTooltip(), "Remove connection");
    EXPECT_EQ (row.getLocalButton().getTooltip(), "Replace connection with local cable node");

    for (const auto& c : cases)
    {
        row.setSize (c.w, c.h);
        EXPECT_EQ (row.getLocalButton().getBounds(), c.local) << c.w << "x" << c.h;
        EXPECT_EQ (row.getDeleteButton().getBounds(), c.remove) << c.w << "x" << c.h;
    }

    // A target that names no node keeps the replace button.
    Rows::ConnectionEditor unknown (gain, outputConnection ("gone", "Gain"), 0, 1);
    EXPECT_TRUE (unknown.getLocalButton().isVisible());

    // An output without connections gives an empty column; rows stack 24 pixels apart.
    juce::ValueTree switchTarget (PropertyIds::SwitchTarget);
    parameter::dynamic_list::MultiOutputSlot slot (gain, switchTarget);
    Rows::OutputEditor column (&slot, 0, 2);
    EXPECT_EQ (column.getNumRows(), 0);
    EXPECT_EQ (column.getHeight(), 0);

    auto connections = switchTarget.getChildWithName (PropertyIds::Connections);
    ASSERT_TRUE (connections.isValid());
    connections.appendChild (outputConnection ("gain3", "Gain"), nullptr);
    connections.appendChild (outputConnection ("gain3", "Smoothing"), nullptr);
    vezu::test::pumpUntil ([&] { return column.getNumRows() == 2; });
    ASSERT_EQ (column.getNumRows(), 2);
    EXPECT_EQ (column.getBounds(), juce::Rectangle<int> (0, 0, 400, 48));
    EXPECT_EQ (column.getRow (1)->getY(), 24);

    network->getUndoManager()->beginNewTransaction();
    column.getRow (0)->getDeleteButton().triggerClick();
    vezu::test::pumpUntil ([&] { return column.getNumRows() == 1; });
    ASSERT_EQ (column.getNumRows(), 1);
    EXPECT_EQ (connections.getChild (0)[PropertyIds::ParameterId].toString(), "Smoothing");

    network->getUndoManager()->undo();
    vezu::test::pumpUntil ([&] { return column.getNumRows() == 2; });
    EXPECT_EQ (column.getNumRows(), 2);
}

} // namespace
} // namespace radedodade
