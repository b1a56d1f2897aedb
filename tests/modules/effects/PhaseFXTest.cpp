// The phaser: attributes and the allpass coefficient, the notch of six stages against the
// coefficient formula, the feedback, stability at any frequency and restore fallbacks.

#include "EffectTestRoot.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/PhaseFX.h"
#include "processors/factory/ProcessorCreators.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <utility>

namespace vezu::test
{
namespace
{

using P = PhaseFX;

constexpr double phaseFXSampleRate = 44100.0;
// Sixty-four divides the longer buffers used below (256, 2048 and 12800 samples) without
// remainder, so loops that step by this size end exactly on the last sample and need no shorter
// final block.
constexpr int phaseFXBlockSize = 64;

// The effects are locals of the test bodies and are built on the fixture's mc, so they are
// destroyed before the host they refer to.
struct PhaseFXTest : public ::testing::Test
{
    // The attributes are written before prepareToPlay, so that playback starts at the requested
    // frequencies. The impulse test at 0 Hz compares its very first samples exactly and would fail
    // if the phaser were still gliding there from another setting.
    std::unique_ptr<PhaseFX> makePhaser (float f1, float f2, float feedback, float mix)
    {
        auto fx = std::make_unique<PhaseFX> (mc.host(), "Phaser");
        fx->setAttribute (P::Frequency1, f1, juce::dontSendNotification);
        fx->setAttribute (P::Frequency2, f2, juce::dontSendNotification);
        fx->setAttribute (P::Feedback, feedback, juce::dontSendNotification);
        fx->setAttribute (P::Mix, mix, juce::dontSendNotification);
        fx->prepareToPlay (phaseFXSampleRate, phaseFXBlockSize);
        return fx;
    }

    /** RMS of channel 0 over the last half of numBlocks blocks of a sine of amplitude 0.5, once
        the frequency ramps (50 ms) are over. */
    static float sineLevel (PhaseFX& fx, double frequency, int numBlocks = 400)
    {
        // Both channels get the same sine but only channel 0 is summed. numBlocks must be at least
        // 1, because with no measured sample the division at the end is 0 / 0.
        double sum = 0.0;
        int n = 0;

        for (int block = 0; block < numBlocks; ++block)
        {
            juce::AudioSampleBuffer b (2, phaseFXBlockSize);
            // The buffer is new for each block, so the sample offset block x 64 is what makes the
            // sine continue over block borders. Without it the phase would restart every 64
            // samples and the added harmonics would fill the notch.
            fillSine (b, 0, 0.5f, block * phaseFXBlockSize, frequency, phaseFXSampleRate);
            fillSine (b, 1, 0.5f, block * phaseFXBlockSize, frequency, phaseFXSampleRate);
            // The chain values for the range are computed first, then the audio of the same range
            // is processed with them.
            fx.calculateChainValues (0, phaseFXBlockSize);
            fx.processEffectRange (b, 0, phaseFXBlockSize);

            // With 400 blocks the measurement covers blocks 200 to 399. The skipped half is 200 x
            // 64 = 12800 samples, about 290 ms, well past the 50 ms ramps and the settling of the
            // stages.
            if (block >= numBlocks / 2)
            {
                for (int i = 0; i < phaseFXBlockSize; ++i)
                    sum += (double) b.getSample (0, i) * b.getSample (0, i);
                n += phaseFXBlockSize;
            }
        }

        return (float) std::sqrt (sum / n);
    }

    RootChainHost mc{ 16 };
};

TEST_F (PhaseFXTest, AttributesAreStoredAsSetAndTheCoefficientStaysWithinOne)
{
    // The list includes values beyond the usable range, such as 30000 Hz (above half the sample
    // rate) and -50 Hz. They must read back untouched, since the limiting belongs to
    // getCoefficient and not to the stored attribute.
    const std::pair<int, float> writes[] = { { P::Frequency1, 200.0f }, { P::Frequency2, 30000.0f },
                                             { P::Feedback, 1.0f },     { P::Feedback, 1.5f },
                                             { P::Mix, 0.25f },         { P::Frequency1, -50.0f } };

    for (const auto& [index, value] : writes)
    {
        // A new phaser per entry keeps an earlier write, such as the first of the two to Feedback,
        // from hiding a lost later one.
        PhaseFX fx (mc.host(), "Phaser");
        fx.setAttribute (index, value, juce::dontSendNotification);
        EXPECT_EQ (fx.getAttribute (index), value) << index;
    }

    PhaseFX fx (mc.host(), "Phaser");
    // The start values stand in the order of the attribute indices. The loop runs to
    // numParameters, so a new attribute needs an entry here too.
    const float defaults[] = { 400.0f, 1600.0f, 0.7f, 1.0f };
    for (int i = 0; i < P::numParameters; ++i)
    {
        EXPECT_FLOAT_EQ (fx.getAttribute (i), defaults[i]) << i;
        // The declared default is 1 for all the indices, so it differs from the value a new phaser
        // starts with for both frequencies and the feedback.
        EXPECT_FLOAT_EQ (fx.getDefaultValue (i), 1.0f) << i;
    }

    // Index 4 lies past the last attribute and answers 1. In the same way the single child is
    // returned for index 3 as well as for 0.
    EXPECT_EQ (fx.getAttribute (4), 1.0f);
    EXPECT_EQ (fx.getNumChildProcessors(), 1);
    EXPECT_EQ (fx.getChildProcessor (3), fx.getChildProcessor (0));
    EXPECT_EQ (fx.getChildProcessor (0)->getId(), "Phase Modulation");
    EXPECT_TRUE (fx.isSuspendableOnSilence());

    // a = (1 - w) / (1 + w), w the frequency over half the sample rate, limited to 0 ... 1.
    const std::pair<float, float> coefficients[] = {
        { 0.0f, 1.0f },  { 1.0f, 0.0f },  { 0.5f, 1.0f / 3.0f }, { 0.1f, 0.9f / 1.1f },
        { 1.36f, 0.0f }, { -0.5f, 1.0f }, { -1.0f, 1.0f },       { std::numeric_limits<float>::quiet_NaN(), 1.0f },
    };

    for (const auto& [w, a] : coefficients)
        EXPECT_FLOAT_EQ (P::getCoefficient (w), a) << w;
}

TEST_F (PhaseFXTest, SixStagesNotchWhereEachStageTurnsAQuarter)
{
    // A stage with coefficient a turns the phase by 90 degrees where tan (omega / 2) = w: the
    // six stages by 540, so x + allpass cancels there. Both ends at 2205 Hz: w = 0.1.
    const double notch = 2.0 * std::atan (0.1) / juce::MathConstants<double>::twoPi * phaseFXSampleRate;

    // Equal ends shrink the sweep to one frequency, so the value of the modulation chain has no
    // influence on where the notch lies.
    auto fx = makePhaser (2205.0f, 2205.0f, 0.0f, 1.0f);
    // The input has an RMS of 0.354, so a level under 0.005 means that the notch takes off at
    // least 37 dB.
    EXPECT_LT (sineLevel (*fx, notch), 0.005f) << notch << " Hz";

    // Far below the notches the allpass is nearly in phase: x + allpass doubles the level.
    // Six whole periods in the measured half.
    const double low = 6.0 * phaseFXSampleRate / (200.0 * phaseFXBlockSize);
    // A new phaser is used for each level, so the stage memory left from the previous sine does
    // not leak into this one.
    fx = makePhaser (2205.0f, 2205.0f, 0.0f, 1.0f);
    // The dry RMS of 0.354 doubles to 0.707. At this frequency, about 20.7 Hz, the six stages
    // still turn the phase by some 0.18 rad, which lowers the sum to about 0.704; the tolerance
    // covers that.
    EXPECT_NEAR (sineLevel (*fx, low), 0.5f * std::sqrt (2.0f), 0.015f);

    // Mix 0 is the dry signal; half the mix halves the notch's depth.
    fx = makePhaser (2205.0f, 2205.0f, 0.0f, 0.0f);
    EXPECT_NEAR (sineLevel (*fx, notch), 0.5f / std::sqrt (2.0f), 1.0e-3f);
    fx = makePhaser (2205.0f, 2205.0f, 0.0f, 0.5f);
    // At the notch the allpass returns -x, so half the mix leaves x - 0.5x = 0.5x: an amplitude of
    // 0.25.
    EXPECT_NEAR (sineLevel (*fx, notch), 0.25f / std::sqrt (2.0f), 0.005f);
}

TEST_F (PhaseFXTest, FeedbackOneRunsAtPointNineNine)
{
    // At 0 Hz every stage inverts without delay: six of them pass the input, and the loop
    // through the feedback is a one-sample recursion of 0.99 x Feedback.
    auto fx = makePhaser (0.0f, 0.0f, 1.0f, 1.0f);
    // One impulse per channel, followed by silence, makes the output after sample 0 the bare decay
    // of the feedback loop.
    juce::AudioSampleBuffer b (2, 2048);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, 1.0f);

    // The buffer is processed in place as 32 consecutive ranges, so the decay is also checked
    // across block borders, where the feedback sample has to be kept.
    for (int start = 0; start < 2048; start += phaseFXBlockSize)
        fx->processEffectRange (b, start, phaseFXBlockSize);

    // Sample 0 is the dry impulse plus the same impulse passed by the six stages, 1 + 1. From
    // sample 1 on the dry part is silent and only the loop is heard.
    EXPECT_FLOAT_EQ (b.getSample (0, 0), 2.0f);
    for (const int n : { 1, 10, 100, 1000, 2047 })
    {
        // The tolerance is relative with a small absolute floor: 0.99 to the power of 10 is 0.904,
        // but at 2047 the value is about 1.2e-9, where float rounding would break a fixed relative
        // bound.
        EXPECT_NEAR (b.getSample (0, n), std::pow (0.99, n), 1.0e-5 * std::pow (0.99, n) + 1.0e-9) << n;
        EXPECT_EQ (b.getSample (1, n), b.getSample (0, n)) << n;
    }
}

TEST_F (PhaseFXTest, TheLoopRunsAtPointSevenUntilFeedbackIsAppliedThenAtFeedbackTimesPointNineNine)
{
    // The field apply tells whether Feedback is written at all. An unwritten phaser reads 0.7 and
    // loops at 0.7, while writing that same 0.7 loops at 0.7 x 0.99 = 0.693; writing 0.5 gives
    // 0.495.
    struct Case
    {
        bool apply;
        float feedback;
        double loop;
    } cases[] = { { false, 0.0f, 0.7 }, { true, 0.7f, 0.693 }, { true, 0.5f, 0.495 }, { true, 0.0f, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.apply ? "applied " : "never applied ") + juce::String (c.feedback));

        // At 0 Hz the six stages pass the input without delay, as above.
        auto fx = std::make_unique<PhaseFX> (mc.host(), "Phaser");
        // The phaser is set up by hand because makePhaser writes Feedback in all cases, and the
        // first case has to leave it unwritten.
        fx->setAttribute (P::Frequency1, 0.0f, juce::dontSendNotification);
        fx->setAttribute (P::Frequency2, 0.0f, juce::dontSendNotification);
        fx->setAttribute (P::Mix, 1.0f, juce::dontSendNotification);

        if (c.apply)
            fx->setAttribute (P::Feedback, c.feedback, juce::dontSendNotification);

        fx->prepareToPlay (phaseFXSampleRate, phaseFXBlockSize);

        juce::AudioSampleBuffer b (2, 256);
        b.clear();
        b.setSample (0, 0, 1.0f);
        b.setSample (1, 0, 1.0f);

        for (int start = 0; start < 256; start += phaseFXBlockSize)
            fx->processEffectRange (b, start, phaseFXBlockSize);

        // The check starts at sample 1, as sample 0 also holds the dry impulse. At n = 1 the
        // factors 0.7 and 0.693 are 0.007 apart, far more than the tolerance, so the two loops
        // cannot be confused.
        for (const int n : { 1, 2, 10 })
            EXPECT_NEAR (b.getSample (0, n), std::pow (c.loop, n), 1.0e-5) << n;
    }
}

TEST_F (PhaseFXTest, ReversedEndsSweepTheSameRangeAndAnyFrequencyStaysStable)
{
    auto render = [this] (float f1, float f2)
    {
        auto fx = makePhaser (f1, f2, 0.7f, 1.0f);
        // The fixed seed gives each call the same noise. The sample-by-sample comparison of two
        // renders below depends on it.
        juce::Random random (7);
        juce::AudioSampleBuffer b (2, phaseFXBlockSize * 200);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, random.nextFloat() - 0.5f);

        for (int start = 0; start < b.getNumSamples(); start += phaseFXBlockSize)
            fx->processEffectRange (b, start, phaseFXBlockSize);

        return b;
    };

    // Exact equality holds only if the order of the two ends does not enter the arithmetic, for
    // instance because they are sorted before the sweep is computed.
    const auto forward = render (400.0f, 1600.0f);
    const auto reversed = render (1600.0f, 400.0f);

    for (int i = 0; i < forward.getNumSamples(); ++i)
        ASSERT_EQ (forward.getSample (0, i), reversed.getSample (0, i)) << i;

    // Outside 0 ... half the sample rate the frequency is held at the nearest end.
    for (const auto& [f1, f2] :
         { std::pair<float, float>{ -10000.0f, -10000.0f }, { 30000.0f, 30000.0f }, { -22050.0f, 1.0e9f } })
    {
        const auto b = render (f1, f2);
        // With a loop of 0.693 a steady sine of amplitude 0.5 could reach at most 0.5 x (1 + 1 /
        // 0.307), about 2.1. The bound of 20 leaves room for noise peaks and still catches a loop
        // that grows over the 12800 samples.
        EXPECT_LT (b.getMagnitude (0, b.getNumSamples()), 20.0f) << f1 << " " << f2;
    }
}

TEST_F (PhaseFXTest, AOneChannelViewRunsTheLeftPhaserAlone)
{
    auto stereo = makePhaser (300.0f, 3000.0f, 0.5f, 0.8f);
    auto mono = makePhaser (300.0f, 3000.0f, 0.5f, 0.8f);

    juce::AudioSampleBuffer two (2, phaseFXBlockSize), one (1, phaseFXBlockSize);

    for (int block = 0; block < 20; ++block)
    {
        fillSine (two, 0, 0.5f, block * phaseFXBlockSize);
        // The right channel has another level than the left, so any signal crossing between the
        // channels would show as a difference from the one-channel render.
        fillSine (two, 1, 0.2f, block * phaseFXBlockSize);
        fillSine (one, 0, 0.5f, block * phaseFXBlockSize);
        stereo->processEffectRange (two, 0, phaseFXBlockSize);
        mono->processEffectRange (one, 0, phaseFXBlockSize);

        for (int i = 0; i < phaseFXBlockSize; ++i)
            ASSERT_EQ (one.getSample (0, i), two.getSample (0, i)) << block << " " << i;
    }
}

TEST_F (PhaseFXTest, RestoreTakesTheDefaultsForMissingOrBrokenProperties)
{
    // The factory is asked for the type by name below, so the types have to be registered first.
    registerEffectModuleTypes();

    PhaseFX saved (mc.host(), "Phaser");
    saved.setAttribute (P::Frequency1, 250.0f, juce::dontSendNotification);
    saved.setAttribute (P::Mix, 0.4f, juce::dontSendNotification);
    const auto state = saved.exportAsValueTree();

    ProcessorCreationArgs args;
    args.mainController = mc.host();
    args.id = "Phaser";
    std::unique_ptr<Processor> restored (ProcessorCreators::create ("PhaseFX", args));
    // This stops the test both when nothing was created and when the type is wrong, because the
    // cast then gives null and the next line would dereference it.
    ASSERT_NE (dynamic_cast<PhaseFX*> (restored.get()), nullptr);
    restored->restoreFromValueTree (state);
    EXPECT_TRUE (restored->exportAsValueTree().isEquivalentTo (state));

    // A ValueTree is a handle to shared data. Without createCopy the edits below would change
    // state as well.
    auto broken = state.createCopy();
    broken.removeProperty ("Feedback", nullptr);
    broken.setProperty ("Frequency2", "high", nullptr);

    PhaseFX fx (mc.host(), "Phaser");
    // The feedback is moved off its start value of 0.7 first, so reading 0.7 afterwards shows that
    // the restore wrote the default and did not just skip the missing property.
    fx.setAttribute (P::Feedback, 0.0f, juce::dontSendNotification);
    fx.restoreFromValueTree (broken);
    EXPECT_FLOAT_EQ (fx.getAttribute (P::Frequency1), 250.0f);
    EXPECT_FLOAT_EQ (fx.getAttribute (P::Frequency2), 1600.0f);
    EXPECT_FLOAT_EQ (fx.getAttribute (P::Feedback), 0.7f);
    EXPECT_FLOAT_EQ (fx.getAttribute (P::Mix), 0.4f);

    fx.setAttribute (P::Frequency1, 1000.0f, juce::dontSendNotification);
    fx.setAttribute (P::Frequency2, 2000.0f, juce::dontSendNotification);
    // The chain value runs linearly between the two ends: 1000 + 0.5 x (2000 - 1000) = 1500 Hz.
    // The plotter of the chain has to show the same text.
    EXPECT_EQ (fx.getChainValueTextFunction() (0.5f), ValueToTextConverter::frequencyToText (1500.0));
    EXPECT_EQ (fx.getModulationChain (0)->getPlotterValueText() (0.5f), ValueToTextConverter::frequencyToText (1500.0));
}

} // namespace
} // namespace vezu::test
