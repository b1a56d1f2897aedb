// The send effect: which channels a send writes at which gain, the gain ramp and the soft-bypass
// fade, restored defaults, connecting by position and a container that goes away.

#include "EffectTestRoot.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/SendEffect.h"
#include "modules/synths/AudioLooper.h"
#include "modules/synths/SynthModuleTypes.h"
#include "modules/synths/SendContainer.h"
#include "processors/effects/EffectProcessorChain.h"
#include "support/ModuleHostFixtures.h"
#include "support/SendRig.h"

#include <gtest/gtest.h>
#include <atomic>
#include <limits>
#include <thread>

namespace vezu::test
{
namespace
{

constexpr double sendEffectSampleRate = 44100.0;
constexpr int sendEffectBlockSize = 512;

struct SendEffectTest : public ::testing::Test, SendRig
{
};

TEST_F (SendEffectTest, TheSendWritesItsInputScaledIntoTheChannelsItsOffsetSelects)
{
    // The offset is held between 0 and the container's channel count minus 2, even for a
    // one-channel input. With four channels, offset 6 lands on 2, -3 on 0, and 3 with a single
    // input channel also on 2. With one or two channels it is 0. Input channels that find no
    // container channel are dropped, as with two channels into one. At -6 dB the inputs 1 and 2
    // arrive as 0.501 and 1.002.
    struct Case
    {
        float gainDb;
        int offset, inputChannels, containerChannels;
        std::array<float, 4> expected; // per container channel: the input channel's value times the gain
    };

    // Input channel i holds i + 1.
    const Case cases[] = {
        { -6.0f, 6, 2, 4, { 0.0f, 0.0f, 0.501f, 1.002f } }, { 0.0f, 0, 2, 4, { 1.0f, 2.0f, 0.0f, 0.0f } },
        { 0.0f, 1, 2, 4, { 0.0f, 1.0f, 2.0f, 0.0f } },      { 0.0f, -3, 2, 4, { 1.0f, 2.0f, 0.0f, 0.0f } },
        { 0.0f, 3, 1, 4, { 0.0f, 0.0f, 1.0f, 0.0f } },      { 0.0f, 0, 1, 2, { 1.0f, 0.0f, 0.0f, 0.0f } },
        { 0.0f, 5, 2, 2, { 1.0f, 2.0f, 0.0f, 0.0f } },      { 0.0f, 0, 2, 1, { 1.0f, 0.0f, 0.0f, 0.0f } },
        { -100.0f, 0, 2, 2, { 0.0f, 0.0f, 0.0f, 0.0f } },   { -140.0f, 0, 2, 2, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        const auto where = juce::String (c.gainDb) + " dB, offset " + juce::String (c.offset) + ", " +
                           juce::String (c.inputChannels) + " into " + juce::String (c.containerChannels);

        // The container has to exist before the index is set, because setting the index looks it
        // up at once.
        auto* container = addContainer ("Send", c.containerChannels);
        SendEffect send (mc.host(), "Send");
        set (send, SendEffect::Gain, c.gainDb);
        set (send, SendEffect::ChannelOffset, (float) c.offset);
        set (send, SendEffect::SendIndex, 1.0f);
        // The gain is set before preparing, so the first sample is already expected at full level.
        // A change on a running send would ramp instead.
        send.prepareToPlay (sendEffectSampleRate, sendEffectBlockSize);
        ASSERT_EQ (send.getConnectedContainer(), container) << where;
        EXPECT_FLOAT_EQ (send.getAttribute (SendEffect::Gain), juce::jmax (-100.0f, c.gainDb)) << where;

        juce::AudioSampleBuffer input (c.inputChannels, sendEffectBlockSize);

        for (int i = 0; i < c.inputChannels; ++i)
            fillConstant (input, i, (float) (i + 1));

        // A deep copy of the input, kept for comparison because a send must only read the buffer
        // it is given.
        const juce::AudioSampleBuffer untouched (input);
        send.calculateChainValues (0, sendEffectBlockSize);
        send.processEffectRange (input, 0, sendEffectBlockSize);

        auto& bus = container->getBus();
        ASSERT_EQ (bus.getNumChannels(), c.containerChannels) << where;

        for (int ch = 0; ch < c.containerChannels; ++ch)
        {
            // The first and the last sample together show that the gain is steady over the whole
            // block.
            EXPECT_NEAR (bus.getSample (ch, 0), c.expected[(size_t) ch], 1.0e-3f) << where << " channel " << ch;
            EXPECT_NEAR (bus.getSample (ch, sendEffectBlockSize - 1), c.expected[(size_t) ch], 1.0e-3f)
                << where << " channel " << ch;
        }

        for (int i = 0; i < c.inputChannels; ++i)
            EXPECT_EQ (input.getSample (i, 7), untouched.getSample (i, 7)) << where << ": the input changed";

        // The containers are counted by position, so this one must go for the next case's
        // container to be number 1 again.
        root.getHandler()->remove (container);
    }
}

TEST_F (SendEffectTest, AGainChangeRampsOverEightyMillisecondsUnlessSmoothingIsOff)
{
    auto* container = addContainer ("Send", 2);
    auto* send = addSend ("Send");
    set (*send, SendEffect::SendIndex, 1.0f);
    set (*send, SendEffect::Gain, 0.0f);
    ASSERT_EQ (send->getConnectedContainer(), container);

    auto& bus = container->getBus();
    juce::AudioSampleBuffer out (2, sendEffectBlockSize);

    // 44.1 kHz in 512-sample blocks: six steps.
    renderConstantBlock();
    // 80 ms at 44.1 kHz are 3528 samples, or 6.9 blocks, taken as six whole steps. The ramp starts
    // at 0 and rises by 1/6 per block towards the gain of 1.
    EXPECT_NEAR (bus.getSample (0, 0), 0.0f, 1.0e-6f);
    EXPECT_NEAR (bus.getSample (0, sendEffectBlockSize - 1), 1.0f / 6.0f, 1.0e-3f);
    // The container is rendered after each send so that its bus is empty again and the next
    // reading holds a single block.
    container->renderNextBlock (out, events);

    // Together with the block above these make seven, one more than the ramp needs, so the next
    // block is steady from its first sample.
    for (int b = 0; b < 6; ++b)
    {
        renderConstantBlock();
        container->renderNextBlock (out, events);
    }

    renderConstantBlock();
    EXPECT_NEAR (bus.getSample (0, 0), 1.0f, 1.0e-5f);
    EXPECT_NEAR (bus.getSample (1, sendEffectBlockSize - 1), 2.0f, 1.0e-5f);
    container->renderNextBlock (out, events);

    // Smoothing is switched off before the gain changes; in the other order the change could still
    // start a ramp.
    set (*send, SendEffect::Smoothing, 0.0f);
    set (*send, SendEffect::Gain, -6.0f);
    renderConstantBlock();
    EXPECT_NEAR (bus.getSample (0, 0), 0.501f, 1.0e-3f) << "no ramp with smoothing off";
    EXPECT_NEAR (bus.getSample (0, sendEffectBlockSize - 1), 0.501f, 1.0e-3f);
}

TEST_F (SendEffectTest, ASoftBypassFadesTheSendOutOverOneBlockAndBackIn)
{
    root.getMatrix().setNumSourceChannels (2);
    auto* container = addContainer ("Send", 4);
    auto* send = addSend ("Send");
    set (*send, SendEffect::Gain, -6.0f);
    // Offset 6 is held at 2 in a four-channel container, which is why the checks read bus channels
    // 2 and 3.
    set (*send, SendEffect::ChannelOffset, 6.0f);
    set (*send, SendEffect::SendIndex, 1.0f);
    // Preparing after the attributes are set makes the send start at its full gain, so the fade
    // below is measured from 0.501 and not from somewhere on a gain ramp.
    root.prepareToPlay (sendEffectSampleRate, sendEffectBlockSize);

    auto& bus = container->getBus();
    juce::AudioSampleBuffer out (2, sendEffectBlockSize);

    renderConstantBlock();
    EXPECT_NEAR (bus.getSample (2, 0), 0.501f, 1.0e-3f);
    EXPECT_NEAR (bus.getSample (3, sendEffectBlockSize - 1), 1.002f, 1.0e-3f);
    EXPECT_EQ (buffer.getSample (0, 3), 1.0f) << "the send leaves its input alone";
    container->renderNextBlock (out, events);

    send->setSoftBypass (true, true);
    renderConstantBlock();
    EXPECT_NEAR (bus.getSample (2, 0), 0.501f, 1.0e-3f);
    // The fade is linear over the block: at sample 256 of 512 half of the gain is left, about
    // 0.25.
    EXPECT_NEAR (bus.getSample (2, sendEffectBlockSize / 2), 0.501f * 0.5f, 2.0e-3f);
    EXPECT_NEAR (bus.getSample (2, sendEffectBlockSize - 1), 0.0f, 2.0e-3f);
    EXPECT_NEAR (buffer.getSample (0, sendEffectBlockSize / 2), 1.0f, 1.0e-5f) << "the fade does not touch the input";
    container->renderNextBlock (out, events);

    renderConstantBlock();
    // This checks the buffer's cleared flag and not its samples. The flag is lost on any write
    // access, even one that writes zeros, so it proves the send did not touch the bus at all.
    EXPECT_TRUE (bus.hasBeenCleared()) << "nothing sent once faded out";
    // Clearing sets the flag on the output as well, so the check below also notices a container
    // that adds silence.
    out.clear();
    container->renderNextBlock (out, events);
    EXPECT_TRUE (out.hasBeenCleared()) << "nothing sent, nothing added";

    // Past the fade of the effect's own soft bypass.
    for (int b = 0; b < 20; ++b)
        renderConstantBlock();

    send->setSoftBypass (false, true);
    renderConstantBlock();
    // The way back mirrors the fade-out: it starts at 0 and reaches the full 0.501 at the end of
    // one block.
    EXPECT_NEAR (bus.getSample (2, 0), 0.0f, 2.0e-3f);
    EXPECT_NEAR (bus.getSample (2, sendEffectBlockSize - 1), 0.501f, 2.0e-3f);
}

TEST_F (SendEffectTest, RestoredValuesThatAreMissingReadAsZeroAndSmoothingAsOn)
{
    addContainer ("Send", 2);

    struct Case
    {
        juce::NamedValueSet properties;
        float gain, offset, index, smoothing;
    };

    // A missing gain reads as 0 dB, which is full level and not silence. Text reads as 0, and a
    // fractional offset is cut off, so 1.5 becomes 1. An index of 2 is kept as written even though
    // there is just one container.
    const Case cases[] = {
        { {}, 0.0f, 0.0f, 0.0f, 1.0f },
        { { { "SendIndex", 1.0 } }, 0.0f, 0.0f, 1.0f, 1.0f },
        { { { "Gain", -100.0 }, { "Smoothing", 1.0 } }, -100.0f, 0.0f, 0.0f, 1.0f },
        { { { "Gain", -12.0 }, { "SendIndex", 2.0 } }, -12.0f, 0.0f, 2.0f, 1.0f },
        { { { "Gain", -6.0 }, { "ChannelOffset", 2.0 }, { "SendIndex", 1.0 }, { "Smoothing", 0.0 } },
          -6.0f,
          2.0f,
          1.0f,
          0.0f },
        { { { "Gain", "loud" }, { "ChannelOffset", 1.5 } }, 0.0f, 1.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        // The state comes from a real export so that everything but the four properties is valid;
        // these are removed first, leaving exactly the ones the case names.
        SendEffect source (mc.host(), "Send");
        auto state = source.exportAsValueTree();

        for (auto* id : { "Gain", "ChannelOffset", "SendIndex", "Smoothing" })
            state.removeProperty (id, nullptr);

        for (const auto& p : c.properties)
            state.setProperty (p.name, p.value, nullptr);

        SendEffect send (mc.host(), "Send");
        // Gain, offset and smoothing begin at values that no case expects together, so a restore
        // that skips a missing property leaves a visible trace.
        set (send, SendEffect::Gain, -30.0f);
        set (send, SendEffect::ChannelOffset, 3.0f);
        set (send, SendEffect::Smoothing, 0.0f);
        send.restoreFromValueTree (state);

        const auto where = state.toXmlString();
        EXPECT_FLOAT_EQ (send.getAttribute (SendEffect::Gain), c.gain) << where;
        EXPECT_FLOAT_EQ (send.getAttribute (SendEffect::ChannelOffset), c.offset) << where;
        EXPECT_FLOAT_EQ (send.getAttribute (SendEffect::SendIndex), c.index) << where;
        EXPECT_FLOAT_EQ (send.getAttribute (SendEffect::Smoothing), c.smoothing) << where;
    }

    // A saved send without its gain sends at full level.
    SendEffect saved (mc.host(), "Saved");
    auto state = saved.exportAsValueTree();
    state.removeProperty ("Gain", nullptr);
    state.setProperty ("SendIndex", 1.0, nullptr);

    auto* send = addSend ("Restored");
    send->restoreFromValueTree (state);
    renderConstantBlock();
    ASSERT_NE (send->getConnectedContainer(), nullptr);
    EXPECT_FALSE (send->getConnectedContainer()->getBus().hasBeenCleared());
    // The check asks only for some signal, since a gain ramp may still be under way in the first
    // block.
    EXPECT_GT (send->getConnectedContainer()->getBus().getMagnitude (0, 0, sendEffectBlockSize), 0.0f);
}

TEST_F (SendEffectTest, TheIndexCountsContainersInTreeOrderAndAMissingOneDisconnects)
{
    auto* first = addContainer ("First", 2);
    auto* second = addContainer ("Second", 2);
    SendEffect send (mc.host(), "Send");

    // Positions count from 1. Zero, negative numbers, NaN and positions past the last container
    // disconnect, and fractions are cut off, so 2.9 selects the second. The order matters too: 3
    // and NaN each follow a connected case, so they have a connection to drop.
    const std::pair<float, SendContainer*> cases[] = { { 1.0f, first },
                                                       { 2.0f, second },
                                                       { 3.0f, nullptr },
                                                       { 0.0f, nullptr },
                                                       { -1.0f, nullptr },
                                                       { 2.9f, second },
                                                       { std::numeric_limits<float>::quiet_NaN(), nullptr } };

    for (const auto& [index, expected] : cases)
    {
        set (send, SendEffect::SendIndex, index);
        EXPECT_EQ (send.getConnectedContainer(), expected) << index;
    }

    // Restored before its container exists, it connects once it is prepared.
    root.getHandler()->remove (first);
    root.getHandler()->remove (second);
    // The index is stored although nothing can be connected yet; preparing the send looks it up
    // again and finds the container added in between.
    set (send, SendEffect::SendIndex, 1.0f);
    EXPECT_EQ (send.getConnectedContainer(), nullptr);

    auto* late = addContainer ("Late", 2);
    send.prepareToPlay (sendEffectSampleRate, sendEffectBlockSize);
    EXPECT_EQ (send.getConnectedContainer(), late);
}

TEST_F (SendEffectTest, ASendWhoseContainerWasDeletedWritesNoMore)
{
    auto* container = addContainer ("Send", 2);
    auto* send = addSend ("Send");
    set (*send, SendEffect::Gain, 0.0f);
    set (*send, SendEffect::SendIndex, 1.0f);
    ASSERT_EQ (send->getConnectedContainer(), container);

    root.getHandler()->remove (container);
    // The send must notice the removal by itself, since its index still says 1 and nothing has set
    // it again.
    EXPECT_EQ (send->getConnectedContainer(), nullptr);

    // Rendering goes on without a target, and the buffer keeps its second channel at 2.
    renderConstantBlock();
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), 2.0f);
}

// Audio renders sends on its own thread while the connection moves between containers and one
// container is deleted and replaced: ThreadSanitizer checks the connection and the deletion.
TEST (SendEffectThreads, ConnectingAndDeletingContainersWhileAudioRendersIsSafe)
{
    registerEffectModuleTypes();
    registerSynthModuleTypes();

    RootChainHost mc{ 16 };
    auto& root = mc.root();
    // The effect is handed to the chain's handler, and the plain pointer is used afterwards only
    // to set attributes.
    auto* send = new SendEffect (mc.host(), "Send");
    root.getEffectChain()->getHandler()->add (send, nullptr);
    send->setAttribute (SendEffect::Gain, 0.0f, juce::dontSendNotification);
    root.getHandler()->add (new SendContainer (mc.host(), "First", 1), nullptr);
    root.getHandler()->add (new SendContainer (mc.host(), "Second", 1), nullptr);
    mc.prepareToPlay (sendEffectSampleRate, 256);

    // The two atomics are all the test itself shares between the threads: one ends the audio loop,
    // the other counts finished blocks so that the main thread can wait for progress.
    std::atomic<bool> done{ false };
    std::atomic<int> blocks{ 0 };

    std::thread audio (
        [&]
        {
            juce::AudioSampleBuffer b (2, 256);
            juce::MidiBuffer midi;

            while (!done.load())
            {
                // Rendering works in place, so the input is written again before every block.
                fillConstant (b, 0, 0.1f);
                fillConstant (b, 1, 0.1f);
                mc.renderHostBlock (b, midi);
                blocks.fetch_add (1);
            }
        });

    for (int i = 0; i < 100; ++i)
    {
        // The index cycles through 0, 1 and 2: disconnected, first container, second container.
        send->setAttribute (SendEffect::SendIndex, (float) (i % 3), juce::dontSendNotification);

        // This happens ten times, at i = 5, 15 and so on up to 95. Because 10 and 3 share no
        // factor, the deletions meet all three connections: index 2 at i = 5, index 0 at 15 and
        // index 1 at 25, where the connected container itself is deleted.
        if (i % 10 == 5)
        {
            // The first container goes while the send may be connected to it, and a new one
            // takes its place at the end.
            if (auto* first = root.getHandler()->getProcessor (0))
                root.getHandler()->remove (first);

            // Adding one for each one removed keeps the count at two, so indices 1 and 2 stay
            // valid in every round.
            root.getHandler()->add (new SendContainer (mc.host(), "Added" + juce::String (i), 1), nullptr);
        }

        // Two more blocks are needed because the first to finish may have begun before the change;
        // the second has run entirely after it.
        const auto target = blocks.load() + 2;

        while (blocks.load() < target)
            std::this_thread::yield();
    }

    done = true;
    // The thread uses the host and both atomics by reference, so it must have ended before they go
    // out of scope, and before the handler is read below.
    audio.join();

    EXPECT_EQ (root.getHandler()->getNumProcessors(), 2);
}

} // namespace
} // namespace vezu::test
