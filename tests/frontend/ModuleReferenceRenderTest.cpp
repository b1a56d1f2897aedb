// A small interface script in the real frontend reaches an effect of the product through its
// reference, and what it sets is heard.

#include "FrontendTestSupport.h"

#include "modules/effects/GainEffect.h"
#include "modules/effects/SlotFX.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

#include <cmath>
#include <complex>
#include <vector>

namespace vezu::test
{
namespace
{
JavascriptMidiProcessor* useInterface (FrontendProcessor& p, const juce::String& onInit)
{
    return test::replaceInterfaceScript (p, "Content.makeFrontInterface(1000, 600);\n" + onInit);
}

/** RMS of both output channels over the second half of the run; the sine (220 Hz unless
    given) goes to the left input, and to the right one too unless leftOnly. The sine goes on
    from firstBlock. */
std::pair<float, float> renderLevels (FrontendProcessor& p, int numBlocks, bool leftOnly, int firstBlock = 0,
                                      double frequency = 220.0)
{
    constexpr int blockSize = 256;
    double sums[2] = {};
    int n = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency *
                                                    (double) ((firstBlock + b) * blockSize + i) / 48000.0);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, leftOnly ? 0.0f : x);
        }

        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        if (b >= numBlocks / 2)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    sums[c] += (double) buffer.getSample (c, i) * buffer.getSample (c, i);

            n += blockSize;
        }
    }

    return { (float) std::sqrt (sums[0] / juce::jmax (1, n)), (float) std::sqrt (sums[1] / juce::jmax (1, n)) };
}

float renderLevel (FrontendProcessor& p, int numBlocks)
{
    return renderLevels (p, numBlocks, false).first;
}
} // namespace

TEST (ModuleReferenceRender, AnInterfaceScriptSettingTheInputGainChangesWhatIsHeard)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    auto* ui = useInterface (*p, "const var input = Synth.getEffect(\"Input\");\n");
    ASSERT_NE (ui, nullptr);
    ASSERT_EQ (ui->getScriptEngine()->evaluate ("input.getId()").toString(), "Input");

    p->prepareToPlay (48000.0, 256);
    const auto before = renderLevel (*p, 80);
    ASSERT_GT (before, 0.0f);

    ui->getScriptEngine()->evaluate ("input.setAttribute(input.Gain, -30.0)");
    EXPECT_EQ ((double) ui->getScriptEngine()->evaluate ("input.getAttribute(input.Gain)"), -30.0);
    const auto after = renderLevel (*p, 80);

    EXPECT_LT (after, before * 0.5f) << before << " " << after;
    p->releaseResources();
}

// The product's "Input" effect routes its channels straight through.
TEST (ModuleReferenceRender, AnInterfaceScriptReadsTheInputsRouting)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    auto* ui = useInterface (*p, "const var routing = Synth.getRoutingMatrix(\"Input\");\n");
    ASSERT_NE (ui, nullptr);

    const auto channels = ui->getScriptEngine()->evaluate ("routing.getDestinationChannelForSource([0, 1])");
    EXPECT_EQ (juce::JSON::toString (channels, true), "[0, 1]");
}

// The product's own "FX" chain: an attribute comes back as the 32-bit float it is stored as.
TEST (ModuleReferenceRender, AnAttributeOfTheProductsEffectComesBackAsItsFloat)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    auto* ui = useInterface (*p, "const var input = Synth.getEffect(\"Input\");\n");
    ASSERT_NE (ui, nullptr);

    auto* input = ProcessorHelpers::findProcessorById (&p->getRootChain(), "Input");
    ASSERT_NE (input, nullptr);
    auto* parent = ProcessorHelpers::findParentProcessor (&p->getRootChain(), input);
    ASSERT_NE (parent, nullptr);
    EXPECT_EQ (parent->getId(), "FX");

    ui->getScriptEngine()->evaluate ("input.setAttribute(input.Balance, 0.1)");
    EXPECT_EQ ((double) ui->getScriptEngine()->evaluate ("input.getAttribute(input.Balance)"), 0.10000000149011612);
}

// The effects an interface script adds to the product's "FX" chain, each heard on a sine of
// 220 Hz at 48 kHz.
struct AddedEffectRender : public ::testing::Test
{
    /** The product with an interface that adds the effect as "fx" and runs the set-up. */
    void start (const juce::String& type, const juce::String& setUp)
    {
        p = createProductProcessor();
        ui = useInterface (*p, "const var fx = Synth.addEffect(\"" + type + "\", \"Added\", -1);\n" + setUp);
        ASSERT_NE (ui, nullptr);
        ASSERT_EQ (ui->getScriptEngine()->evaluate ("fx.getId()").toString(), "Added");

        auto* added = ProcessorHelpers::findProcessorById (&p->getRootChain(), "Added");
        ASSERT_NE (added, nullptr);
        EXPECT_EQ (added->getType().toString(), type);
        auto* parent = ProcessorHelpers::findParentProcessor (&p->getRootChain(), added);
        ASSERT_NE (parent, nullptr);
        EXPECT_EQ (parent->getId(), "FX");

        p->prepareToPlay (48000.0, 256);
    }

    void run (const juce::String& code) { ui->getScriptEngine()->evaluate (code); }

    void TearDown() override
    {
        if (p != nullptr)
            p->releaseResources();
    }

    ScopedSettingsFolder settings;
    std::unique_ptr<FrontendProcessor> p;
    JavascriptMidiProcessor* ui = nullptr;
};

TEST_F (AddedEffectRender, AStereoEffectAtWidthZeroMakesBothChannelsTheirAverage)
{
    start ("StereoFX", "fx.setAttribute(fx.Width, 0);\n");
    const auto [l, r] = renderLevels (*p, 80, true);
    ASSERT_GT (l, 0.0f);
    EXPECT_NEAR (l, r, 1.0e-6f);

    run ("fx.setAttribute(fx.Width, 100)");
    const auto [wideL, wideR] = renderLevels (*p, 80, true);
    EXPECT_GT (wideL, wideR * 1.5f) << "at full width the left input stays left";
}

TEST_F (AddedEffectRender, ADelayOfTwentyTwoPeriodsDoublesTheSineAtFullDryAndWet)
{
    // 100 ms hold 22 whole periods: the echo lands in phase with the dry sine. A second
    // instance at "Mix" 0 renders the same blocks beside it, so that both hear the product's
    // stages at the same point of their settling.
    const juce::String setUp = "fx.setAttribute(fx.TempoSync, 0);\nfx.setAttribute(fx.DelayTimeLeft, 100);\n"
                               "fx.setAttribute(fx.DelayTimeRight, 100);\nfx.setAttribute(fx.FeedbackLeft, 0);\n"
                               "fx.setAttribute(fx.FeedbackRight, 0);\n";

    start ("Delay", setUp + "fx.setAttribute(fx.Mix, 0);\n");
    auto dryProcessor = std::move (p);
    start ("Delay", setUp + "fx.setAttribute(fx.Mix, 0.5);\n");

    // One unbroken sine, measured once the product's stages have settled on it.
    renderLevels (*dryProcessor, 160, false);
    renderLevels (*p, 160, false);

    for (int round = 0; round < 2; ++round)
    {
        const auto dry = renderLevels (*dryProcessor, 80, false, 160 + round * 80);
        const auto both = renderLevels (*p, 80, false, 160 + round * 80);
        ASSERT_GT (dry.first, 0.0f);
        EXPECT_NEAR (both.first / dry.first, 2.0f, 0.02f) << round;
        EXPECT_NEAR (both.second / dry.second, 2.0f, 0.02f) << round;
    }

    dryProcessor->releaseResources();
}

TEST_F (AddedEffectRender, AStandingChorusOfOnePeriodTakesTheDelayedSineFromTheDry)
{
    // Width squared x 2000 samples is one period of 220 Hz: 0.53 x - 0.47 x leaves 0.06 of it.
    const auto width = std::sqrt (48000.0 / 220.0 / 2000.0);
    start ("Chorus", "fx.setAttribute(fx.Rate, 0);\nfx.setAttribute(fx.Feedback, 0.5);\nfx.setAttribute(fx.Width, " +
                         juce::String (width, 8) + ");\nfx.setBypassed(true);\n");
    const auto bypassed = renderLevels (*p, 80, false);
    ASSERT_GT (bypassed.first, 0.0f);

    run ("fx.setBypassed(false)");
    const auto chorus = renderLevels (*p, 80, false);
    EXPECT_LT (chorus.first, bypassed.first * 0.15f) << chorus.first << " " << bypassed.first;
}

TEST_F (AddedEffectRender, APhaserNotchedAtTheSineTakesItsFundamentalAway)
{
    // Six stages notch where tan (pi f / fs) = w: both ends at w x 24 kHz put it on 220 Hz.
    const auto f = std::tan (juce::MathConstants<double>::pi * 220.0 / 48000.0) * 24000.0;
    const auto frequency = juce::String (f, 6);
    start ("PhaseFX", "fx.setAttribute(fx.Frequency1, " + frequency + ");\nfx.setAttribute(fx.Frequency2, " +
                          frequency + ");\nfx.setAttribute(fx.Feedback, 0);\nfx.setAttribute(fx.Mix, 0);\n");
    const auto dry = renderLevels (*p, 80, false);
    ASSERT_GT (dry.first, 0.0f);

    run ("fx.setAttribute(fx.Mix, 1)");
    const auto notched = renderLevels (*p, 80, false);
    EXPECT_LT (notched.first, dry.first * 0.5f) << notched.first << " " << dry.first;
}

TEST_F (AddedEffectRender, AShaperInTanhModeAtTwelveDecibelsRaisesTheThirdHarmonic)
{
    // A -6 dBFS sine of 110 Hz; the levels of 110 and 330 Hz over one settled second (Hann).
    auto harmonics = [this]
    {
        constexpr int blockSize = 256, numBlocks = 375;
        std::vector<float> left;

        for (int b = 0; b < 2 * numBlocks; ++b)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);

            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 *
                                                        (double) (b * blockSize + i) / 48000.0);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }

            juce::MidiBuffer midi;
            p->processBlock (buffer, midi);

            if (b >= numBlocks)
                left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        auto level = [&left] (double frequency)
        {
            std::complex<double> sum;
            const auto n = (double) left.size();

            for (size_t i = 0; i < left.size(); ++i)
            {
                const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / n);
                sum += std::polar ((double) left[i] * w,
                                   -2.0 * juce::MathConstants<double>::pi * frequency * (double) i / 48000.0);
            }

            return std::abs (sum);
        };

        return std::pair<double, double> (level (110.0), level (330.0));
    };

    // The product's own amplifier stages make harmonics too: they are bypassed, so that what is
    // measured is the shaper's.
    juce::String setUp = "fx.setAttribute(fx.Mode, 3);\nfx.setAttribute(fx.Gain, 12);\nfx.setBypassed(true);\n";
    for (const char* stage : { "Preamp", "UltraEqs", "PowerAmp", "CabMic", "CabIr", "Boost", "Dynamics1" })
        setUp << "Synth.getEffect(\"" << stage << "\").setBypassed(true);\n";

    start ("ShapeFX", setUp);
    const auto [plainFundamental, plainThird] = harmonics();

    run ("fx.setBypassed(false)");
    const auto [fundamental, third] = harmonics();
    ASSERT_GT (fundamental, 0.0);

    const double shaped = 20.0 * std::log10 (third / fundamental);
    const double plain = 20.0 * std::log10 (plainThird / plainFundamental);
    EXPECT_GT (shaped, -30.0);
    EXPECT_LT (plain, -60.0) << "bypassed, the path left is linear";
}

TEST_F (AddedEffectRender, APolyphonicFilterLowPassAt500HzTakesTwelveDecibelsOffA1kHzSine)
{
    // Mode 0 is the biquad low pass: an octave above its cutoff is 12 dB down.
    start ("PolyphonicFilter", "fx.setAttribute(fx.Mode, 0);\nfx.setAttribute(fx.Frequency, 500);\n"
                               "fx.setBypassed(true);\n");
    const auto open = renderLevels (*p, 80, false, 0, 1000.0);
    ASSERT_GT (open.first, 0.0f);

    run ("fx.setBypassed(false)");
    const auto filtered = renderLevels (*p, 80, false, 80, 1000.0);
    const auto drop = juce::Decibels::gainToDecibels (filtered.first / open.first);
    EXPECT_LT (drop, -12.0f) << open.first << " " << filtered.first;
    EXPECT_LT (juce::Decibels::gainToDecibels (filtered.second / open.second), -12.0f);
}

TEST_F (AddedEffectRender, AnEffectSlotLoadingAGainAtMinusSixDecibelsLowersTheOutputBySixDecibels)
{
    start ("SlotFX", "");
    auto* slot = dynamic_cast<SlotFX*> (ProcessorHelpers::findProcessorById (&p->getRootChain(), "Added"));
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->getCurrentEffect()->getId(), "Added_Empty");

    renderLevels (*p, 160, false);
    const auto before = renderLevels (*p, 80, false, 160);
    ASSERT_GT (before.first, 0.0f);

    ASSERT_TRUE (slot->setEffect ("SimpleGain", true));
    EXPECT_EQ (slot->getCurrentEffect()->getId(), "Added_SimpleGain");
    slot->getCurrentEffect()->setAttribute (GainEffect::Gain, -6.0f, juce::dontSendNotification);

    renderLevels (*p, 40, false, 240);
    const auto after = renderLevels (*p, 80, false, 280);
    EXPECT_NEAR (after.first / before.first, 0.501f, 0.005f);
    EXPECT_NEAR (after.second / before.second, 0.501f, 0.005f);
}

} // namespace vezu::test

namespace vezu::test
{
namespace
{
/** Whether a module of that id is anywhere in the exported tree. */
bool exportedTreeHolds (const juce::ValueTree& tree, const juce::String& id)
{
    if (tree.getProperty ("ID").toString() == id)
        return true;

    for (const auto& child : tree)
        if (exportedTreeHolds (child, id))
            return true;

    return false;
}
} // namespace

// The builder of an interface script adds a gain stage to the product's "FX" chain: it is heard,
// it is saved, and clearing the tree leaves only the interface script.
TEST (ModuleReferenceRender, AModuleTheBuilderAddsIsHeardAndSavedAndClearLeavesTheInterface)
{
    ScopedSettingsFolder settings;
    auto plain = createProductProcessor();
    ASSERT_NE (useInterface (*plain, {}), nullptr);

    auto p = createProductProcessor();
    auto* ui = useInterface (*p, "const var b = Synth.createBuilder();\n"
                                 "const var g = b.create(\"SimpleGain\", \"G1\", 0, b.ChainIndexes.FX);\n"
                                 "b.setAttributes(g, {\"Gain\": -20.0});\n"
                                 "b.flush();\n");
    ASSERT_NE (ui, nullptr);

    auto* g1 = ProcessorHelpers::findProcessorById (&p->getRootChain(), "G1");
    ASSERT_NE (g1, nullptr);
    EXPECT_EQ (ProcessorHelpers::findParentProcessor (&p->getRootChain(), g1)->getId(), "FX");
    EXPECT_TRUE (exportedTreeHolds (p->getRootChain().exportAsValueTree(), "G1"));

    // The product's stages are the same in both: the gain stage added last scales the output.
    plain->prepareToPlay (48000.0, 256);
    p->prepareToPlay (48000.0, 256);
    const auto without = renderLevel (*plain, 80);
    const auto with = renderLevel (*p, 80);
    ASSERT_GT (without, 0.0f);
    EXPECT_NEAR (with / without, 0.1f, 0.005f) << without << " " << with;

    // Called from the message thread while the host renders, the removal waits for the audio to
    // fade out on the scripting thread; the host goes on calling meanwhile.
    ui->getScriptEngine()->evaluate ("b.clear()");

    auto leftInTree = [&]
    {
        juce::StringArray left;
        ProcessorIterator<Processor> it (&p->getRootChain());

        while (auto* m = it.getNextProcessor())
            if (dynamic_cast<Chain*> (m) == nullptr || m == &p->getRootChain())
                left.add (m->getId());

        return left.joinIntoString (" ");
    };

    const auto expected = p->getRootChain().getId() + " Interface";

    for (int i = 0; i < 2000 && leftInTree() != expected; ++i)
    {
        renderLevel (*p, 1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    EXPECT_EQ (leftInTree(), expected);

    plain->releaseResources();
    p->releaseResources();
}

} // namespace vezu::test
