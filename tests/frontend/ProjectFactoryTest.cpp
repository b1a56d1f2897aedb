// The compiled network factory of the project and the network data it carries.

#include "frontend/ProjectFactory.h"
#include "radedodade/core/OpaqueNode.h"
#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"
#include "frontend/EmbeddedResourceTable.h"

#include <gtest/gtest.h>

namespace
{

// Walks the tree depth first and adds a node's own index before its children's, so the result
// follows document order and keeps duplicates. A Filter without an Index property reads as 0,
// because an empty var converts to 0.
juce::Array<int> filterIndexes (const juce::ValueTree& v)
{
    juce::Array<int> found;

    if (v.hasType ("Filter"))
        found.add ((int) v["Index"]);

    for (const auto& child : v)
        found.addArray (filterIndexes (child));

    return found;
}

// Counts v itself as well as its descendants at any depth; the path must match in full.
int countNodes (const juce::ValueTree& v, const juce::String& path)
{
    int n = v.hasType ("Node") && v["FactoryPath"].toString() == path ? 1 : 0;

    for (const auto& child : v)
        n += countNodes (child, path);

    return n;
}

} // namespace

TEST (ProjectFactory, ListsScriptFx1AsNetworkDataWithoutCompiledCode)
{
    project::Factory factory;

    ASSERT_EQ (factory.getNumNodes(), 1);
    EXPECT_EQ (factory.getId (0), "script_fx1");
    EXPECT_EQ (factory.getWrapperType (0), 0);
    EXPECT_EQ (factory.getHash (0), -1);
    EXPECT_FALSE (factory.isThirdPartyNode (0));

    // The single node is listed with no data objects of any type, so the loop asks for each type
    // in turn.
    for (int type = 0; type < project::Factory::numDataTypes; ++type)
        EXPECT_EQ (factory.getNumDataObjects (0, type), 0) << type;

    radedodade::OpaqueNode node;
    EXPECT_FALSE (factory.initOpaqueNode (&node, 0, false));
    EXPECT_FALSE (factory.initOpaqueNode (&node, 0, true));
    EXPECT_FALSE (factory.initOpaqueNode (&node, 1, false));
    // The same node went through all three refused calls, so these two checks show that none of
    // them left anything behind in it.
    EXPECT_TRUE (node.isEmpty());
    EXPECT_FALSE (node.hasPolyVersion);

    // Index 1 is one past the only node and -1 lies before it: both give empty or zero answers.
    EXPECT_EQ (factory.getId (1), "");
    EXPECT_EQ (factory.getWrapperType (1), 0);
    EXPECT_EQ (factory.getNetworkData (-1), "");

    // The node library knows the description object by its own type.
    const project::script_fx1_networkdata data;
    const radedodade::dll::InterpretedNetworkData& described = data;
    EXPECT_EQ (described.getId(), "script_fx1");
    EXPECT_FALSE (described.isModNode());
    EXPECT_EQ (described.getNetworkData(), factory.getNetworkData (0));
}

TEST (ProjectFactory, NetworkDataUnpacksToTheFactoryCopyOfTheNetwork)
{
    const project::Factory factory;
    const auto text = factory.getNetworkData (0);
    // Base-64 text from a juce::MemoryBlock starts with its byte count in decimal and a dot, so
    // only digits may come before the first dot.
    EXPECT_TRUE (text.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789"));

    const auto network = project::decodeNetworkData (text);
    ASSERT_TRUE (network.hasType ("Network"));
    EXPECT_EQ (network["ID"].toString(), "script_fx1");
    EXPECT_EQ (network["Version"].toString(), "0.0.0");

    const auto root = network.getChildWithName ("Node");
    EXPECT_EQ (root["FactoryPath"].toString(), "container.chain");
    EXPECT_EQ (countNodes (network, "container.soft_bypass"), 3);
    EXPECT_EQ (countNodes (network, "filters.svf_eq"), 3);

    // The factory copy leaves its filter slots unbound; the copy that runs binds them to 0, 1, 2.
    EXPECT_EQ (filterIndexes (network), juce::Array<int> ({ -1, -1, -1 }));

    auto stream = vezu::EmbeddedResourceTable::getProductTable().createStream (
        vezu::EmbeddedResourceTable::EmbeddedExternalFilesTree);
    juce::MemoryBlock block;
    stream->readIntoMemoryBlock (block);
    juce::ValueTree external;
    // The template argument picks the zstd dictionary, and data packed with a dictionary unpacks
    // only with the same one.
    zstd::ZCompressor<vezu::JavascriptDictionaryProvider> compressor;
    ASSERT_TRUE (compressor.expand (block, external).wasOk());
    // A lookup that finds nothing gives an invalid tree, for which filterIndexes returns an empty
    // array, so the comparison below fails instead of crashing.
    const auto running = external.getChildWithName ("Networks").getChildWithProperty ("ID", "script_fx1");
    EXPECT_EQ (filterIndexes (running), juce::Array<int> ({ 0, 1, 2 }));
}

TEST (ProjectFactory, TextsThatAreNotNetworkDataGiveNoTree)
{
    // The last text has a plausible size field: 11 characters of six bits make 66 bits, enough for
    // the 8 bytes claimed, so its length alone does not rule it out.
    for (const auto* text : { "", "12.", "not base 64 at all", "8.AAAAAAAAAAA" })
        EXPECT_FALSE (project::decodeNetworkData (text).isValid()) << text;
}
