// The delay, peak and table entries of the core family: what a network builds for each path.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

TEST (CoreFamilyNodes, DelayPeakAndTablePathsBuildTheirWrapperInMonoAndPolyNetworks)
{
    struct Case
    {
        const char* path;
        bool modulationNode;
        const char* description;
    };

    const Case cases[] = {
        { "core.fix_delay", false, "a non-interpolating delay line" },
        { "core.peak", true, "create a modulation signal from the (absolute) input magnitude" },
        { "core.peak_unscaled", true, "create a raw modulation signal from the input" },
        { "core.table", true, "a (symmetrical) lookup table based waveshaper" },
    };

    NodePropertyRegistry::Holder registry;
    DspNetwork mono{ juce::ValueTree (PropertyIds::Network) };
    DspNetwork poly{ juce::ValueTree (PropertyIds::Network), nullptr, true };
    int counter = 0;

    for (auto* network : { &mono, &poly })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.path) + (network == &poly ? " poly" : " mono"));
            auto tree = testing::makeNodeTree ("n" + juce::String (++counter), c.path);
            network->getValueTree().appendChild (tree, nullptr);
            auto* node = network->buildNodeFromTree (true, tree, true);
            ASSERT_NE (node, nullptr);

            EXPECT_EQ (dynamic_cast<InterpretedModNode*> (node) != nullptr, c.modulationNode);
            EXPECT_EQ (dynamic_cast<InterpretedNode*> (node) != nullptr, !c.modulationNode);
            EXPECT_FALSE (node->isPolyphonic());
            EXPECT_EQ (node->getNodeDescription(), c.description);
        }
    }
}

} // namespace
} // namespace radedodade
