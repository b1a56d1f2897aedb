// Typed node properties: created with their default, bound to a stored value, following undo.

#include "radedodade/core/NodeProperty.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade::testing
{
namespace
{

// Sets up a network with one node whose Properties tree the tests inspect. Several NodePropertyT
// objects can be bound to that node; those with the same id share one stored entry, so a change
// made through one, through the tree or by undo shows up in the others.
struct NodePropertyTest : public ::testing::Test
{
    NodePropertyTest()
    {
        // The pointer takes ownership of the new network. The node pointer beside it owns nothing
        // and is valid as long as the network keeps the node.
        network = new DspNetwork (makeNetwork ("net", { makeNode ("gain", "core.gain") }));
        node = network->getNodeWithId ("gain");
    }

    // Looked up afresh on each call, because a test removes this child and initialise creates
    // another one.
    juce::ValueTree properties() const { return node->getValueTree().getChildWithName (PropertyIds::Properties); }

    ScopedTestFactories factories;
    DspNetwork::Ptr network;
    NodeBase* node = nullptr;
};

TEST_F (NodePropertyTest, MissingPropertiesAreCreatedWithTheirDefaultsAndStoredValuesWin)
{
    // Removes the whole child, so initialise has to create both the container and the entry in it.
    node->getValueTree().removeChild (properties(), nullptr);

    NodePropertyT<int> smoothing ("SmoothingTime", 20);
    NodePropertyT<juce::String> blockSize ("BlockSize", "64");
    EXPECT_EQ (smoothing.getValue(), 20);

    smoothing.initialise (node);
    blockSize.initialise (node);
    ASSERT_EQ (properties().getNumChildren(), 2);
    EXPECT_EQ ((int) properties().getChildWithProperty (PropertyIds::ID, "SmoothingTime")[PropertyIds::Value], 20);
    EXPECT_EQ (blockSize.getPropertyTree()[PropertyIds::Value].toString(), "64");

    juce::Array<juce::var> calls;
    // Changes the stored 20 to 5 before a third object binds to it, so its default of 20 can be
    // told from the stored value.
    properties().getChildWithProperty (PropertyIds::ID, "SmoothingTime").setProperty (PropertyIds::Value, 5, nullptr);

    NodePropertyT<int> stored ("SmoothingTime", 20);
    // Set before initialise so that the callback receives the value found while binding, here one
    // call with 5.
    stored.setAdditionalCallback ([&] (const juce::Identifier&, const juce::var& v) { calls.add (v); });
    stored.initialise (node);
    EXPECT_EQ (stored.getValue(), 5);
    EXPECT_EQ (calls, juce::Array<juce::var> ({ 5 }));
    // Binding to an existing entry reuses its tree instead of adding a second one with the same
    // id.
    EXPECT_EQ (stored.getPropertyTree(), smoothing.getPropertyTree());
    EXPECT_EQ (smoothing.getValue(), 5);
}

TEST_F (NodePropertyTest, SetValueSkipsItsOwnCallbackAndUndoReachesIt)
{
    network->setEnableUndoManager (true);
    auto* um = network->getUndoManager();

    NodePropertyT<juce::String> mode ("Mode", "Linear");
    NodePropertyT<juce::String> other ("Mode", "Linear");
    juce::StringArray ownCalls, otherCalls;
    mode.initialise (node);
    other.initialise (node);
    // The callbacks are set after initialise, so the lists hold later changes and not the first
    // value.
    mode.setAdditionalCallback ([&] (const juce::Identifier&, const juce::var& v) { ownCalls.add (v.toString()); });
    other.setAdditionalCallback ([&] (const juce::Identifier&, const juce::var& v) { otherCalls.add (v.toString()); });

    // Starts a transaction of its own, so the undo below takes back this one change.
    um->beginNewTransaction();
    mode.setValue ("Sine", um);
    EXPECT_EQ (mode.getValue(), "Sine");
    // The object that sets the value is not called back; the other one bound to the same entry is.
    EXPECT_TRUE (ownCalls.isEmpty());
    EXPECT_EQ (otherCalls, juce::StringArray ("Sine"));
    EXPECT_EQ (other.getValue(), "Sine");

    um->beginNewTransaction();
    um->undo();
    EXPECT_EQ (mode.getValue(), "Linear");
    // Undo does not come from setValue, so this time the object's own callback runs too.
    EXPECT_EQ (ownCalls, juce::StringArray ("Linear"));
    EXPECT_EQ (mode.asJuceValue().getValue().toString(), "Linear");

    NodePropertyT<int> unbound ("Unbound", 1);
    // Without a node there is no tree to write to, and the value is kept in the object itself.
    unbound.setValue (3, nullptr);
    EXPECT_EQ (unbound.getValue(), 3);
}

} // namespace
} // namespace radedodade::testing
