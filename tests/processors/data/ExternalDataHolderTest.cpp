// The complex-data holders of modules: counts per kind, on-demand creation, links between
// holders, count persistence, and the value texts of lookup-table modules.

#include "processors/data/ProcessorWithExternalData.h"

#include "../TestModules.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

using DataType = diza::ExternalData::DataType;

// Lists the counts of kinds 0 to 4 in the order tables, slider packs, audio files, filters,
// display buffers. These are the kinds for which objects can be created, so { 1, 0, 0, 0, 1 }
// means one table and one display buffer.
std::vector<int> countsOf (const diza::ExternalDataHolder& h)
{
    std::vector<int> n;

    for (int i = 0; i < 5; ++i)
        n.push_back (h.getNumDataObjects (static_cast<DataType> (i)));

    return n;
}

struct ExternalDataHolderTest : public ::testing::Test
{
    BareModuleHost mc;
};

TEST_F (ExternalDataHolderTest, CountIdentifiersAndCreationPerKind)
{
    // Kinds 5 and 9 have no name of their own and give the bare "Num". Kind 6 has a name but, as
    // checked below, no object to create.
    const std::pair<int, const char*> names[] = { { 0, "NumTables" },         { 1, "NumSliderPacks" },
                                                  { 2, "NumAudioFiles" },     { 3, "NumFilters" },
                                                  { 4, "NumDisplayBuffers" }, { 5, "Num" },
                                                  { 6, "NumConstantLookup" }, { 9, "Num" } };

    for (auto [kind, name] : names)
    {
        const auto t = static_cast<DataType> (kind);
        EXPECT_EQ (diza::ExternalData::getNumIdentifier (t).toString(), name);

        // The created object belongs to the caller. Null is the normal answer for kinds from 5 up,
        // so the result has to be tested.
        std::unique_ptr<ComplexDataUIBase> object (diza::ExternalData::create (t));
        EXPECT_EQ (object != nullptr, kind < 5) << kind;
    }
}

TEST_F (ExternalDataHolderTest, StaticHoldersReportTheirFixedCounts)
{
    ProcessorWithStaticExternalData both (mc.host(), 1, 0);
    LookupTableProcessor tables (mc.host(), 1);
    SliderPackProcessor packs (mc.host(), 2);

    // Constructed with 1 and 0, this holder reports a display buffer besides its table.
    EXPECT_EQ (countsOf (both), std::vector<int> ({ 1, 0, 0, 0, 1 }));
    EXPECT_EQ (countsOf (tables), std::vector<int> ({ 1, 0, 0, 0, 0 }));
    EXPECT_EQ (countsOf (packs), std::vector<int> ({ 0, 2, 0, 0, 0 }));

    EXPECT_NE (both.getTable (0), nullptr);
    // Index 1 equals the count. A static holder answers null there and doesn't grow, unlike the
    // dynamic one.
    EXPECT_EQ (both.getTable (1), nullptr);
    EXPECT_NE (both.getDisplayBuffer (0), nullptr);
    EXPECT_NE (tables.getTable (0), nullptr);
    EXPECT_EQ (tables.getTable (1), nullptr);
    EXPECT_EQ (tables.getSliderPack (0), nullptr);
    EXPECT_EQ (packs.getTable (0), nullptr);

    // Objects come with the instance's updater and control undo manager.
    EXPECT_EQ (tables.getTable (0)->getUpdater().getGlobalUIUpdater(), mc.host()->getGlobalUIUpdater());
    EXPECT_EQ (tables.getTable (0)->getUndoManager (true), mc.host()->getControlUndoManager());
}

TEST_F (ExternalDataHolderTest, DynamicHoldersCreateOnDemandWithEmptySlotsBefore)
{
    ProcessorWithDynamicExternalData h (mc.host());

    // The holder is empty, so asking for index 3 makes slots 0 to 3 and the count becomes 4.
    // Reading can therefore change the count.
    auto* t = h.getTable (3);
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (h.getNumDataObjects (DataType::Table), 4);
    // The second request finds the slot filled and returns the same object.
    EXPECT_EQ (h.getTable (3), t);

    // Asking for the index equal to the size appends one.
    auto* f0 = h.getFilterData (0);
    EXPECT_NE (f0, nullptr);
    EXPECT_EQ (h.getNumDataObjects (DataType::FilterCoefficients), 1);
    // A negative index gives null and creates nothing.
    EXPECT_EQ (h.getTable (-1), nullptr);
    EXPECT_EQ (h.getNumDataObjects (DataType::ConstantLookUp), 0);
}

TEST_F (ExternalDataHolderTest, LinksShareTheObjectAndRecordOneKeyOnBothSides)
{
    ProcessorWithDynamicExternalData source (mc.host()), dynamicTarget (mc.host());
    LookupTableProcessor single (mc.host(), 1);
    ProcessorWithStaticExternalData fixed (mc.host(), 1, 0);

    auto* shared = source.getTable (0);
    // Called only for its effect: source needs a table at index 1 for the link made from there
    // further down.
    source.getTable (1);

    // On-demand: only an existing own slot is replaced.
    EXPECT_FALSE (dynamicTarget.linkTo (DataType::Table, source, 0, 0));
    EXPECT_EQ (dynamicTarget.getNumDataObjects (DataType::Table), 0);
    // Creates the target's own slot 0, after which the same link that was just refused succeeds.
    dynamicTarget.getTable (0);
    EXPECT_TRUE (dynamicTarget.linkTo (DataType::Table, source, 0, 0));
    EXPECT_EQ (dynamicTarget.getTable (0), shared);

    // Single kind: an own index at the end appends; the other's index must exist.
    EXPECT_FALSE (single.linkTo (DataType::Table, source, 5, 0));
    // The holder has one table, so its own index 1 is the end of the list and the link appends a
    // second entry.
    EXPECT_TRUE (single.linkTo (DataType::Table, source, 1, 1));
    EXPECT_EQ (single.getNumDataObjects (DataType::Table), 2);
    EXPECT_EQ (single.getTable (1), source.getTable (1));

    // Several kinds: never filters, never beyond the list.
    EXPECT_FALSE (fixed.linkTo (DataType::Table, source, 0, 1));
    // Refused by kind, before any question of whether the source has a filter.
    EXPECT_FALSE (fixed.linkTo (DataType::FilterCoefficients, source, 0, 0));
    EXPECT_TRUE (fixed.linkTo (DataType::Table, source, 0, 0));
    EXPECT_EQ (fixed.getTable (0), shared);

    // Three links succeeded, one for each target; the refused ones left no entry.
    ASSERT_EQ (source.getLinks().size(), 3);
    ASSERT_EQ (fixed.getLinks().size(), 1);
    // The link to fixed was made last, so it is the source's last entry, and both sides hold the
    // same key for it.
    EXPECT_EQ (source.getLinks().getLast().key, fixed.getLinks().getFirst().key);
    EXPECT_EQ (single.getLinks().getFirst().index, 1);
}

TEST_F (ExternalDataHolderTest, CountsRoundTripThroughTheState)
{
    ProcessorWithDynamicExternalData saved (mc.host()), restored (mc.host());
    // Asking for index 2 creates three filter slots, which is the count expected in the state.
    saved.getFilterData (2);
    saved.getDisplayBuffer (0);

    juce::ValueTree v ("Processor");
    saved.saveComplexDataCounts (v);
    EXPECT_EQ (static_cast<int> (v["NumFilters"]), 3);
    EXPECT_EQ (static_cast<int> (v["NumDisplayBuffers"]), 1);
    // A kind with no objects writes no property, so an absent count must be read as zero.
    EXPECT_FALSE (v.hasProperty ("NumTables"));

    restored.restoreComplexDataCounts (v);
    // The order is that of countsOf(): three filters at position 3 and one display buffer at
    // position 4.
    EXPECT_EQ (countsOf (restored), std::vector<int> ({ 0, 0, 0, 3, 1 }));

    // A hostile count is bounded instead of creating millions of objects.
    ProcessorWithDynamicExternalData hostile (mc.host());
    hostile.restoreComplexDataCounts (juce::ValueTree ("Processor").setProperty ("NumTables", 100000000, nullptr));
    EXPECT_LE (hostile.getNumDataObjects (DataType::Table), 1024);
}

TEST_F (ExternalDataHolderTest, SettingObjectsStoresOnlyTheKindsClass)
{
    ProcessorWithDynamicExternalData h (mc.host());
    Table::Ptr t (new SampleLookupTable());

    // Setting at index 2 of an empty list appends at 0 and leaves no empty slots before it, unlike
    // asking for a table at a high index.
    h.setComplexDataObject (DataType::Table, 2, t.get());
    EXPECT_EQ (h.getNumDataObjects (DataType::Table), 1); // appended at the end
    EXPECT_EQ (h.getTable (0), t.get());

    h.setComplexDataObject (DataType::SliderPack, 0, t.get()); // wrong class: the slot stays empty
    EXPECT_NE (h.getSliderPack (0), nullptr);
    // The slider pack is one the holder made on demand, not the table passed in. The cast gives
    // both pointers a common type to compare.
    EXPECT_NE (static_cast<ComplexDataUIBase*> (h.getSliderPack (0)), t.get());

    // This kind has no list to store into, so the call leaves the count at zero.
    h.setComplexDataObject (DataType::ConstantLookUp, 0, t.get());
    EXPECT_EQ (h.getNumDataObjects (DataType::ConstantLookUp), 0);
}

TEST_F (ExternalDataHolderTest, LookupTablesShowTheOneRegisteredUnitElsePercent)
{
    // Joins a module and a table holder in one object, so that the owner itself can be registered
    // as a converter's module below.
    struct TableModule final : public TestModule, public LookupTableProcessor
    {
        TableModule (ModuleHost* mc, const juce::String& id)
            : TestModule (mc, "TableModule", id), LookupTableProcessor (mc, 1)
        {
        }
    };

    TableModule owner (mc.host(), "owner");
    // Held by pointer so that it can be destroyed in the middle of the test while its converter is
    // still registered.
    auto a = std::make_unique<TestModule> (mc.host(), "Test", "a");
    TestModule b (mc.host(), "Test", "b");
    auto* table = owner.getTable (0);

    EXPECT_EQ (table->getYValueText (0.5f), "50%");

    // With one converter registered its text replaces the percent value: 0.5 * 2 gives "1 st".
    owner.addYValueConverter ([] (float v) { return juce::String (v * 2.0f) + " st"; }, a.get());
    EXPECT_EQ (table->getYValueText (0.5f), "1 st");

    owner.addYValueConverter ([] (float v) { return juce::String (v) + " Hz"; }, &b);
    EXPECT_EQ (table->getYValueText (0.5f), "50%"); // two units: neither wins

    // Once a is gone and its entry has been cleared out, b's is the only unit left, so the text
    // changes from percent to Hz.
    a.reset();
    owner.removeDeadConverters();
    EXPECT_EQ (table->getYValueText (0.5f), "0.5 Hz");

    owner.addYValueConverter ([] (float) { return juce::String ("own"); }, &owner);
    EXPECT_EQ (table->getYValueText (0.5f), "0.5 Hz"); // the own converter is only the default
}

} // namespace
} // namespace vezu::test
