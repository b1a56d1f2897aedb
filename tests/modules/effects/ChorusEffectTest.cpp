// The chorus: attributes and their derived values, echoes of an impulse at the swept or
// standing read position, the one-channel view and restore fallbacks.

#include "EffectTestRoot.h"

#include "modules/effects/ChorusEffect.h"
#include "modules/effects/EffectModuleTypes.h"
#include "processors/factory/ProcessorCreators.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vezu::test
{
namespace
{

using C = ChorusEffect;

struct ChorusEffectTest : public ::testing::Test
{
    // As a fixture member, the host outlives the effects a test body builds on it, since those
    // locals are destroyed first.
    RootChainHost mc{ 16 };
};

// The expected numbers follow four rules: the range is Width squared x 2000, the depth is Delay x
// range, the base delay is the range less the depth, and the coefficient is 1.9 x Feedback - 0.95.
// Width 1 with Delay 0.25 gives a range of 2000, a depth of 500 and a base delay of 1500.
TEST_F (ChorusEffectTest, AttributesMapToTheRateTheDelaysAndTheFeedbackCoefficient)
{
    struct Case
    {
        const char* what;
        // Index and value pairs written over the start values; an empty list checks the start
        // values themselves.
        std::vector<std::pair<int, float>> writes;
        float increment, baseDelay, depth, feedback;
    };

    const float startRange = 0.43f * 0.43f * 2000.0f; // 369.8 samples
    // The LFO runs at 10 to the power of (3 x Rate - 2) Hz, and the increment is twice that
    // frequency over the sample rate. The start Rate of 0.3 gives the exponent -1.1, about 0.079
    // Hz.
    const float startIncrement = 2.0f * std::pow (10.0f, -1.1f) / 44100.0f;

    const Case cases[] = {
        { "start values", {}, startIncrement, 0.0f, startRange, 0.3f * 1.9f - 0.95f },
        { "feedback 0.5 is none", { { C::Feedback, 0.5f } }, startIncrement, 0.0f, startRange, 0.0f },
        { "feedback 0", { { C::Feedback, 0.0f } }, startIncrement, 0.0f, startRange, -0.95f },
        { "feedback 1", { { C::Feedback, 1.0f } }, startIncrement, 0.0f, startRange, 0.95f },
        { "rate 1 is 10 Hz", { { C::Rate, 1.0f } }, 20.0f / 44100.0f, 0.0f, startRange, -0.38f },
        { "rate 0.01 is 0.01 Hz",
          { { C::Rate, 0.01f } },
          2.0f * std::pow (10.0f, -1.97f) / 44100.0f,
          0.0f,
          startRange,
          -0.38f },
        { "rate below 0.01 stands still", { { C::Rate, 0.0099f } }, 0.0f, 0.0f, startRange, -0.38f },
        { "delay 0 is a fixed delay",
          { { C::Width, 1.0f }, { C::Delay, 0.0f } },
          startIncrement,
          2000.0f,
          0.0f,
          -0.38f },
        { "delay 0.25 sweeps a quarter",
          { { C::Width, 1.0f }, { C::Delay, 0.25f } },
          startIncrement,
          1500.0f,
          500.0f,
          -0.38f },
    };

    for (const auto& c : cases)
    {
        // A fresh effect per case keeps the writes of one case out of the next, so an attribute
        // that is not written holds its start value.
        ChorusEffect fx (mc.host(), "Chorus");
        fx.prepareToPlay (44100.0, 256);

        for (const auto& [index, value] : c.writes)
            fx.setAttribute (index, value, juce::dontSendNotification);

        for (const auto& [index, value] : c.writes)
            EXPECT_FLOAT_EQ (fx.getAttribute (index), value) << c.what;

        const auto d = fx.getDerivedValues();
        // A moving sweep has increments from about 5e-7 (0.01 Hz) to 4.5e-4 (10 Hz), so they need
        // a far tighter tolerance than the delays, which are in samples.
        EXPECT_NEAR (d.increment, c.increment, 1.0e-9f) << c.what;
        EXPECT_NEAR (d.baseDelay, c.baseDelay, 1.0e-3f) << c.what;
        EXPECT_NEAR (d.depth, c.depth, 1.0e-3f) << c.what;
        EXPECT_NEAR (d.feedback, c.feedback, 1.0e-6f) << c.what;
    }

    ChorusEffect fx (mc.host(), "Chorus");
    // Index 7 lies past the four parameters and reads as 1.
    EXPECT_EQ (fx.getAttribute (7), 1.0f);
    EXPECT_EQ (fx.getNumParameters(), 4);
    EXPECT_FALSE (fx.hasTail());
}

/** The output of an impulse train (one every spacing samples) on both channels. */
juce::AudioSampleBuffer renderImpulses (ChorusEffect& fx, int numChannels, int length, int spacing)
{
    juce::AudioSampleBuffer b (numChannels, length);
    b.clear();

    // A spacing beyond the length sets sample 0 alone; a spacing of 4000 in 40000 samples sets ten
    // impulses.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < length; i += spacing)
            b.setSample (c, i, 1.0f);

    // In blocks, as the chain renders it.
    for (int start = 0; start < length; start += 256)
        fx.processEffectRange (b, start, juce::jmin (256, length - start));

    return b;
}

TEST_F (ChorusEffectTest, AStandingSweepEchoesAtTheRangeAndFeedsBack)
{
    // Rate 0 stands at the base delay plus the depth: the whole range, 0.5 squared x 2000.
    ChorusEffect fx (mc.host(), "Chorus");
    fx.prepareToPlay (44100.0, 256);
    fx.setAttribute (C::Rate, 0.0f, juce::dontSendNotification);
    fx.setAttribute (C::Width, 0.5f, juce::dontSendNotification);
    // Feedback 1 is the coefficient 0.95, so the second echo has the strength 0.47 x 0.95 =
    // 0.4465.
    fx.setAttribute (C::Feedback, 1.0f, juce::dontSendNotification);

    // 2048 samples leave room for the second echo at 1001, and the spacing keeps any further
    // impulse out of the buffer.
    const auto b = renderImpulses (fx, 2, 2048, 100000);

    // out = x x 0.53 - y x 0.47, y the line 500 samples back, which holds x + 0.95 x the y
    // before it: each pass through the feedback takes one sample more.
    const std::pair<int, float> expected[] = {
        { 0, 0.53f },
        { 1, 0.0f },
        { 499, 0.0f },
        { 500, -0.47f },
        { 501, 0.0f },
        { 1000, 0.0f },
        { 1001, -0.47f * 0.95f },
    };

    for (int c = 0; c < 2; ++c)
        for (const auto& [sample, value] : expected)
            EXPECT_NEAR (b.getSample (c, sample), value, 1.0e-6f) << "channel " << c << ", sample " << sample;

    // Between samples, the echo is shared by linear interpolation: 369.8 samples back.
    ChorusEffect start (mc.host(), "Chorus");
    start.prepareToPlay (44100.0, 256);
    start.setAttribute (C::Rate, 0.0f, juce::dontSendNotification);
    // Feedback 0.5 is the coefficient 0, so a single echo remains and its two shares can be read
    // on their own.
    start.setAttribute (C::Feedback, 0.5f, juce::dontSendNotification);
    const auto s = renderImpulses (start, 2, 512, 100000);
    // The position 369.8 lies 0.8 of the way from 369 to 370, so sample 370 carries 0.8 of the
    // echo and sample 369 the other 0.2.
    EXPECT_NEAR (s.getSample (1, 369), -0.47f * 0.2f, 1.0e-4f);
    EXPECT_NEAR (s.getSample (1, 370), -0.47f * 0.8f, 1.0e-4f);
}

TEST_F (ChorusEffectTest, ARateBelowAHundredthStopsTheSweepAndAboveItTheEchoesMove)
{
    // Renders ten impulses through a fresh effect and returns, for each, how many samples later
    // its strongest echo comes. With Width 0.5 no echo lies further back than 500 samples.
    auto echoPositions = [this] (float rate)
    {
        ChorusEffect fx (mc.host(), "Chorus");
        fx.prepareToPlay (44100.0, 256);
        fx.setAttribute (C::Rate, rate, juce::dontSendNotification);
        fx.setAttribute (C::Feedback, 0.5f, juce::dontSendNotification);
        fx.setAttribute (C::Width, 0.5f, juce::dontSendNotification);

        // The strongest echo after each impulse, 4000 samples apart.
        const auto b = renderImpulses (fx, 2, 40000, 4000);
        std::vector<int> positions;

        for (int start = 0; start < 40000; start += 4000)
        {
            // The search starts at 1 to pass over the direct impulse, whose 0.53 would beat the
            // echo's 0.47. It ends at 2000, past the longest delay and before the next impulse.
            int best = 1;
            for (int i = 1; i < 2000; ++i)
                if (std::abs (b.getSample (0, start + i)) > std::abs (b.getSample (0, start + best)))
                    best = i;
            positions.push_back (best);
        }

        return positions;
    };

    const auto stopped = echoPositions (0.005f);
    EXPECT_EQ (stopped, std::vector<int> (10, 500));

    // 10 Hz: the sweep moves the read position through the whole range.
    const auto moving = echoPositions (1.0f);
    // One sweep at 10 Hz takes 4410 samples, so impulses 4000 apart meet it at different phases.
    // Two differing positions are enough to prove movement.
    EXPECT_NE (*std::min_element (moving.begin(), moving.end()), *std::max_element (moving.begin(), moving.end()));
}

TEST_F (ChorusEffectTest, AOneChannelViewRunsTheLeftLineAlone)
{
    ChorusEffect stereo (mc.host(), "Chorus"), mono (mc.host(), "Chorus");

    for (auto* fx : { &stereo, &mono })
    {
        fx->prepareToPlay (44100.0, 256);
        fx->setAttribute (C::Rate, 0.6f, juce::dontSendNotification);
    }

    juce::AudioSampleBuffer two (2, 1024), one (1, 1024);
    fillSine (two, 0, 0.5f);
    fillSine (two, 1, 0.5f);
    fillSine (one, 0, 0.5f);
    stereo.processEffectRange (two, 0, 1024);
    mono.processEffectRange (one, 0, 1024);

    // Exact equality holds only if the left line takes nothing from the right channel and both
    // effects start their sweep at the same phase.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (one.getSample (0, i), two.getSample (0, i)) << i;
}

TEST_F (ChorusEffectTest, RestoreTakesTheStartValuesForMissingOrBrokenProperties)
{
    // The creator below finds "Chorus" by its type name, so the types must be registered first.
    registerEffectModuleTypes();

    ChorusEffect saved (mc.host(), "Chorus");
    saved.setAttribute (C::Rate, 0.5f, juce::dontSendNotification);
    saved.setAttribute (C::Delay, 0.25f, juce::dontSendNotification);
    const auto state = saved.exportAsValueTree();

    ProcessorCreationArgs args;
    args.mainController = mc.host();
    args.id = "Chorus";
    std::unique_ptr<Processor> restored (ProcessorCreators::create ("Chorus", args));
    ASSERT_NE (dynamic_cast<ChorusEffect*> (restored.get()), nullptr);
    restored->restoreFromValueTree (state);
    EXPECT_TRUE (restored->exportAsValueTree().isEquivalentTo (state));

    // A ValueTree is a handle to shared data; without the copy, these edits would change the saved
    // state too.
    auto broken = state.createCopy();
    broken.removeProperty ("Rate", nullptr);
    // Text that is no number would convert to 0; the restore must fall back to 0.43 instead.
    broken.setProperty ("Width", "wide", nullptr);

    ChorusEffect fx (mc.host(), "Chorus");
    // Rate is moved off its start value first, so that the 0.3 read below can only come from the
    // restore.
    fx.setAttribute (C::Rate, 0.0f, juce::dontSendNotification);
    fx.restoreFromValueTree (broken);
    EXPECT_FLOAT_EQ (fx.getAttribute (C::Rate), 0.3f);
    EXPECT_GT (fx.getDerivedValues().increment, 0.0f) << "the LFO keeps moving";
    EXPECT_FLOAT_EQ (fx.getAttribute (C::Width), 0.43f);
    // The intact property is still taken although its neighbours are missing or broken.
    EXPECT_FLOAT_EQ (fx.getAttribute (C::Delay), 0.25f);
}

} // namespace
} // namespace vezu::test
