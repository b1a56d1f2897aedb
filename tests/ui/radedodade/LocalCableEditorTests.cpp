// Local cables in the graph: replacing a parameter or modulation connection by a pair of cables
// (and leaving everything alone when the name prompt is cancelled), selecting every cable of an
// id, and the cable's inline editor with its id selector and buttons.

#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "support/MessageLoop.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/LocalCableEditor.h"

#include <gtest/gtest.h>

namespace radedodade::routing
{
namespace
{

using Editor = local_cable_base::editor;
using radedodade::testing::makeNetwork;
using radedodade::testing::makeNode;

/** The root chain "net" has a parameter "Gain" that drives gain1 inside chain1; lfo1 modulates
    gain2; "detached" is a node of the network outside the signal path. */
struct CableFixture
{
    // The connections are written into the tree before the network is made from it; only
    // "detached" is added through the network itself. Undo is switched on last, so the set-up
    // leaves nothing to take back and the cancel test can expect canUndo() to be false.
    CableFixture()
    {
        // A connection names its target by id only, so lfo1 can refer to gain2 before that node
        // exists.
        auto lfo = makeNode ("lfo1", "core.peak");
        juce::ValueTree modTarget (PropertyIds::Connection);
        modTarget.setProperty (PropertyIds::NodeId, "gain2", nullptr);
        modTarget.setProperty (PropertyIds::ParameterId, "Gain", nullptr);
        lfo.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr).appendChild (modTarget, nullptr);

        // gain1 sits one level deeper than the parameter that drives it. Replacing that connection
        // therefore has to place its two cables in different containers, "net" and "chain1".
        auto chain = makeNode ("chain1", "container.chain");
        chain.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (makeNode ("gain1", "core.gain"), nullptr);

        // The order counts: the tests compare the root's children as the string "lfo1 chain1
        // gain2" and look for new cables at exact places within it.
        auto tree = makeNetwork ("net", { lfo, chain, makeNode ("gain2", "core.gain") });
        auto root = tree.getChildWithName (PropertyIds::Node);

        juce::ValueTree parameter (PropertyIds::Parameter);
        parameter.setProperty (PropertyIds::ID, "Gain", nullptr);
        parameter.setProperty (PropertyIds::MinValue, 0.0, nullptr);
        parameter.setProperty (PropertyIds::MaxValue, 1.0, nullptr);
        parameter.setProperty (PropertyIds::Value, 0.5, nullptr);
        juce::ValueTree paramTarget (PropertyIds::Connection);
        paramTarget.setProperty (PropertyIds::NodeId, "gain1", nullptr);
        paramTarget.setProperty (PropertyIds::ParameterId, "Gain", nullptr);
        parameter.getOrCreateChildWithName (PropertyIds::Connections, nullptr).appendChild (paramTarget, nullptr);
        root.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (parameter, nullptr);

        network = new DspNetwork (tree);
        // create() makes the node known to the network but does not list it among the root's
        // children, so childIds() leaves it out while getUnusedNodeIds() reports it.
        network->create ("core.gain", "detached");
        network->setUndoEnabled (true);
    }

    // Returns the network's own tree, not a copy: a ValueTree is a handle to shared data, so a
    // property set on the result changes the network. An unknown id gives an invalid tree, and
    // child lookups on that give invalid trees again, so a missing node fails an expectation
    // rather than crashing the test.
    juce::ValueTree nodeTree (const juce::String& id) const
    {
        if (auto* n = network->getNodeWithId (id))
            return n->getValueTree();

        return {};
    }

    // Looks up lfo1's first modulation target anew at each call. After a conversion that can be a
    // different record, or an invalid tree if lfo1 has no targets left.
    juce::ValueTree modConnection() const
    {
        return nodeTree ("lfo1").getChildWithName (PropertyIds::ModulationTargets).getChild (0);
    }

    // The path is root, first parameter ("Gain"), first connection, which in a fresh fixture is
    // the one to gain1.
    juce::ValueTree parameterConnection() const
    {
        return nodeTree ("net")
            .getChildWithName (PropertyIds::Parameters)
            .getChild (0)
            .getChildWithName (PropertyIds::Connections)
            .getChild (0);
    }

    // Lists the direct children only, in signal order and separated by spaces. A fresh root gives
    // "lfo1 chain1 gain2"; gain1 is missing there because it belongs to chain1.
    static juce::String childIds (const juce::ValueTree& container)
    {
        juce::StringArray ids;

        for (auto c : container.getChildWithName (PropertyIds::Nodes))
            ids.add (c[PropertyIds::ID].toString());

        return ids.joinIntoString (" ");
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // network goes while the property registry and JUCE's message manager still exist.
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    DspNetwork::Ptr network;
};

// Each name ends in "_v" and begins with the id of the node that owns the connection. A modulation
// output adds "_mod", as in "lfo1_mod_v", and a container parameter adds its own id, as in
// "net_Gain_v".
TEST (LocalCableConnections, TheProposedNameFollowsTheKindOfConnection)
{
    CableFixture f;
    EXPECT_EQ (Editor::getDefaultCableName (f.modConnection()), "lfo1_mod_v");
    EXPECT_EQ (Editor::getDefaultCableName (f.parameterConnection()), "net_Gain_v");

    // A switch target's connection names its index, straight after the source id.
    auto node = makeNode ("xf", "control.xfader");
    // Two targets are added and the connection goes under the second, so the expected index is 1
    // and a name that always used 0 would be caught.
    auto targets = node.getOrCreateChildWithName (PropertyIds::SwitchTargets, nullptr);
    targets.appendChild (juce::ValueTree (PropertyIds::SwitchTarget), nullptr);
    targets.appendChild (juce::ValueTree (PropertyIds::SwitchTarget), nullptr);
    juce::ValueTree c (PropertyIds::Connection);
    // c shares its data with the appended child, so it can be asked for its parents from here on.
    // The name is found from those parents alone; this node belongs to no network.
    targets.getChild (1).getOrCreateChildWithName (PropertyIds::Connections, nullptr).appendChild (c, nullptr);
    EXPECT_EQ (Editor::getDefaultCableName (c), "xfmulti_1_v");
}

// An empty string from the prompt stands for cancelling. Both kinds of connection are tried on the
// same network one after the other, so the first cancelled attempt must also leave the second
// connection usable.
TEST (LocalCableConnections, CancellingTheNamePromptChangesNothing)
{
    CableFixture f;
    // This has to be a deep copy. A plain copy of the ValueTree would share its data with the
    // network and compare equal whatever happened.
    const auto before = f.network->getValueTree().createCopy();

    for (auto connection : { f.modConnection(), f.parameterConnection() })
    {
        juce::String askedDefault, askedMessage;
        // The prompt is called before createFromConnection() returns, which is why its lambda may
        // capture locals by reference and the results can be checked straight afterwards.
        Editor::createFromConnection (f.network.get(), connection,
                                      [&] (const juce::String& d, const juce::String& m)
                                      {
                                          askedDefault = d;
                                          askedMessage = m;
                                          return juce::String();
                                      });

        EXPECT_EQ (askedMessage, "Please enter the name of the local cable you want to create from this connection");
        EXPECT_TRUE (askedDefault == "lfo1_mod_v" || askedDefault == "net_Gain_v") << askedDefault;
    }

    // The node taken out of the chain is still the network's, and no connection moved.
    EXPECT_NE (f.network->getNodeWithId ("detached"), nullptr);
    EXPECT_TRUE (f.network->getUnusedNodeIds().contains ("detached"));
    EXPECT_TRUE (f.network->getValueTree().isEquivalentTo (before));
    // Equal trees are not enough here: a cancelled prompt must not leave a step on the undo stack
    // either, or the user's next undo would seem to do nothing.
    EXPECT_FALSE (f.network->getUndoManager()->canUndo());
}

// Returning the proposed name unchanged plays a user who accepts it. The single connection from
// lfo1 to gain2 is then split in two, with a cable at each end.
TEST (LocalCableConnections, AModulationConnectionBecomesASourceAndATargetCable)
{
    CableFixture f;
    Editor::createFromConnection (f.network.get(), f.modConnection(),
                                  [] (const juce::String& d, const juce::String&) { return d; });

    auto root = f.nodeTree ("net");
    // The source cable goes directly behind the node that sends, the target cable directly before
    // the node that receives. Their ids are the cable name with "_v" replaced: "lfo1_mod_v" gives
    // "lfo1_mod_source" and "lfo1_mod_target".
    EXPECT_EQ (CableFixture::childIds (root), "lfo1 lfo1_mod_source chain1 lfo1_mod_target gain2");
    EXPECT_NE (f.network->getNodeWithId ("detached"), nullptr);

    auto source = f.nodeTree ("lfo1_mod_source");
    auto target = f.nodeTree ("lfo1_mod_target");
    // These are assertions because everything below reads deep into both trees and would only add
    // follow-up failures if one of them were missing.
    ASSERT_TRUE (source.isValid());
    ASSERT_TRUE (target.isValid());

    // core.peak sends normalised values: the scaled cable with a 0 ... 1 "Value".
    for (auto cable : { source, target })
    {
        EXPECT_EQ (cable[PropertyIds::FactoryPath].toString(), "routing.local_cable");
        const auto property = cable.getChildWithName (PropertyIds::Properties).getChild (0);
        EXPECT_EQ (property[PropertyIds::ID].toString(), "LocalId");
        // Both cables carry the same LocalId, and that shared id is what ties the pair together:
        // no connection record leads from the source to the target.
        EXPECT_EQ (property[PropertyIds::Value].toString(), "lfo1_mod_v");
        const auto value = cable.getChildWithName (PropertyIds::Parameters).getChild (0);
        EXPECT_EQ (value[PropertyIds::ID].toString(), "Value");
        EXPECT_EQ ((double) value[PropertyIds::MinValue], 0.0);
        EXPECT_EQ ((double) value[PropertyIds::MaxValue], 1.0);
    }

    // No connection drives the "Value" of the target cable, so it must not be marked as automated.
    EXPECT_FALSE (target.getChildWithName (PropertyIds::Parameters).getChild (0).hasProperty (PropertyIds::Automated));

    // lfo1 drives the source cable; the target cable drives what lfo1 drove.
    const auto lfoTargets = f.nodeTree ("lfo1").getChildWithName (PropertyIds::ModulationTargets);
    // One entry, not two: the record to gain2 has to be replaced. If it stayed beside the new one,
    // gain2 would be driven both directly and through the cable.
    ASSERT_EQ (lfoTargets.getNumChildren(), 1);
    EXPECT_EQ (lfoTargets.getChild (0)[PropertyIds::NodeId].toString(), "lfo1_mod_source");
    EXPECT_EQ (lfoTargets.getChild (0)[PropertyIds::ParameterId].toString(), "Value");

    const auto targetTargets = target.getChildWithName (PropertyIds::ModulationTargets);
    ASSERT_EQ (targetTargets.getNumChildren(), 1);
    EXPECT_EQ (targetTargets.getChild (0)[PropertyIds::NodeId].toString(), "gain2");
    EXPECT_EQ (targetTargets.getChild (0)[PropertyIds::ParameterId].toString(), "Gain");

    // One undo step takes all of it back.
    f.network->getUndoManager()->undo();
    EXPECT_EQ (CableFixture::childIds (f.nodeTree ("net")), "lfo1 chain1 gain2");
    // modConnection() looks the record up again after the undo, so this reads what the tree now
    // holds rather than a handle taken before the conversion.
    EXPECT_EQ (f.modConnection()[PropertyIds::NodeId].toString(), "gain2");
}

// A parameter has no place of its own in the signal path, so its source cable becomes the first
// child of the container that owns it. The target cable is put before gain1, inside gain1's own
// parent, and so lands in chain1.
TEST (LocalCableConnections, AContainerParameterFeedsACableThatIsTheContainersFirstChild)
{
    CableFixture f;
    Editor::createFromConnection (f.network.get(), f.parameterConnection(),
                                  [] (const juce::String& d, const juce::String&) { return d; });

    EXPECT_EQ (CableFixture::childIds (f.nodeTree ("net")), "net_Gain_source lfo1 chain1 gain2");
    EXPECT_EQ (CableFixture::childIds (f.nodeTree ("chain1")), "net_Gain_target gain1");

    const auto connections = f.nodeTree ("net")
                                 .getChildWithName (PropertyIds::Parameters)
                                 .getChild (0)
                                 .getChildWithName (PropertyIds::Connections);
    // As with a modulation source, the old record is replaced: the parameter is left with one
    // connection, which leads to the source cable instead of gain1.
    ASSERT_EQ (connections.getNumChildren(), 1);
    EXPECT_EQ (connections.getChild (0)[PropertyIds::NodeId].toString(), "net_Gain_source");

    // A second connection under the same name gets only a target cable, fed by the first pair.
    Editor::createFromConnection (f.network.get(), f.modConnection(),
                                  [] (const juce::String&, const juce::String&)
                                  { return juce::String ("net_Gain_v"); });

    // The name "net_Gain_v" already has a source, so only a target is added, directly before
    // gain2. The id "net_Gain_target" is taken by the cable in chain1, and ids must be unique in
    // the whole network, so the new node becomes "net_Gain_target1".
    EXPECT_EQ (CableFixture::childIds (f.nodeTree ("net")), "net_Gain_source lfo1 chain1 net_Gain_target1 gain2");
    // lfo1's record is removed without a replacement: gain2 now follows the root's parameter
    // through the cable, and lfo1 drives nothing.
    EXPECT_EQ (f.nodeTree ("lfo1").getChildWithName (PropertyIds::ModulationTargets).getNumChildren(), 0);

    // Selecting the id unfolds the chain that hides one of its cables.
    f.nodeTree ("chain1").setProperty (PropertyIds::Folded, true, nullptr);
    Editor::selectAllWithId (f.network.get(), "net_Gain_v");

    EXPECT_FALSE ((bool) f.nodeTree ("chain1")[PropertyIds::Folded]);
    auto& selection = f.network->getSelection();
    // One source and two targets share the id. They lie in two containers, "net" and "chain1", so
    // the search must cover the whole network and not just one level.
    EXPECT_EQ (selection.getNumSelected(), 3);

    for (auto* id : { "net_Gain_source", "net_Gain_target", "net_Gain_target1" })
        EXPECT_TRUE (selection.isSelected (f.network->getNodeWithId (id))) << id;
}

// The target cable takes over the settings of the parameter it feeds, here "Depth". That parameter
// has a list of connections of its own, which must stay behind, or the cable would drive gain1 as
// well.
TEST (LocalCableConnections, ACableCopiesTheTargetParameterWithoutItsRecords)
{
    // lfo1 drives a parameter of chain1, whose own record drives gain1.
    CableFixture f;
    juce::ValueTree depth (PropertyIds::Parameter);
    depth.setProperty (PropertyIds::ID, "Depth", nullptr);
    juce::ValueTree record (PropertyIds::Connection);
    record.setProperty (PropertyIds::NodeId, "gain1", nullptr);
    record.setProperty (PropertyIds::ParameterId, "Gain", nullptr);
    depth.getOrCreateChildWithName (PropertyIds::Connections, nullptr).appendChild (record, nullptr);
    f.nodeTree ("chain1").getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (depth, nullptr);

    // The handle points into lfo1's own data, so these two calls redirect the network's real
    // connection from gain2 to "Depth" of chain1.
    auto connection = f.modConnection();
    connection.setProperty (PropertyIds::NodeId, "chain1", nullptr);
    connection.setProperty (PropertyIds::ParameterId, "Depth", nullptr);

    Editor::createFromConnection (f.network.get(), connection,
                                  [] (const juce::String& d, const juce::String&) { return d; });

    const auto target = f.nodeTree ("lfo1_mod_target");
    ASSERT_TRUE (target.isValid());
    // A parameter's connections are kept in a child tree, so having no children at all shows that
    // none were copied.
    EXPECT_EQ (target.getChildWithName (PropertyIds::Parameters).getChild (0).getNumChildren(), 0);

    // The records that drive gain1 are still those of the root's and of chain1's parameter.
    int recordsForGain1 = 0;
    // The walk covers the whole tree, whichever node a record belongs to. Returning false lets it
    // continue after a match, and each match adds 1 to the count. The two expected are "Gain" of
    // net and "Depth" of chain1; a copied list would make it three.
    vezu::valuetree::Helpers::forEach (f.network->getValueTree(),
                                       [&] (juce::ValueTree& t)
                                       {
                                           recordsForGain1 += t.hasType (PropertyIds::Connection) &&
                                                              t[PropertyIds::NodeId].toString() == "gain1";
                                           return false;
                                       });
    EXPECT_EQ (recordsForGain1, 2);
}

// The target node exists but has no such parameter, so there is nothing to copy the range from.
// The prompt would return a valid name, so the unchanged tree cannot be put down to a cancelled
// prompt.
TEST (LocalCableConnections, AMissingTargetParameterChangesNothing)
{
    CableFixture f;
    auto connection = f.modConnection();
    connection.setProperty (PropertyIds::ParameterId, "NoSuchParameter", nullptr);
    // Taken after the connection was altered, so the comparison covers the conversion alone and
    // the dangling record counts as the expected state.
    const auto before = f.network->getValueTree().createCopy();

    Editor::createFromConnection (f.network.get(), connection,
                                  [] (const juce::String& d, const juce::String&) { return d; });

    EXPECT_TRUE (f.network->getValueTree().isEquivalentTo (before));
}

TEST (LocalCableEditor, ShowsTheNewButtonUntilTheCableHasAnId)
{
    CableFixture f;
    // This has to happen before createNodeComponent(), whose result is expected below to hold the
    // editor as its extra component.
    Editor::registerFactory();

    auto* cable = dynamic_cast<NodeBase*> (f.network->create ("routing.local_cable", "cable").getObject());
    ASSERT_NE (cable, nullptr);
    auto rootNodes = f.nodeTree ("net").getChildWithName (PropertyIds::Nodes);
    // Creating the node does not place it in the signal path. Appending its tree to the root's
    // node list does, as a user would by dropping it into the chain.
    rootNodes.appendChild (cable->getValueTree(), nullptr);
    auto box = createNodeComponent (cable);
    auto* c = dynamic_cast<DefaultParameterNodeComponent*> (box.get());
    ASSERT_NE (c, nullptr);
    auto* e = dynamic_cast<Editor*> (c->getExtraComponent());
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getNewButton().getTooltip(), "Create new local variable slot");
    EXPECT_EQ (e->getShowButton().getTooltip(), "Show all connected local_cable nodes");

    e->setSize (128, 66);
    // Called by hand rather than waiting for the timer: this is the step that brings the buttons
    // in line with the id, and a direct call makes the result independent of timing.
    e->timerCallback();
    EXPECT_TRUE (e->getNewButton().isVisible());
    EXPECT_FALSE (e->getShowButton().isVisible());
    // The button column is 28 wide, which leaves 128 - 28 = 100 for the selector. The button is
    // inset by 4 on each side of its 28 square: 28 - 2 * 4 = 20.
    EXPECT_EQ (e->getSelector().getBounds(), juce::Rectangle<int> (28, 0, 100, 28));
    EXPECT_EQ (e->getNewButton().getBounds(), juce::Rectangle<int> (4, 4, 20, 20));

    // A cancelled prompt names nothing.
    bool prompted = false;
    // Replacing the prompt keeps a dialog from opening and waiting for input. The flag is needed
    // because a cancelled prompt leaves no other trace that the test could wait for.
    e->namePrompt = [&prompted] (const juce::String&, const juce::String&)
    {
        prompted = true;
        return juce::String();
    };
    // triggerClick() only posts a message in JUCE, so nothing has happened when it returns. The
    // message loop must run before any result can be checked.
    e->getNewButton().triggerClick();
    vezu::test::pumpUntil ([&] { return prompted; });
    EXPECT_TRUE (cable->getNodeProperty (PropertyIds::LocalId).toString().isEmpty());
    EXPECT_TRUE (e->getNewButton().isVisible());

    juce::String asked;
    e->namePrompt = [&] (const juce::String& d, const juce::String& m)
    {
        asked = d + " | " + m;
        return juce::String ("myCable");
    };
    e->getNewButton().triggerClick();
    // Waits for the stored id and not for the prompt, because the id can only be written after the
    // prompt has returned.
    vezu::test::pumpUntil ([&] { return cable->getNodeProperty (PropertyIds::LocalId).toString() == "myCable"; });

    EXPECT_EQ (asked, "localVariableId | Please enter the name of the local variable");
    EXPECT_EQ (cable->getNodeProperty (PropertyIds::LocalId).toString(), "myCable");
    // Again by hand: now that there is an id, the refresh swaps the new button for the show
    // button.
    e->timerCallback();
    EXPECT_FALSE (e->getNewButton().isVisible());
    EXPECT_TRUE (e->getShowButton().isVisible());

    // Inside a graph the show button selects every cable of the id.
    auto* other = dynamic_cast<NodeBase*> (f.network->create ("routing.local_cable", "other").getObject());
    ASSERT_NE (other, nullptr);
    rootNodes.appendChild (other->getValueTree(), nullptr);
    // The second cable gets its id as a property, without the editor, so the selection has to go
    // by the stored id and not by which cables have an open editor.
    other->setNodeProperty (PropertyIds::LocalId, "myCable");
    // The graph is made only now, since the earlier steps work without a parent, whereas the show
    // button is to be tried with the editor inside a graph.
    DspNetworkGraph graph (f.network.get());
    graph.addAndMakeVisible (*box);
    e->getShowButton().triggerClick();
    vezu::test::pumpUntil ([&] { return f.network->getSelection().getNumSelected() == 2; });

    EXPECT_EQ (f.network->getSelection().getNumSelected(), 2);
    EXPECT_TRUE (f.network->isSelected (cable));
    EXPECT_TRUE (f.network->isSelected (other));
    // box owns the component and the graph merely displays it, so the two are separated before
    // either goes out of scope.
    graph.removeChildComponent (box.get());
}

} // namespace
} // namespace radedodade::routing
