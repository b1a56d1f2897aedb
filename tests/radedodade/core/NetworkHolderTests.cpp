// The holder: networks by id, "Networks" save and restore, the shared lock on the audio
// entry, channels, voice resetters and the parameter handler it hands out.

#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>
#include <thread>

namespace radedodade::testing
{
namespace
{

// The factories are declared before the holder, so they exist when its networks build their nodes
// and are destroyed after it.
struct NetworkHolderTest : public ::testing::Test
{
    ScopedTestFactories factories;
    TestHolder holder;
};

TEST_F (NetworkHolderTest, GetOrCreateMakesOneChainNetworkPerIdAndSelectsIt)
{
    auto* a = holder.getOrCreate ("a");
    auto* b = holder.getOrCreate ("b");

    // Creating a network selects it. Asking for an existing id returns the same object and selects
    // that one again.
    EXPECT_EQ (holder.getActiveNetwork(), b);
    EXPECT_EQ (holder.getOrCreate ("a"), a);
    EXPECT_EQ (holder.getActiveNetwork(), a);
    // The list keeps the order of creation; selecting "a" again doesn't move it.
    EXPECT_EQ (holder.getIdList().joinIntoString (","), "a,b");

    // A new network starts with one node, the root chain, which carries the network's own id.
    auto t = a->getValueTree();
    ASSERT_EQ (t.getNumChildren(), 1);
    EXPECT_EQ (t.getChild (0)[PropertyIds::FactoryPath], juce::var ("container.chain"));
    EXPECT_EQ (t.getChild (0)[PropertyIds::ID], juce::var ("a"));
    EXPECT_NE (dynamic_cast<ChainNode*> (a->getRootNode()), nullptr);
    EXPECT_EQ (a->getParentHolder(), &holder);

    holder.clearAllNetworks();
    EXPECT_EQ (holder.getActiveNetwork(), nullptr);
    EXPECT_EQ (holder.getNumNetworks(), 0);
}

TEST_F (NetworkHolderTest, NetworksExportRestoreAndExportAgainIdentically)
{
    // A holder without networks adds no "Networks" child at all, not an empty one.
    juce::ValueTree empty ("Processor");
    holder.saveNetworks (empty);
    EXPECT_EQ (empty.getNumChildren(), 0);

    holder.getOrCreate ("a");
    holder.getOrCreate ("b")->buildNodeFromTree (false, makeNode ("g", "core.gain"), true);

    juce::ValueTree first ("Processor");
    holder.saveNetworks (first);

    TestHolder other;
    other.restoreNetworks (first);
    // The network restored last becomes the active one: index 1 of two.
    EXPECT_EQ (other.getActiveNetwork(), other.getNetwork (1));

    juce::ValueTree second ("Processor");
    other.saveNetworks (second);
    // Compares contents, so separate trees count as equal. Both are printed on a failure to show
    // where they part.
    EXPECT_TRUE (first.isEquivalentTo (second)) << first.toXmlString() << second.toXmlString();

    // The state is copied, not shared.
    EXPECT_FALSE (other.getNetwork (0)->getValueTree() == first.getChild (0).getChild (0));

    // A state without "Networks" keeps what is there.
    other.restoreNetworks (juce::ValueTree ("Processor"));
    EXPECT_EQ (other.getNumNetworks(), 2);
}

TEST_F (NetworkHolderTest, AReferenceThatCannotBeFoundIsSkippedAndTheOthersRestore)
{
    // The reference that can't be resolved sits between two full networks, so both the one before
    // it and the one after it are checked.
    juce::ValueTree state ("Processor");
    juce::ValueTree list ("Networks");
    list.appendChild (makeNetwork ("first"), nullptr);
    juce::ValueTree reference (PropertyIds::Network);
    reference.setProperty (PropertyIds::ID, "missing", nullptr);
    list.appendChild (reference, nullptr);
    list.appendChild (makeNetwork ("third"), nullptr);
    state.appendChild (list, nullptr);

    holder.restoreNetworks (state);

    EXPECT_EQ (holder.getIdList().joinIntoString (","), "first,third");
    EXPECT_EQ (holder.getActiveNetwork()->getId(), "third");
}

TEST_F (NetworkHolderTest, ProcessSkipsBlocksWhileAnotherThreadHoldsTheWriteLock)
{
    auto* n = holder.getOrCreate ("net");
    n->buildNodeFromTree (false, makeNode ("g", "core.gain"), true);
    auto* gain = dynamic_cast<StandInGain*> (n->getNodeWithId ("g"));
    // Building the node doesn't put it into the signal path. Its tree has to be added below the
    // root's nodes for that.
    auto rootNodes = n->getRootNode()->getValueTree().getOrCreateChildWithName (PropertyIds::Nodes, nullptr);
    rootNodes.appendChild (gain->getValueTree(), nullptr);
    // The gain is set through the tree, and the node must follow: 0.25 becomes 0.5 when the
    // network runs.
    gain->getParameterFromIndex (0)->getTreeData().setProperty (PropertyIds::Value, 2.0, nullptr);

    juce::AudioBuffer<float> b (2, 16);
    // Sends one marked sample through the network and reads it back from the same buffer. 0.25
    // means the block was left alone, 0.5 that the gain was applied.
    const auto run = [&]
    {
        b.clear();
        b.setSample (1, 5, 0.25f);
        ProcessDataDyn d{ const_cast<float**> (b.getArrayOfWritePointers()), nullptr, 16, 0, 2 };
        n->process (d);
        return b.getSample (1, 5);
    };

    EXPECT_EQ (run(), 0.25f); // not initialised: nothing runs

    n->prepareToPlay (44100.0, 16);
    EXPECT_EQ (run(), 0.25f); // no channels yet
    EXPECT_FALSE (n->isInitialised());

    // The channel count was the last thing lacking; the sample rate and block size given earlier
    // are kept and used now.
    n->setNumChannels (2);
    EXPECT_TRUE (n->isInitialised());
    EXPECT_EQ (run(), 0.5f);

    std::atomic<bool> locked{ false }, release{ false };
    std::thread writer (
        [&]
        {
            vezu::SimpleReadWriteLock::ScopedWriteLock sl (holder.getNetworkLock());
            locked = true;
            while (!release)
                std::this_thread::yield();
        });

    // Waits until the lock is really held, otherwise the block below might be processed before the
    // writer gets there.
    while (!locked)
        std::this_thread::yield();

    // The block must pass untouched without waiting. The writer lets go after this line, so a
    // process call that waited for the lock would hang the test.
    EXPECT_EQ (run(), 0.25f);
    release = true;
    writer.join();

    {
        // The writer's own thread may process inside its write scope.
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (holder.getNetworkLock());
        EXPECT_EQ (run(), 0.5f);
    }
}

TEST_F (NetworkHolderTest, SampleRateZeroChangesNothingAndAnUnchangedChannelCountDoesNotPrepare)
{
    auto* n = holder.getOrCreate ("net");
    n->prepareToPlay (0.0, 512);
    // NaN compares false with everything, so a plain test for rates of zero or below would let it
    // through. It has to be refused as well.
    n->prepareToPlay (std::nan (""), 512);
    EXPECT_EQ (n->getPreparedSampleRate(), 0.0);

    n->setNumChannels (2);
    n->prepareToPlay (48000.0, 512);
    // The first valid call is taken over, so the refused ones left nothing behind that blocks it.
    EXPECT_EQ (n->getCurrentSpecs().blockSize, 512);

    const auto specsBefore = n->getRootNode()->getLastSpecs().blockSize;
    n->setNumChannels (2);
    EXPECT_EQ (n->getRootNode()->getLastSpecs().blockSize, specsBefore);
}

TEST_F (NetworkHolderTest, VoiceResettersReachOnlyPolyphonicHolders)
{
    struct Resetter : public diza::Types::VoiceResetter
    {
        void onVoiceReset (bool, int) override {}
        int getNumActiveVoices() const override { return 0; }
    } resetter;

    holder.getOrCreate ("mono");
    holder.setVoiceKillerToUse (&resetter);
    // The monophonic network exists when the resetter is set, and its handler still holds none.
    EXPECT_EQ (holder.getActiveNetwork()->getPolyHandler()->voiceResetter.get(), nullptr);

    TestHolder poly (true);
    // Set before the network exists here, so the holder has to remember it and pass it on when the
    // network is created.
    poly.setVoiceKillerToUse (&resetter);
    auto* n = poly.getOrCreate ("poly");
    EXPECT_TRUE (n->isPolyphonic());
    EXPECT_EQ (n->getPolyHandler()->voiceResetter.get(), &resetter);
}

TEST_F (NetworkHolderTest, TheActiveNetworksHandlerReplacesTheDefaultWhileItForwards)
{
    // Has no parameters of its own; the test compares its address to see which handler was chosen.
    struct NoParameters : public vezu::ScriptParameterHandler
    {
        juce::Identifier getParameterId (int) const override { return {}; }
        int getParameterIndexForId (const juce::Identifier&) const override { return -1; }
        int getNumParameters() const override { return 0; }
        void setParameter (int, float) override {}
        float getParameter (int) const override { return 0.0f; }
    } fallback;

    // Without an active network the caller's own handler comes back.
    EXPECT_EQ (holder.getCurrentParameterHandler (&fallback), &fallback);

    auto* n = holder.getOrCreate ("net");
    EXPECT_EQ (holder.getCurrentParameterHandler (&fallback), &n->getParameterHandler());

    // The network stays active, but with forwarding off its handler is no longer offered.
    n->setForwardControlsToParameters (false);
    EXPECT_EQ (holder.getCurrentParameterHandler (&fallback), &fallback);
}

} // namespace
} // namespace radedodade::testing
