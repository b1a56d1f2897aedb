// The network forms of core.table and the peak nodes: each comes with its own data object.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/core/CoreDataNodes.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade::core
{
namespace
{

struct CoreDataNodeTest : public ::testing::Test
{
    // Adds the tree to the network first, then builds the node on that same tree and prepares it
    // for one channel of four samples, the shape that processAndRead passes in.
    template <typename T> NodeBase::Ptr make (const juce::String& id, const juce::String& path)
    {
        auto tree = testing::makeNodeTree (id, path);
        network.getValueTree().appendChild (tree, nullptr);
        auto node = InterpretedModNode::create<T> (&network, tree);
        node->prepare ({ 44100.0, 4, 1, nullptr });
        return node;
    }

    template <typename T> static T& objectOf (NodeBase& n)
    {
        return *static_cast<T*> (dynamic_cast<WrapperNode&> (n).getWrappedObject());
    }

    // Runs one block in place and returns the value the node sent to its modulation output. The
    // -99 set beforehand matches no expected result, so a node that sends nothing is noticed.
    static double processAndRead (NodeBase& node, float (&samples)[4])
    {
        float* channels[] = { samples };
        ProcessDataDyn d{ channels, nullptr, 4, 0, 1 };
        auto* output = dynamic_cast<ModulationSourceNode&> (node).getParameterHolder();
        output->setLastValue (-99.0);
        node.process (d);
        return output->getDisplayValue();
    }

    // Declared before the network, so it is built first and destroyed last.
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
};

TEST_F (CoreDataNodeTest, ATableNodeShapesThroughItsOwnTableAtOnce)
{
    auto node = make<table_node> ("table1", "core.table");
    EXPECT_EQ (node->getNodeDescription(), "a (symmetrical) lookup table based waveshaper");

    auto& object = objectOf<table_node> (*node);
    ASSERT_NE (object.slot.getOwnObject(), nullptr);

    // The own table is the rising line: |x| · |x| with the sign of x.
    float samples[4] = { 0.5f, -0.5f, 0.0f, -0.25f };
    // The modulation value follows the last sample: -0.25 becomes -(0.25 · 0.25) = -0.0625. The
    // checks below read the samples which this call has overwritten.
    EXPECT_NEAR (processAndRead (*node, samples), -0.0625, 1.0e-3);
    EXPECT_NEAR (samples[0], 0.25f, 1.0e-3f);
    EXPECT_NEAR (samples[1], -0.25f, 1.0e-3f);
}

TEST_F (CoreDataNodeTest, PeakNodesWriteIntoTheirOwnDisplayBuffer)
{
    auto node = make<peak_node> ("peak1", "core.peak");
    auto unscaled = make<peak_unscaled_node> ("peak2", "core.peak_unscaled");

    auto* display = objectOf<peak_node> (*node).slot.getOwnObject();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->getPropertyTypeId(), 1000);
    display->setRingBufferSize (1, 4096); // the plotter's smallest size; a new buffer holds nothing
    // Read after the resize and before processing, so the difference comes from the block alone.
    const int before = display->getWriteIndex();

    float samples[4] = { 0.1f, -0.8f, 0.5f, 0.0f };
    // The peak is the sample with the largest magnitude, -0.8. This node sends it without its sign
    // and the unscaled one with it. Both read the same array, so the first must leave it
    // unchanged.
    EXPECT_DOUBLE_EQ (processAndRead (*node, samples), (double) 0.8f);
    EXPECT_DOUBLE_EQ (processAndRead (*unscaled, samples), (double) -0.8f);

    ASSERT_EQ (display->getNumSamples(), 4096);
    // The index moves by one per sample and wraps at the end of the ring. The second node writes
    // to its own buffer; had it shared this one, the index would have moved by 8.
    EXPECT_EQ (display->getWriteIndex(), (before + 4) % display->getNumSamples());
}

} // namespace
} // namespace radedodade::core
