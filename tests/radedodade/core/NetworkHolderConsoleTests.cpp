// A holder inside a module with a main controller: embedded network references resolved
// through the project's file handler, and what cannot be built or found on the console.

#include "engine/CodeHandler.h"
#include "engine/files/FrontendHandler.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade::testing
{
namespace
{

struct ModuleHolder : public vezu::ControlledObject, public TestHolder
{
    explicit ModuleHolder (vezu::ModuleHost* mc) : ControlledObject (mc) {}
};

struct NetworkHolderConsoleTest : public ::testing::Test
{
    NetworkHolderConsoleTest()
    {
        mc.getConsoleHandler().setMessageHandler ([this] (int, vezu::EngineModule*, const juce::String& t)
                                                  { console.add (t); });
    }

    juce::String drainConsole()
    {
        mc.getConsoleHandler().drainMessages();
        return console.joinIntoString ("\n");
    }

    ScopedTestFactories factories;
    vezu::test::BareModuleHost mc;
    juce::StringArray console;
};

TEST_F (NetworkHolderConsoleTest, ReferencesResolveThroughTheFrontendAndMissingOnesAreNamed)
{
    juce::ValueTree embedded ("Networks");
    embedded.appendChild (makeNetwork ("embedded", { makeNode ("g", "core.gain") }), nullptr);
    mc.getFrontendHandler()->setNetworkData (embedded);

    juce::ValueTree state ("Processor");
    juce::ValueTree list ("Networks");

    for (auto id : { "missing", "embedded" })
    {
        juce::ValueTree reference (PropertyIds::Network);
        reference.setProperty (PropertyIds::ID, id, nullptr);
        list.appendChild (reference, nullptr);
    }

    state.appendChild (list, nullptr);

    ModuleHolder holder (mc.host());
    holder.restoreNetworks (state);

    ASSERT_EQ (holder.getIdList().joinIntoString (","), "embedded");
    EXPECT_NE (holder.getActiveNetwork()->getNodeWithId ("g"), nullptr);
    EXPECT_FALSE (holder.getActiveNetwork()->getValueTree() == embedded.getChild (0));
    EXPECT_TRUE (drainConsole().contains ("`missing`"));
}

TEST_F (NetworkHolderConsoleTest, NodesNoFactoryKnowsAreReportedOnTheConsole)
{
    ModuleHolder holder (mc.host());
    auto* n = holder.getOrCreate ("net");
    n->buildNodeFromTree (false, makeNode ("outer", "container.chain"), true);

    auto bad = makeNode ("outer2", "container.chain");
    bad.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (makeNode ("odd", "fx.nothing"), nullptr);
    n->buildNodeFromTree (false, bad, true);

    EXPECT_TRUE (drainConsole().contains ("Can't create node with factory path `fx.nothing`"));
    EXPECT_EQ (n->getErrorHandler().getNetworkErrors().size(), 1);
}

} // namespace
} // namespace radedodade::testing
