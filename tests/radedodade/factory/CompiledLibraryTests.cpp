/*
 * Exercises a static library of node entries from both sides: by asking it to fill bare OpaqueNode
 * objects, and by binding interpreted nodes to its entries. Entries are addressed by index, so the
 * order of the addEntry calls fixes the numbers used in the tests. The small node types report
 * through their description or through static counters, because the objects themselves are created
 * inside the library's initialisers. In each test the library is declared before the nodes bound
 * to it, so it outlives them and can still receive the call they make on destruction.
 */
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/data/OpaqueNodeDataHolder.h"
#include "radedodade/factory/CompiledLibrary.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

// The voice count shows only in the description, "poly" above one voice and "mono" otherwise. That
// lets a test tell from the filled OpaqueNode which of an entry's two initialisers ran.
template <int NV> struct CompiledNode
{
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId() { return "compiled"; }
    static const char* getDescription() { return NV > 1 ? "poly" : "mono"; }
    void process (ProcessDataDyn&) {}
    void setValue (double) {}

    void createParameters (ParameterDataList& list)
    {
        list.add (createParameterData<&CompiledNode::setValue> (*this, 0, "Value"));
    }
};

/** Entries: 0 both forms, 1 only a poly form, 2 a mono form with a modulation output and one
    slider pack, 3 a network carried as data. */
struct TestLibrary : public dll::StaticLibraryHostFactory
{
    TestLibrary()
    {
        Entry both;
        both.id = "both";
        both.monophonic = [] (OpaqueNode* o) { o->create<CompiledNode<1>>(); };
        both.polyphonic = [] (OpaqueNode* o) { o->create<CompiledNode<256>>(); };
        addEntry (both);

        Entry polyOnly;
        polyOnly.id = "poly_only";
        // The mono initialiser stays unset, so a mono request for index 1 is refused instead of
        // falling back to the poly form.
        polyOnly.polyphonic = both.polyphonic;
        addEntry (polyOnly);

        Entry withData;
        withData.id = "with_data";
        withData.modulationOutput = true;
        withData.monophonic = both.monophonic;
        withData.numDataObjects[1] = 1;
        addEntry (withData);

        Entry network;
        network.id = "net";
        // With neither initialiser set, initOpaqueNode returns false for this entry although index
        // 3 is in range.
        network.networkData = "data";
        addEntry (network);
    }

    void deinitOpaqueNode (OpaqueNode*) override { ++numDeInits; }

    int numDeInits = 0;
};

TEST (StaticLibraryHostFactory, InitialisersAreChosenByPolyphonyAndMarkThePolyVersion)
{
    TestLibrary library;

    struct Case
    {
        int index;
        bool polyphonic, expectFilled;
        const char* description;
        bool expectPolyVersion;
    };

    // The last column depends on the entry, not on the request: entry 0 asked for mono still
    // reports a poly version. Entry 2 asked for poly falls back to its mono form and reports none.
    // Indices 4 and -1 lie just outside the four entries, 0 to 3.
    const Case cases[] = {
        { 0, false, true, "mono", true }, { 0, true, true, "poly", true },  { 1, false, false, "", false },
        { 1, true, true, "poly", true },  { 3, false, false, "", false },   { 4, false, false, "", false },
        { -1, true, false, "", false },   { 2, true, true, "mono", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + (c.polyphonic ? " poly" : " mono"));
        // A new node for each case, so a refused request shows the untouched defaults and not what
        // an earlier case left behind.
        OpaqueNode node;
        EXPECT_EQ (library.initOpaqueNode (&node, c.index, c.polyphonic), c.expectFilled);
        EXPECT_EQ (node.description, c.description);
        EXPECT_EQ (node.hasPolyVersion, c.expectPolyVersion);
    }

    OpaqueNode node;
    library.initOpaqueNode (&node, 2, false);
    EXPECT_EQ (node.numDataObjects[1], 1);
    EXPECT_EQ (library.getWrapperType (2), 1);
    EXPECT_EQ (library.getId (4), "");
    EXPECT_EQ (library.getWrapperType (4), 0);
}

TEST (StaticLibraryHostFactory, ABoundNodeGetsItsParametersAndDataHolderAndTellsTheLibraryWhenItGoes)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    TestLibrary library;

    auto tree = testing::makeNodeTree ("c", "project.with_data");
    network.getValueTree().appendChild (tree, nullptr);

    {
        // This pointer holds the node's last reference. Leaving the block destroys the node, which
        // raises numDeInits from 0 to 1.
        NodeBase::Ptr node = new InterpretedModNode (&network, tree);
        auto& mod = dynamic_cast<InterpretedModNode&> (*node);
        ASSERT_TRUE (mod.bindToLibrary (library, 2));

        EXPECT_EQ (mod.factory, &library);
        EXPECT_NE (mod.dataHolder, nullptr);
        EXPECT_EQ (node->getNumParameters(), 1);
        EXPECT_EQ (node->getNodeDescription(), "mono");
        EXPECT_EQ (library.numDeInits, 0);
    }

    EXPECT_EQ (library.numDeInits, 1);

    // Without data objects there is no holder.
    NodeBase::Ptr plain = new InterpretedNode (&network, testing::makeNodeTree ("p", "project.both"));
    ASSERT_TRUE (dynamic_cast<InterpretedNode&> (*plain).bindToLibrary (library, 0));
    EXPECT_EQ (dynamic_cast<InterpretedNode&> (*plain).dataHolder, nullptr);
}

/** Records whether its data slot was bound when its parameter's first value arrived. */
struct DataFirstNode
{
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId() { return "data_first"; }
    static const char* getDescription() { return "data first"; }
    // Static because the test has no handle on the object the library creates. Nothing resets
    // them, so they add up over all instances in the process.
    static inline int valuesWithData = 0, valuesWithoutData = 0;
    void process (ProcessDataDyn&) {}
    void setExternalData (const diza::ExternalData&, int) { hasData = true; }
    // The conditional yields the counter itself, not a copy, so the increment lands in the chosen
    // one.
    void setValue (double) { ++(hasData ? valuesWithData : valuesWithoutData); }

    void createParameters (ParameterDataList& list)
    {
        list.add (createParameterData<&DataFirstNode::setValue> (*this, 0, "Value"));
    }

    bool hasData = false;
};

TEST (StaticLibraryHostFactory, ABoundNodesDataIsInPlaceBeforeItsParametersSetValues)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };

    struct Library : public dll::StaticLibraryHostFactory
    {
        Library()
        {
            Entry e;
            e.id = "data_first";
            e.monophonic = [] (OpaqueNode* o) { o->create<DataFirstNode>(); };
            e.numDataObjects[0] = 1;
            addEntry (e);
        }
    } library;

    auto tree = testing::makeNodeTree ("d", "project.data_first");
    network.getValueTree().appendChild (tree, nullptr);
    NodeBase::Ptr node = new InterpretedNode (&network, tree);
    ASSERT_TRUE (dynamic_cast<InterpretedNode&> (*node).bindToLibrary (library, 0));
    ASSERT_NE (dynamic_cast<InterpretedNode&> (*node).dataHolder, nullptr);
    // Without this check the next one would also pass if no value had been sent at all.
    EXPECT_GT (DataFirstNode::valuesWithData, 0);
    EXPECT_EQ (DataFirstNode::valuesWithoutData, 0);
}

} // namespace
} // namespace radedodade
