// The dynamics effect module: attribute mapping, make-up gains, restore fallbacks, a ratio of
// zero and the one-channel view.

#include "EffectTestRoot.h"

#include "modules/effects/DynamicsEffect.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <array>

namespace vezu::test
{
namespace
{

// Sets DynamicsEffect attributes and checks what follows from them: the values read back, the
// make-up gains in the core, the stored state and the rendered peak. Tests that render audio set
// their stages first, call prepareToPlay and then send sine blocks, judging the last block so that
// the envelopes have time to settle. Attributes, gains and state are checked without preparing the
// effect.
struct DynamicsEffectTest : public ::testing::Test
{
    void set (DynamicsEffect& fx, int index, float value)
    {
        fx.setAttribute (index, value, juce::dontSendNotification);
    }

    /** Peak of channel 0 over the last of numBlocks blocks of a 1 kHz sine. */
    float renderSinePeak (DynamicsEffect& fx, float amplitude, int numBlocks)
    {
        juce::AudioSampleBuffer b (2, 512);
        float peak = 0.0f;

        // The peak is overwritten for each block, so the last one counts and the earlier ones let
        // the envelopes settle. The offset block * 512 carries the sine on from the block before;
        // a jump at the edge would disturb the envelopes.
        for (int block = 0; block < numBlocks; ++block)
        {
            fillSine (b, 0, amplitude, block * 512);
            fillSine (b, 1, amplitude, block * 512);
            fx.processEffectRange (b, 0, 512);
            peak = b.getMagnitude (0, 0, 512);
        }

        return peak;
    }

    RootChainHost mc{ 16 };
};

TEST_F (DynamicsEffectTest, AttributesReadBackAsTheyWereSet)
{
    struct Case
    {
        int index;
        float set, expected;
    };

    // Switches are on above 0.5 and read back as 0 or 1: 0.6 gives 1, while 0.5 gives 0, as does a
    // LimiterMakeup of 0.2.
    const Case cases[] = {
        { DynamicsEffect::GateEnabled, 0.6f, 1.0f },       { DynamicsEffect::GateEnabled, 0.5f, 0.0f },
        { DynamicsEffect::GateThreshold, -60.0f, -60.0f }, { DynamicsEffect::GateRelease, 250.0f, 250.0f },
        { DynamicsEffect::CompressorRatio, 4.0f, 4.0f },   { DynamicsEffect::CompressorThreshold, -20.0f, -20.0f },
        { DynamicsEffect::CompressorAttack, 3.0f, 3.0f },  { DynamicsEffect::CompressorMakeup, 1.0f, 1.0f },
        { DynamicsEffect::LimiterEnabled, 1.0f, 1.0f },    { DynamicsEffect::LimiterThreshold, -1.5f, -1.5f },
        { DynamicsEffect::LimiterRelease, 10.0f, 10.0f },  { DynamicsEffect::LimiterMakeup, 0.2f, 0.0f },
        { DynamicsEffect::LimiterReduction, 0.5f, 0.0f }, // read-only
    };

    for (const auto& c : cases)
    {
        DynamicsEffect fx (mc.host(), "Dynamics1");
        set (fx, c.index, c.set);
        EXPECT_NEAR (fx.getAttribute (c.index), c.expected, 1.0e-5f) << c.index << " set to " << c.set;
    }

    DynamicsEffect fx (mc.host(), "Dynamics1");
    EXPECT_EQ (fx.getNumParameters(), 18);
    EXPECT_EQ (fx.getIdentifierForParameterIndex (DynamicsEffect::LimiterMakeup).toString(), "LimiterMakeup");
    // The indexes run from 0 to 17; 18 is the first one outside and answers 0.
    EXPECT_EQ (fx.getAttribute (18), 0.0f);
}

TEST_F (DynamicsEffectTest, MakeupGainsFollowThresholdAndRatio)
{
    DynamicsEffect fx (mc.host(), "Dynamics1");
    set (fx, DynamicsEffect::CompressorThreshold, -20.0f);
    set (fx, DynamicsEffect::CompressorRatio, 4.0f);
    set (fx, DynamicsEffect::CompressorMakeup, 1.0f);
    set (fx, DynamicsEffect::LimiterThreshold, -1.5f);
    set (fx, DynamicsEffect::LimiterMakeup, 1.0f);

    // The gain gives back what a 0 dB signal loses: 20 dB over the threshold at 4:1 leaves 5, so
    // 15 dB are added. The limiter lets nothing over its threshold, so its 1.5 dB come back in
    // full.
    EXPECT_NEAR (fx.getCore().getCompressorMakeupGain(), juce::Decibels::decibelsToGain (15.0f), 1.0e-4f);
    EXPECT_NEAR (fx.getCore().getLimiterMakeupGain(), juce::Decibels::decibelsToGain (1.5f), 1.0e-4f);

    set (fx, DynamicsEffect::CompressorMakeup, 0.0f);
    // Switched off, the gain is exactly 1, although threshold and ratio are still set.
    EXPECT_EQ (fx.getCore().getCompressorMakeupGain(), 1.0f);
}

TEST_F (DynamicsEffectTest, ARatioOfZeroCompressesNothingAndStaysFinite)
{
    // Once set directly, once from a stored state that lacks a ratio of its own value.
    for (const bool viaRestore : { false, true })
    {
        DynamicsEffect fx (mc.host(), "Dynamics1");
        set (fx, DynamicsEffect::CompressorEnabled, 1.0f);
        // The sine's 0.5 is about -6 dB, 24 dB over this threshold, so a compressor at work would
        // clearly lower the peak.
        set (fx, DynamicsEffect::CompressorThreshold, -30.0f);
        // Worked out like the 15 dB of the test before, the make-up would be 30 x (1 - 1 / 0) and
        // not finite; with a ratio of zero the gain must come out as 1.
        set (fx, DynamicsEffect::CompressorMakeup, 1.0f);

        if (viaRestore)
        {
            auto state = fx.exportAsValueTree();
            // Overwrites the exported ratio, so the zero arrives with the stored state.
            state.setProperty ("CompressorRatio", 0.0, nullptr);
            fx.restoreFromValueTree (state);
        }
        else
        {
            set (fx, DynamicsEffect::CompressorRatio, 0.0f);
        }

        fx.prepareToPlay (44100.0, 512);
        const float peak = renderSinePeak (fx, 0.5f, 20);

        EXPECT_TRUE (std::isfinite (peak)) << viaRestore;
        EXPECT_NEAR (peak, 0.5f, 1.0e-3f) << viaRestore;
        EXPECT_EQ (fx.getCore().getCompressorMakeupGain(), 1.0f) << viaRestore;
    }
}

TEST_F (DynamicsEffectTest, MissingPropertiesRestoreAsTheDefaultColumn)
{
    DynamicsEffect saved (mc.host(), "Dynamics1");
    auto state = saved.exportAsValueTree();

    for (int i = 0; i < saved.getNumParameters(); ++i)
        state.removeProperty (saved.getIdentifierForParameterIndex (i), nullptr);

    DynamicsEffect restored (mc.host(), "Dynamics1");
    // A restore that skipped missing properties would leave these two values behind and fail the
    // checks below.
    set (restored, DynamicsEffect::LimiterEnabled, 1.0f);
    set (restored, DynamicsEffect::CompressorRatio, 8.0f);
    restored.restoreFromValueTree (state);

    for (int i = 0; i < restored.getNumParameters(); ++i)
    {
        // The reductions are readings, not settings, so the state holds nothing to restore them
        // from.
        if (i == DynamicsEffect::GateReduction || i == DynamicsEffect::CompressorReduction ||
            i == DynamicsEffect::LimiterReduction)
            continue;

        EXPECT_NEAR (restored.getAttribute (i), restored.getDefaultValue (i), 1.0e-5f)
            << restored.getIdentifierForParameterIndex (i).toString();
    }

    // The loop relies on getDefaultValue; the literal 1 pins the default itself, a ratio that
    // compresses nothing.
    EXPECT_EQ (restored.getAttribute (DynamicsEffect::CompressorRatio), 1.0f);
}

TEST_F (DynamicsEffectTest, StateRoundTripsTheFifteenSettings)
{
    DynamicsEffect saved (mc.host(), "Dynamics1");
    const std::array<std::pair<int, float>, 8> settings{ { { DynamicsEffect::LimiterEnabled, 1.0f },
                                                           { DynamicsEffect::LimiterThreshold, -1.5f },
                                                           { DynamicsEffect::LimiterAttack, 1.0f },
                                                           { DynamicsEffect::LimiterRelease, 10.0f },
                                                           { DynamicsEffect::CompressorRatio, 3.0f },
                                                           { DynamicsEffect::CompressorThreshold, -12.0f },
                                                           { DynamicsEffect::CompressorMakeup, 1.0f },
                                                           { DynamicsEffect::GateThreshold, -70.0f } } };

    for (auto [index, value] : settings)
        set (saved, index, value);

    const auto state = saved.exportAsValueTree();
    EXPECT_EQ (state.getProperty ("Type").toString(), "Dynamics");
    EXPECT_FALSE (state.hasProperty ("LimiterReduction"));
    // 18 attributes less the 3 reductions give 15; the other 3 properties belong to the module,
    // Type among them.
    EXPECT_EQ (state.getNumProperties(), 3 + 15);

    DynamicsEffect restored (mc.host(), "Dynamics1");
    restored.restoreFromValueTree (state);

    for (int i = 0; i < saved.getNumParameters(); ++i)
        EXPECT_NEAR (restored.getAttribute (i), saved.getAttribute (i), 1.0e-5f) << i;

    // This gain is not an attribute but follows from the settings, here 12 x (1 - 1 / 3) = 8 dB,
    // so it shows that the restore reached the core as well.
    EXPECT_NEAR (restored.getCore().getCompressorMakeupGain(), saved.getCore().getCompressorMakeupGain(), 1.0e-5f);
}

TEST_F (DynamicsEffectTest, TheModuleDescribesItselfAsItsUsersKnowIt)
{
    DynamicsEffect fx (mc.host(), "Dynamics1");
    // An exact match, so any change of wording fails here.
    EXPECT_EQ (fx.getDescription(), "A general purpose dynamics processor based on chunkware's SimpleCompressor");
}

TEST_F (DynamicsEffectTest, WithAllStagesOffTheBlockPassesUnchanged)
{
    DynamicsEffect fx (mc.host(), "Dynamics1");
    fx.prepareToPlay (44100.0, 512);
    // A peak of 3 is well above full scale, so clipping at 1 would show.
    EXPECT_NEAR (renderSinePeak (fx, 3.0f, 2), 3.0f, 1.0e-3f);
}

TEST_F (DynamicsEffectTest, AOneChannelViewIsProcessedWithoutReachingForASecondChannel)
{
    DynamicsEffect fx (mc.host(), "Dynamics1");
    set (fx, DynamicsEffect::GateEnabled, 1.0f);
    set (fx, DynamicsEffect::CompressorEnabled, 1.0f);
    set (fx, DynamicsEffect::CompressorThreshold, -20.0f);
    set (fx, DynamicsEffect::CompressorRatio, 4.0f);
    set (fx, DynamicsEffect::LimiterEnabled, 1.0f);
    set (fx, DynamicsEffect::LimiterThreshold, -6.0f);
    fx.prepareToPlay (44100.0, 512);

    // A view from one channel pointer, as the master render builds it: its channel 1 is a
    // null pointer, so any reach for it crashes the test.
    std::array<float, 512> left{};
    float* channels[] = { left.data() };
    juce::AudioSampleBuffer view (channels, 1, 512);

    // Eight blocks, 4096 samples, give the stages time to settle before the last one is measured.
    for (int block = 0; block < 8; ++block)
    {
        fillSine (view, 0, 2.0f, block * 512);
        fx.processEffectRange (view, 0, 512);
    }

    // An upper bound of about 0.506, not a target: at 4:1 the compressor alone can bring the sine
    // from +6 dB to about -13.5 dB. The 1 % allows a small overshoot.
    EXPECT_LE (view.getMagnitude (0, 0, 512), juce::Decibels::decibelsToGain (-6.0f) * 1.01f);
}

} // namespace
} // namespace vezu::test
