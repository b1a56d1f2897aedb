// A four-channel effect chain as the shipped project builds it: gain stages on the main and the
// cabinet pair, two routing matrices between them and the output limiter, rendered offline
// through the root synth chain.

#include "EffectTestRoot.h"

#include "modules/effects/ChorusEffect.h"
#include "modules/effects/DelayEffect.h"
#include "modules/effects/DynamicsEffect.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/PhaseFX.h"
#include "modules/effects/RouteEffect.h"
#include "modules/effects/StereoEffect.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/state/ModuleStateTree.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{

// Feeds short synthetic signals through a five-effect chain on a four-channel root and checks
// levels, bypass states, allocations and saved state. The main pair 0/1 passes the input gain, is
// copied to 2/3 by the first matrix, goes through the cabinet gain there, is added back onto 0/1
// by the second matrix and ends in the limiter. The tests share one buffer, rendered in place, and
// one running sample position, so consecutive blocks form a continuous sine. Where a changed
// attribute has to apply from the first sample, a test calls prepareToPlay() again before it
// renders.
constexpr double effectChainRenderSampleRate = 44100.0;
constexpr int effectChainRenderBlockSize = 512;

// GoogleTest constructs a new fixture for every test, so attribute changes, cleared chains and the
// sine position do not carry over from one test to the next.
struct EffectChainRenderTest : public ::testing::Test
{
    EffectChainRenderTest()
    {
        // The sends below need channels 2 and 3 to exist, so the count is raised from the root
        // before any effect is added. The first test checks that each effect's matrix ends up with
        // the same four.
        root.getMatrix().setNumSourceChannels (4);
        root.prepareToPlay (effectChainRenderSampleRate, effectChainRenderBlockSize);

        // The order of these calls is the order of processing. With the second matrix ahead of the
        // cabinet gain, the copy would return to the main pair without passing the gain.
        input = add<GainEffect> ("Input");
        cabRout = add<RouteEffect> ("CabRout");
        cabGain = add<GainEffect> ("CabRm0");
        mixBack = add<RouteEffect> ("Routing Matrix1");
        dynamics = add<DynamicsEffect> ("Dynamics1");

        // An effect works on 0/1 unless told otherwise, as the dynamics module does; this one has
        // to move to the cabinet pair or it would mute the main signal.
        select (*cabGain, 2, 3);
        // -100 dB counts as full silence and not as a factor of 0.00001: the limiter test expects
        // exactly 0.0 on channels 2 and 3.
        cabGain->setAttribute (GainEffect::Gain, -100.0f, juce::dontSendNotification);

        // A send adds a copy and leaves its source running, so after these two connections the
        // signal is on 0/1 and on 2/3.
        cabRout->getMatrix().addSendConnection (0, 2);
        cabRout->getMatrix().addSendConnection (1, 3);
        mixBack->getMatrix().addSendConnection (2, 0);
        mixBack->getMatrix().addSendConnection (3, 1);

        // The project's output limiter.
        const std::pair<int, float> limiter[] = { { DynamicsEffect::CompressorRatio, 1.0f },
                                                  { DynamicsEffect::LimiterEnabled, 1.0f },
                                                  { DynamicsEffect::LimiterThreshold, -1.5f },
                                                  { DynamicsEffect::LimiterAttack, 1.0f },
                                                  { DynamicsEffect::LimiterRelease, 10.0f } };

        for (auto [index, value] : limiter)
            dynamics->setAttribute (index, value, juce::dontSendNotification);

        // The first call ran before these effects existed. This one prepares the complete chain
        // with its attributes and connections in place.
        root.prepareToPlay (effectChainRenderSampleRate, effectChainRenderBlockSize);
    }

    // Nothing here deletes the effect, because the chain's handler takes it over. The tests that
    // clear the handler therefore stop using the fixture's effect pointers from then on.
    template <typename EffectType> EffectType* add (const juce::String& id)
    {
        auto* fx = new EffectType (mc.host(), id);
        root.getEffectChain()->getHandler()->add (fx, nullptr);
        return fx;
    }

    // The old connections have to go first, otherwise the default pair would stay connected beside
    // the new one. Each channel is routed to itself, so the effect reads and writes the same two
    // channels in place.
    static void select (MasterEffectProcessor& fx, int left, int right)
    {
        auto& m = fx.getMatrix();
        m.clearAllConnections();
        m.addConnection (left, left);
        m.addConnection (right, right);
    }

    /** Renders a block of a sine on the main pair and silence on the cabinet pair. */
    void renderSineBlock (float amplitude)
    {
        fillSine (buffer, 0, amplitude, position);
        fillSine (buffer, 1, amplitude, position);
        // The buffer still holds the last block's output, and the cabinet pair is not silent there
        // once its gain is open. Without the clear, that output would be fed in again and build up
        // from block to block.
        buffer.clear (2, 0, effectChainRenderBlockSize);
        buffer.clear (3, 0, effectChainRenderBlockSize);
        root.renderNextBlock (buffer, events);
        // A block holds 512 * 1000 / 44100 = 11.61 periods, so starting each block at phase zero
        // would put a jump at every boundary.
        position += effectChainRenderBlockSize;
    }

    // Has to stay above root, which binds to a reference obtained from it; members are initialised
    // in the order of declaration.
    RootChainHost mc{ 16 };
    ModulatorSynthChain& root{ mc.root() };
    juce::AudioSampleBuffer buffer{ 4, effectChainRenderBlockSize };
    // No test adds an event, so the output comes from the buffer's content alone.
    VezuEventList events;
    // Index of the next block's first sample, counted over the whole test. Whoever renders a sine
    // has to advance it by one block afterwards.
    juce::int64 position = 0;

    GainEffect* input = nullptr;
    RouteEffect* cabRout = nullptr;
    GainEffect* cabGain = nullptr;
    RouteEffect* mixBack = nullptr;
    DynamicsEffect* dynamics = nullptr;
};

// At 44.1 kHz, 8 blocks of 512 samples last 93 ms and 43 blocks last 0.499 s. The bypass test
// below steps through the same 8 blocks one at a time.
TEST_F (EffectChainRenderTest, EveryEffectIsPreparedWithTheBlockTimings)
{
    for (auto* fx : root.getEffectChain()->getMasterEffects())
    {
        EXPECT_EQ (fx->getFadeLength(), 8) << fx->getId();
        EXPECT_EQ (fx->getSilenceLimit(), 43) << fx->getId();
        EXPECT_EQ (fx->getMatrix().getNumSourceChannels(), 4) << fx->getId();
    }

    EXPECT_EQ (cabGain->getLeftSourceChannel(), 2);
    EXPECT_EQ (cabGain->getRightSourceChannel(), 3);
    EXPECT_EQ (dynamics->getLeftSourceChannel(), 0);
    EXPECT_EQ (dynamics->getRightSourceChannel(), 1);
}

// +12 dB is an amplitude of 3.98 and the ceiling of -1.5 dB is 0.841, so the limiter has to take
// off about 13.5 dB.
TEST_F (EffectChainRenderTest, TheLimiterHoldsItsCeilingOnASineTwelveDecibelsHot)
{
    const float ceiling = juce::Decibels::decibelsToGain (-1.5f);
    const float hot = juce::Decibels::decibelsToGain (12.0f);

    // Switching the limiter on fades from the dry signal over the first block.
    renderSineBlock (hot);
    // The first 64 samples cover about one and a half periods of 1 kHz, so a full crest falls into
    // the early part of the fade, where the dry signal still dominates.
    EXPECT_GT (buffer.getMagnitude (0, 0, effectChainRenderBlockSize / 8), ceiling);

    for (int block = 1; block < 40; ++block)
    {
        renderSineBlock (hot);

        // The look-ahead holds on every sample; allow the rounding of the gain curve.
        EXPECT_LE (buffer.getMagnitude (0, 0, effectChainRenderBlockSize), ceiling * 1.001f) << block;
        EXPECT_LE (buffer.getMagnitude (1, 0, effectChainRenderBlockSize), ceiling * 1.001f) << block;
    }

    // Limited, not silenced; the muted cabinet path adds nothing back.
    EXPECT_GT (buffer.getMagnitude (0, 0, effectChainRenderBlockSize), ceiling * 0.9f);
    // Bringing 3.98 down to 0.841 takes a gain of about 0.21, so a reading of 1 or more would mean
    // that the limiter had not been at work.
    EXPECT_LT (dynamics->getAttribute (DynamicsEffect::LimiterReduction), 1.0f);
    // The sends copy the hot main pair onto these channels in every block, so an exact zero shows
    // that the cabinet gain mutes completely.
    EXPECT_EQ (buffer.getMagnitude (2, 0, effectChainRenderBlockSize), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (3, 0, effectChainRenderBlockSize), 0.0f);
}

TEST_F (EffectChainRenderTest, AnOpenCabinetPathIsMixedBackIntoTheMainPair)
{
    // 0 dB on the cabinet gain: the main pair comes back doubled, below the limiter's ceiling.
    cabGain->setAttribute (GainEffect::Gain, 0.0f, juce::dontSendNotification);
    root.prepareToPlay (effectChainRenderSampleRate, effectChainRenderBlockSize);

    for (int block = 0; block < 4; ++block)
        renderSineBlock (0.25f);

    // 0.25 direct plus 0.25 from the cabinet gives 0.5, under the ceiling of 0.841. Samples can
    // miss the crest of a 1 kHz sine by half a step at most, which costs 0.25 percent or 0.0013
    // here, within the tolerance.
    EXPECT_NEAR (buffer.getMagnitude (0, 0, effectChainRenderBlockSize), 0.5f, 2.0e-3f);
    // The cabinet pair keeps its own level, since mixing back adds it to 0/1 without taking it off
    // 2/3.
    EXPECT_NEAR (buffer.getMagnitude (2, 0, effectChainRenderBlockSize), 0.25f, 2.0e-3f);
}

TEST_F (EffectChainRenderTest, FullBalanceSilencesTheLeftAndRaisesTheRightByRootTwo)
{
    dynamics->setAttribute (DynamicsEffect::LimiterEnabled, 0.0f, juce::dontSendNotification);
    input->setAttribute (GainEffect::Balance, 100.0f, juce::dontSendNotification);

    // The balance moves once per block towards its target; after a few hundred blocks it is there.
    for (int block = 0; block < 400; ++block)
    {
        // With a constant input, a single output sample divided by 0.5 is the channel's gain, with
        // no crest to search for.
        fillConstant (buffer, 0, 0.5f);
        fillConstant (buffer, 1, 0.5f);
        buffer.clear (2, 0, effectChainRenderBlockSize);
        buffer.clear (3, 0, effectChainRenderBlockSize);
        root.renderNextBlock (buffer, events);
    }

    // The last sample is the one closest to the target. At full right the left gain is 0 and the
    // right gain 1.414, which makes 0.707 out of 0.5.
    EXPECT_NEAR (buffer.getSample (0, effectChainRenderBlockSize - 1), 0.0f, 1.0e-4f);
    EXPECT_NEAR (buffer.getSample (1, effectChainRenderBlockSize - 1), 0.5f * std::sqrt (2.0f), 1.0e-4f);
}

TEST_F (EffectChainRenderTest, BypassingAGainStageFadesOverEightBlocks)
{
    input->setAttribute (GainEffect::Gain, -100.0f, juce::dontSendNotification);
    // Preparing again makes the mute apply at once: the very next block is expected to be exactly
    // silent, with no glide down from 0 dB.
    root.prepareToPlay (effectChainRenderSampleRate, effectChainRenderBlockSize);

    renderSineBlock (0.5f);
    EXPECT_EQ (buffer.getMagnitude (0, 0, effectChainRenderBlockSize), 0.0f);

    // The Fading states below depend on the host allowing ramps, so the test stops here if it does
    // not.
    ASSERT_TRUE (mc.host()->shouldUseSoftBypassRamps());
    input->setBypassed (true);

    // The state is read before each render. It is still Fading ahead of the eighth block, and that
    // render completes the fade.
    for (int block = 1; block <= 8; ++block)
    {
        EXPECT_EQ (input->getSoftBypassState(), MasterEffectProcessor::Fading) << block;
        renderSineBlock (0.5f);
    }

    EXPECT_EQ (input->getSoftBypassState(), MasterEffectProcessor::Bypassed);
    renderSineBlock (0.5f);
    // The muted stage is now passed by, so the dry 0.5 comes through although its gain is still
    // -100 dB.
    EXPECT_NEAR (buffer.getMagnitude (0, 0, effectChainRenderBlockSize), 0.5f, 2.0e-3f);
}

TEST_F (EffectChainRenderTest, ASingleSelectedChannelIsRenderedAsAOneChannelView)
{
    // Free connections with one connected source: the effects get channel 0 alone and must
    // leave channel 1 as it is.
    for (MasterEffectProcessor* fx : { (MasterEffectProcessor*) input, (MasterEffectProcessor*) dynamics })
    {
        // With -1 as the allowed count the matrix keeps a lone connection, and the missing right
        // side then reads as channel -1.
        fx->getMatrix().setNumAllowedConnections (-1);
        fx->getMatrix().clearAllConnections();
        fx->getMatrix().addConnection (0, 0);
        ASSERT_EQ (fx->getLeftSourceChannel(), 0);
        ASSERT_EQ (fx->getRightSourceChannel(), -1);
    }

    input->setAttribute (GainEffect::Gain, -6.0f, juce::dontSendNotification);
    input->setAttribute (GainEffect::Balance, 100.0f, juce::dontSendNotification);
    root.prepareToPlay (effectChainRenderSampleRate, effectChainRenderBlockSize);

    for (int block = 0; block < 4; ++block)
        renderSineBlock (0.25f);

    // -6 dB turns 0.25 into 0.125, so an untouched channel 0 would fail. If channel 1 were
    // processed as the right side, it would get the gain and the full balance and drop to about
    // 0.18.
    EXPECT_LT (buffer.getMagnitude (0, 0, effectChainRenderBlockSize), 0.2f);
    EXPECT_NEAR (buffer.getMagnitude (1, 0, effectChainRenderBlockSize), 0.25f, 1.0e-3f);
}

TEST_F (EffectChainRenderTest, RenderingAllocatesNothing)
{
    input->setAttribute (GainEffect::Delay, 3.0f, juce::dontSendNotification);
    input->setAttribute (GainEffect::Width, 60.0f, juce::dontSendNotification);
    input->setAttribute (GainEffect::Balance, 20.0f, juce::dontSendNotification);
    input->setAttribute (GainEffect::InvertPolarity, 1.0f, juce::dontSendNotification);
    cabGain->setAttribute (GainEffect::Gain, -6.0f, juce::dontSendNotification);
    dynamics->setAttribute (DynamicsEffect::GateEnabled, 1.0f, juce::dontSendNotification);
    dynamics->setAttribute (DynamicsEffect::CompressorEnabled, 1.0f, juce::dontSendNotification);
    dynamics->setAttribute (DynamicsEffect::CompressorThreshold, -20.0f, juce::dontSendNotification);
    dynamics->setAttribute (DynamicsEffect::CompressorRatio, 4.0f, juce::dontSendNotification);
    dynamics->setAttribute (DynamicsEffect::CompressorMakeup, 1.0f, juce::dontSendNotification);
    cabRout->getMatrix().increaseDisplayCounter (0, true);
    // One block runs before the counter exists, so work done only on the first render is not
    // counted. The amplitude of 2 is +6 dB, which keeps both compressor and limiter busy.
    renderSineBlock (2.0f);

    // Everything from here to the final check counts, including the attribute changes at block 3,
    // so those setters may not allocate either. Five blocks, 3 to 7, then render with the new
    // values.
    ScopedAllocationCounter allocations;

    for (int block = 0; block < 8; ++block)
    {
        if (block == 3)
        {
            // Switching the limiter cross-fades within a block; changing the delay fades too.
            dynamics->setAttribute (DynamicsEffect::LimiterEnabled, 0.0f, juce::dontSendNotification);
            input->setAttribute (GainEffect::Delay, 7.0f, juce::dontSendNotification);
            input->setAttribute (GainEffect::Gain, -3.0f, juce::dontSendNotification);
        }

        renderSineBlock (2.0f);
    }

    EXPECT_EQ (allocations.getCount(), 0);
}

TEST_F (EffectChainRenderTest, StereoDelayChorusAndPhaserRenderInTheChainWithoutAllocating)
{
    root.getEffectChain()->getHandler()->clear();

    // The constructor takes a third argument, so add() cannot build this one.
    auto* stereo = new StereoEffect (mc.host(), "Stereo", 16);
    root.getEffectChain()->getHandler()->add (stereo, nullptr);
    auto* delay = add<DelayEffect> ("Delay");
    auto* chorus = add<ChorusEffect> ("Chorus");
    auto* phaser = add<PhaseFX> ("Phaser");

    // Width 0 makes the pair mono before the master effects, which treat both sides alike.
    stereo->setAttribute (StereoEffect::Width, 0.0f, juce::dontSendNotification);
    // The comparison below is exact for each sample, so both delay times have to agree. Only the
    // right one needs setting for that.
    delay->setAttribute (DelayEffect::DelayTimeRight, 6.0f, juce::dontSendNotification);
    root.prepareToPlay (effectChainRenderSampleRate, effectChainRenderBlockSize);

    // Signal goes to the left side only. With the same sine on both sides, equal outputs would
    // prove nothing about the width of 0.
    auto renderLeftOnly = [this]
    {
        fillSine (buffer, 0, 0.5f, position);
        buffer.clear (1, 0, effectChainRenderBlockSize);
        buffer.clear (2, 0, effectChainRenderBlockSize);
        buffer.clear (3, 0, effectChainRenderBlockSize);
        root.renderNextBlock (buffer, events);
        position += effectChainRenderBlockSize;
    };

    renderLeftOnly();

    ScopedAllocationCounter allocations;
    float level = 0.0f;

    for (int block = 0; block < 40; ++block)
    {
        if (block == 10)
        {
            delay->tempoChanged (100.0);
            chorus->setAttribute (ChorusEffect::Rate, 0.8f, juce::dontSendNotification);
            phaser->setAttribute (PhaseFX::Frequency2, 3000.0f, juce::dontSendNotification);
        }

        renderLeftOnly();
        // The highest level of all blocks is kept, because silence would also pass the left-right
        // comparison.
        level = juce::jmax (level, buffer.getMagnitude (0, 0, effectChainRenderBlockSize));

        for (int i = 0; i < effectChainRenderBlockSize; ++i)
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << block << " " << i;
    }

    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (allocations.getFreeCount(), 0);
    EXPECT_GT (level, 0.1f);
    // An infinity would remain in level, while a NaN already fails the comparison above because it
    // is not equal to itself.
    EXPECT_TRUE (std::isfinite (level));
}

TEST_F (EffectChainRenderTest, StereoDelayChorusAndPhaserTakeAttributesAndTempoFromAnotherThreadWhileTheyRender)
{
    root.getEffectChain()->getHandler()->clear();

    auto* stereo = new StereoEffect (mc.host(), "Stereo", 16);
    root.getEffectChain()->getHandler()->add (stereo, nullptr);
    auto* delay = add<DelayEffect> ("Delay");
    auto* chorus = add<ChorusEffect> ("Chorus");
    auto* phaser = add<PhaseFX> ("Phaser");
    root.prepareToPlay (effectChainRenderSampleRate, effectChainRenderBlockSize);

    std::atomic<bool> done{ false };
    std::thread setter (
        [&]
        {
            // Runs without pause, so writes fall at arbitrary points of a render. x cycles from 0
            // to 0.99, which sweeps the tempo from 60 to 159 and the right feedback up to 1.485,
            // beyond unity. Of the phaser's four indices the first two get values up to 4950, the
            // others stay below 1.
            for (int i = 0; !done.load(); ++i)
            {
                const float x = (float) (i % 100) / 100.0f;
                stereo->setAttribute (StereoEffect::Width, 200.0f * x, juce::dontSendNotification);
                delay->setAttribute (DelayEffect::TempoSync, (float) (i % 2), juce::dontSendNotification);
                delay->setAttribute (DelayEffect::DelayTimeLeft, 500.0f * x, juce::dontSendNotification);
                delay->setAttribute (DelayEffect::FeedbackRight, 1.5f * x, juce::dontSendNotification);
                delay->tempoChanged (60.0 + 100.0 * x);
                chorus->setAttribute (i % 4, x, juce::dontSendNotification);
                phaser->setAttribute (i % 4, i % 4 < 2 ? 5000.0f * x : x, juce::dontSendNotification);
            }
        });

    for (int block = 0; block < 200; ++block)
        renderSineBlock (0.5f);

    // The thread holds references to this function's locals, and destroying a joinable std::thread
    // ends the program. It is joined before the assertions, which may return early.
    done = true;
    setter.join();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < effectChainRenderBlockSize; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << c << " " << i;
}

TEST_F (EffectChainRenderTest, TheRestoredTreeRebuildsTheChainFromTheCatalogue)
{
    // The types have to be registered before the restore, which creates each effect from the type
    // name in the tree.
    registerEffectModuleTypes();

    input->setAttribute (GainEffect::Gain, -2.0f, juce::dontSendNotification);
    dynamics->setAttribute (DynamicsEffect::LimiterMakeup, 1.0f, juce::dontSendNotification);

    const auto saved = root.exportAsValueTree();
    root.getEffectChain()->getHandler()->clear();
    // An empty chain at this point shows that the five effects found later were built from the
    // tree.
    ASSERT_EQ (root.getEffectChain()->getMasterEffects().size(), 0);

    const auto result = ModuleStateTree::restore (root, saved);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto& effects = root.getEffectChain()->getMasterEffects();
    ASSERT_EQ (effects.size(), 5);

    const char* types[] = { "SimpleGain", "RouteFX", "SimpleGain", "RouteFX", "Dynamics" };
    const char* ids[] = { "Input", "CabRout", "CabRm0", "Routing Matrix1", "Dynamics1" };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (effects[i]->getType().toString(), types[i]);
        EXPECT_EQ (effects[i]->getId(), ids[i]);
    }

    // Gain is compared with a tolerance because it may pass through a decibel conversion, whereas
    // width and the limiter values have to return exactly.
    EXPECT_NEAR (effects[0]->getAttribute (GainEffect::Gain), -2.0f, 1.0e-4f);
    EXPECT_EQ (effects[0]->getAttribute (GainEffect::Width), 100.0f);
    EXPECT_EQ (effects[1]->getMatrix().getSendForSourceChannel (1), 3);
    EXPECT_EQ (effects[2]->getLeftSourceChannel(), 2);
    EXPECT_EQ (effects[2]->getAttribute (GainEffect::Gain), -100.0f);
    EXPECT_EQ (effects[3]->getMatrix().getSendForSourceChannel (2), 0);
    EXPECT_EQ (effects[4]->getAttribute (DynamicsEffect::LimiterMakeup), 1.0f);
    EXPECT_EQ (effects[4]->getAttribute (DynamicsEffect::LimiterThreshold), -1.5f);

    // Exporting again catches what the single checks leave out: a property or connection lost,
    // added or changed on the way makes the trees differ.
    EXPECT_TRUE (root.exportAsValueTree().isEquivalentTo (saved));
}

} // namespace
} // namespace vezu::test
