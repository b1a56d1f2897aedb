// The saturator: attributes, the curve against worked values, the chain's scaling of the amount
// (every eighth sample while it moves), one-channel views and restore fallbacks.

#include "EffectTestRoot.h"

#include "modules/effects/SaturatorEffect.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/modulators/Modulator.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace vezu::test
{
namespace
{

using S = SaturatorEffect;

// A block of 64 holds exactly eight groups of eight samples, the spacing at which a moving chain
// is read.
constexpr int saturatorEffectBlockSize = 64;

/** Rises by a step per sample from its start value (counted within the block), so that no two
    samples of a block match; a step of 0 holds the start value. */
class RampModulator final : public TimeVariantModulator
{
public:
    RampModulator (ModuleHost* mc, float startValue, float stepValue)
        : TimeVariantModulator (mc, "Ramp", Modulation::GainMode), start (startValue), step (stepValue)
    {
    }

    juce::Identifier getType() const override { return "TestRamp"; }
    juce::String getDescription() const override { return "test"; }
    float getAttribute (int) const override { return 0.0f; }
    void handleVezuEvent (const VezuEvent&) override {}

    void prepareToPlay (double sampleRate, int saturatorEffectBlockSize) override
    {
        TimeVariantModulator::prepareToPlay (sampleRate, saturatorEffectBlockSize);
        setIntensityRampLength (0); // the full intensity at once
    }

    // The value depends on the absolute position in the block, not on the start of the range, so a
    // block calculated in several parts gives the same ramp as one calculated whole.
    void calculateBlock (int startSample, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            getCalculatedValues()[startSample + i] = start + step * (float) (startSample + i);
    }

    // The start value is public so that a test can move the chain between blocks without building
    // a new modulator.
    float start, step;

protected:
    void applyAttribute (int, float) override {}
};

struct SaturatorEffectTest : public ::testing::Test
{
    // Applies the four attributes first and prepares the effect afterwards. A modulator added
    // later has missed that call, so tests that add one prepare the effect again.
    std::unique_ptr<SaturatorEffect> make (float saturation, float wet, float pre = 0.0f, float post = 0.0f)
    {
        auto fx = std::make_unique<SaturatorEffect> (mc.host(), "Saturator");
        fx->setAttribute (S::Saturation, saturation, juce::dontSendNotification);
        fx->setAttribute (S::WetAmount, wet, juce::dontSendNotification);
        fx->setAttribute (S::PreGain, pre, juce::dontSendNotification);
        fx->setAttribute (S::PostGain, post, juce::dontSendNotification);
        fx->prepareToPlay (44100.0, saturatorEffectBlockSize);
        return fx;
    }

    /** A constant on both channels through the effect for a few blocks, so that a changed
        chain has settled; the last sample. */
    static float process (SaturatorEffect& fx, float x)
    {
        juce::AudioSampleBuffer b (2, saturatorEffectBlockSize);

        // The effect writes over its input, so both channels are refilled for each block. The
        // chain values are calculated before the audio because processing the range reads them.
        for (int block = 0; block < 8; ++block)
        {
            fillConstant (b, 0, x);
            fillConstant (b, 1, x);
            fx.calculateChainValues (0, saturatorEffectBlockSize);
            fx.processEffectRange (b, 0, saturatorEffectBlockSize);
        }

        // Equal input must give bit-equal output on both channels; reading one of them is then
        // enough.
        EXPECT_EQ (b.getSample (0, saturatorEffectBlockSize - 1), b.getSample (1, saturatorEffectBlockSize - 1));
        return b.getSample (0, saturatorEffectBlockSize - 1);
    }

    RootChainHost mc{ 16 };
};

TEST_F (SaturatorEffectTest, AttributesAreStoredAsSetWithGainsInDecibels)
{
    struct Write
    {
        int index;
        float value, readBack;
    };

    // Saturation is stored unlimited, so 3 and -0.7 read back as written, although the curve
    // limits the amount it uses. Gains have a floor: -120 dB reads back as -100 dB.
    const Write writes[] = { { S::Saturation, 0.5f, 0.5f },  { S::Saturation, -0.7f, -0.7f },
                             { S::Saturation, 3.0f, 3.0f },  { S::WetAmount, 0.3f, 0.3f },
                             { S::PreGain, 6.0f, 6.0f },     { S::PreGain, -120.0f, -100.0f },
                             { S::PostGain, -12.0f, -12.0f } };

    // A new effect for each write keeps one value from hiding the failure of the next.
    for (const auto& w : writes)
    {
        SaturatorEffect fx (mc.host(), "Saturator");
        fx.setAttribute (w.index, w.value, juce::dontSendNotification);
        EXPECT_NEAR (fx.getAttribute (w.index), w.readBack, 1.0e-4f) << w.index << " " << w.value;
    }

    SaturatorEffect fx (mc.host(), "Saturator");
    const float defaults[] = { 0.0f, 1.0f, 0.0f, 0.0f };
    for (int i = 0; i < S::numParameters; ++i)
    {
        EXPECT_FLOAT_EQ (fx.getAttribute (i), defaults[i]) << i;
        EXPECT_FLOAT_EQ (fx.getDefaultValue (i), defaults[i]) << i;
    }

    // Index 4 is one past the last parameter: it reads as 0, and writing to it must simply return.
    EXPECT_EQ (fx.getAttribute (4), 0.0f);
    fx.setAttribute (4, 9.0f, juce::dontSendNotification);
    EXPECT_EQ (fx.getIdentifierForParameterIndex (1).toString(), "WetAmount");
    ASSERT_EQ (fx.getNumChildProcessors(), 1);
    EXPECT_EQ (fx.getChildProcessor (0)->getId(), "Saturation Modulation");
    EXPECT_EQ (fx.getNumInternalChains(), 1);
    EXPECT_NE (dynamic_cast<TimeVariantModulatorFactoryType*> (fx.getModulationChain (0)->getFactoryType()), nullptr)
        << "time-variant modulators only";
}

TEST_F (SaturatorEffectTest, TheCurveGivesItsWorkedValues)
{
    struct Case
    {
        float saturation, wet, pre, post, x, y;
    };

    // This is 6 dB as a linear factor, 10^(6/20), about 1.995. Dividing by it twice gives -12 dB.
    const float g6 = std::pow (10.0f, 0.3f);
    // The wet signal follows y = (1 + k) x / (1 + k |x|) with k = 2c / (1 - c), where c is the
    // amount held between 0 and 0.999. The upper limit keeps the divisor above 0, so amounts of 1
    // and 7 give the same result. The gains act on the wet part only, as the dry case shows by
    // returning 0.4 despite 6 dB on both. Half wet at x = 0.5 gives 0.5 * 0.5 + 0.5 * 0.75 =
    // 0.625.
    const Case cases[] = {
        { 0.5f, 1.0f, 0.0f, 0.0f, 0.5f, 0.75f },                    // k = 2: 1.5 / 2
        { 0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f },                     // 3 / 3
        { 0.5f, 1.0f, 0.0f, 0.0f, -0.5f, -0.75f },                  // odd
        { 0.0f, 1.0f, 6.0f, -12.0f, 0.4f, 0.4f * g6 / g6 / g6 },    // a gain of pre x post
        { 0.9f, 0.0f, 6.0f, 6.0f, 0.4f, 0.4f },                     // dry only: the input
        { 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.625f },                   // half of each
        { 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1999.0f * 0.5f / 1000.0f }, // c = 0.999, k = 1998
        { 7.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1999.0f * 0.5f / 1000.0f },
        { -0.5f, 1.0f, 0.0f, 0.0f, 0.8f, 0.8f }, // held at 0: a straight line
        { -3.0f, 1.0f, 0.0f, 0.0f, 3.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        auto fx = make (c.saturation, c.wet, c.pre, c.post);
        EXPECT_NEAR (process (*fx, c.x), c.y, 1.0e-5f) << c.saturation << " " << c.wet << " " << c.x;
        // Limiting the amount for the curve must not write back to the attribute: 7 still reads as
        // 7 after processing.
        EXPECT_NEAR (fx->getAttribute (S::Saturation), c.saturation, 1.0e-6f);
    }
}

TEST_F (SaturatorEffectTest, TheChainScalesTheAmount)
{
    // A chain value of 0 makes the curve a straight line; 0.5 halves the amount.
    auto fx = make (1.0f, 1.0f);
    // The pointer is kept only to change the start value later; the modulator is handed to the
    // chain and not deleted here.
    auto* zero = new RampModulator (mc.host(), 0.0f, 0.0f);
    fx->getModulationChain (S::SaturationChain)->getHandler()->add (zero, nullptr);
    fx->prepareToPlay (44100.0, saturatorEffectBlockSize);
    EXPECT_NEAR (process (*fx, 0.7f), 0.7f, 1.0e-6f);

    // The amount becomes 1 * 0.5, so k = 2 and 0.5 turns into 1.5 / 2 = 0.75. The blocks inside
    // process() let the chain settle on the new value before the last sample is read.
    zero->start = 0.5f;
    EXPECT_NEAR (process (*fx, 0.5f), 0.75f, 1.0e-6f);

    // A negative chain value is held at 0 as well.
    zero->start = -1.0f;
    EXPECT_NEAR (process (*fx, 2.0f), 2.0f, 1.0e-6f);
}

TEST_F (SaturatorEffectTest, AMovingChainIsTakenEveryEighthSample)
{
    // The ramp gives m = 0.01 i: samples 0 ... 7 use m = 0, 8 ... 15 m = 0.08, and so on.
    auto fx = make (1.0f, 1.0f);
    auto* ramp = new RampModulator (mc.host(), 0.0f, 0.01f);
    fx->getModulationChain (S::SaturationChain)->getHandler()->add (ramp, nullptr);
    fx->prepareToPlay (44100.0, saturatorEffectBlockSize);

    // The chain fades in over the first block; the second is measured.
    juce::AudioSampleBuffer b (2, saturatorEffectBlockSize);

    // process() returns just one sample, so the blocks are run by hand here to keep all 64 for
    // comparison.
    for (int block = 0; block < 2; ++block)
    {
        fillConstant (b, 0, 0.5f);
        fillConstant (b, 1, -0.5f);
        fx->calculateChainValues (0, saturatorEffectBlockSize);
        fx->processEffectRange (b, 0, saturatorEffectBlockSize);
    }

    for (int i = 0; i < saturatorEffectBlockSize; ++i)
    {
        // Integer division rounds down to the group's first sample: i = 13 gives 8, so m = 0.08.
        const float m = 0.01f * (float) (i / 8 * 8);
        const float k = S::getFactor (m);
        const float y = (1.0f + k) * 0.5f / (1.0f + k * 0.5f);
        // At an input of 0.5 the curve reduces to 0.5 (1 + m), so m = 0.08 gives 0.54. One sample
        // of the ramp moves that by 0.005, which is more than the tolerance; a chain read at every
        // sample would therefore fail.
        ASSERT_NEAR (b.getSample (0, i), y, 2.0e-3f) << i;
        // The curve is odd, so the channel fed with -0.5 mirrors the other one exactly.
        ASSERT_EQ (b.getSample (1, i), -b.getSample (0, i)) << i;
    }
}

TEST_F (SaturatorEffectTest, AOneChannelViewIsSaturatedAlone)
{
    auto fx = make (0.5f, 1.0f);
    // Three samples are fewer than one group of eight and far fewer than the prepared block, so
    // this also covers a short, incomplete group.
    juce::AudioSampleBuffer b (1, 3);
    b.setSample (0, 0, 0.5f);
    b.setSample (0, 1, 1.0f);
    b.setSample (0, 2, -0.5f);
    fx->calculateChainValues (0, 3);
    fx->processEffectRange (b, 0, 3);

    EXPECT_NEAR (b.getSample (0, 0), 0.75f, 1.0e-6f);
    EXPECT_NEAR (b.getSample (0, 1), 1.0f, 1.0e-6f);
    EXPECT_NEAR (b.getSample (0, 2), -0.75f, 1.0e-6f);
}

TEST_F (SaturatorEffectTest, MissingOrBrokenPropertiesRestoreAsDefaults)
{
    auto source = make (0.4f, 0.6f, 3.0f, -3.0f);
    const auto state = source->exportAsValueTree();
    // The property holds the float widened to double, which is not the same number as the double
    // literal 0.6; hence the cast on the expected side.
    EXPECT_EQ ((double) state.getProperty ("WetAmount"), (double) 0.6f);

    // The copy starts from values that differ from the source in all four attributes, so a match
    // can only come from the restored state.
    auto copy = make (0.0f, 1.0f);
    copy->restoreFromValueTree (state);
    for (int i = 0; i < S::numParameters; ++i)
        EXPECT_NEAR (copy->getAttribute (i), source->getAttribute (i), 1.0e-5f) << i;

    // A state without "WetAmount" stays wet; text and NaN fall back too.
    auto broken = state.createCopy();
    broken.removeProperty ("WetAmount", nullptr);
    broken.setProperty ("PreGain", "loud", nullptr);
    broken.setProperty ("Saturation", std::numeric_limits<double>::quiet_NaN(), nullptr);

    // Saturation, wet amount and pre-gain start away from their defaults, which tells a real
    // fallback from a value that was merely left alone. The post-gain is intact in the state and
    // must still arrive as -3 dB.
    auto restored = make (0.9f, 0.2f, 6.0f);
    restored->restoreFromValueTree (broken);
    EXPECT_EQ (restored->getAttribute (S::WetAmount), 1.0f);
    EXPECT_EQ (restored->getAttribute (S::PreGain), 0.0f);
    EXPECT_EQ (restored->getAttribute (S::Saturation), 0.0f);
    EXPECT_NEAR (restored->getAttribute (S::PostGain), -3.0f, 1.0e-4f);
    // With saturation at 0 and the signal fully wet, only the -3 dB post-gain is left: 0.5 *
    // 0.708, about 0.354.
    EXPECT_NEAR (process (*restored, 0.5f), 0.5f * std::pow (10.0f, -0.15f), 1.0e-5f);
}

} // namespace
} // namespace vezu::test
