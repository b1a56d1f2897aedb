// The data holder of compiled nodes: one slot per declared object, initial records with running
// indexes across kinds, getters by kind and index, and forced updates among its slots.

#include "radedodade/core/OpaqueNode.h"
#include "support/radedodade/TestDataNodes.h"

namespace radedodade::testing
{
namespace
{

/** A compiled node object that remembers the records it got. */
struct DataUser
{
    void process (ProcessDataDyn&) {}

    // Keeps just the kind and the index, so whole call sequences can be compared with a list of
    // pairs.
    void setExternalData (const diza::ExternalData& d, int index) { calls.push_back ({ d.dataType, index }); }

    std::vector<std::pair<DataType, int>> calls;
};

struct OpaqueNodeDataHolderTest : public ::testing::Test
{
    OpaqueNodeDataHolderTest()
    {
        // The object and its counts must be in place before a holder is built, because the holder
        // creates its slots from them. Here that gives one table, two slider packs and one display
        // buffer.
        node.create<DataUser>();
        const int counts[5] = { 1, 2, 0, 0, 1 };
        std::copy (std::begin (counts), std::end (counts), node.numDataObjects);
    }

    // The object lives inside the node, so the reference is valid as long as the node keeps it.
    DataUser& user() { return *static_cast<DataUser*> (node.getObjectPtr()); }

    DataHost host;
    DspNetwork::Ptr network{ new DspNetwork (makeNetwork ("net"), &host) };
    NodeBase::Ptr wrapper{ new TestNode (network.get(), makeNodeTree ("compiled")) };
    OpaqueNode node;
};

TEST_F (OpaqueNodeDataHolderTest, InitialRecordsCarryRunningIndexesAndGettersCountByKind)
{
    OpaqueNodeDataHolder holder (node, wrapper.get());

    // The index does not restart with each kind: the table takes 0, the packs take 1 and 2, and
    // the buffer takes 3.
    const std::vector<std::pair<DataType, int>> expected = {
        { DataType::Table, 0 }, { DataType::SliderPack, 1 }, { DataType::SliderPack, 2 }, { DataType::DisplayBuffer, 3 }
    };
    EXPECT_EQ (user().calls, expected);

    ASSERT_EQ (holder.getNumSlots(), 4);
    EXPECT_EQ (holder.getNumDataObjects (DataType::SliderPack), 2);
    EXPECT_EQ (holder.getNumDataObjects (DataType::Filter), 0);
    EXPECT_FALSE (holder.providesSharedData());
    // Pack 1 within its kind is slot 2 overall, because the table occupies slot 0.
    EXPECT_EQ (holder.getSliderPack (1), holder.getSlot (2)->getLinkedData());
    EXPECT_EQ (holder.getSliderPack (2), nullptr);
    EXPECT_EQ (holder.getFilterData (0), nullptr);
    EXPECT_NE (holder.getDisplayBuffer (0), nullptr);

    // The slot trees are the wrapper's, one per object of each kind.
    auto complexData = wrapper->getValueTree().getChildWithName (PropertyIds::ComplexData);
    EXPECT_EQ (complexData.getChildWithName ("SliderPacks").getNumChildren(), 2);
    EXPECT_EQ (complexData.getChildWithName ("DisplayBuffers").getNumChildren(), 1);

    // Later changes carry the index within the kind.
    user().calls.clear();
    // Resizing this pack notifies the object again. The same slot was announced as 2 at the start
    // and now reports 1, its place among the packs.
    holder.getSlot (2)->getSlotTree().setProperty (PropertyIds::NumParameters, 4, nullptr);
    ASSERT_FALSE (user().calls.empty());
    EXPECT_EQ (user().calls.back(), std::make_pair (DataType::SliderPack, 1));
}

TEST_F (OpaqueNodeDataHolderTest, AnIndexChangeReResolvesTheHoldersOtherSlotsOfThatKind)
{
    const int counts[5] = { 3, 0, 0, 0, 0 };
    std::copy (std::begin (counts), std::end (counts), node.numDataObjects);

    // The trees have to exist before the holder is built, so that its slots start at 0, 1 and -1
    // instead of with fresh trees.
    auto tables = wrapper->getValueTree()
                      .getOrCreateChildWithName (PropertyIds::ComplexData, nullptr)
                      .getOrCreateChildWithName ("Tables", nullptr);

    for (int index : { 0, 1, -1 })
    {
        juce::ValueTree t ("Table");
        t.setProperty (PropertyIds::Index, index, nullptr);
        tables.appendChild (t, nullptr);
    }

    OpaqueNodeDataHolder holder (node, wrapper.get());
    EXPECT_EQ (holder.getNumForcedUpdateListeners(), 3);
    EXPECT_EQ (holder.getTable (1), host.tables[1].get());

    host.tables.set (1, new vezu::SampleLookupTable());
    auto* third = holder.getTable (2);
    // Drops the initial records, leaving only the calls caused by the change below.
    user().calls.clear();

    holder.getSlot (0)->getSlotTree().setProperty (PropertyIds::Index, 2, nullptr);

    EXPECT_EQ (holder.getTable (0), host.tables[2].get());
    EXPECT_EQ (holder.getTable (1), host.tables[1].get()) << "the slot at 1 looked its table up again";
    EXPECT_EQ (holder.getTable (2), third) << "the slot at -1 keeps its own table";

    // One call for the changed slot and one for its sibling at 1. The slot at -1 gets none.
    const std::vector<std::pair<DataType, int>> expected = { { DataType::Table, 0 }, { DataType::Table, 1 } };
    EXPECT_EQ (user().calls, expected);
}

} // namespace
} // namespace radedodade::testing
