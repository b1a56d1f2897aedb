// The delay effect: attributes and the tempo sync, the times the lines run at, echoes against
// the feedback formula, and restore fallbacks.

#include "EffectTestRoot.h"

#include "modules/effects/DelayEffect.h"
#include "modules/effects/EffectModuleTypes.h"
#include "processors/factory/ProcessorCreators.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

namespace vezu::test
{
namespace
{

using D = DelayEffect;

// Drives a DelayEffect the way a host does: attributes are written, prepareToPlay sets the sample
// rate, and blocks run through processEffectRange, after which the output or getDelaySamples is
// compared with numbers worked out by hand. Tests that need running lines take their effect from
// makeDelay, which has already spent the first block, the one that passes unprocessed. The others
// build a DelayEffect directly to look at attributes, that first block or the stored state. The
// effects are locals of the tests, so they are destroyed before the fixture's host.
struct DelayEffectTest : public ::testing::Test
{
    /** An unsynced delay, prepared, past its unprocessed first block. */
    std::unique_ptr<DelayEffect> makeDelay (float milliseconds, float feedback, float mix)
    {
        auto fx = std::make_unique<DelayEffect> (mc.host(), "Delay");
        // The sync goes off first: while it is on, a time is taken as a note, and 300 would be
        // stored as note 6 instead of 300 ms.
        fx->setAttribute (D::TempoSync, 0.0f, juce::dontSendNotification);
        fx->setAttribute (D::DelayTimeLeft, milliseconds, juce::dontSendNotification);
        fx->setAttribute (D::DelayTimeRight, milliseconds, juce::dontSendNotification);
        fx->setAttribute (D::FeedbackLeft, feedback, juce::dontSendNotification);
        fx->setAttribute (D::FeedbackRight, feedback, juce::dontSendNotification);
        fx->setAttribute (D::Mix, mix, juce::dontSendNotification);
        fx->prepareToPlay (44100.0, 512);

        // Sixteen silent samples use up the unprocessed block. Without them a test's impulse would
        // meet that block and come out without echoes.
        juce::AudioSampleBuffer first (2, 16);
        first.clear();
        fx->processEffectRange (first, 0, 16);
        return fx;
    }

    /** An impulse on both channels at sample 0 of a block of n samples. */
    static juce::AudioSampleBuffer impulse (int numChannels, int n)
    {
        juce::AudioSampleBuffer b (numChannels, n);
        b.clear();

        for (int c = 0; c < numChannels; ++c)
            b.setSample (c, 0, 1.0f);

        return b;
    }

    RootChainHost mc{ 16 };
};

TEST_F (DelayEffectTest, AttributesStoreTheirValuesAndTheTimesFollowTheSync)
{
    // The writes go in order to a fresh effect, then the attribute at index is read. Order
    // matters: 300 written after the sync went off stays 300 ms, but written while synced it
    // becomes note 6, whose 333 ms are nearer than the 250 ms of "1/8".
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> writes;
        int index;
        float expected;
    };

    // At 120 bpm: "1/4T" is 333 ms, "1/8" 250 ms.
    const Case cases[] = {
        { "synced from the start, a note value", {}, D::DelayTimeLeft, 6.0f },
        { "unsynced, the length of the start note", { { D::TempoSync, 0.0f } }, D::DelayTimeRight, 500.0f },
        { "a time in milliseconds",
          { { D::TempoSync, 0.0f }, { D::DelayTimeLeft, 123.5f } },
          D::DelayTimeLeft,
          123.5f },
        { "a note value is whole", { { D::DelayTimeLeft, 7.4f } }, D::DelayTimeLeft, 7.0f },
        { "only exactly 1 syncs", { { D::TempoSync, 0.5f } }, D::TempoSync, 0.0f },
        { "switching the sync on brings back the stored note",
          { { D::TempoSync, 0.0f }, { D::DelayTimeLeft, 300.0f }, { D::TempoSync, 1.0f } },
          D::DelayTimeLeft,
          6.0f },
        { "... not the note nearest the time heard unsynced",
          { { D::TempoSync, 0.0f }, { D::DelayTimeRight, 250.0f }, { D::TempoSync, 1.0f } },
          D::DelayTimeRight,
          5.0f },
        { "milliseconds written while synced become a note", { { D::DelayTimeLeft, 300.0f } }, D::DelayTimeLeft, 6.0f },
        { "... and leave the other side", { { D::DelayTimeLeft, 300.0f } }, D::DelayTimeRight, 5.0f },
        { "unsynced, the left start note's length", { { D::TempoSync, 0.0f } }, D::DelayTimeLeft, 1000.0f / 3.0f },
        { "feedback is stored as set", { { D::FeedbackLeft, 1.5f } }, D::FeedbackLeft, 1.5f },
        { "negative feedback too", { { D::FeedbackRight, -3.0f } }, D::FeedbackRight, -3.0f },
        { "filters are only stored", { { D::LowPassFreq, 5000.0f } }, D::LowPassFreq, 5000.0f },
        { "", { { D::HiPassFreq, 80.0f } }, D::HiPassFreq, 80.0f },
        { "mix", { { D::Mix, 0.7f } }, D::Mix, 0.7f },
        { "outside the table", { { 12, 5.0f } }, 12, 0.0f },
    };

    for (const auto& c : cases)
    {
        DelayEffect fx (mc.host(), "Delay");

        for (const auto& [index, value] : c.writes)
            fx.setAttribute (index, value, juce::dontSendNotification);

        EXPECT_NEAR (fx.getAttribute (c.index), c.expected, 1.0e-3f) << c.what;
    }

    DelayEffect fx (mc.host(), "Delay");
    EXPECT_EQ (fx.getNumParameters(), 8);
    EXPECT_EQ (fx.getIdentifierForParameterIndex (D::TempoSync).toString(), "TempoSync");
    EXPECT_EQ (fx.getDefaultValue (D::Mix), 0.5f);
    EXPECT_EQ (fx.getDefaultValue (D::TempoSync), 1.0f);
    EXPECT_TRUE (fx.hasTail());
}

TEST_F (DelayEffectTest, TheLinesRunAtTheTimesInSamplesAndFollowTheTempo)
{
    auto fx = makeDelay (300.0f, 0.0f, 0.5f);
    // 300 ms x 44.1 samples per ms = 13230.
    EXPECT_EQ (fx->getDelaySamples (0), 13230);

    // Longer than a fade: a time set while one runs starts when it ends.
    juce::AudioSampleBuffer b (2, D::fadeLength + 64);
    // Runs one silent block. The delay is read after it, because a new time may have to wait for a
    // fade that this block gives room to finish.
    auto process = [&]
    {
        b.clear();
        fx->processEffectRange (b, 0, b.getNumSamples());
    };

    fx->setAttribute (D::DelayTimeLeft, 2000.0f, juce::dontSendNotification);
    process();
    // A time too long for the line is cut to 65535, 2^16 - 1, and not wrapped: 88200 wrapped at
    // 65536 would give 22664.
    EXPECT_EQ (fx->getDelaySamples (0), 65535) << "88200 samples do not fit";

    // Synced at 120 bpm: "1/4T" and "1/4".
    fx->setAttribute (D::TempoSync, 1.0f, juce::dontSendNotification);
    fx->setAttribute (D::DelayTimeLeft, 6.0f, juce::dontSendNotification);
    fx->setAttribute (D::DelayTimeRight, 5.0f, juce::dontSendNotification);
    process();
    // A quarter at 120 bpm is 60000 / 120 = 500 ms, or 22050 samples; its triplet is two thirds of
    // that, 14700.
    EXPECT_EQ (fx->getDelaySamples (0), 14700);
    EXPECT_EQ (fx->getDelaySamples (1), 22050);

    // At 90 bpm each side moves to its own note's length.
    fx->tempoChanged (90.0);
    process();
    // The quarter is now 60000 / 90 = 666.67 ms, or 29400 samples, and its triplet 19600.
    EXPECT_EQ (fx->getDelaySamples (0), 19600);
    EXPECT_EQ (fx->getDelaySamples (1), 29400);

    fx->setAttribute (D::TempoSync, 0.0f, juce::dontSendNotification);
    // Switching the sync off keeps the length the note has at the present 90 bpm, not the 500 ms
    // it had at 120.
    EXPECT_NEAR (fx->getAttribute (D::DelayTimeRight), 666.667f, 1.0e-3f);

    // Unsynced, a tempo change leaves the times.
    fx->tempoChanged (140.0);
    process();
    // A quarter at 140 bpm would be 18900 samples, so 29400 shows that the tempo no longer counts.
    EXPECT_EQ (fx->getDelaySamples (1), 29400);
}

TEST_F (DelayEffectTest, TheFirstBlockPassesAndEchoesFollowMixAndTheLimitedFeedback)
{
    constexpr int d = 441; // 10 ms

    {
        DelayEffect fx (mc.host(), "Delay");
        fx.prepareToPlay (44100.0, 512);
        auto b = impulse (2, 2048);
        fx.processEffectRange (b, 0, 2048);
        EXPECT_EQ (b.getSample (0, 0), 1.0f);
        // The range covers samples 1 to 2047; a length of 0 means they hold one and the same
        // value.
        EXPECT_EQ (b.findMinMax (0, 1, 2047).getLength(), 0.0f) << "the first block is left as it is";
    }

    // For a mix of 0.25 the wet gain is 2 x 0.25 = 0.5 while the dry gain stays at 1: the impulse
    // passes at 1, the first echo is 0.5 and the second, once through the feedback of 0.5, is
    // 0.25. At 0.5 both gains are 1. A feedback of 3 runs as 1, so its echoes stay level; -3 runs
    // as -1, so they alternate in sign.
    struct Case
    {
        float feedback, mix;
        std::vector<std::pair<int, float>> expected; // sample, value
    };

    // out = line (x + feedback x y) x wet + x x dry, wet and dry from 2 x Mix; feedback within -1 ... 1.
    const Case cases[] = {
        { 0.5f, 0.5f, { { 0, 1.0f }, { 1, 0.0f }, { d, 1.0f }, { 2 * d, 0.5f }, { 3 * d, 0.25f } } },
        { 0.5f, 0.0f, { { 0, 1.0f }, { d, 0.0f } } },
        { 0.5f, 1.0f, { { 0, 0.0f }, { d, 1.0f }, { 2 * d, 0.5f } } },
        { 0.5f, 0.25f, { { 0, 1.0f }, { d, 0.5f }, { 2 * d, 0.25f } } },
        { -0.5f, 1.0f, { { d, 1.0f }, { 2 * d, -0.5f } } },
        { 3.0f, 1.0f, { { d, 1.0f }, { 2 * d, 1.0f }, { 3 * d, 1.0f }, { 4 * d, 1.0f } } },
        { -3.0f, 1.0f, { { 2 * d, -1.0f }, { 3 * d, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        // A new delay for each case, because echoes of the last impulse would still be in the
        // lines.
        auto fx = makeDelay (10.0f, c.feedback, c.mix);
        auto b = impulse (2, 4096);
        fx->processEffectRange (b, 0, 4096);

        for (const auto& [sample, value] : c.expected)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (b.getSample (ch, sample), value, 1.0e-6f)
                    << "feedback " << c.feedback << ", mix " << c.mix << ", sample " << sample;

        // The limit applies to the running line alone: the attribute still reads 3 after
        // processing.
        EXPECT_FLOAT_EQ (fx->getAttribute (D::FeedbackLeft), c.feedback);
    }

    // A one-channel view runs the left line alone.
    auto fx = makeDelay (10.0f, 0.5f, 1.0f);
    auto mono = impulse (1, 1024);
    fx->processEffectRange (mono, 0, 1024);
    EXPECT_NEAR (mono.getSample (0, d), 1.0f, 1.0e-6f);

    // Cleared, the echoes so far are gone.
    auto b = impulse (2, 256);
    // The block is shorter than the delay, so the impulse is still inside the lines at its end,
    // due 441 - 256 = 185 samples into the next block.
    fx->processEffectRange (b, 0, 256);
    fx->clearState();
    b.clear();
    fx->processEffectRange (b, 0, 256);
    auto rest = juce::AudioSampleBuffer (2, 1024);
    rest.clear();
    fx->processEffectRange (rest, 0, 1024);
    // Magnitudes are at least 0, so the sum is 0 only if both blocks came out silent. They reach
    // past 441 and 882 samples after the impulse, where its first echoes would fall.
    EXPECT_EQ (b.getMagnitude (0, 256) + rest.getMagnitude (0, 1024), 0.0f);
}

TEST_F (DelayEffectTest, RestoreTakesTheDefaultsForMissingOrBrokenValuesAndTheSyncStaysOffWhenMissing)
{
    registerEffectModuleTypes();

    DelayEffect saved (mc.host(), "Echo");
    saved.setAttribute (D::TempoSync, 0.0f, juce::dontSendNotification);
    saved.setAttribute (D::DelayTimeLeft, 420.0f, juce::dontSendNotification);
    saved.setAttribute (D::FeedbackRight, 0.6f, juce::dontSendNotification);
    saved.setAttribute (D::LowPassFreq, 8000.0f, juce::dontSendNotification);
    const auto state = saved.exportAsValueTree();

    ProcessorCreationArgs args;
    args.mainController = mc.host();
    args.id = "Echo";
    std::unique_ptr<Processor> restored (ProcessorCreators::create ("Delay", args));
    // An ASSERT, because the next lines dereference the pointer and a failed creation must stop
    // the test here.
    ASSERT_NE (dynamic_cast<DelayEffect*> (restored.get()), nullptr);
    restored->restoreFromValueTree (state);
    EXPECT_TRUE (restored->exportAsValueTree().isEquivalentTo (state));

    auto broken = state.createCopy();
    for (const char* name : { "TempoSync", "DelayTimeLeft", "DelayTimeRight" })
        broken.removeProperty (name, nullptr);
    // A juce::var turns text that is no number into 0; the 0.3 expected below shows that the
    // default is taken instead.
    broken.setProperty ("FeedbackLeft", "loud", nullptr);
    broken.setProperty ("Mix", std::numeric_limits<double>::infinity(), nullptr);

    DelayEffect fx (mc.host(), "Echo");
    // Set away from the default, so that 0.5 after the restore cannot be a leftover.
    fx.setAttribute (D::Mix, 0.9f, juce::dontSendNotification);
    fx.restoreFromValueTree (broken);

    // A missing TempoSync comes back as 0, though getDefaultValue answers 1, so the two missing
    // times are milliseconds and not notes. FeedbackRight and LowPassFreq stayed in the tree and
    // keep their saved values.
    const std::pair<int, float> expected[] = {
        { D::TempoSync, 0.0f },    { D::DelayTimeLeft, 300.0f }, { D::DelayTimeRight, 250.0f },
        { D::FeedbackLeft, 0.3f }, { D::FeedbackRight, 0.6f },   { D::LowPassFreq, 8000.0f },
        { D::Mix, 0.5f }
    };

    for (const auto& [index, value] : expected)
        EXPECT_FLOAT_EQ (fx.getAttribute (index), value) << fx.getIdentifierForParameterIndex (index).toString();
}

} // namespace
} // namespace vezu::test
