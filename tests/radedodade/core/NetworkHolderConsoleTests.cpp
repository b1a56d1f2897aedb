// A holder inside a module with a main controller: embedded network references resolved
// through the project's file handler, and what cannot be built or found on the console.

#include "engine/CodeHandler.h"
#include "engine/files/FrontendHandler.h"
#include "radedodade/core/DynamicChain.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace radedodade::testing
{
namespace
{

// Gives the test holder a module host, through which it reaches the frontend handler's networks
// and the console.
struct ModuleHolder : public vezu::ControlledObject, public TestHolder
{
    explicit ModuleHolder (vezu::ModuleHost* mc) : ControlledObject (mc) {}
};

struct NetworkHolderConsoleTest : public ::testing::Test
{
    NetworkHolderConsoleTest()
    {
        // Collects the message texts and leaves out level and module. The lambda writes to this
        // fixture's list.
        mc.getConsoleHandler().setMessageHandler ([this] (int, vezu::EngineModule*, const juce::String& t)
                                                  { console.add (t); });
    }

    // Messages wait in the handler until they are drained, so that comes first. The list isn't
    // cleared: the result is the whole log since the test began.
    juce::String drainConsole()
    {
        mc.getConsoleHandler().drainMessages();
        return console.joinIntoString ("\n");
    }

    // Declared first, so the factories are in place before the host is built and remain until it
    // is gone.
    ScopedTestFactories factories;
    vezu::test::BareModuleHost mc;
    juce::StringArray console;
};

TEST_F (NetworkHolderConsoleTest, ReferencesResolveThroughTheFrontendAndMissingOnesAreNamed)
{
    // The full definition lives here, in the data given to the frontend handler. The state below
    // carries ids alone.
    juce::ValueTree embedded ("Networks");
    embedded.appendChild (makeNetwork ("embedded", { makeNode ("g", "core.gain") }), nullptr);
    mc.getFrontendHandler()->setNetworkData (embedded);

    juce::ValueTree state ("Processor");
    juce::ValueTree list ("Networks");

    // The missing one comes first, to show that a failed lookup doesn't stop the entries after it.
    for (auto id : { "missing", "embedded" })
    {
        // A network tree with an id and no root node inside counts as a reference to be looked up.
        juce::ValueTree reference (PropertyIds::Network);
        reference.setProperty (PropertyIds::ID, id, nullptr);
        list.appendChild (reference, nullptr);
    }

    state.appendChild (list, nullptr);

    ModuleHolder holder (mc.host());
    holder.restoreNetworks (state);

    ASSERT_EQ (holder.getIdList().joinIntoString (","), "embedded");
    EXPECT_NE (holder.getActiveNetwork()->getNodeWithId ("g"), nullptr);
    // Comparing value trees with == asks whether they share the same data, not whether their
    // contents match. The network must work on a copy, or edits would reach the embedded
    // definition.
    EXPECT_FALSE (holder.getActiveNetwork()->getValueTree() == embedded.getChild (0));
    EXPECT_TRUE (drainConsole().contains ("`missing`"));
}

TEST_F (NetworkHolderConsoleTest, ANodeNoFactoryKnowsIsShownInAnErrorWindowOnTheMessageThreadOnly)
{
    struct Window
    {
        juce::String title, text;
        int icon;
    };

    // Declared outside the loop because the window function keeps a reference to it; the loop
    // empties it for each case.
    std::vector<Window> windows;
    mc.setMessageWindowFunction (
        [&windows] (const juce::String& title, const juce::String& text, int icon) {
            windows.push_back ({ title, text, icon });
        });

    ModuleHolder holder (mc.host());
    auto* n = holder.getOrCreate ("net");

    struct Case
    {
        const char* name;
        bool onMessageThread;
        size_t expectedWindows;
    };

    for (const auto& c : { Case{ "onMessage", true, 1 }, Case{ "elsewhere", false, 0 } })
    {
        windows.clear();
        // The case name goes into the node ids because both cases build into the same network,
        // where equal ids would meet.
        auto bad = makeNode (juce::String ("outer_") + c.name, "container.chain");
        bad.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (makeNode (juce::String ("odd_") + c.name, "fx.nothing"), nullptr);
        // A valid child after the unknown one, to show that building goes on past the failure.
        bad.getChildWithName (PropertyIds::Nodes)
            .appendChild (makeNode (juce::String ("g_") + c.name, "core.gain"), nullptr);

        // Written by the worker in the second case and read after its join, so no lock is needed.
        NodeBase* built = nullptr;

        if (c.onMessageThread)
            built = n->buildNodeFromTree (false, bad, true);
        else
            std::thread ([&] { built = n->buildNodeFromTree (false, bad, true); }).join();

        // The container is built without the child, and nothing keeps the network silent.
        ASSERT_NE (built, nullptr) << c.name;
        // Two children were described and one is left: the gain node.
        EXPECT_EQ (dynamic_cast<ChainNode*> (built)->getNumChildren(), 1) << c.name;
        EXPECT_EQ (n->getErrorHandler().getNumErrors(), 0) << c.name;

        // Stops here on a wrong count, since the checks below read the first window.
        ASSERT_EQ (windows.size(), c.expectedWindows) << c.name;

        if (c.expectedWindows > 0)
        {
            EXPECT_EQ (windows[0].title, "Error");
            EXPECT_EQ (windows[0].text, juce::String ("Error at node `odd_") + c.name +
                                            "`:  \n> Can't create node with factory path `fx.nothing`");
            EXPECT_EQ (windows[0].icon, 3);
        }
    }
}

TEST_F (NetworkHolderConsoleTest, SendsCutByTheirBudgetAreWrittenToTheConsoleOnce)
{
    ModuleHolder holder (mc.host());
    holder.getOrCreate ("net");

    // A chain whose target sends into the chain again, with no holder on the way to end the
    // ring: each send goes as deep as a send may and is cut there.
    struct Echo
    {
        // The target's callback hands the value straight back to the chain that called it, which
        // closes the ring.
        static void set (void* o, double v) { static_cast<Echo*> (o)->chain->call (v); }
        parameter::dynamic_base* chain = nullptr;
    };

    Echo echo;
    parameter::dynamic_chain<0>::Ptr chain (new parameter::dynamic_chain<0>());
    chain->addParameter (new parameter::dynamic_base (&echo, Echo::set), false);
    // The chain needs the echo's address and the echo needs the chain's, so this pointer can be
    // set no earlier. It must be set before the first call.
    echo.chain = chain.get();

    // The counter is static and may already hold cuts from earlier tests, so the difference is
    // compared.
    const auto cuts = parameter::send_scope::getNumCutSends();
    chain->call (0.5);
    chain->call (0.25);
    EXPECT_EQ (parameter::send_scope::getNumCutSends(), cuts + 2);

    // Drains first, then counts matching lines in the whole log, so repeated calls don't lose
    // earlier reports.
    const auto numReports = [this]
    {
        drainConsole();
        int n = 0;

        for (auto& line : console)
            n += line.contains ("too many paths") ? 1 : 0;

        return n;
    };

    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return numReports() > 0; }, 5000));
    // The condition is never met, so this pumps for its full time and gives a second report the
    // chance to show up. Without it the count could be taken too early.
    vezu::test::pumpUntil ([] { return false; }, 300);
    // Two sends were cut, yet one line is expected.
    EXPECT_EQ (numReports(), 1) << console.joinIntoString ("\n");
}

} // namespace
} // namespace radedodade::testing
