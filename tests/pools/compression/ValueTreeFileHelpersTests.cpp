// Compressed value-tree files and state texts: round trips, the invalid tree, and damaged or
// hostile data read through the checked reader.

#include "pools/compression/ValueTreeFileHelpers.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

juce::ValueTree sampleTree()
{
    juce::ValueTree v ("Preset");
    v.setProperty ("Name", "Clean", nullptr);
    v.setProperty ("Gain", 0.5, nullptr);
    juce::ValueTree child ("Module");
    child.setProperty ("ID", "Cab", nullptr);
    v.addChild (child, -1, nullptr);
    return v;
}

juce::MemoryBlock zlibOf (const void* data, size_t size)
{
    juce::MemoryOutputStream mos;

    {
        juce::GZIPCompressorOutputStream zipper (mos, 9, 15);
        zipper.write (data, size);
    }

    return mos.getMemoryBlock();
}

TEST (ValueTreeFileHelpers, TreesRoundTripThroughFilesAndText)
{
    const auto tree = sampleTree();
    const auto file = juce::File::createTempFile ("tree").getChildFile ("sub").getChildFile ("tree.dat");

    ASSERT_TRUE (ValueTreeFileHelpers::writeCompressed (tree, file).wasOk());
    EXPECT_TRUE (ValueTreeFileHelpers::readCompressed (file).isEquivalentTo (tree));
    EXPECT_TRUE (
        ValueTreeFileHelpers::fromBase64Text (ValueTreeFileHelpers::toCompressedBase64 (tree)).isEquivalentTo (tree));

    // The invalid tree is written as an empty type and reads back invalid.
    ASSERT_TRUE (ValueTreeFileHelpers::writeCompressed ({}, file).wasOk());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (ValueTreeFileHelpers::readCompressed (file).isValid());

    file.getParentDirectory().getParentDirectory().deleteRecursively();
}

TEST (ValueTreeFileHelpers, DamagedOrHostileDataGivesAnInvalidTree)
{
    juce::MemoryOutputStream tree;
    sampleTree().writeToStream (tree);
    const auto good = zlibOf (tree.getData(), tree.getDataSize());

    // A tree stream that claims a hundred million properties after its type name.
    juce::MemoryOutputStream hostile;
    hostile.writeString ("Preset");
    hostile.writeCompressedInt (100000000);
    hostile.writeString ("Name");

    const char noise[] = "this is no value tree stream at all";
    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock(),
        juce::MemoryBlock (noise, sizeof (noise)),              // no zlib stream
        juce::MemoryBlock (good.getData(), good.getSize() / 2), // cut short
        zlibOf (noise, sizeof (noise)),                         // zlib, but no tree
        zlibOf (hostile.getData(), hostile.getDataSize()),      // hostile counts
        zlibOf (tree.getData(), tree.getDataSize() - 3),        // tree stream cut short
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (ValueTreeFileHelpers::readCompressed (c.getData(), c.getSize()).isValid()) << c.getSize();
        EXPECT_FALSE (ValueTreeFileHelpers::fromBase64Text (c.toBase64Encoding()).isValid()) << c.getSize();
    }

    EXPECT_FALSE (ValueTreeFileHelpers::fromBase64Text ("%%% not base64 %%%").isValid());
    EXPECT_FALSE (ValueTreeFileHelpers::readCompressed (juce::File ("/nonexistent/tree.dat")).isValid());
    EXPECT_TRUE (ValueTreeFileHelpers::readCompressed (good.getData(), good.getSize()).isEquivalentTo (sampleTree()));
}

} // namespace
} // namespace vezu
