// The delay, peak and table entries of the core family: what a network builds for each path.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "support/MessageLoop.h"
#include "support/radedodade/NodeTestKit.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

// Builds each path in both networks and identifies the wrapper by casting. These types have no
// polyphonic form here: even the node built in the poly network must report itself as not
// polyphonic.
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
    testing::MonoAndPolyNetworks networks;

    for (auto* network : networks.both())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.path) + networks.kindOf (network));
            auto* node = networks.build (*network, c.path);
            ASSERT_NE (node, nullptr);

            // The two casts must give opposite answers, so a node that matched both wrapper
            // classes, or neither, would fail one of these checks.
            EXPECT_EQ (dynamic_cast<InterpretedModNode*> (node) != nullptr, c.modulationNode);
            EXPECT_EQ (dynamic_cast<InterpretedNode*> (node) != nullptr, !c.modulationNode);
            EXPECT_FALSE (node->isPolyphonic());
            EXPECT_EQ (node->getNodeDescription(), c.description);
        }
    }
}

TEST (CoreFamilyNodes, RampAndModulationSourcePathsBuildModulationNodesWithTheirParameters)
{
    struct Case
    {
        const char* path;
        const char* parameters;
        const char* description;
        bool events;
    };

    // The parameter names are separated by spaces and compared as one string, so their order
    // counts as well as their spelling. Adding, renaming or moving a parameter of one of these
    // nodes means changing its row.
    const Case cases[] = {
        { "core.ramp", "PeriodTime LoopStart Gate", "Creates a ramp signal that can be used as modulation source",
          false },
        { "core.clock_ramp", "Tempo Multiplier AddToSignal UpdateMode Inactive",
          "Creates a ramp signal that is synced to the VEZU clock", false },
        { "core.global_mod", "Index Value ProcessSignal Mode Intensity", "", true },
        { "core.pitch_mod", "ProcessSignal", "Picks up the pitch modulation signal from the parent sound generator",
          true },
        { "core.extra_mod", "Index ProcessSignal", "", true },
        { "core.matrix_mod", "SourceIndex Intensity Mode Inverted AuxIndex AuxIntensity ZeroPosition",
          "A modulator that connects to global modulators with the feature set of the modulation matrix", true },
    };

    NodePropertyRegistry::Holder registry;
    testing::MonoAndPolyNetworks networks;

    for (auto* network : networks.both())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.path) + networks.kindOf (network));
            auto* node = networks.build (*network, c.path);
            ASSERT_NE (dynamic_cast<InterpretedModNode*> (node), nullptr);

            // Unlike the delay, peak and table nodes, these follow their network: the same path
            // gives a polyphonic node in the poly network and a plain one in the mono network.
            EXPECT_EQ (node->isPolyphonic(), network == &networks.poly);
            EXPECT_EQ (node->getNodeDescription(), c.description);
            EXPECT_EQ (node->isProcessingVezuEvent(), c.events);

            juce::StringArray names;

            // The names come from the node's value tree, so this checks the parameters as they are
            // stored in the network's data.
            for (auto p : node->getValueTree().getChildWithName (PropertyIds::Parameters))
                names.add (p[PropertyIds::ID].toString());

            EXPECT_EQ (names.joinIntoString (" "), c.parameters);
        }
    }

    // The lookup takes the bare type id without the "core." prefix. It comes after the loop
    // because the nodes have been built by then.
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("matrix_mod", PropertyIds::IsFixRuntimeTarget));
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("pitch_mod", PropertyIds::UseUnnormalisedModulation));
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("extra_mod", PropertyIds::NeedsModConfig));
}

TEST (CoreFamilyNodes, AMatrixModulatorAloneRegistersItsSourcesAsNeedingTheModulationConfig)
{
    NodePropertyRegistry::Holder registry;
    testing::MonoAndPolyNetworks networks;
    // No global_mod is built in this test. The property checked next belongs to that other type,
    // which a network holding just a matrix modulator would otherwise leave unregistered.
    ASSERT_NE (networks.build (networks.mono, "core.matrix_mod"), nullptr);
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("global_mod", PropertyIds::NeedsModConfig));
}

// Follows one error through its life: each change of Index takes effect on the node's error only
// after the posted messages have been pumped. The steps build on each other, so their order
// matters.
TEST (CoreFamilyNodes, AnExtraModulationIndexWithoutAParameterIsErrorTwoOfTheNode)
{
    NodePropertyRegistry::Holder registry;
    auto data = testing::makeNetwork ("net");
    auto rootParameters =
        data.getChildWithName (PropertyIds::Node).getOrCreateChildWithName (PropertyIds::Parameters, nullptr);
    // A ValueTree is a shared handle. Setting a property on p further down therefore changes the
    // parameter already inside the root's list.
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "Cutoff", nullptr);
    rootParameters.appendChild (p, nullptr);

    DspNetwork network{ data, nullptr, true };
    auto tree = testing::makeNodeTree ("extra", "core.extra_mod");
    network.getValueTree().appendChild (tree, nullptr);
    auto* node = network.buildNodeFromTree (true, tree, true);
    ASSERT_NE (node, nullptr);

    auto& errors = network.getErrorHandler();
    // Asks the handler again on each call, since the node's code changes between the steps.
    const auto codeOf = [&] { return errors.getErrorForNode (node).code; };

    // The initial index comes with the first delivery on the message thread.
    ASSERT_TRUE (vezu::test::pumpPosted());
    // The message counts slots from one: the initial index 0 is reported as slot #1.
    EXPECT_TRUE (errors.getErrorMessageForNode (node).endsWith ("slot #1"));

    auto index = tree.getChildWithName (PropertyIds::Parameters).getChildWithProperty (PropertyIds::ID, "Index");
    // The root has a single parameter, so index 2 has nothing to drive and is reported as slot #3.
    index.setProperty (PropertyIds::Value, 2.0, nullptr);
    ASSERT_TRUE (vezu::test::pumpPosted());
    EXPECT_EQ (codeOf(), Error::ValueMismatch);
    EXPECT_TRUE (errors.getErrorMessageForNode (node).endsWith ("No parameter assigned to modulation slot #3"));

    // Slot 0 drives the root's first parameter once it is modulated; the change waits for its
    // delivery.
    p.setProperty (PropertyIds::ExternalModulation, "Gain", nullptr);
    index.setProperty (PropertyIds::Value, 0.0, nullptr);
    // Nothing has been pumped since index went back to 0, so the message for index 2 must still
    // stand. This fails if the change is applied at once.
    EXPECT_TRUE (errors.getErrorMessageForNode (node).endsWith ("slot #3"));
    ASSERT_TRUE (vezu::test::pumpPosted());
    EXPECT_EQ (codeOf(), Error::OK);

    // A negative index is an error even now that the first parameter is modulated. Counted from
    // one, -1 becomes slot #0.
    index.setProperty (PropertyIds::Value, -1.0, nullptr);
    ASSERT_TRUE (vezu::test::pumpPosted());
    EXPECT_TRUE (errors.getErrorMessageForNode (node).endsWith ("slot #0"));
}

} // namespace
} // namespace radedodade
