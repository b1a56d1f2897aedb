// Local cables (values shared by id inside one network, their colours, ranges and stored
// values), the event data writer and reader, and the public modulation slot.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/routing/EventDataNodes.h"
#include "radedodade/routing/LocalCable.h"
#include "runtime/events/VezuEvent.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace radedodade::routing
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

// Property changes reach the cables through the message loop, so tests call this after building a
// network or editing its tree and before checking the outcome. It has to run on the message
// thread.
void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// Stores the id as a LocalId entry among the node's properties, so the cable has it from the
// moment it is built. The path selects the scaled or the unscaled cable.
juce::ValueTree cableNode (const juce::String& id, const juce::String& localId,
                           const char* path = "routing.local_cable")
{
    auto t = makeNode (id, path);
    juce::ValueTree p (PropertyIds::Property);
    p.setProperty (PropertyIds::ID, PropertyIds::LocalId.toString(), nullptr);
    p.setProperty (PropertyIds::Value, localId, nullptr);
    t.getOrCreateChildWithName (PropertyIds::Properties, nullptr).appendChild (p, nullptr);
    return t;
}

// Works for nodes built from a local cable path. Neither cast is checked, so the id has to exist
// in the network and must not name another kind of node.
local_cable_base& cableOf (NodeBase* n)
{
    return *static_cast<local_cable_base*> (dynamic_cast<WrapperNode*> (n)->getWrappedObject());
}

/** Records (cable index, value) of every value a cable sends to its output. */
struct OutputLog
{
    // Compares values exactly, which is right here because a cable passes a value on without
    // rescaling it.
    struct Entry
    {
        int cable;
        double value;
        bool operator== (const Entry& o) const { return cable == o.cable && value == o.value; }
    };

    // A cable's output is a plain function with a context pointer, so its lambda cannot capture
    // anything. This pairs the log with the cable's index for that pointer.
    struct Target
    {
        OutputLog* log;
        int index;
    };

    // Replaces whatever output the cable had. The target keeps a pointer to this log, so the log
    // must stay in place and alive while the cable can still send.
    void attach (local_cable_base& c, int index)
    {
        // Held by unique_ptr so that its address stays the same when the vector grows; the cable's
        // output holds that address.
        targets.push_back (std::make_unique<Target> (Target{ this, index }));
        c.getParameterHolder()->base = new parameter::dynamic_base (targets.back().get(),
                                                                    [] (void* o, double v)
                                                                    {
                                                                        auto* t = static_cast<Target*> (o);
                                                                        t->log->entries.push_back ({ t->index, v });
                                                                    });
    }

    std::vector<std::unique_ptr<Target>> targets;
    std::vector<Entry> entries;
};

struct LocalCables : public ::testing::Test
{
    // Node names follow positions: ids { "A", "B" } become c0 with id A and c1 with id B, and the
    // tests use those names to find them. The network is settled before it is returned, so the
    // cables are already registered under their ids.
    std::unique_ptr<DspNetwork> build (const std::vector<juce::String>& ids, const char* path = "routing.local_cable")
    {
        juce::Array<juce::ValueTree> nodes;

        for (size_t i = 0; i < ids.size(); ++i)
            nodes.add (cableNode ("c" + juce::String ((int) i), ids[i], path));

        auto n = std::make_unique<DspNetwork> (makeNetwork ("net", nodes));
        settle();
        return n;
    }

    NodePropertyRegistry::Holder registry;
};

// The expected entries fix the order as well as the values: the others of the id come first, the
// cable that was set comes last.
TEST_F (LocalCables, AValueReachesEveryOtherCableOfItsIdAndTheirOutputsInOrder)
{
    struct Case
    {
        const char* what;
        std::vector<juce::String> ids;
        int setCable;
        double value;
        std::vector<OutputLog::Entry> expected;
    };

    // With three cables, one call on cable 0 gives five outputs: by way of cable 1 the value comes
    // out at 2 and then 1, by way of cable 2 at 1 and then 2, and at the end at 0 itself. Two
    // cables with an empty id do not count as sharing one, so just the set cable's own output
    // fires. The unscaled pair carries 3.0 through unchanged.
    const Case cases[] = {
        { "two of A and one of B", { "A", "A", "B" }, 0, 0.7, { { 1, 0.7 }, { 0, 0.7 } } },
        { "three of A run around the loop",
          { "A", "A", "A" },
          0,
          0.5,
          { { 2, 0.5 }, { 1, 0.5 }, { 1, 0.5 }, { 2, 0.5 }, { 0, 0.5 } } },
        { "an empty id reaches nobody", { "", "" }, 0, 0.25, { { 0, 0.25 } } },
        { "another id is left alone", { "A", "B" }, 1, 0.1, { { 1, 0.1 } } },
        { "the unscaled ones forward too", { "A", "A" }, 1, 3.0, { { 0, 3.0 }, { 1, 3.0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The case's text selects the node type, so the word "unscaled" has to stay in that
        // description and out of the others.
        auto network = build (c.ids, juce::String (c.what).contains ("unscaled") ? "routing.local_cable_unscaled"
                                                                                 : "routing.local_cable");
        OutputLog log;

        for (size_t i = 0; i < c.ids.size(); ++i)
            log.attach (cableOf (network->getNodeWithId ("c" + juce::String ((int) i))), (int) i);

        // Calls the parameter directly, and the value has gone through the cables when the call
        // returns, so the log can be compared without settling.
        network->getNodeWithId ("c" + juce::String (c.setCable))
            ->getParameterFromIndex (0)
            ->getDynamicParameter()
            ->call (c.value);

        EXPECT_EQ (log.entries, c.expected);
    }
}

TEST_F (LocalCables, ARenamedCableTakesTheStoredValueAndColourOfItsNewId)
{
    auto network = build ({ "A", "A", "B" });
    auto* first = network->getNodeWithId ("c0");
    auto* third = network->getNodeWithId ("c2");

    // Sets the value of id A while the third cable is still on B, so what that cable sends after
    // its move can come only from the store.
    first->getParameterFromIndex (0)->getDynamicParameter()->call (0.7);
    EXPECT_NE (third->getValueTree()[PropertyIds::NodeColour], first->getValueTree()[PropertyIds::NodeColour]);

    OutputLog log;
    // Attached after the call above, so the log holds just what the rename sends.
    log.attach (cableOf (third), 2);
    third->setNodeProperty (PropertyIds::LocalId, "A");
    settle();

    EXPECT_EQ (third->getValueTree()[PropertyIds::NodeColour], first->getValueTree()[PropertyIds::NodeColour]);
    // The tree keeps the colour as a 64-bit number. It is narrowed to 32 bits to compare with the
    // function that derives it from the id, which also means that equal ids give equal colours.
    EXPECT_EQ ((juce::uint32) (juce::int64) first->getValueTree()[PropertyIds::NodeColour],
               local_cable_base::getColourForId ("A"));
    ASSERT_FALSE (log.entries.empty());
    // Looks at the last value alone, which leaves open how often the cable sends while it moves.
    EXPECT_EQ (log.entries.back().value, 0.7);
    // Three cables now have id A and the list holds 2, so a cable is not listed among its own
    // connections.
    EXPECT_EQ (cableOf (third).getConnectedNodes().size(), 2);

    // An empty id: no colour and nobody to reach.
    EXPECT_EQ (local_cable_base::getColourForId (""), 0u);
}

TEST_F (LocalCables, ARangeChangeOfOneCableReachesTheOthersOfItsId)
{
    auto network = build ({ "A", "A", "B" });
    // Reads the tree afresh on each call, so it gives the state after settling and not a copy from
    // before.
    auto range = [&] (const char* id)
    { return network->getNodeWithId (id)->getParameterFromIndex (0)->getTreeData()[PropertyIds::MaxValue]; };

    // Edits the range in the tree, as an editor would, instead of through the parameter. The
    // others follow through the message loop, hence the settle before the check.
    network->getNodeWithId ("c0")->getParameterFromIndex (0)->getTreeData().setProperty (PropertyIds::MaxValue, 2.0,
                                                                                         nullptr);
    settle();

    EXPECT_EQ ((double) range ("c1"), 2.0);
    EXPECT_NE ((double) range ("c2"), 2.0);
}

// Guards against a value store with a fixed number of places: 70 ids give indices 0 to 69, and
// each of them needs a value of its own.
TEST_F (LocalCables, EveryIdKeepsItsValueAlsoBeyondTheSixtyFourth)
{
    std::vector<juce::String> ids;
    for (int i = 0; i < 70; ++i)
        ids.push_back ("id" + juce::String (i));

    auto network = build (ids);
    // One cable is enough to get the manager, since the cables of a network share it.
    auto manager = cableOf (network->getNodeWithId ("c0")).getManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (manager->getIds().size(), 70);

    // Picks one index among the first sixty-four, the first one beyond them and the last of all.
    // The values differ by index, 0.303, 0.364 and 0.369, so two ids sharing a place would show.
    for (int i : { 3, 64, 69 })
        network->getNodeWithId ("c" + juce::String (i))
            ->getParameterFromIndex (0)
            ->getDynamicParameter()
            ->call (0.3 + i * 0.001);

    // Values are looked up by the id's current index. An index taken earlier may belong to another
    // id after a removal.
    for (int i : { 3, 64, 69 })
        EXPECT_DOUBLE_EQ (manager->getValue (manager->getIds().indexOf ("id" + juce::String (i))), 0.3 + i * 0.001);

    // A cable renamed to the 70th id takes its stored value; removing a cable renumbers the ids
    // and each keeps its value.
    auto* renamed = network->getNodeWithId ("c5");
    renamed->setNodeProperty (PropertyIds::LocalId, "id69");
    settle();

    // The cable's own slot index has to agree with the manager's list, or it would read another
    // id's value. For id69 the stored value is 0.3 + 0.069 = 0.369.
    EXPECT_EQ (cableOf (renamed).getSlotIndex(), manager->getIds().indexOf ("id69"));
    EXPECT_DOUBLE_EQ (cableOf (renamed).getParameterHolder()->lastValue.load(), 0.369);

    // Takes the node's tree out of the list first and then has the network drop the node itself by
    // its id.
    auto list = network->getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes);
    list.removeChild (list.getChildWithProperty (PropertyIds::ID, "c0"), nullptr);
    network->deleteIfUnused ("c0");
    settle();

    // c0 was the one cable with this id, so the id leaves the list. Later ids move down, and id64
    // must still give its 0.364.
    EXPECT_EQ (manager->getIds().indexOf ("id0"), -1);
    EXPECT_DOUBLE_EQ (manager->getValue (manager->getIds().indexOf ("id64")), 0.364);
}

// Builds each routing node by its path in a monophonic and in a polyphonic network, and checks the
// node class, its polyphony and the properties registered for it.
TEST_F (LocalCables, TheFamilyBuildsCablesEventDataAndPublicModNodes)
{
    DspNetwork mono{ juce::ValueTree (PropertyIds::Network) };
    DspNetwork poly{ juce::ValueTree (PropertyIds::Network), nullptr, true };
    int counter = 0;

    // The counter gives each node its own id, although both networks are filled through the same
    // lambda.
    auto build = [&counter] (DspNetwork& network, const char* path)
    {
        auto tree = makeNode ("n" + juce::String (++counter), path);
        network.getValueTree().appendChild (tree, nullptr);
        return network.buildNodeFromTree (true, tree, true);
    };

    auto* scaled = dynamic_cast<InterpretedCableNode*> (build (mono, "routing.local_cable"));
    auto* unscaled = dynamic_cast<InterpretedCableNode*> (build (mono, "routing.local_cable_unscaled"));
    ASSERT_TRUE (scaled != nullptr && unscaled != nullptr);
    // This is the difference between the two paths: the scaled cable works on the normalised
    // range, the unscaled one on plain values.
    EXPECT_TRUE (scaled->isUsingNormalisedRange());
    EXPECT_FALSE (unscaled->isUsingNormalisedRange());
    EXPECT_NE (scaled->getParameterHolder(), nullptr);
    EXPECT_TRUE (
        NodePropertyRegistry::nodeHasProperty ("local_cable_unscaled", PropertyIds::UseUnnormalisedModulation));
    // Asked with the parameter's tree instead of the node's, so the entry has to be found from
    // below the node.
    EXPECT_TRUE (NodePropertyRegistry::hasEntryForFactoryPath (unscaled->getParameterFromIndex (0)->getTreeData()));

    for (auto* network : { &mono, &poly })
    {
        auto* reader = dynamic_cast<InterpretedModNode*> (build (*network, "routing.event_data_reader"));
        auto* writer = dynamic_cast<InterpretedNode*> (build (*network, "routing.event_data_writer"));
        ASSERT_TRUE (reader != nullptr && writer != nullptr);
        EXPECT_EQ (reader->isPolyphonic(), network == &poly);
        EXPECT_EQ (writer->isPolyphonic(), network == &poly);
        EXPECT_TRUE (reader->isProcessingVezuEvent() && writer->isProcessingVezuEvent());
        EXPECT_EQ (writer->getNodeDescription(), "writes data to the event ID storage of the global routing manager");
    }
}

// The list has six entries but three usable ids: the blank and the empty one are dropped and "b"
// is named once.
TEST_F (LocalCables, AllIdsAreSortedNaturallyWithoutBlanks)
{
    auto network = build ({ "b", "a10", "a2", " ", "", "b" });
    // Natural order puts a2 before a10, where a plain character compare would do the opposite.
    EXPECT_EQ (local_cable_base::Manager::getAllIds (network->getValueTree()), (juce::StringArray{ "a2", "a10", "b" }));
    EXPECT_EQ (local_cable_base::Manager::findTreesWithId (network->getValueTree(), "b").size(), 2);
    // One cable does have an empty id, yet searching for it finds nothing, in line with empty ids
    // not being connected.
    EXPECT_TRUE (local_cable_base::Manager::findTreesWithId (network->getValueTree(), "").isEmpty());
}

//==============================================================================
/** A holder whose networks reach a main controller, and so the instance's routing manager. */
struct ControllerHolder : public testing::TestHolder
{
    // Keeps the pointer without owning it; the module host has to outlive the holder.
    explicit ControllerHolder (vezu::MainController* m) : mc (m) {}
    vezu::MainController* getHolderMainController() override { return mc; }
    vezu::MainController* mc;
};

// A ValueTree is a handle to shared data, so the returned tree is the one passed in, now with its
// parameters, and the call can be nested in the building of a list.
juce::ValueTree withParameters (juce::ValueTree node, std::vector<std::pair<const char*, double>> values)
{
    auto list = node.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

    for (auto& [id, v] : values)
    {
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, id, nullptr);
        p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
        // The slot range ends at 16, one above the last slot, so the cases can store 16 and see
        // how the nodes treat it.
        p.setProperty (PropertyIds::MaxValue, juce::String (id) == "SlotIndex" ? 16.0 : 1.0, nullptr);
        p.setProperty (PropertyIds::Value, v, nullptr);
        list.appendChild (p, nullptr);
    }

    return node;
}

// Sets the event id by hand, because event data is stored and looked up by it.
vezu::VezuEvent noteOn (uint16_t eventId)
{
    vezu::VezuEvent e (vezu::VezuEvent::Type::NoteOn, 60, 100, 1);
    e.setEventId (eventId);
    return e;
}

// 300.0 has the low byte 44 and -1.0 the low byte 255, and both end at 15. 256.0 has the low byte
// 0 and so selects slot 0, although it is the larger number compared with 16.0.
TEST (EventData, SlotIndexTakesTheLowByteOfTheTruncatedValueUpToFifteen)
{
    const std::pair<double, int> cases[] = { { 15.9, 15 }, { 300.0, 15 }, { -1.0, 15 },
                                             { 16.0, 15 }, { 3.0, 3 },    { 256.0, 0 } };

    for (auto [v, expected] : cases)
        EXPECT_EQ ((int) toSlotIndex (v), expected) << v;
}

// Runs a writer and a reader in one MIDI chain and records what the reader sends, from the note-on
// through the process calls after it.
TEST (EventData, AWriterAndAReaderCarryAValueFromNoteOnToTheModulationOutput)
{
    struct Case
    {
        const char* what;
        double writerSlot, readerSlot;
        bool isStatic;
        std::vector<uint16_t> notes;
        // The note-on counts as the first call, so 2 means one process call and 1 means none.
        int numModulationCalls;   // after the last note
        std::vector<double> read; // what the reader sent after the last note
    };

    // A static reader sends once per note and gives the value back after a trip through float, so
    // the expected number is 0.6f widened to double, not 0.6. Slot 16 is capped to 15 in the
    // writer too: a reader on 15 finds the value and a reader on 0 does not.
    const Case cases[] = {
        { "every call reads the value", 2, 2, false, { 5 }, 2, { 0.6, 0.6 } },
        { "static reads once per note (as a float)", 2, 2, true, { 5 }, 2, { (double) 0.6f } },
        { "another slot holds nothing", 2, 3, false, { 5 }, 1, {} },
        { "slot 16 is slot 15", 16, 15, false, { 7 }, 2, { 0.6, 0.6 } },
        { "slot 16 leaves slot 0 alone", 16, 0, false, { 7 }, 1, {} },
        { "event id 0 is never read", 2, 2, false, { 0 }, 1, {} },
    };

    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControllerHolder holder (mc.controller());
        auto midi = makeNode ("midi", "container.midichain");
        auto list = midi.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);
        // The writer stands before the reader in the chain, so on the same note-on the value is
        // stored before the reader looks for it. With the order turned round, the first read would
        // find nothing.
        list.appendChild (withParameters (makeNode ("w", "routing.event_data_writer"),
                                          { { "SlotIndex", c.writerSlot }, { "Value", 0.0 } }),
                          nullptr);
        list.appendChild (withParameters (makeNode ("r", "routing.event_data_reader"),
                                          { { "SlotIndex", c.readerSlot }, { "Static", c.isStatic ? 1.0 : 0.0 } }),
                          nullptr);

        // Declared after the holder, so the network is destroyed first and its holder pointer
        // stays valid for its whole life.
        DspNetwork network (makeNetwork ("net", { midi }), &holder);
        network.setNumChannels (2);
        network.prepareToPlay (44100.0, 64);
        // Makes sure both nodes found their MIDI context and the routing manager; otherwise an
        // empty log could pass for a correct result.
        ASSERT_EQ (network.getErrorHandler().getNumErrors(), 0);

        // Replaces the 0.0 from the tree before any note arrives. The note-on then stores 0.6
        // under the note's event id.
        network.getNodeWithId ("w")->getParameterFromName ("Value")->setValueProperty (0.6);

        std::vector<double> read;
        struct Rec
        {
            std::vector<double>* out;
        } rec{ &read };
        auto* reader = dynamic_cast<InterpretedModNode*> (network.getNodeWithId ("r"));
        ASSERT_NE (reader, nullptr);
        // Installed after preparing, so the log starts with the note and holds nothing from the
        // set-up.
        reader->getParameterHolder()->base =
            new parameter::dynamic_base (&rec, [] (void* o, double v) { static_cast<Rec*> (o)->out->push_back (v); });

        for (auto id : c.notes)
        {
            auto e = noteOn (id);
            network.handleVezuEvent (e);
        }

        // The note-on itself was the first modulation call.
        juce::AudioBuffer<float> buffer (2, 64);
        // The block has the prepared 64 samples and 2 channels and carries no events, so the
        // reader goes on with the id of the last note.
        ProcessDataDyn d{ const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, 64, 0, 2 };

        // Starts at 1 because the note-on was call 0.
        for (int i = 1; i < c.numModulationCalls; ++i)
            network.process (d);

        EXPECT_EQ (read, c.read);
    }
}

// Event ids outnumber the rows of the storage. 1029 is 5 + 1024 and falls on the row of id 5, so
// an entry has to know which id it belongs to.
TEST (EventData, EventIdsThatShareARowStayApart)
{
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    ControllerHolder holder (mc.controller());

    auto midi = makeNode ("midi", "container.midichain");
    midi.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (makeNode ("r", "routing.event_data_reader"), nullptr);
    DspNetwork network (makeNetwork ("net", { midi }), &holder);
    network.setNumChannels (2);
    network.prepareToPlay (44100.0, 64);

    auto manager = GlobalRoutingManager::getOrCreate (mc.controller());
    // The order counts: the second write takes over the row, and 0.25 is gone by the time the
    // reader looks. The reader has no SlotIndex in its tree, and its default matches the slot 0
    // used here.
    manager->writeEventData (5, 0, 0.25);
    manager->writeEventData (1029, 0, 0.75);

    std::vector<double> read;
    auto* reader = dynamic_cast<InterpretedModNode*> (network.getNodeWithId ("r"));
    reader->getParameterHolder()->base = new parameter::dynamic_base (
        &read, [] (void* o, double v) { static_cast<std::vector<double>*> (o)->push_back (v); });

    // Id 5 goes first. If the row were read without comparing ids, it would send 0.75 for the
    // wrong note and the log would hold two entries.
    for (uint16_t id : { 5, 1029 })
    {
        auto e = noteOn (id);
        network.handleVezuEvent (e);
    }

    // Id 1029 took the entry of id 5: the reader of 5 got nothing, the reader of 1029 its value.
    EXPECT_EQ (read, (std::vector<double>{ 0.75 }));
}

// Both nodes depend on where they stand: inside a container that passes MIDI, and under a holder
// that leads to a routing manager. Each need is left out in turn, and the last case has both.
TEST (EventData, PreparingFailsWithoutAMidiContextOrARoutingManager)
{
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    ControllerHolder holder (mc.controller());

    struct Case
    {
        const char* what;
        const char* path;
        bool inMidiChain, withController;
        // The error code the network keeps for the node, 0 when preparing succeeded.
        int expected;
    };

    const Case cases[] = {
        { "writer outside a MIDI context", "routing.event_data_writer", false, true, Error::NoMatchingParent },
        { "reader outside a MIDI context", "routing.event_data_reader", false, true, Error::NoMatchingParent },
        { "reader without a routing manager", "routing.event_data_reader", true, false, Error::NoGlobalRoutingManager },
        { "writer without a routing manager", "routing.event_data_writer", true, false, Error::NoGlobalRoutingManager },
        { "both there", "routing.event_data_reader", true, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto node = makeNode ("n", c.path);
        // Copies the handle, not the node, so without a MIDI chain the network is built straight
        // from it; the chain below takes its place as the outer tree when the case asks for one.
        auto tree = node;

        if (c.inMidiChain)
        {
            tree = makeNode ("midi", "container.midichain");
            tree.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (node, nullptr);
        }

        testing::TestHolder bare;
        // The bare holder gives the network no main controller, and without that there is no way
        // to a routing manager.
        DspNetwork network (makeNetwork ("net", { tree }), c.withController ? &holder : &bare);
        network.setNumChannels (2);
        // A failed prepare does not throw. The error is recorded for the node and has to be read
        // from the error handler afterwards.
        EXPECT_NO_THROW (network.prepareToPlay (44100.0, 64));
        EXPECT_EQ (network.getErrorHandler().getErrorForNode (network.getNodeWithId ("n")).code, c.expected);

        if (c.expected == Error::NoGlobalRoutingManager)
        {
            // The node's id comes before the text, so the message shows which node failed.
            EXPECT_EQ (network.getErrorHandler().getErrorMessageForNode (network.getNodeWithId ("n")),
                       "n - No global routing manager present.");
        }
    }
}

// Needs no holder: the slot belongs to the network itself, not to the routing manager.
TEST (PublicMod, TakesTheNetworksSlotAtPrepareAndMarksOnlyChanges)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork network (makeNetwork ("net", { makeNode ("p", "routing.public_mod") }));
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("public_mod", PropertyIds::IsPublicMod));

    auto* node = network.getNodeWithId ("p");
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->getNodeDescription(), "Creates a modulation signal slot in the compiled node / nested network");

    network.setNumChannels (2);
    network.prepareToPlay (44100.0, 64);

    // Gives the same object the node took when it was prepared, so what the node writes can be
    // seen here.
    auto slot = network.getSharedObject<PublicModSlot>();
    // Lowers the flag in case preparing raised it, so that the next check speaks for the call
    // alone.
    slot->changed = false;

    node->getParameterFromIndex (0)->getDynamicParameter()->call (0.4);
    // Reads and lowers the flag in one atomic step, so a change arriving in between would not be
    // lost. It also leaves the flag down for the second call.
    EXPECT_TRUE (slot->changed.exchange (false));
    EXPECT_EQ (slot->value.load(), 0.4);

    // The same 0.4 again is not a change, so the flag stays down and a reader of the slot has
    // nothing new to pass on.
    node->getParameterFromIndex (0)->getDynamicParameter()->call (0.4);
    EXPECT_FALSE (slot->changed.load());
}

} // namespace
} // namespace radedodade::routing
