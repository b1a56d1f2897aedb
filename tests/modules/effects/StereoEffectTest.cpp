// The stereo panner: attributes, the pan law, voices panned by their chain, the width of the
// summed signal and restore fallbacks.

#include "EffectTestRoot.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/StereoEffect.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/modulators/TestModulators.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <utility>

namespace vezu::test
{
namespace
{

using StereoEffectS = StereoEffect;

constexpr int stereoEffectBlockSize = 64;

struct StereoEffectTest : public ::testing::Test
{
    /** Renders one voice of constant 1 on both channels through the effect; the voice starts
        from a note-on first. */
    static std::pair<float, float> renderVoice (StereoEffect& fx)
    {
        // The order matters: the event and the voice start reach the modulation chain first,
        // preRenderRange then prepares its values for the block, and renderVoice applies them. As
        // the input is a constant 1, the last sample of a channel is that channel's gain.
        const VezuEvent noteOn (VezuEvent::Type::NoteOn, 60, 100, 1);
        fx.receiveEvent (noteOn);
        fx.startVoice (0, noteOn);
        fx.preRenderRange (0, stereoEffectBlockSize);

        juce::AudioSampleBuffer b (2, stereoEffectBlockSize);
        fillConstant (b, 0, 1.0f);
        fillConstant (b, 1, 1.0f);
        fx.renderVoice (0, b, 0, stereoEffectBlockSize);
        return { b.getSample (0, stereoEffectBlockSize - 1), b.getSample (1, stereoEffectBlockSize - 1) };
    }

    RootChainHost mc{ 16 };
};

TEST_F (StereoEffectTest, AttributesReadBackInTheirUnitsAndThePanLawIsConstantPower)
{
    const std::pair<int, float> writes[] = { { StereoEffectS::Pan, -50.0f },   { StereoEffectS::Pan, 0.0f },
                                             { StereoEffectS::Pan, 100.0f },   { StereoEffectS::Width, 0.0f },
                                             { StereoEffectS::Width, 150.0f }, { StereoEffectS::Width, 37.5f } };

    for (const auto& [index, value] : writes)
    {
        // A new effect for each write keeps one value from hiding behind another written earlier.
        StereoEffect fx (mc.host(), "Stereo", 4);
        fx.setAttribute (index, value, juce::dontSendNotification);
        EXPECT_NEAR (fx.getAttribute (index), value, 1.0e-4f) << index;
    }

    // An untouched effect shows the defaults: full pan range and full width. An index outside its
    // attributes reads as 1.
    StereoEffect fx (mc.host(), "Stereo", 4);
    EXPECT_EQ (fx.getAttribute (StereoEffectS::Pan), 100.0f);
    EXPECT_EQ (fx.getAttribute (StereoEffectS::Width), 100.0f);
    EXPECT_EQ (fx.getDefaultValue (StereoEffectS::Width), 100.0f);
    EXPECT_EQ (fx.getAttribute (5), 1.0f);
    EXPECT_EQ (fx.getChildProcessor (0)->getId(), "Pan Modulation");
    EXPECT_FALSE (fx.hasTail());

    // left x cos ((q + 1) pi / 4) x sqrt 2, right x sin (...) x sqrt 2, q = p / 100 within -1 ... 1.
    const float root2 = std::sqrt (2.0f);
    struct Gains
    {
        float position, left, right;
    };
    // At 50, q is 0.5 and the angle 1.5 x pi / 4 = 0.375 pi, so left is 0.541 and right 1.307. The
    // squares add up to 2 there as in the centre, which makes the power constant. 250 is limited
    // to 100 and gives the same gains.
    const Gains gains[] = {
        { 0.0f, 1.0f, 1.0f },
        { 100.0f, 0.0f, root2 },
        { -100.0f, root2, 0.0f },
        { 250.0f, 0.0f, root2 },
        { 50.0f, std::cos (0.375f * juce::MathConstants<float>::pi) * root2,
          std::sin (0.375f * juce::MathConstants<float>::pi) * root2 },
        { -50.0f, std::sin (0.375f * juce::MathConstants<float>::pi) * root2,
          std::cos (0.375f * juce::MathConstants<float>::pi) * root2 },
    };

    for (const auto& g : gains)
    {
        // The gains in the table are 0 or more, so an output that getPanGains did not write would
        // still be -1 and fail.
        float l = -1.0f, r = -1.0f;
        StereoEffectS::getPanGains (g.position, l, r);
        EXPECT_NEAR (l, g.left, 1.0e-6f) << g.position;
        EXPECT_NEAR (r, g.right, 1.0e-6f) << g.position;
    }

    // A chain value of 0.3 reads as 0.3 x 100 = 30 to the right, and the chain's plotter must use
    // the same text.
    EXPECT_EQ (fx.getChainValueTextFunction() (0.3f), "30 R");
    EXPECT_EQ (fx.getModulationChain (0)->getPlotterValueText() (0.3f), "30 R") << "the chain shows it";
}

TEST_F (StereoEffectTest, VoicesMoveOnlyByTheirChainScaledByPan)
{
    StereoEffect fx (mc.host(), "Stereo", 4);
    fx.prepareToPlay (44100.0, stereoEffectBlockSize);

    // An empty chain leaves every voice in the centre whatever "Pan" is.
    fx.setAttribute (StereoEffectS::Pan, -80.0f, juce::dontSendNotification);
    auto [l, r] = renderVoice (fx);
    EXPECT_EQ (l, 1.0f);
    EXPECT_EQ (r, 1.0f);

    // A full-scale pan value: the voice sits at "Pan".
    auto* m = new TestVoiceStartModulator (mc.host(), "Pan", 4, Modulation::PanMode, 1.0f);
    fx.getModulationChain (StereoEffectS::PanChain)->getHandler()->add (m, nullptr);
    const float chainValue = 1.0f;

    for (const float pan : { 50.0f, -50.0f, 0.0f })
    {
        // The chain's value is multiplied by Pan before the pan law: 50 x 1 gives the gains for
        // 50, and with Pan at 0 the same modulator leaves the voice in the centre.
        fx.setAttribute (StereoEffectS::Pan, pan, juce::dontSendNotification);
        std::tie (l, r) = renderVoice (fx);

        float el, er;
        StereoEffectS::getPanGains (pan * chainValue, el, er);
        EXPECT_NEAR (l, el, 1.0e-5f) << pan;
        EXPECT_NEAR (r, er, 1.0e-5f) << pan;

        // The expected gains come from getPanGains itself, so this comparison checks the direction
        // separately.
        if (pan > 0.0f)
        {
            EXPECT_GT (r, l) << "a positive Pan goes right";
        }
    }

    // A bypassed chain moves nothing either.
    fx.setAttribute (StereoEffectS::Pan, 50.0f, juce::dontSendNotification);
    // Pan stays at 50 and the modulator stays in the chain, so the unity gains can only come from
    // the bypass.
    fx.getModulationChain (StereoEffectS::PanChain)->setBypassed (true);
    std::tie (l, r) = renderVoice (fx);
    EXPECT_EQ (l, 1.0f);
    EXPECT_EQ (r, 1.0f);
}

TEST_F (StereoEffectTest, WidthSetsTheSideOfTheSummedSignal)
{
    for (const float width : { 100.0f, 0.0f, 50.0f, 200.0f })
    {
        StereoEffect fx (mc.host(), "Stereo", 4);
        fx.prepareToPlay (44100.0, stereoEffectBlockSize);
        fx.setAttribute (StereoEffectS::Width, width, juce::dontSendNotification);

        juce::AudioSampleBuffer b (2, stereoEffectBlockSize), in (2, stereoEffectBlockSize);
        fillSine (in, 0, 0.8f);
        // The right channel has another level and phase than the left, so the side signal is not
        // zero and a wrong width shows.
        fillSine (in, 1, 0.3f, 7);
        // The effect renders in place, so the input stays in its own buffer for the expected
        // values. Width 100 gives back L and R, width 0 puts mid on both sides, and width 200
        // makes the left 1.5 L - 0.5 R.
        b.makeCopyOf (in);
        fx.renderBufferRange (b, 0, stereoEffectBlockSize);

        // mid = (L + R) / 2, side = (R - L) x w / 2; L = mid - side, R = mid + side.
        const float w = width / 100.0f;
        for (int i = 0; i < stereoEffectBlockSize; ++i)
        {
            const float x = in.getSample (0, i), y = in.getSample (1, i);
            const float mid = (x + y) * 0.5f, side = (y - x) * w * 0.5f;
            ASSERT_NEAR (b.getSample (0, i), mid - side, 1.0e-6f) << width << " " << i;
            ASSERT_NEAR (b.getSample (1, i), mid + side, 1.0e-6f) << width << " " << i;
        }
    }

    // A one-channel buffer is left alone.
    StereoEffect fx (mc.host(), "Stereo", 4);
    // Width 0 would change a stereo pair most plainly, yet with a single channel there is no
    // second side to mix and the sample stays 0.5.
    fx.setAttribute (StereoEffectS::Width, 0.0f, juce::dontSendNotification);
    juce::AudioSampleBuffer mono (1, stereoEffectBlockSize);
    fillConstant (mono, 0, 0.5f);
    fx.renderBufferRange (mono, 0, stereoEffectBlockSize);
    EXPECT_EQ (mono.getSample (0, 10), 0.5f);
}

TEST_F (StereoEffectTest, RestoreKeepsStereoAndFullSpreadWhenPropertiesAreMissingOrBroken)
{
    // The module is made below by its type name through ProcessorCreators, so the type has to be
    // registered first.
    registerEffectModuleTypes();

    StereoEffect saved (mc.host(), "Stereo", 4);
    saved.setAttribute (StereoEffectS::Pan, -30.0f, juce::dontSendNotification);
    saved.setAttribute (StereoEffectS::Width, 60.0f, juce::dontSendNotification);
    const auto state = saved.exportAsValueTree();
    EXPECT_NEAR ((float) state.getProperty ("Pan"), -30.0f, 1.0e-4f);

    ProcessorCreationArgs args;
    args.mainController = mc.host();
    args.id = "Stereo";
    args.numVoices = 4;
    std::unique_ptr<Processor> restored (ProcessorCreators::create ("StereoFX", args));
    ASSERT_NE (dynamic_cast<StereoEffect*> (restored.get()), nullptr);
    restored->restoreFromValueTree (state);
    EXPECT_NEAR (restored->getAttribute (StereoEffectS::Pan), -30.0f, 1.0e-4f);
    EXPECT_NEAR (restored->getAttribute (StereoEffectS::Width), 60.0f, 1.0e-4f);

    // The copy keeps state intact. It then has one property missing and one holding text where a
    // number belongs.
    auto broken = state.createCopy();
    broken.removeProperty ("Width", nullptr);
    broken.setProperty ("Pan", "left", nullptr);

    StereoEffect fx (mc.host(), "Stereo", 4);
    // Width is moved off its default first, so the 100 read later must come from the restore and
    // not from the constructor.
    fx.setAttribute (StereoEffectS::Width, 0.0f, juce::dontSendNotification);
    fx.restoreFromValueTree (broken);
    EXPECT_EQ (fx.getAttribute (StereoEffectS::Width), 100.0f) << "a state without a width stays stereo";
    // Read as a number, the text "left" would be 0; the expected 100 means that the restore falls
    // back to the default instead.
    EXPECT_EQ (fx.getAttribute (StereoEffectS::Pan), 100.0f);
}

} // namespace
} // namespace vezu::test
