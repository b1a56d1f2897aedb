// Data slots of nodes: which object a node gets for a slot tree, how "Index" and
// "EmbeddedData" are followed, forced updates between the slots of one holder, filters that
// publish their coefficients into the host's filter data, and the holder of compiled nodes.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestDataNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

namespace radedodade::testing
{
namespace
{

// Builds nodes over a host with tables and filters of its own, edits their slot trees and checks
// which object each node was handed. A slot reads its tree, picks either a host object or its own
// one and passes it on through setExternalData. The test nodes remember what they were given, so a
// test compares current() or the recorded calls with the expected object. The fixture gives each
// test a fresh host and network. The tests also cover what follows from such a switch: undo,
// locking, notices to sibling slots, moved filters and teardown.
template <class Host> struct SlotFixture : public ::testing::Test
{
    // Must stay declared before the network, which takes its address on construction. Members are
    // destroyed in reverse order, so the fixture's network reference is dropped while the host
    // still exists.
    Host host;
    DspNetwork::Ptr network{ new DspNetwork (makeNetwork ("net"), &host) };
};

using TableSlotTest = SlotFixture<DataHost>;

TEST_F (TableSlotTest, ASlotTreeSelectsOwnOrHostData)
{
    struct Case
    {
        // Printed with each failed check, since all rows run through the same loop.
        const char* name;
        juce::var index;       // void: no slot tree at all
        int expectedHostTable; // -1: the own table
    };

    // Numbers and text are both listed because a value tree read back from XML holds its
    // properties as text. Index 5 lies past the host's tables and so falls back to the own table.
    const Case cases[] = { { "fresh node", {}, -1 },
                           { "integer -1", -1, -1 },
                           { "text -1", "-1", -1 },
                           { "text 2", "2", 2 },
                           { "integer 0", 0, 0 },
                           { "beyond the host", "5", -1 },
                           { "no Index property", "void", 0 } };

    for (const auto& c : cases)
    {
        // A void index already means that there is no slot tree, so the text "void" stands for a
        // slot tree whose Index is a void value. That value converts to the integer 0, which is
        // why the last row expects host table 0 and not the own table.
        auto tree = c.index.isVoid() ? makeNodeTree ("n")
                                     : slotTreeWith ("Table", c.index.toString() == "void" ? juce::var() : c.index);
        NodeBase::Ptr node (SlotNode::create<data::pimpl::table> (network.get(), tree));
        // The raw pointer stays valid only as long as the reference-counted node above holds the
        // object.
        auto* n = static_cast<SlotNode*> (node.get());

        auto* expected = c.expectedHostTable >= 0 ? host.tables[c.expectedHostTable].get() : n->slot->getOwnData();
        EXPECT_EQ (n->current(), expected) << c.name;
        // The second part of a record is the slot index passed with the data. These nodes have a
        // single slot, so it is 0.
        EXPECT_EQ (n->records.back().second, 0) << c.name;
        EXPECT_EQ (n->records.back().first.numSamples, vezu::SampleLookupTable::lookupSize) << c.name;

        if (c.index.isVoid())
        {
            // A fresh node gets the whole path, with both properties at the integer -1.
            auto slot = tree.getChildWithName (PropertyIds::ComplexData).getChildWithName ("Tables").getChild (0);
            ASSERT_TRUE (slot.hasType ("Table"));
            // The type is checked apart from the value because the text "-1" would also convert to
            // -1 and pass the next check.
            EXPECT_TRUE (slot[PropertyIds::Index].isInt());
            EXPECT_EQ ((int) slot[PropertyIds::Index], -1);
            EXPECT_EQ ((int) slot[PropertyIds::EmbeddedData], -1);
        }
    }
}

TEST_F (TableSlotTest, IndexChangesSwitchTheNodesDataAndUndoSwitchesBack)
{
    // Switched on before the first edit, so that both Index changes below are recorded.
    network->setEnableUndoManager (true);
    NodeBase::Ptr node (SlotNode::create<data::pimpl::table> (network.get(), makeNodeTree ("n")));
    auto* n = static_cast<SlotNode*> (node.get());
    auto* own = n->slot->getOwnData();
    auto slot = n->slot->getSlotTree();

    slot.setProperty (PropertyIds::Index, 1, network->getUndoManager());
    EXPECT_EQ (n->current(), host.tables[1].get());
    // The slot holds one object, so asking for table 5 returns the same linked table as asking for
    // table 0.
    EXPECT_EQ (n->slot->getTable (5), host.tables[1].get()) << "the slot's getters ignore the index";
    EXPECT_EQ (n->slot->getSliderPack (0), nullptr);
    EXPECT_EQ (n->slot->getNumDataObjects (DataType::Table), 1);
    EXPECT_EQ (n->slot->getNumDataObjects (DataType::Filter), 0);

    // Splits the two edits. In a single transaction the undo below would revert both and leave
    // Index at -1 with the own table, instead of stepping from -1 back to 1.
    network->getUndoManager()->beginNewTransaction();
    slot.setProperty (PropertyIds::Index, -1, network->getUndoManager());
    EXPECT_EQ (n->current(), own);

    network->getUndoManager()->undo();
    EXPECT_EQ (n->current(), host.tables[1].get());
    EXPECT_EQ ((int) slot[PropertyIds::Index], 1);
}

TEST (DataSlotUndo, AnObjectHandedOverWithoutALiveNodeHasNoUndoManager)
{
    // Adds a main controller to the plain data host, because the undo manager given to a linked
    // table comes from there.
    struct ControlledHost : public DataHost
    {
        vezu::MainController* getHolderMainController() override { return mc.controller(); }
        vezu::test::BareModuleHost mc;
    } host;

    DspNetwork::Ptr network (new DspNetwork (makeNetwork ("net"), &host));
    NodeBase::Ptr node (SlotNode::create<data::pimpl::table> (network.get(), makeNodeTree ("n")));
    auto* n = static_cast<SlotNode*> (node.get());
    auto slot = n->slot->getSlotTree();
    auto* controlUndo = host.mc.host()->getControlUndoManager();

    slot.setProperty (PropertyIds::Index, 1, nullptr);
    ASSERT_EQ (n->current(), host.tables[1].get());
    // While the slot is bound to a live node, the hand-over also gives the table the controller's
    // undo manager.
    EXPECT_EQ (host.tables[1]->getUndoManager (true), controlUndo);

    // The link to the node is gone: the next hand-over takes the controller's undo manager away.
    n->slot->bindToNode (nullptr);
    // Sent synchronously, so the slot has handed the table over again before the next line looks
    // at the records.
    host.tables[1]->getUpdater().sendContentChange (juce::sendNotificationSync, 0);
    EXPECT_EQ (n->records.back().first.obj, host.tables[1].get()) << "handed over again";
    EXPECT_EQ (host.tables[1]->getUndoManager (true), nullptr);
}

TEST_F (TableSlotTest, AnIndexSwitchHoldsTheWriteLocksOfTheOldAndTheNewObject)
{
    // A node may be reading its old object under that object's lock while the record changes.
    struct LockProbe : public SlotNode
    {
        using SlotNode::SlotNode;

        void setExternalData (const diza::ExternalData& d, int index) override
        {
            // Runs before the base class stores the new record, so current() still returns the
            // object being replaced. It is null while nothing has been handed over yet.
            if (auto* old = current())
                oldLockHeld.push_back (old->getDataLock().writeAccessIsLockedByCurrentThread());

            // Must come last: it replaces the record from which current() reads the old object.
            SlotNode::setExternalData (d, index);
        }

        std::vector<bool> oldLockHeld;
    };

    // Assembled by hand so that the overridden setExternalData is the one called. The slot needs
    // the node's reference, so the node comes first, then the slot, and the binding follows once
    // the node owns the slot.
    auto* probe = new LockProbe (network.get(), makeNodeTree ("n"));
    NodeBase::Ptr node (probe);
    probe->slot = std::make_unique<data::pimpl::table> (*probe, 0);
    probe->slot->bindToNode (probe);
    auto slot = probe->slot->getSlotTree();

    // Up and down in address order, back to the own table, and a content change of the same one.
    for (const int index : { 2, 0, 1, -1, 1 })
        slot.setProperty (PropertyIds::Index, index, nullptr);

    // Index is 1 by now, so the old and the new object are the same table, and its lock must still
    // be held during this hand-over.
    host.tables[1]->setPoints (line (0.0f, 1.0f));

    EXPECT_EQ (probe->current(), host.tables[1].get());
    // Five index switches and one content change make six hand-overs. Binding may add more, so
    // this is a lower bound; it also keeps the check below from passing on an empty list.
    EXPECT_GE (probe->oldLockHeld.size(), 6u);
    EXPECT_EQ (std::count (probe->oldLockHeld.begin(), probe->oldLockHeld.end(), false), 0);
}

TEST_F (TableSlotTest, OwnContentIsMirroredIntoEmbeddedDataAndRestoredFromIt)
{
    NodeBase::Ptr node (SlotNode::create<data::pimpl::table> (network.get(), makeNodeTree ("n")));
    auto* n = static_cast<SlotNode*> (node.get());
    auto* own = static_cast<vezu::SampleLookupTable*> (n->slot->getOwnData());
    auto slot = n->slot->getSlotTree();

    // The edit is made on the table itself, and the slot copies the resulting text into its tree.
    own->setPoints (line (1.0f, 0.0f));
    const auto falling = own->toBase64String();
    EXPECT_EQ (slot[PropertyIds::EmbeddedData].toString(), falling);

    // A stored network brings the text of another curve: the own table loads it.
    vezu::SampleLookupTable other;
    // A free-standing table serves to produce valid text for a curve that differs from the own
    // one.
    other.setPoints (line (0.25f, 0.75f));
    slot.setProperty (PropertyIds::EmbeddedData, other.toBase64String(), nullptr);
    EXPECT_EQ (own->toBase64String(), other.toBase64String());
    EXPECT_TRUE (n->slot->getLastEmbeddedDataError().isEmpty());

    // Text the table refuses (not base-64, a value that is not finite) leaves it as it was and
    // is reported.
    const auto before = own->toBase64String();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // These bytes encode to well-formed base-64, so this text gets past decoding and has to be
    // refused for the value in the middle.
    const float withNaN[] = { 0.0f, nan, 0.5f };

    for (auto bad :
         { juce::String ("not base64 !!"), juce::MemoryBlock (withNaN, sizeof (withNaN)).toBase64Encoding() })
    {
        slot.setProperty (PropertyIds::EmbeddedData, bad, nullptr);
        EXPECT_EQ (own->toBase64String(), before) << bad;
        EXPECT_EQ (n->slot->getLastEmbeddedDataError(), bad);
    }

    // A linked host table's edits never touch "EmbeddedData".
    slot.setProperty (PropertyIds::Index, 0, nullptr);
    // Taken after the switch to host table 0, so that only the edit on the next line could make a
    // difference.
    const auto stored = slot[PropertyIds::EmbeddedData];
    host.tables[0]->setPoints (line (0.5f, 0.5f));
    EXPECT_EQ (slot[PropertyIds::EmbeddedData], stored);
    EXPECT_EQ (n->current(), host.tables[0].get());
}

using ForcedUpdateTest = SlotFixture<ForcedUpdateHost>;

TEST_F (ForcedUpdateTest, AnIndexChangeReResolvesTheOtherSlotsOfThatKindButNotMinusOne)
{
    // The slots differ in what the update may reach: a makes the change, b shares its kind, c
    // shares the kind but sits at -1, and f has the same index as b but another kind.
    NodeBase::Ptr a (SlotNode::create<data::pimpl::table> (network.get(), slotTreeWith ("Table", 0)));
    NodeBase::Ptr b (SlotNode::create<data::pimpl::table> (network.get(), slotTreeWith ("Table", 1)));
    NodeBase::Ptr c (SlotNode::create<data::pimpl::table> (network.get(), slotTreeWith ("Table", -1)));
    NodeBase::Ptr f (SlotNode::create<data::pimpl::filter> (network.get(), slotTreeWith ("Filter", 1)));
    auto* na = static_cast<SlotNode*> (a.get());
    auto* nb = static_cast<SlotNode*> (b.get());
    auto* nc = static_cast<SlotNode*> (c.get());
    auto* nf = static_cast<SlotNode*> (f.get());

    // Every slot registers with the host, including the one at -1 and the filter slot. Whether an
    // update concerns a slot is decided later.
    EXPECT_EQ (host.getNumForcedUpdateListeners(), 4);
    EXPECT_EQ (nb->current(), host.tables[1].get());

    // The host's table 1 is replaced; b follows once another table slot changes.
    host.tables.set (1, new vezu::SampleLookupTable());
    host.filters.set (1, new vezu::FilterDataObject());
    // Counted after the replacement and before the change, so any extra record must come from the
    // forced update.
    const auto recordsOfC = nc->records.size();
    const auto recordsOfF = nf->records.size();

    na->slot->getSlotTree().setProperty (PropertyIds::Index, 2, nullptr);

    EXPECT_EQ (na->current(), host.tables[2].get());
    // The array now holds the new table at 1, so this passes only if b looked its index up again.
    EXPECT_EQ (nb->current(), host.tables[1].get());
    EXPECT_EQ (nc->records.size(), recordsOfC) << "a slot at -1 keeps its own table";
    EXPECT_EQ (nf->records.size(), recordsOfF) << "slots of another kind are left alone";
}

TEST (ForcedUpdateHolder, ListsListenersOnceSkipsTheSourceAndSurvivesRemovalDuringTheWalk)
{
    struct Probe : public diza::ExternalDataHolderWithForcedUpdate::ForcedUpdateListener
    {
        void onForcedUpdate (DataType t, int index) override
        {
            // Stored before the callback runs, so a listener that removes itself still shows its
            // call.
            calls.push_back ({ t, index });

            if (onCall)
                onCall();
        }

        std::vector<std::pair<DataType, int>> calls;
        std::function<void()> onCall;
    };

    ForcedUpdateHost host;
    Probe a, b, c;
    host.addForcedUpdateListener (&a);
    host.addForcedUpdateListener (&a);
    host.addForcedUpdateListener (&b);
    host.addForcedUpdateListener (&c);
    // Three, not four: adding a for the second time has no effect.
    EXPECT_EQ (host.getNumForcedUpdateListeners(), 3);

    // Makes a take itself off the list in the middle of the walk. c was added after it and must
    // still be reached.
    a.onCall = [&] { host.removeForcedUpdateListener (&a); };
    // b is passed as the source and therefore gets no call.
    host.sendForcedUpdate (&b, DataType::Filter, 2);

    EXPECT_EQ (a.calls.size(), 1u);
    EXPECT_TRUE (b.calls.empty());
    ASSERT_EQ (c.calls.size(), 1u);
    EXPECT_EQ (c.calls[0], std::make_pair (DataType::Filter, 2));
    EXPECT_EQ (host.getNumForcedUpdateListeners(), 2);

    {
        // Goes out of scope without being removed, which leaves an entry in the host's list whose
        // listener no longer exists.
        Probe gone;
        host.addForcedUpdateListener (&gone);
    }

    host.sendForcedUpdate (nullptr, DataType::Table, 0); // the dead entry is skipped
    // With a null source nobody is left out, so b gets its first call here.
    EXPECT_EQ (b.calls.size(), 1u);
}

using FilterPublishingTest = SlotFixture<DataHost>;

TEST_F (FilterPublishingTest, ThreeFilterNodesPublishIntoTheHostsFilterDataByIndex)
{
    std::vector<NodeBase::Ptr> nodes;

    for (int i = 0; i < 3; ++i)
    {
        nodes.push_back (new FilterNode (network.get(), slotTreeWith ("Filter", i)));
        // Gives the nodes the distinct gains 2, 3 and 4, so a coefficient read from the wrong
        // filter data would show.
        static_cast<FilterNode*> (nodes.back().get())->gain = 2.0 + i;
    }

    for (int i = 0; i < 3; ++i)
    {
        auto* node = static_cast<FilterNode*> (nodes[(size_t) i].get());
        auto& fd = *host.filters[i];
        ASSERT_EQ (fd.getNumFilters(), 1) << i;
        EXPECT_EQ (fd.indexOf (node), 0);
        EXPECT_EQ (node->getExternalData().obj, &fd);
        EXPECT_EQ (node->slot.getOwnObject()->getNumFilters(), 0) << "the own object lost the filter";

        // Only leaves a notice pending. The synchronous display message below delivers it, and the
        // coefficients are read after that; node 1, for example, must then show 3.
        node->sendCoefficientUpdate();
        EXPECT_EQ (fd.getUpdater().getPendingType(), vezu::ComplexDataUIUpdaterBase::EventType::DisplayPosition);

        fd.sendDisplayPositionMessage (0.0f, juce::sendNotificationSync, true);
        EXPECT_FLOAT_EQ (fd.getCoefficients (0).coefficients.coefficients[0], (float) (2.0 + i));
    }

    // Switching back to the own object moves the filter there.
    auto* first = static_cast<FilterNode*> (nodes[0].get());
    // At -1 the filter leaves host data 0 and is listed in the own object again, so it is never in
    // both.
    first->slot.getSlotTree().setProperty (PropertyIds::Index, -1, nullptr);
    EXPECT_EQ (host.filters[0]->getNumFilters(), 0);
    EXPECT_EQ (first->slot.getOwnObject()->getNumFilters(), 1);
}

// Removing the detached nodes also drops the host's links to filters that no longer exist.
TEST_F (FilterPublishingTest, ClearingDetachedNodesDropsTheHostsLinksToFiltersThatHaveGone)
{
    struct Filter : public vezu::FilterDataObject::Broadcaster
    {
        vezu::FilterDataObject::CoefficientRecord getDisplayCoefficients() const override { return {}; }
    };

    Filter kept;
    // Held by pointer so that it can be destroyed while the host's filter data still lists it.
    auto gone = std::make_unique<Filter>();

    for (auto* f : host.filters)
    {
        // Added ahead of the kept filter, which therefore moves from position 1 to 0 once the dead
        // link is dropped.
        f->addFilter (gone.get());
        f->addFilter (&kept);
    }

    gone.reset();
    // The first flag clears the chain and the second removes detached nodes. The dead links are
    // dropped only with the second, so both entries are still counted here.
    network->clear (true, false);
    EXPECT_EQ (host.filters[0]->getNumFilters(), 2) << "clearing the chain alone deletes no node";

    network->clear (false, true);

    for (auto* f : host.filters)
    {
        EXPECT_EQ (f->getNumFilters(), 1);
        EXPECT_EQ (f->indexOf (&kept), 0);
    }

    for (auto* f : host.filters)
        f->removeFilter (&kept);
}

TEST_F (FilterPublishingTest, DisplayNoticesFromAnotherThreadDoNotRaceAnObjectSwitch)
{
    NodeBase::Ptr node (new FilterNode (network.get(), slotTreeWith ("Filter", 0)));
    auto* f = static_cast<FilterNode*> (node.get());

    std::atomic<bool> done{ false };
    std::thread setter (
        [&]
        {
            while (!done.load())
                f->sendCoefficientUpdate();
        });

    // Cycles through 0, 1 and -1. The last step is i = 199 with 199 % 3 = 1, so the node must end
    // on host filter 1.
    for (int i = 0; i < 200; ++i)
        f->slot.getSlotTree().setProperty (PropertyIds::Index, i % 3 == 2 ? -1 : i % 3, nullptr);

    done = true;
    // Joined before the final check, and before the flag that the thread reads by reference goes
    // out of scope.
    setter.join();
    EXPECT_EQ (f->getFilterDataObject(), host.filters[1].get());
}

TEST_F (TableSlotTest, AHostTableWithoutFreeListenerSlotsStillReachesTheNode)
{
    struct Listener : public vezu::ComplexDataUIUpdaterBase::EventListener
    {
        void onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType, juce::var) override {}
    };

    // Held by pointer because the updater is given their addresses, which must not move when the
    // vector grows.
    std::vector<std::unique_ptr<Listener>> others;

    // Fills up to the limit by the updater's own count, so listeners already registered are
    // included.
    while (host.tables[0]->getUpdater().getNumEventListeners() < vezu::ComplexDataUIUpdaterBase::maxListeners)
    {
        others.push_back (std::make_unique<Listener>());
        host.tables[0]->getUpdater().addEventListener (others.back().get());
    }

    // Created only once the list is full, so the link to the table must not depend on getting a
    // listener place.
    NodeBase::Ptr node (SlotNode::create<data::pimpl::table> (network.get(), slotTreeWith ("Table", 0)));
    EXPECT_EQ (static_cast<SlotNode*> (node.get())->current(), host.tables[0].get());
}

/** A data node that editors may hold weakly. */
struct WeaklyHeldNode : public data::base, public mothernode
{
    static juce::Identifier getNodeTypeId() { return "weakly_held"; }
    void setExternalData (const diza::ExternalData&, int) override {}
};

/** A slot that looks at a weak reference to its node while it goes. */
struct TeardownProbeSlot : public data::dynamic::sliderpack
{
    TeardownProbeSlot (WeaklyHeldNode& n, int index) : sliderpack (n, index), node (&n) {}
    // Runs before the base slot is torn down and stores whether the weak reference still found the
    // node.
    ~TeardownProbeSlot() override { nodeSeenAtTeardown = node.get() != nullptr; }

    juce::WeakReference<mothernode> node;
    // Static because it is read after the slot has been destroyed. It starts as true, so the test
    // fails if the destructor never stores a result.
    static inline bool nodeSeenAtTeardown = true;
};

TEST (DataNodeTeardown, WeakReferencesToTheNodeReadNullBeforeItsSlotGoes)
{
    juce::WeakReference<mothernode> editorsReference;

    {
        wrap::data<WeaklyHeldNode, TeardownProbeSlot> object;
        // Taken from outside the wrapper, as an editor would do, and kept beyond the wrapper's
        // lifetime.
        editorsReference = &object.node;
        ASSERT_NE (editorsReference.get(), nullptr);
        TeardownProbeSlot::nodeSeenAtTeardown = true;
    }

    EXPECT_FALSE (TeardownProbeSlot::nodeSeenAtTeardown);
    EXPECT_EQ (editorsReference.get(), nullptr);
}

} // namespace
} // namespace radedodade::testing
