// The interface's controls in the hosted editor (see HostEditorTest for how the editor is opened
// and captured): after a host restored a session every knob, switch and list shows the value the
// restored state gives it, compared with a kept picture; and a pointer on a knob or a switch is
// one host gesture around its edit.

#include "support/TestPaths.h"
#include "EditorTestSupport.h"
#include "hosting/EditorCapture.h"
#include "hosting/PluginLoader.h"
#include "hosting/StateChunk.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace
{

// Far from the default preset's values: knobs at their ends and middles, every switch flipped,
// the other microphone and the highest oversampling.
const std::map<juce::String, double>& loadedValues()
{
    static const std::map<juce::String, double> values{
        { "Input", 12.0 },      { "Drive", 0.0 },   { "PreEq", 10.0 },    { "Bass", -12.0 },     { "Treble", 12.0 },
        { "Presence", 0.0 },    { "Depth", -12.0 }, { "PowerAmp", 10.0 }, { "Sag", 0.0 },        { "Output", 6.0 },
        { "Room", 0.0 },        { "Width", 10.0 },  { "RoomSize", 5.0 },  { "UltraLow", 1.0 },   { "UltraHigh", 0.0 },
        { "MidScoop", 1.0 },    { "Tight", 1.0 },   { "Bright", 1.0 },    { "Fat", 1.0 },        { "Gate", 1.0 },
        { "Boost", 0.0 },       { "Limiter", 1.0 }, { "Cab", 1.0 },       { "ParaSeries", 0.0 }, { "Mic", 2.0 },
        { "Oversampling", 3.0 }
    };
    return values;
}

// Where each control sits on the 1000 x 600 layout (a knob's 72 x 72 square, a switch's LED and
// cap, a list's box).
const std::map<juce::String, juce::Rectangle<int>>& controlAreas()
{
    static const std::map<juce::String, juce::Rectangle<int>> areas = []
    {
        std::map<juce::String, juce::Rectangle<int>> a;
        const char* knobs[] = { "Input",    "Drive", "PreEq",    "Bass", "Treble",
                                "Presence", "Depth", "PowerAmp", "Sag",  "Output" };
        const char* switches[] = { "UltraLow", "UltraHigh", "MidScoop", "Tight", "Bright",    "Fat",
                                   "Gate",     "Boost",     "Limiter",  "Cab",   "ParaSeries" };

        for (int i = 0; i < 10; ++i)
            a[knobs[i]] = { 60 + 90 * i, 124, 72, 72 };

        for (int i = 0; i < 11; ++i)
            a[switches[i]] = { 66 + 82 * i, 220, 40, 56 };

        a["Room"] = { 600, 380, 72, 72 };
        a["Width"] = { 690, 380, 72, 72 };
        a["RoomSize"] = { 780, 380, 72, 72 };
        a["Mic"] = { 80, 400, 140, 28 };
        a["Oversampling"] = { 260, 400, 140, 28 };
        return a;
    }();
    return areas;
}

/** The plug-in's state with the interface values replaced, as a saved session holds it. */
juce::MemoryBlock stateWithValues (juce::AudioPluginInstance& plugin, const std::map<juce::String, double>& values)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto component = vezu::hosting::componentStateOf (state);
    auto chunk = juce::ValueTree::readFromData (component.getData(), component.getSize());
    auto content = chunk.getChildWithName ("InterfaceData").getChildWithName ("Content");
    int replaced = 0;

    for (auto control : content)
        if (auto it = values.find (control["id"].toString()); it != values.end())
        {
            control.setProperty ("value", it->second, nullptr);
            ++replaced;
        }

    EXPECT_EQ (replaced, (int) values.size()) << content.toXmlString();

    juce::MemoryOutputStream changed;
    chunk.writeToStream (changed);
    return vezu::hosting::withComponentState (state, changed.getMemoryBlock());
}

int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto d = std::max ({ std::abs ((int) p.getRed() - (int) q.getRed()),
                                       std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                       std::abs ((int) p.getBlue() - (int) q.getBlue()) });
            n += d > 32 ? 1 : 0;
        }

    return n;
}

struct HostEditorState : vezu::test::EditorDisplayTest
{
};

} // namespace

TEST_F (HostEditorState, TheControlsShowTheValuesOfARestoredState)
{
    vezu::hosting::LoadedPlugin loaded;
    const auto r = vezu::hosting::loadVst3 (juce::File (ORVALLIS_VST3_PATH), 44100.0, 512, loaded);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    auto& plugin = *loaded.instance;

    const auto state = stateWithValues (plugin, loadedValues());
    plugin.setStateInformation (state.getData(), (int) state.getSize());

    juce::Image shot;
    {
        vezu::hosting::EditorWindow window (plugin);
        ASSERT_NE (window.getEditor(), nullptr);
        ASSERT_TRUE (window.waitUntilPainted (shot));
    }

    vezu::test::writePng (shot, vezu::test::editorArtefacts().getChildFile ("editor-restored-state.png"));
    ASSERT_EQ (shot.getWidth(), 1000);
    ASSERT_EQ (shot.getHeight(), 600);

    // Every control moved away from the default preset's picture; the rest of the interface
    // did not.
    const auto defaults = juce::ImageFileFormat::loadFrom (juce::File (VEZU_TEST_DATA_DIR).getChildFile ("editor.png"));
    ASSERT_TRUE (defaults.isValid());

    for (const auto& [id, area] : controlAreas())
        EXPECT_GE (changedPixels (shot, defaults, area), 20) << id << " shows the default preset's value";

    EXPECT_LE (changedPixels (shot, defaults, { 40, 20, 400, 80 }), 0) << "the logo moved";

    vezu::test::expectMatchesReference (shot, juce::File (VEZU_TEST_DATA_DIR), "editor-restored-state", 0.001, 32, 1);
}

TEST_F (HostEditorState, APressOnAKnobOrASwitchIsOneHostGesture)
{
    vezu::hosting::LoadedPlugin loaded;
    const auto r = vezu::hosting::loadVst3 (juce::File (ORVALLIS_VST3_PATH), 44100.0, 512, loaded);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    auto& plugin = *loaded.instance;

    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
        std::atomic<int> changes{ 0 }, begins{ 0 }, ends{ 0 };
    };

    auto find = [&plugin] (const juce::String& name) -> juce::AudioProcessorParameter*
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (64).removeCharacters (" ").equalsIgnoreCase (name))
                return p;

        return nullptr;
    };

    vezu::hosting::EditorWindow window (plugin);
    juce::Image shot;
    ASSERT_TRUE (window.waitUntilPainted (shot));

    // A drag up on the Input knob, a click on the Ultra Low switch.
    const struct
    {
        const char* name;
        juce::Point<int> from, to;
        int steps;
    } presses[] = { { "Input", { 96, 160 }, { 96, 110 }, 10 }, { "UltraLow", { 86, 256 }, { 86, 256 }, 1 } };

    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.name);
        auto* parameter = find (press.name);
        ASSERT_NE (parameter, nullptr);
        Gestures g;
        parameter->addListener (&g);

        const auto dragged = window.drag (press.from, press.to, press.steps);
        ASSERT_TRUE (dragged.wasOk()) << dragged.getErrorMessage();

        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while ((g.ends == 0 || g.changes == 0) && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        parameter->removeListener (&g);
        EXPECT_GT (g.changes.load(), 0);
        EXPECT_EQ (g.begins.load(), 1);
        EXPECT_EQ (g.ends.load(), 1);
    }
}
