// The send container: what it adds of its bus to its parent's output, and that it clears it.

#include "modules/effects/EffectTestRoot.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/SendEffect.h"
#include "modules/effects/SimpleReverbEffect.h"
#include "modules/effects/SlotFX.h"
#include "modules/synths/AudioLooper.h"
#include "modules/synths/SynthModuleTypes.h"
#include "modules/synths/SendContainer.h"
#include "processors/effects/EffectProcessorChain.h"
#include "support/SendRig.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

constexpr double sendContainerSampleRate = 44100.0;
constexpr int sendContainerBlockSize = 512;

struct SendContainerTest : public ::testing::Test, SendRig
{
};

TEST_F (SendContainerTest, TheContainerSetsTheMatrixEditorFlagAndRendersVoiceEffectsMono)
{
    auto* container = addContainer ("Send", 4);
    EXPECT_TRUE (container->getMatrix().getEditorFlag (0));
    EXPECT_TRUE (container->getEffectChain()->isForcedMono());
}

TEST_F (SendContainerTest, TheContainerAddsItsBusThroughItsMatrixAndClearsIt)
{
    auto* container = addContainer ("Send", 4);
    container->getMatrix().clearAllConnections();
    container->getMatrix().addConnection (2, 0);
    container->getMatrix().addConnection (3, 1);

    auto* send = addSend ("Send");
    set (*send, SendEffect::Gain, 0.0f);
    set (*send, SendEffect::ChannelOffset, 2.0f);
    set (*send, SendEffect::SendIndex, 1.0f);
    root.prepareToPlay (sendContainerSampleRate, sendContainerBlockSize);

    juce::AudioSampleBuffer out (2, sendContainerBlockSize);
    fillConstant (out, 0, 0.25f);
    fillConstant (out, 1, 0.25f);

    renderConstantBlock();

    ScopedAllocationCounter counter;
    container->renderNextBlock (out, events);
    EXPECT_EQ (counter.getCount(), 0);

    EXPECT_FLOAT_EQ (out.getSample (0, 10), 1.25f);
    EXPECT_FLOAT_EQ (out.getSample (1, 10), 2.25f);
    EXPECT_TRUE (container->getBus().hasBeenCleared());

    // A shorter block takes the bus's first samples; nothing sent adds nothing.
    renderConstantBlock();
    juce::AudioSampleBuffer shortOut (2, 100);
    shortOut.clear();
    container->renderNextBlock (shortOut, events);
    EXPECT_FLOAT_EQ (shortOut.getSample (0, 99), 1.0f);
    EXPECT_FLOAT_EQ (shortOut.getSample (1, 0), 2.0f);

    out.clear();
    container->renderNextBlock (out, events);
    EXPECT_TRUE (out.hasBeenCleared());
    EXPECT_EQ (container->getType().toString(), "SendContainer");
    EXPECT_EQ (container->getAttribute (0), 1.0f);
}

// Its effects' tail comes out in host blocks shorter than the prepared size too, also once
// nothing is sent any more.
TEST_F (SendContainerTest, AReverbTailOfTheContainerComesOutInShortBlocksWithNothingSent)
{
    auto* container = addContainer ("Send", 2);
    container->getEffectChain()->getHandler()->add (new SimpleReverbEffect (mc.host(), "Reverb"), nullptr);

    auto* send = addSend ("Send");
    set (*send, SendEffect::Gain, 0.0f);
    set (*send, SendEffect::SendIndex, 1.0f);
    root.prepareToPlay (sendContainerSampleRate, sendContainerBlockSize);

    // Past the reverb's longest delay line, so that its tail is under way.
    juce::AudioSampleBuffer out (2, sendContainerBlockSize);

    for (int i = 0; i < 6; ++i)
    {
        renderConstantBlock();
        out.clear();
        container->renderNextBlock (out, events);
    }

    ASSERT_GT (out.getMagnitude (0, 0, sendContainerBlockSize), 0.0f);

    for (const int length : { 100, 511 })
    {
        juce::AudioSampleBuffer shortOut (2, length);
        shortOut.clear();
        container->renderNextBlock (shortOut, events);
        EXPECT_GT (shortOut.getMagnitude (0, 0, length), 0.0f) << length;
    }
}

// An effect in a slot of the container's chain is in the container too: its bypass fade mixes no
// dry signal in.
TEST_F (SendContainerTest, AnEffectInASlotOfTheContainersChainKnowsItIsInTheContainer)
{
    auto* container = addContainer ("Send", 2);
    auto* slot = new SlotFX (mc.host(), "Slot");
    container->getEffectChain()->getHandler()->add (slot, nullptr);
    ASSERT_TRUE (slot->setEffect ("SimpleReverb", true));
    root.prepareToPlay (sendContainerSampleRate, sendContainerBlockSize);

    auto* hosted = dynamic_cast<EffectProcessor*> (slot->getCurrentEffect());
    ASSERT_NE (hosted, nullptr);
    EXPECT_TRUE (slot->isInSendContainer());
    EXPECT_TRUE (hosted->isInSendContainer());
}

} // namespace
} // namespace vezu::test
