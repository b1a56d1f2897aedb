// A meter-like panel paint routine: run by the script into the Graphics object, flushed, and
// replayed into an image, against the same drawing made with juce::Graphics directly. The
// counter "ratio" is the recorded road's time over the direct one's.

#include <benchmark/benchmark.h>

#include "scripting/content/ScriptPanel.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"

#include <chrono>

namespace
{
using namespace vezu;

// Draws one 40 by 200 meter by two roads into the same image and compares their summed times. The
// script defines panel "P" and its paint routine; the benchmark compiles it once, finds the panel
// by that name, then in each iteration records the routine, replays the recorded actions and calls
// paintDirect. The script and paintDirect must make the same drawing calls with the same level, or
// the ratio compares different work.
const char* meterScript = "const var P = Content.addPanel(\"P\", 0, 0);\n"
                          "P.set(\"width\", 40); P.set(\"height\", 200); P.data.level = 0.7;\n"
                          "P.setPaintRoutine(function(g) {\n"
                          "  g.fillAll(0xFF0C0D0F);\n"
                          "  for (i = 0; i < 20; i++) {\n"
                          "    g.setColour(i / 20 < this.data.level ? 0xFF50C060 : 0xFF203020);\n"
                          "    g.fillRect([4, 196 - i * 10, 32, 8]);\n"
                          "  }\n"
                          "  g.setColour(0xFFE04030); g.drawRect([0, 0, 40, 200], 1);\n"
                          "});\n"
                          "function onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
                          "function onTimer() {}\nfunction onControl(c, value) {}\n";

void paintDirect (juce::Graphics& g, float level)
{
    // The fill is opaque and comes first, as in the script, so nothing left in the image by the
    // previous drawing shows through and the target needs no clearing between passes.
    g.fillAll (juce::Colour (0xFF0C0D0F));

    for (int i = 0; i < 20; ++i)
    {
        // At level 0.7 the bars 0 to 13 are lit: 13 / 20 is 0.65, while 14 / 20 equals the level
        // and fails the strict comparison.
        g.setColour (juce::Colour ((float) i / 20.0f < level ? 0xFF50C060 : 0xFF203020));
        g.fillRect (juce::Rectangle<float> (4.0f, (float) (196 - i * 10), 32.0f, 8.0f));
    }

    g.setColour (juce::Colour (0xFFE04030));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, 40.0f, 200.0f), 1.0f);
}

void BM_MeterPaintRecordedAgainstDirect (benchmark::State& state)
{
    // Declared first so that JUCE's message system outlives the host and the module; the host in
    // turn must outlive the module built on its controller.
    juce::ScopedJuceInitialiser_GUI gui;
    test::HeadlessModuleHost mc;
    JavascriptMidiProcessor module (mc.controller(), "Script");
    module.splitScriptIntoCallbacks (meterScript);
    module.compileScript();

    // The cast gives null both when no component is called "P" and when it is of another type.
    auto* panel = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (module.getContent()->getComponent ("P"));

    if (panel == nullptr)
    {
        state.SkipWithError ("no panel");
        return;
    }

    juce::Image target (juce::Image::ARGB, 40, 200, true, juce::SoftwareImageType());
    using Clock = std::chrono::steady_clock;
    double recorded = 0.0, direct = 0.0;

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        juce::String error;
        panel->recordPaintRoutine (true, error);
        {
            // The inner scope destroys the Graphics before t1 is read, so its teardown counts in
            // the recorded time, just as the direct road's counts before t2.
            juce::Graphics g (target);
            panel->getDrawActionHandler()->draw (g);
        }
        const auto t1 = Clock::now();
        {
            juce::Graphics g (target);
            paintDirect (g, 0.7f);
        }
        const auto t2 = Clock::now();

        recorded += std::chrono::duration<double> (t1 - t0).count();
        direct += std::chrono::duration<double> (t2 - t1).count();
        benchmark::DoNotOptimize (target.getPixelAt (5, 5));
    }

    state.counters["ratio"] = direct > 0.0 ? recorded / direct : 0.0;
}

BENCHMARK (BM_MeterPaintRecordedAgainstDirect)->Unit (benchmark::kMicrosecond);

} // namespace
