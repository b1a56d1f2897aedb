// A rotary knob painted by a script function against the same knob drawn by the engine's default
// look-and-feel. The ratio (scripted / default) is the price of the script call, the property
// object and the replay of the recorded drawing.

#include <benchmark/benchmark.h>

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "ui/look/ScriptedLookAndFeel.h"

namespace
{
using namespace vezu;

// Times one repaint of a 72 by 72 rotary slider under each look-and-feel. Both benchmarks build
// the same KnobSetup, which compiles the script even for the default case, so the two runs differ
// only in the look-and-feel they hand to paintWith. The scripted run creates its Laf from the
// setup's controller after the constructor has compiled the script that registers the paint
// function.
struct KnobSetup
{
    KnobSetup()
    {
        module.splitScriptIntoCallbacks ("const var laf = Engine.createGlobalScriptLookAndFeel();\n"
                                         "laf.registerFunction(\"drawRotarySlider\", function(g, obj) {\n"
                                         "  g.setColour(obj.bgColour);\n"
                                         "  g.fillEllipse(obj.area);\n"
                                         "  g.setColour(0xFFCB6C23);\n"
                                         "  var a = obj.area;\n"
                                         "  g.drawEllipse([a[0] + 2, a[1] + 2, a[2] - 4, a[3] - 4], 2.0);\n"
                                         "  g.drawAlignedText(obj.valueAsText, a, \"centred\");\n"
                                         "});\n"
                                         "function onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
                                         "function onTimer() {}\nfunction onControl(c, value) {}\n");
        module.compileScript();

        knob.setRange (0.0, 10.0, 0.1);
        knob.setValue (2.5, juce::dontSendNotification);
        knob.setBounds (0, 0, 72, 72);
    }

    ~KnobSetup() { knob.setLookAndFeel (nullptr); }

    void paintWith (benchmark::State& state, juce::LookAndFeel& laf)
    {
        // Attached before the loop, so the cost of switching the look-and-feel stays out of the
        // timing.
        knob.setLookAndFeel (&laf);
        // One image serves all iterations: its allocation is not timed, and each pass paints over
        // the one before.
        juce::Image img (juce::Image::ARGB, 72, 72, true);

        for (auto _ : state)
        {
            juce::Graphics g (img);
            knob.paintEntireComponent (g, false);
            // Reading the centre pixel (72 / 2 = 36) gives the painted image a use, so the work
            // can't be optimised away.
            benchmark::DoNotOptimize (img.getPixelAt (36, 36));
        }

        // Both callers declare their look-and-feel after the KnobSetup, so it is destroyed first
        // and the knob must let go of it here.
        knob.setLookAndFeel (nullptr);
    }

    // Declaration order matters: JUCE must be up before the other members and go down after them,
    // and module is built from mc's controller.
    juce::ScopedJuceInitialiser_GUI gui;
    test::HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    juce::Slider knob{ juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
};

void BM_KnobPaintDefault (benchmark::State& state)
{
    KnobSetup s;
    GlobalVezuLookAndFeel laf;
    s.paintWith (state, laf);
}

void BM_KnobPaintScripted (benchmark::State& state)
{
    KnobSetup s;
    ScriptingObjects::ScriptedLookAndFeel::Laf laf (s.mc.controller());
    s.paintWith (state, laf);
}

BENCHMARK (BM_KnobPaintDefault)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_KnobPaintScripted)->Unit (benchmark::kMicrosecond);

} // namespace
