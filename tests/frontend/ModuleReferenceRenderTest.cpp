// A small interface script in the real frontend reaches an effect of the product through its
// reference, and what it sets is heard.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

#include <cmath>

namespace vezu::test
{
namespace
{
JavascriptMidiProcessor* useInterface (FrontendProcessor& p, const juce::String& onInit)
{
    ProcessorIterator<JavascriptMidiProcessor> it (&p.getRootChain());

    while (auto* s = it.getNextProcessor())
    {
        if (s->getId() != "Interface")
            continue;

        // An interface of its own: without the product's controls, which a recompilation keeps.
        s->getScriptingContent()->setContentProperties (juce::ValueTree ("ContentProperties"), false);

        EXPECT_TRUE (
            s->splitScriptIntoCallbacks ("Content.makeFrontInterface(1000, 600);\n" + onInit +
                                         "function onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
                                         "function onTimer() {}\nfunction onControl(number, value) {}\n"));
        s->compileScript();
        EXPECT_TRUE (s->wasLastCompileOk()) << s->getLastResult().getErrorMessage();
        return s;
    }

    ADD_FAILURE() << "no interface script";
    return nullptr;
}

float renderLevel (FrontendProcessor& p, int numBlocks)
{
    constexpr int blockSize = 256;
    double sum = 0.0;
    int n = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 *
                                                    (double) (b * blockSize + i) / 48000.0);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        // The second half of the run: the gain's ramp is over by then.
        if (b >= numBlocks / 2)
        {
            for (int i = 0; i < blockSize; ++i)
                sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);

            n += blockSize;
        }
    }

    return (float) std::sqrt (sum / juce::jmax (1, n));
}
} // namespace

TEST (ModuleReferenceRender, AnInterfaceScriptSettingTheInputGainChangesWhatIsHeard)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    auto* ui = useInterface (*p, "const var input = Synth.getEffect(\"Input\");\n");
    ASSERT_NE (ui, nullptr);
    ASSERT_TRUE ((bool) ui->getScriptEngine()->evaluate ("input.exists()"));

    p->prepareToPlay (48000.0, 256);
    const auto before = renderLevel (*p, 80);
    ASSERT_GT (before, 0.0f);

    ui->getScriptEngine()->evaluate ("input.setAttribute(input.Gain, -30.0)");
    EXPECT_EQ ((double) ui->getScriptEngine()->evaluate ("input.getAttribute(input.Gain)"), -30.0);
    const auto after = renderLevel (*p, 80);

    EXPECT_LT (after, before * 0.5f) << before << " " << after;
    p->releaseResources();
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

} // namespace vezu::test
