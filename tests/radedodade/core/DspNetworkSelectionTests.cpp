// The network's node selection as the graph editor sees it: listeners told of changes through
// the message loop, held weakly and once each, and a network that can be destroyed on a worker
// thread while the message thread waits for that thread. Also the compile hook's job.

#include "radedodade/core/DspNetworkFaustManager.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "engine/SampleManager.h"
#include "processors/core/Processor.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade::testing
{
namespace
{

/** Runs the message loop until everything posted so far has been delivered. */
void deliverPendingMessages()
{
    ASSERT_TRUE (vezu::test::pumpPosted());
}

struct RecordingListener : public DspNetwork::SelectionListener
{
    void selectionChanged (const juce::Array<juce::WeakReference<NodeBase>>& selection) override
    {
        juce::StringArray ids;

        for (auto& n : selection)
            ids.add (n != nullptr ? n->getId() : "(gone)");

        calls.add (ids.joinIntoString (","));
    }

    juce::StringArray calls;
};

struct NetworkSelection : public ::testing::Test
{
    NetworkSelection()
    {
        network = new DspNetwork (makeNetwork ("net", { makeNode ("a", "core.gain"), makeNode ("b", "core.gain") }));
        a = network->getNodeWithId ("a");
        b = network->getNodeWithId ("b");
    }

    ScopedTestFactories factories;
    DspNetwork::Ptr network;
    NodeBase* a = nullptr;
    NodeBase* b = nullptr;
};

TEST_F (NetworkSelection, ListenersHearEachChangeOnceAndOnlyWhileTheyExist)
{
    RecordingListener first, second;
    auto third = std::make_unique<RecordingListener>();

    network->addSelectionListener (&first);
    network->addSelectionListener (&first);
    network->addSelectionListener (&second);
    network->addSelectionListener (third.get());
    network->removeSelectionListener (&second);
    network->removeSelectionListener (&second);

    // Changes before the updater registered are not forwarded.
    network->getSelection().addToSelection (a);
    deliverPendingMessages();
    EXPECT_TRUE (first.calls.isEmpty());

    network->getSelection().addToSelection (b);
    deliverPendingMessages();
    EXPECT_EQ (first.calls.joinIntoString ("|"), "a,b");
    EXPECT_EQ (third->calls.joinIntoString ("|"), "a,b");
    EXPECT_TRUE (second.calls.isEmpty());
    EXPECT_TRUE (network->isSelected (a));

    // Deleted without removing itself: skipped from then on.
    third = nullptr;
    network->getSelection().deselect (a);
    deliverPendingMessages();
    EXPECT_EQ (first.calls.joinIntoString ("|"), "a,b|b");
    EXPECT_FALSE (network->isSelected (a));
    EXPECT_TRUE (network->isSelected (b));
    EXPECT_FALSE (network->isSelected (nullptr));

    // Several changes before one message arrive as one call with the selection then.
    network->getSelection().deselectAll();
    network->getSelection().addToSelection (a);
    deliverPendingMessages();
    EXPECT_EQ (first.calls.joinIntoString ("|"), "a,b|b|a");
}

TEST_F (NetworkSelection, ANetworkGoneBeforeItsUpdaterRegisteredLeavesNothingBehind)
{
    RecordingListener l;
    network->addSelectionListener (&l);
    auto& selection = network->getSelection();
    juce::ignoreUnused (selection);

    network = nullptr;
    deliverPendingMessages();
    EXPECT_TRUE (l.calls.isEmpty());
}

TEST_F (NetworkSelection, ADestructionOnAWorkerDoesNotWaitForTheMessageThread)
{
    RecordingListener l;
    network->addSelectionListener (&l);
    deliverPendingMessages();

    // A change message is pending while the network goes on the worker.
    network->getSelection().addToSelection (a);

    struct Releaser : public juce::Thread
    {
        Releaser (DspNetwork::Ptr n) : Thread ("network releaser"), network (std::move (n)) {}
        void run() override { network = nullptr; }
        DspNetwork::Ptr network;
    } releaser (std::move (network));

    // The message thread waits for the worker without running its loop.
    releaser.startThread();
    EXPECT_TRUE (releaser.waitForThreadToExit (10000));

    deliverPendingMessages();
    EXPECT_TRUE (l.calls.isEmpty());
}

struct CountingCompiler : public DspNetwork::FaustManager::CompileListener
{
    explicit CountingCompiler (juce::String failure = {}) : failureText (std::move (failure)) {}

    juce::Result compileFile (const juce::File& f) override
    {
        compiled.add (f.getFileName());
        return failureText.isEmpty() ? juce::Result::ok() : juce::Result::fail (failureText);
    }

    void compilationFinished (const juce::File& f, const juce::Result& r) override
    {
        finished.add (f.getFileName() + ":" + r.getErrorMessage());
    }

    juce::String failureText;
    juce::StringArray compiled, finished;
};

TEST_F (NetworkSelection, TheCompileHookStaysIdleUntilABackendUsesIt)
{
    auto& manager = network->getFaustManager();
    EXPECT_TRUE (manager.getLastCompileResult().wasOk());
    EXPECT_EQ (manager.getLastCompiledFile(), juce::File());
    EXPECT_EQ (manager.getProcessor(), nullptr);

    CountingCompiler ok, failing ("syntax error"), never;
    manager.addCompileListener (&ok);
    manager.addCompileListener (&ok);
    manager.addCompileListener (&failing);
    manager.addCompileListener (&never);
    manager.setFileToCompile (juce::File ("/tmp/some.folder/reverb.dsp"));

    auto job = manager.createCompileJob (true);
    EXPECT_EQ (job (nullptr), vezu::SafeFunctionCall::OK);

    // The first failure is kept and ends the round.
    EXPECT_EQ (ok.compiled.joinIntoString (","), "reverb.dsp");
    EXPECT_EQ (failing.compiled.size(), 1);
    EXPECT_TRUE (never.compiled.isEmpty());
    EXPECT_EQ (manager.getLastCompileResult().getErrorMessage(), "syntax error");

    deliverPendingMessages();
    EXPECT_EQ (ok.finished.joinIntoString (","), "reverb.dsp:syntax error");
    EXPECT_EQ (never.finished.size(), 1);

    // A round without failure reports success; without notify nobody hears of it.
    manager.removeCompileListener (&failing);
    EXPECT_EQ (manager.createCompileJob (false) (nullptr), vezu::SafeFunctionCall::OK);
    EXPECT_TRUE (manager.getLastCompileResult().wasOk());
    deliverPendingMessages();
    EXPECT_EQ (ok.finished.size(), 1);

    // Once the manager is gone the job does nothing.
    network = nullptr;
    EXPECT_EQ (job (nullptr), vezu::SafeFunctionCall::nullPointerCall);
}

/** A module that holds networks, as script modules do. */
struct HoldingModule : public vezu::Processor, public TestHolder
{
    explicit HoldingModule (vezu::ModuleHost* mc) : Processor (mc, "Holder", 1) {}

    juce::Identifier getType() const override { return "Holder"; }
    juce::String getDescription() const override { return "holder"; }
    float getAttribute (int) const override { return 0.0f; }
    float getDefaultValue (int) const override { return 0.0f; }
    Processor* getChildProcessor (int) override { return nullptr; }
    const Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }

protected:
    void applyAttribute (int, float) override {}
};

TEST (FaustManager, TheCompileJobNamesTheFileInThePreloadMessage)
{
    ScopedTestFactories factories;
    vezu::test::BareModuleHost mc;
    HoldingModule module (mc.host());
    auto& manager = module.getOrCreate ("net")->getFaustManager();
    EXPECT_EQ (manager.getProcessor(), &module);

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("a.folder");

    for (auto* name : { "reverb.dsp", "reverb" })
    {
        manager.setFileToCompile (folder.getChildFile (name));
        EXPECT_EQ (manager.createCompileJob (false) (&module), vezu::SafeFunctionCall::OK);
        EXPECT_EQ (mc.getSampleManager().getPreloadMessage(), "Compile Faust file reverb") << name;
    }
}

} // namespace
} // namespace radedodade::testing
