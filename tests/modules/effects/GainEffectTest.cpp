// The gain effect module: attribute mapping, restore fallbacks, chain value texts and the
// one-channel view.

#include "EffectTestRoot.h"

#include "modules/effects/GainEffect.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <array>

namespace vezu::test
{
namespace
{

// Checks a single gain effect without a chain around it: attributes are written and read back,
// saved to a tree and restored, shown as modulation texts, and applied to small buffers. Each test
// builds its own effects on the fixture's host, so the host outlives them. The effect has to be
// prepared before the tests that process audio, while attributes, texts and state work without
// that.
struct GainEffectTest : public ::testing::Test
{
    RootChainHost mc{ 16 };
};

TEST_F (GainEffectTest, AttributesReadBackInTheirOwnUnits)
{
    struct Case
    {
        int index;
        float set, expected;
    };

    // The pairs show where a value is changed on the way in. Gain stops at the -100 dB floor, so
    // -140 reads back as -100. Balance is not limited to 100, and any non-zero polarity value
    // reads as 1, including -1.
    const Case cases[] = {
        { GainEffect::Gain, -6.0f, -6.0f },          { GainEffect::Gain, -100.0f, -100.0f },
        { GainEffect::Gain, -140.0f, -100.0f },      { GainEffect::Delay, 12.5f, 12.5f },
        { GainEffect::Width, 0.0f, 0.0f },           { GainEffect::Width, 150.0f, 150.0f },
        { GainEffect::Balance, -40.0f, -40.0f },     { GainEffect::Balance, 250.0f, 250.0f },
        { GainEffect::InvertPolarity, 0.5f, 1.0f },  { GainEffect::InvertPolarity, 0.0f, 0.0f },
        { GainEffect::InvertPolarity, -1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        GainEffect fx (mc.host(), "Gain");
        fx.setAttribute (c.index, c.set, juce::dontSendNotification);
        EXPECT_NEAR (fx.getAttribute (c.index), c.expected, 1.0e-4f) << c.index << " set to " << c.set;
    }

    GainEffect fx (mc.host(), "Gain");
    // An index without a parameter reads as 1, while a child index past the four modulation chains
    // gives a null pointer.
    EXPECT_EQ (fx.getAttribute (99), 1.0f);
    EXPECT_EQ (fx.getNumParameters(), 5);
    EXPECT_EQ (fx.getNumChildProcessors(), 4);
    EXPECT_EQ (fx.getChildProcessor (3)->getId(), "Pan Modulation");
    EXPECT_EQ (fx.getChildProcessor (4), nullptr);
}

TEST_F (GainEffectTest, MissingPropertiesRestoreAsTheModuleDefaultsSoTheStageStaysStereo)
{
    GainEffect saved (mc.host(), "Output");
    saved.setAttribute (GainEffect::Gain, -2.0f, juce::dontSendNotification);
    saved.setAttribute (GainEffect::Balance, 30.0f, juce::dontSendNotification);

    auto state = saved.exportAsValueTree();
    EXPECT_FLOAT_EQ ((float) state.getProperty ("Width"), 100.0f);

    // Three properties go missing and a fourth turns into text, which covers both ways in which a
    // saved number can be unusable.
    for (const char* name : { "Width", "Delay", "InvertPolarity" })
        state.removeProperty (name, nullptr);

    state.setProperty ("Balance", "not a number", nullptr);

    GainEffect restored (mc.host(), "Output");
    // These values differ from the defaults on purpose: without them, a restore that skipped
    // missing properties would pass as well.
    restored.setAttribute (GainEffect::Width, 20.0f, juce::dontSendNotification);
    restored.setAttribute (GainEffect::InvertPolarity, 1.0f, juce::dontSendNotification);
    restored.restoreFromValueTree (state);

    EXPECT_NEAR (restored.getAttribute (GainEffect::Gain), -2.0f, 1.0e-4f);
    EXPECT_EQ (restored.getAttribute (GainEffect::Width), 100.0f);
    EXPECT_EQ (restored.getAttribute (GainEffect::Delay), 0.0f);
    EXPECT_EQ (restored.getAttribute (GainEffect::Balance), 0.0f);
    EXPECT_EQ (restored.getAttribute (GainEffect::InvertPolarity), 0.0f);

    // Left only in, left only out: a mono stage would put half on each side.
    restored.prepareToPlay (44100.0, 64);
    juce::AudioSampleBuffer b (2, 64);
    fillConstant (b, 0, 1.0f);
    fillConstant (b, 1, 0.0f);
    restored.processEffectRange (b, 0, 64);
    // -2 dB is a factor of 0.794328. At width 0 both sides would get half of that, 0.397, so the
    // exact zero on the right shows that the width came back as 100.
    EXPECT_NEAR (b.getSample (0, 63), 0.794328f, 1.0e-4f);
    EXPECT_EQ (b.getSample (1, 63), 0.0f);
}

TEST_F (GainEffectTest, StateRoundTripsThroughTheTree)
{
    GainEffect saved (mc.host(), "CabRm0");
    const std::array<float, 5> values{ -12.0f, 3.0f, 80.0f, -25.0f, 1.0f };

    for (int i = 0; i < 5; ++i)
        saved.setAttribute (i, values[(size_t) i], juce::dontSendNotification);

    // The channel counts come before the connections, since channels 2 and 3 have to exist first.
    // The restored effect is set up the same way before it reads the tree.
    saved.getMatrix().setNumSourceChannels (4);
    saved.getMatrix().setNumDestinationChannels (4);
    saved.getMatrix().addConnection (2, 2);
    saved.getMatrix().addConnection (3, 3);

    const auto state = saved.exportAsValueTree();
    EXPECT_EQ (state.getProperty ("Type").toString(), "SimpleGain");
    EXPECT_TRUE (state.getChildWithName ("RoutingMatrix").isValid());

    GainEffect restored (mc.host(), "CabRm0");
    restored.getMatrix().setNumSourceChannels (4);
    restored.getMatrix().setNumDestinationChannels (4);
    restored.restoreFromValueTree (state);

    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (restored.getAttribute (i), values[(size_t) i], 1.0e-4f) << i;

    EXPECT_EQ (restored.getLeftSourceChannel(), 2);
    EXPECT_EQ (restored.getRightSourceChannel(), 3);
    EXPECT_TRUE (restored.exportAsValueTree().isEquivalentTo (state));
}

TEST_F (GainEffectTest, ChainValueTextsFollowTheAttributes)
{
    // Held by pointer so that the effect can be destroyed before the end of the test, while a text
    // function taken from it is still around.
    auto fx = std::make_unique<GainEffect> (mc.host(), "Gain");
    fx->setAttribute (GainEffect::Gain, -6.0f, juce::dontSendNotification);
    fx->setAttribute (GainEffect::Delay, 10.0f, juce::dontSendNotification);
    fx->setAttribute (GainEffect::Width, 50.0f, juce::dontSendNotification);
    fx->setAttribute (GainEffect::Balance, -30.0f, juce::dontSendNotification);

    struct Case
    {
        int chain;
        float value;
        const char* text;
    };

    // The chain value scales each setting from its neutral point. Width runs from 100% at 0 to the
    // set 50% at 1; delay 0.5 of 10 ms is 5 ms; balance -0.5 of -30 is +15, shown as 15 R.
    const Case cases[] = {
        { GainEffect::GainChain, 1.0f, "-6.0 dB" }, { GainEffect::GainChain, 0.0f, "-100.0 dB" },
        { GainEffect::DelayChain, 0.5f, "5 ms" },   { GainEffect::WidthChain, 1.0f, "50%" },
        { GainEffect::WidthChain, 0.0f, "100%" },   { GainEffect::BalanceChain, 1.0f, "30 L" },
        { GainEffect::BalanceChain, 0.0f, "C" },    { GainEffect::BalanceChain, -0.5f, "15 R" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (fx->getChainValueTextFunction (c.chain) (c.value), c.text) << c.chain << " at " << c.value;
        EXPECT_EQ (fx->getModulationChain (c.chain)->getPlotterValueText() (c.value), c.text)
            << "chain " << c.chain << " shows it";
    }

    // Halving the gain factor takes off 6.02 dB, so -6 dB becomes -12.0 after rounding.
    EXPECT_EQ (fx->getModulationChain (GainEffect::GainChain)->getPlotterValueText() (0.5f), "-12.0 dB");

    // The function has to survive its effect. Once the effect is gone it falls back to a plain
    // percentage, 0.5 as 50%.
    auto orphan = fx->getChainValueTextFunction (GainEffect::GainChain);
    fx.reset();
    EXPECT_EQ (orphan (0.5f), "50%");
}

TEST_F (GainEffectTest, AOneChannelViewIsProcessedWithoutReachingForASecondChannel)
{
    // Width and balance normally combine or weigh two channels, so they are set to extremes here,
    // where a stereo code path would touch the missing one.
    GainEffect fx (mc.host(), "Gain");
    fx.setAttribute (GainEffect::Gain, -100.0f, juce::dontSendNotification);
    fx.setAttribute (GainEffect::Width, 0.0f, juce::dontSendNotification);
    fx.setAttribute (GainEffect::Balance, 100.0f, juce::dontSendNotification);
    fx.setAttribute (GainEffect::Delay, 5.0f, juce::dontSendNotification);
    fx.setAttribute (GainEffect::InvertPolarity, 1.0f, juce::dontSendNotification);
    fx.prepareToPlay (44100.0, 64);

    // A view from one channel pointer, as the master render builds it: its channel 1 is a
    // null pointer, so any reach for it crashes the test.
    std::array<float, 64> left{};
    left.fill (0.5f);
    float* channels[] = { left.data() };
    juce::AudioSampleBuffer view (channels, 1, 64);

    // The 5 ms delay is 220.5 samples long, so four blocks of 64, 256 samples, are enough for
    // delayed signal to come out again.
    for (int block = 0; block < 4; ++block)
        fx.processEffectRange (view, 0, 64);

    for (float s : left)
        EXPECT_TRUE (std::isfinite (s));
}

} // namespace
} // namespace vezu::test
