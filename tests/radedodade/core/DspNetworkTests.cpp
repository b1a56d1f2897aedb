// The network object: defaults, the factory list, the external data holder, the root, the
// root-id check, the post-init queue (run by two threads at once), errors while building and
// preparing, and the parameter handler.

#include "runtime/containers/ExternalDataHolder.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace radedodade::testing
{
namespace
{

// These tests build small networks from value trees, mostly with makeNetwork and makeNode, and
// compare what the network writes back, lists, plays or reports. Many of them change a tree that
// is already in use: the network and the test hold handles to the same tree data, so a property
// set or a child moved in the test reaches the live network. Tests that process audio or provoke
// prepare errors set the channel count before prepareToPlay. Errors are read from the network's
// error handler, either per node or as a total. The queue tests count calls in local variables
// that the queued functions capture by reference.
struct DspNetworkTest : public ::testing::Test
{
    // A member rather than a local, so it is built before each test body and destroyed only after
    // the networks declared in that body are gone.
    ScopedTestFactories factories;
};

TEST_F (DspNetworkTest, AnIdOnlyNetworkGainsTheDefaultsAndKeepsValuesItHas)
{
    // Both flags are tried because AllowPolyphonic is the one default that follows a constructor
    // argument; the others are the same for mono and poly.
    for (bool poly : { false, true })
    {
        juce::ValueTree t (PropertyIds::Network);
        t.setProperty (PropertyIds::ID, "net", nullptr);
        // A ValueTree is a reference to shared data, so what the constructor adds can be read
        // through t afterwards.
        DspNetwork n (t, nullptr, poly);

        EXPECT_EQ (t[PropertyIds::AllowCompilation], juce::var (false));
        EXPECT_EQ (t[PropertyIds::AllowPolyphonic], juce::var (poly));
        EXPECT_EQ (t[PropertyIds::CompileChannelAmount], juce::var (2));
        EXPECT_EQ (t[PropertyIds::ModulationBlockSize], juce::var (0));
        EXPECT_EQ (t[PropertyIds::HasTail], juce::var (true));
        EXPECT_EQ (t[PropertyIds::SuspendOnSilence], juce::var (false));
        EXPECT_EQ (t["Version"], juce::var ("0.0.0"));
    }

    // The second half sets three of these properties before construction, each to a value that
    // differs from its default, so an overwrite would show.
    auto t = makeNetwork ("net");
    t.setProperty (PropertyIds::CompileChannelAmount, 4, nullptr);
    t.setProperty (PropertyIds::HasTail, false, nullptr);
    t.setProperty ("Version", "1.2.3", nullptr);
    DspNetwork n (t);

    EXPECT_EQ (t[PropertyIds::CompileChannelAmount], juce::var (4));
    EXPECT_FALSE (n.hasTail());
    EXPECT_EQ (t["Version"], juce::var ("1.2.3"));
    EXPECT_EQ (n.getUndoManager (true), nullptr);
}

TEST_F (DspNetworkTest, FactoriesComeInFamilyOrderAndProjectOnlyWithAHolder)
{
    // "project" is registered first and "math" second, yet math is expected in third place and
    // project at the very end: the list order doesn't follow the order of registration.
    NodeFactory::registerFamily ("project",
                                 [] (DspNetwork* n) { return std::make_unique<TestFactory> (n, "project"); });
    NodeFactory::registerFamily ("math", [] (DspNetwork* n) { return std::make_unique<TestFactory> (n, "math"); });

    const auto ids = [] (DspNetwork& n)
    {
        juce::StringArray s;
        for (auto& f : n.getFactoryList())
            s.add (f->getId().toString());
        return s.joinIntoString (",");
    };

    // The library families are built in; the stand-ins take the place of theirs.
    const juce::String library ("container,core,math,envelope,routing,analyse,fx,control,dynamics,filters,jdsp");
    // This network has no holder, so "project" is missing from its list although the family is
    // registered.
    DspNetwork alone (makeNetwork ("a"));
    EXPECT_EQ (ids (alone), library);

    TestHolder holder;
    EXPECT_EQ (ids (*holder.getOrCreate ("b")), library + ",project");

    // The registration is made through static functions and isn't tied to either network, so the
    // test takes back both families itself.
    NodeFactory::unregisterFamily ("project");
    NodeFactory::unregisterFamily ("math");
}

// The network hands out its holder's data objects when the holder owns some, and nothing else.
TEST_F (DspNetworkTest, TheExternalDataHolderIsTheHolderWhenItIsOne)
{
    // It derives from both bases, so a network that knows it as its holder can also find the data
    // interface on the same object.
    struct DataHolder final : public TestHolder, public diza::ExternalDataHolder
    {
        // The getters can answer nothing because the test compares only the holder's address and
        // asks for no data.
        int getNumDataObjects (DataType) const override { return 0; }
        vezu::Table* getTable (int) override { return nullptr; }
        vezu::SliderPackData* getSliderPack (int) override { return nullptr; }
        vezu::MultiChannelAudioBuffer* getAudioFile (int) override { return nullptr; }
        vezu::FilterDataObject* getFilterData (int) override { return nullptr; }
        vezu::SimpleRingBuffer* getDisplayBuffer (int) override { return nullptr; }
    };

    DataHolder withData;
    TestHolder without;
    DspNetwork alone (makeNetwork ("a"));

    // With two base classes the data interface may sit at another address than the object itself;
    // the cast gives the pointer that the network should return.
    EXPECT_EQ (withData.getOrCreate ("n")->getExternalDataHolder(), static_cast<diza::ExternalDataHolder*> (&withData));
    EXPECT_EQ (without.getOrCreate ("n")->getExternalDataHolder(), nullptr);
    EXPECT_EQ (alone.getExternalDataHolder(), nullptr);
}

TEST_F (DspNetworkTest, TheRootIsBuiltChildrenFirstAndTheNodeListKeepsTreeOrder)
{
    // The tree under test is net with g1, inner and g3, where inner holds g2. That gives three
    // direct children of the root and one grandchild.
    auto inner = makeNode ("inner", "container.chain");
    inner.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (makeNode ("g2", "core.gain"), nullptr);
    DspNetwork n (makeNetwork ("net", { makeNode ("g1", "core.gain"), inner, makeNode ("g3", "core.gain") }));

    auto* root = dynamic_cast<ChainNode*> (n.getRootNode());
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildren(), 3);
    EXPECT_EQ (dynamic_cast<ChainNode*> (root->getChildNodes()[1].get())->getNumChildren(), 1);

    juce::StringArray order;
    for (auto* node : n.nodes)
        order.add (node->getId());
    // The list is depth first with a parent ahead of its children, so g2 comes after inner and
    // before g3, whatever order the nodes were built in.
    EXPECT_EQ (order.joinIntoString (","), "net,g1,inner,g2,g3");
    EXPECT_EQ (n.getErrorHandler().getNumErrors(), 0);

    // Moving a node's tree re-sorts the list.
    auto rootNodes = n.getValueTree().getChild (0).getChildWithName (PropertyIds::Nodes);
    // Index 2 is g3. Moved to the front it passes g1 and inner, and g2 stays behind its parent
    // inner.
    rootNodes.moveChild (2, 0, nullptr);
    order.clear();
    for (auto* node : n.nodes)
        order.add (node->getId());
    EXPECT_EQ (order.joinIntoString (","), "net,g3,g1,inner,g2");
}

TEST_F (DspNetworkTest, AnUnknownChildIsLeftOutAndTheNetworkPlaysWhileAnUnknownRootKeepsItSilent)
{
    // Processes one silent block of 64 samples with a single 0.5 at sample 3 of the left channel,
    // and returns that sample. The network works in place, so the result is read from the same
    // buffer.
    const auto processHalfAtSampleThree = [] (DspNetwork& n)
    {
        n.setNumChannels (2);
        n.prepareToPlay (48000.0, 64);

        juce::AudioBuffer<float> b (2, 64);
        b.clear();
        b.setSample (0, 3, 0.5f);
        ProcessDataDyn d{ const_cast<float**> (b.getArrayOfWritePointers()), nullptr, 64, 0, 2 };
        n.process (d);
        return b.getSample (0, 3);
    };

    {
        auto gain = makeNode ("g", "core.gain");
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, "Gain", nullptr).setProperty (PropertyIds::Value, 0.5, nullptr);
        gain.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
        DspNetwork n (makeNetwork ("net", { gain, makeNode ("x", "core.unknown") }));

        // The unknown child x costs neither the root nor an error entry: only g is counted as a
        // child, and a lookup of x finds nothing.
        ASSERT_NE (n.getRootNode(), nullptr);
        EXPECT_EQ (dynamic_cast<ChainNode*> (n.getRootNode())->getNumChildren(), 1);
        EXPECT_EQ (n.getErrorHandler().getNumErrors(), 0);
        EXPECT_TRUE (n.getErrorHandler().getNetworkErrors().isEmpty());
        EXPECT_EQ (n.getNodeWithId ("x"), nullptr);

        // The nodes that were built are heard.
        EXPECT_EQ (processHalfAtSampleThree (n), 0.25f);
    }

    // Here the root node itself has a path that can't be built. Its ID matches the network's, so
    // the error doesn't come from the root-id check.
    juce::ValueTree t (PropertyIds::Network);
    t.setProperty (PropertyIds::ID, "net", nullptr);
    t.appendChild (makeNode ("net", "container.nothing"), nullptr);
    DspNetwork n (t);

    EXPECT_EQ (n.getRootNode(), nullptr);
    EXPECT_GT (n.getErrorHandler().getNumErrors(), 0);
    // Without a root the buffer is left as it was: the 0.5 that went in is read back, where the
    // gain network above gave 0.5 * 0.5 = 0.25.
    EXPECT_EQ (processHalfAtSampleThree (n), 0.5f);
}

TEST_F (DspNetworkTest, RemovingATreeThatHasNoNodeBuildsNone)
{
    DspNetwork n (makeNetwork ("net", { makeNode ("g", "core.gain") }));
    // Taken before the stray list is added, so both adding and removing the ghost are measured
    // against the nodes of the plain network.
    const auto numNodes = n.nodes.size();

    // A "Nodes" list below a node that builds no children: its trees never get a node.
    auto stray = n.getNodeWithId ("g")->getValueTree().getOrCreateChildWithName (PropertyIds::Nodes, nullptr);
    stray.appendChild (makeNode ("ghost", "core.gain"), nullptr);
    ASSERT_EQ (n.nodes.size(), numNodes);

    // Also while new nodes are collected elsewhere, where a lookup that builds would put one.
    NodeBase::Holder preview;
    // The target is in force until the end of the test. The preview is declared first and so
    // outlives this scope object, which holds its address.
    const DspNetwork::ScopedCreationTarget sct (n, &preview);
    stray.removeAllChildren (nullptr);
    // Both places are checked: a node built by mistake during the removal could land in the
    // network's own list or in the preview.
    EXPECT_EQ (n.nodes.size(), numNodes);
    EXPECT_TRUE (preview.nodes.isEmpty());
}

TEST_F (DspNetworkTest, WhateverAChildsPrepareThrowsBecomesAnErrorOfThatChildAndSilencesTheNetwork)
{
    // Only a thrown Error keeps its own code. A string, a standard exception and a plain int all
    // end up as InitialisationError.
    const std::pair<const char*, int> cases[] = {
        { "error", Error::ChannelMismatch },
        { "string", Error::InitialisationError },
        { "std", Error::InitialisationError },
        { "int", Error::InitialisationError },
    };

    for (auto& [kind, code] : cases)
    {
        auto thrower = makeNode ("t", "core.thrower");
        thrower.setProperty ("Throw", kind, nullptr);
        DspNetwork n (makeNetwork ("net", { thrower }));

        n.setNumChannels (2);
        // The exception must be caught inside prepareToPlay, so the caller sees a normal return
        // and has to ask the error handler.
        EXPECT_NO_THROW (n.prepareToPlay (44100.0, 512));

        // The error belongs to the child that threw. The root reports code 0, no error, and the
        // total of 1 shows that the failure isn't recorded a second time for the parent.
        EXPECT_EQ (n.getErrorHandler().getErrorForNode (n.getNodeWithId ("t")).code, code) << kind;
        EXPECT_EQ (n.getErrorHandler().getErrorForNode (n.getRootNode()).code, 0) << kind;
        EXPECT_EQ (n.getErrorHandler().getNumErrors(), 1) << kind;
    }
}

TEST_F (DspNetworkTest, RenamingTheRootAwayFromTheNetworkIdIsAnErrorUntilItComesBack)
{
    DspNetwork n (makeNetwork ("net"));
    auto rootTree = n.getRootNode()->getValueTree();
    // Runs the message loop for 20 ms, so that work the network has deferred to the message thread
    // is done before the next check.
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); };

    settle();
    EXPECT_EQ (n.getErrorHandler().getNumErrors(), 0);

    rootTree.setProperty (PropertyIds::ID, "other", nullptr);
    settle();
    EXPECT_EQ (n.getErrorHandler().getErrorForNode (n.getRootNode()).code, Error::ValueMismatch);
    // The message names the id to go back to, which is the network's "net" and not the new name
    // "other".
    EXPECT_TRUE (n.getErrorHandler().getErrorMessageForNode (n.getRootNode()).contains ("`net` in order to clear"));

    // A successful prepare clears the root's errors, but not this one.
    n.setNumChannels (2);
    n.prepareToPlay (44100.0, 256);
    EXPECT_EQ (n.getErrorHandler().getErrorForNode (n.getRootNode()).code, Error::ValueMismatch);

    rootTree.setProperty (PropertyIds::ID, "net", nullptr);
    settle();
    EXPECT_EQ (n.getErrorHandler().getNumErrors(), 0);
}

TEST_F (DspNetworkTest, PostInitFunctionsStayQueuedUntilTheyAnswerTrue)
{
    DspNetwork n (makeNetwork ("net"));
    int calls = 0;
    bool ready = false;

    n.addPostInitFunction (
        [&]
        {
            ++calls;
            return true;
        });
    // The waiting function sits between two that finish, so removing its neighbours on both sides
    // must neither skip nor drop it.
    n.addPostInitFunction (
        [&]
        {
            ++calls;
            return ready;
        });
    n.addPostInitFunction (
        [&]
        {
            ++calls;
            return true;
        });

    n.runPostInitFunctions();
    EXPECT_EQ (calls, 3);
    EXPECT_EQ (n.getNumPendingPostInitFunctions(), 1);

    ready = true;
    // Only the waiting function is left, so the second run adds one call: 3 + 1 = 4.
    n.prepareToPlay (44100.0, 64); // runs the queue even without channels
    EXPECT_EQ (calls, 4);
    EXPECT_EQ (n.getNumPendingPostInitFunctions(), 0);
}

// A host's thread builds or restores an instance while the message thread runs a container's
// deferred rebuild: both run the queue of the same network. Each function runs once, and one
// that waits stays queued once, where the two runs took the same entries and removed them under
// each other.
TEST_F (DspNetworkTest, TwoThreadsRunningThePostInitQueueRunEachFunctionOnce)
{
    DspNetwork n (makeNetwork ("net"), nullptr);
    constexpr int numFunctions = 2000;
    // Declared outside the loop because the waiting functions of earlier rounds stay queued and
    // keep counting here. The calls vector can live for one round, as its functions are all done
    // by the end of it.
    std::atomic<int> waitingCalls{ 0 };

    for (int round = 0; round < 5; ++round)
    {
        std::vector<std::atomic<int>> calls (numFunctions);

        // One function of each round waits (answers false); the others are done at once.
        n.addPostInitFunction (
            [&waitingCalls]
            {
                ++waitingCalls;
                return false;
            });

        for (int i = 0; i < numFunctions; ++i)
            n.addPostInitFunction (
                [&calls, i]
                {
                    ++calls[(size_t) i];
                    return true;
                });

        // Reset while only this thread is running, so each round counts just the calls of its own
        // two runs.
        waitingCalls = 0;
        std::atomic<bool> go{ false };
        std::thread other (
            [&]
            {
                // The second thread spins until the flag is set, so both runs start as close
                // together as possible and are likely to overlap.
                while (!go)
                    std::this_thread::yield();

                n.runPostInitFunctions();
            });

        go = true;
        n.runPostInitFunctions();
        // Joined before the counts are read, so both runs are complete.
        other.join();

        for (int i = 0; i < numFunctions; ++i)
            ASSERT_EQ (calls[(size_t) i].load(), 1) << "round " << round << ", function " << i;

        // Each run asks every waiting function once (the two runs may also follow each other).
        EXPECT_GE (waitingCalls.load(), round + 1) << "round " << round;
        // In round 2 three functions are waiting, so the two runs together make between 3 and 6
        // calls, and 3 entries stay pending.
        EXPECT_LE (waitingCalls.load(), 2 * (round + 1)) << "round " << round;
        EXPECT_EQ (n.getNumPendingPostInitFunctions(), round + 1) << "round " << round;
    }
}

TEST_F (DspNetworkTest, TheParameterHandlerShowsTheRootParameters)
{
    auto t = makeNetwork ("net");
    // The parameters go into the root's tree before the network is built. Their order there gives
    // the index: Cutoff is 0, Resonance is 1.
    auto params = t.getChild (0).getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

    for (auto id : { "Cutoff", "Resonance" })
    {
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, id, nullptr);
        p.setProperty (PropertyIds::Value, 0.25, nullptr);
        params.appendChild (p, nullptr);
    }

    DspNetwork n (t);
    auto& h = n.getParameterHandler();

    EXPECT_EQ (h.getNumParameters(), 2);
    EXPECT_EQ (h.getParameterIndexForId ("Resonance"), 1);
    EXPECT_EQ (h.getParameterIndexForId ("Drive"), -1);
    EXPECT_EQ (h.getParameterId (0), juce::Identifier ("Cutoff"));
    EXPECT_FLOAT_EQ (h.getParameter (1), 0.25f);

    h.setParameter (1, 0.75f);
    EXPECT_FLOAT_EQ (h.getParameter (1), 0.75f);

    // Index 2 is one past the end. The write is ignored, and reading it gives 0 rather than the
    // 0.5 just passed in.
    h.setParameter (2, 0.5f);
    EXPECT_EQ (h.getParameter (2), 0.0f);
}

TEST_F (DspNetworkTest, AParameterHandlerKeptBeyondItsNetworkAnswersTheDefaults)
{
    auto t = makeNetwork ("net");
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "Cutoff", nullptr);
    p.setProperty (PropertyIds::Value, 0.5, nullptr);
    t.getChild (0).getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);

    auto n = std::make_unique<DspNetwork> (t);
    // auto drops the reference, so this is a copy of the handler that can outlive the network. The
    // next line makes a second one directly from the network.
    auto kept = n->getParameterHandler();
    DspNetwork::NetworkParameterHandler built (*n);

    // First both handlers must answer with real values, or the defaults checked later would prove
    // nothing.
    for (auto* h : { &kept, &built })
    {
        ASSERT_EQ (h->getNumParameters(), 1);
        EXPECT_FLOAT_EQ (h->getParameter (0), 0.5f);
    }

    // Destroys the network while t still holds the parameter tree, so the answers below depend on
    // the network being gone and not on missing data.
    n = nullptr;

    for (auto* h : { &kept, &built })
    {
        EXPECT_EQ (h->getNumParameters(), 0);
        EXPECT_EQ (h->getParameterIndexForId ("Cutoff"), -1);
        EXPECT_EQ (h->getParameter (0), 0.0f);
        EXPECT_FALSE (h->getParameterRange (0).has_value());
        // Nothing is compared after this write; it must simply return without touching the
        // destroyed network.
        h->setParameter (0, 1.0f);
    }
}

} // namespace
} // namespace radedodade::testing
