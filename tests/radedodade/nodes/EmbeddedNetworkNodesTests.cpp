// The fixed delay and the peak node as the product's own networks create and run them.

#include "support/TestPaths.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/nodes/core/CoreDataNodes.h"
#include "radedodade/nodes/core/FixDelay.h"

#include <gtest/gtest.h>

#include <vector>

namespace radedodade::core
{
namespace
{

// Loads stored networks from the product folder, picks one node out of each and drives that node
// directly with noise instead of running the network around it. The order is the one a host would
// keep: build, check for a recorded error, prepare, reset, process. Afterwards the tests look into
// the wrapped object and compare its state with what the node's parameters say.
juce::ValueTree loadProductNetwork (const juce::String& name)
{
    const auto file =
        juce::File (VEZU_TEST_DATA_DIR).getChildFile ("../../../product/Networks").getChildFile (name + ".xml");
    return juce::ValueTree::fromXml (file.loadFileAsString());
}

// Gives null for a node that is no WrapperNode. The second cast is unchecked, so T must be exactly
// the type the node wraps.
template <typename T> T* objectOf (NodeBase* n)
{
    auto* w = dynamic_cast<WrapperNode*> (n);
    return w != nullptr ? static_cast<T*> (w->getWrappedObject()) : nullptr;
}

/** The node as its network drives it (prepare, reset, blocks), independent of its neighbours. */
void processNoise (NodeBase& node, int numBlocks)
{
    std::vector<float> left (512), right (512);
    // A fixed seed gives the same noise, from -1 up to 1, on each run.
    juce::Random r (7);

    for (int b = 0; b < numBlocks; ++b)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = r.nextFloat() * 2.0f - 1.0f;
            right[i] = r.nextFloat() * 2.0f - 1.0f;
        }

        float* channels[] = { left.data(), right.data() };
        ProcessDataDyn d{ channels, nullptr, 512, 0, 2 };
        node.process (d);
    }
}

struct EmbeddedNetworkNodes : public ::testing::Test
{
    // A new fixture is made per test, so the registry exists before a test builds its network and
    // is destroyed after it.
    NodePropertyRegistry::Holder registry;
};

TEST_F (EmbeddedNetworkNodes, TheMicrophoneDelayRunsAtTheTimeItsNetworkSends)
{
    const auto tree = loadProductNetwork ("script_fx4");
    ASSERT_TRUE (tree.isValid());

    DspNetwork network (tree);
    auto* node = network.getNodeWithId ("mic_delay");
    ASSERT_NE (dynamic_cast<InterpretedNode*> (node), nullptr);
    EXPECT_EQ (network.getErrorHandler().getErrorForNode (node).code, 0);

    node->prepare ({ 48000.0, 512, 2, network.getPolyHandler() });
    node->reset();

    auto* delay = objectOf<fix_delay> (node);
    ASSERT_EQ (delay->getNumLines(), 2);

    // "Distance" of the root drives the time; whatever it sends reaches every line.
    const double milliseconds = node->getParameterFromName ("DelayTime")->getValue();
    // Two blocks are 1024 samples, longer than the fade of 512, so the fade must be over when the
    // lines are read.
    processNoise (*node, 2);

    for (int c = 0; c < 2; ++c)
    {
        // The cast cuts the fraction off: 2.51 ms at 48 kHz are 120.48 samples, which counts as
        // 120.
        EXPECT_EQ (delay->getLine (c)->getDelaySamples(), (int) (48000.0 * milliseconds * 0.001));
        EXPECT_EQ (delay->getLine (c)->getFadeLength(), 512);
        EXPECT_FALSE (delay->getLine (c)->isFading());
    }
}

TEST_F (EmbeddedNetworkNodes, ThePeakNodeSendsTheLevelOfItsInput)
{
    const auto tree = loadProductNetwork ("script_fx2");
    ASSERT_TRUE (tree.isValid());

    DspNetwork network (tree);
    auto* node = network.getNodeWithId ("peak");
    auto* source = dynamic_cast<InterpretedModNode*> (node);
    ASSERT_NE (source, nullptr);

    EXPECT_EQ (network.getErrorHandler().getErrorForNode (node).code, 0);
    node->prepare ({ 48000.0, 512, 2, network.getPolyHandler() });
    node->reset();

    // A peak cannot be negative, so a result above 0 proves that the node has sent a value since
    // this line.
    source->getParameterHolder()->setLastValue (-1.0);
    processNoise (*node, 2);

    const double sent = source->getParameterHolder()->getDisplayValue();
    EXPECT_GT (sent, 0.0);
    EXPECT_DOUBLE_EQ (sent, objectOf<peak_node> (node)->node.getPeakValue());
}

} // namespace
} // namespace radedodade::core
