// The product's windows on screen against reference images: its alert windows in the
// interface's look-and-feel, and parts of the hosted editor at two zoom factors. Desktop windows
// need a window manager: these tests run with the hosted editor's ("frontend_editor"), and are
// skipped in the other runs.

#include "support/TestPaths.h"
#include "EditorTestSupport.h"
#include "FrontendTestSupport.h"
#include "hosting/EditorCapture.h"
#include "hosting/PluginLoader.h"
#include "support/ReferenceImages.h"
#include "support/ScopedTemporaryHome.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/modal/AlertWindowDesktop.h"
#include "ui/modal/MessageWithIcon.h"
#include "engine/userpresets/UserPresetHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{

struct ProductWindows : vezu::test::EditorDisplayTest
{
    static juce::Image paint (juce::Component& c)
    {
        return vezu::test::renderComponent (c, std::nullopt, juce::Image::RGB);
    }
};

} // namespace

// The question the preset handler asks before it overwrites a user preset, drawn through the
// product's interface look-and-feel.
TEST_F (ProductWindows, OverwriteQuestionMatchesItsReferenceImage)
{
    const vezu::test::ScopedSettingsFolder settings;
    auto p = vezu::test::createProductProcessor();
    ASSERT_EQ (vezu::AlertHelpers::getMainController(), p.get());

    vezu::AlertHelpers::Window w ("Confirm overwrite",
                                  "Do you want to overwrite the preset (Press cancel to create a new user preset?",
                                  vezu::MessageWithIcon::Question);
    w.addOkButton();
    w.addCancelButton();

    ASSERT_NE (dynamic_cast<vezu::ScriptingObjects::ScriptedLookAndFeel::Laf*> (w.laf.get()), nullptr);
    ASSERT_GT (w.window->getWidth(), w.content->getWidth());
    vezu::test::expectMatchesReference (paint (*w.window), juce::File (VEZU_TEST_DATA_DIR).getChildFile ("windows"),
                                        "confirm-overwrite");
}

// Message windows of the four kinds in the product's look-and-feel: information, warning,
// question and error, each with its icon beside the markdown message.
TEST_F (ProductWindows, MessageWindowsOfTheFourKindsMatchTheirReferenceImages)
{
    const vezu::test::ScopedSettingsFolder settings;
    auto p = vezu::test::createProductProcessor();
    const char* const titles[] = { "Information", "Missing Sample Folder", "Already there", "Invalid location" };

    for (int kind = 0; kind < 4; ++kind)
    {
        vezu::AlertHelpers::Window w (titles[kind], "The message of a **kind " + juce::String (kind) + "** window.",
                                      kind);
        w.addOkButton();
        ASSERT_TRUE (w.content->getIcon().isValid()) << kind;
        vezu::test::expectMatchesReference (paint (*w.window), juce::File (VEZU_TEST_DATA_DIR).getChildFile ("windows"),
                                            "message-window-" + juce::String (kind), 0.01, 24, 1);
    }
}

// Replacing a user preset asks first when the save runs on the message thread: Cancel keeps the
// old file, OK replaces it. A save from another thread replaces it without asking.
TEST_F (ProductWindows, SavingOverAPresetAsksOnlyOnTheMessageThread)
{
    const vezu::test::ScopedSettingsFolder settings;
    auto p = vezu::test::createProductProcessor();
    auto& handler = p->getUserPresetHandler();

    struct Answerer : juce::Timer
    {
        void timerCallback() override
        {
            if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            {
                titles.add (w->getName());
                w->exitModalState (answer);
            }
        }

        int answer = 0;
        juce::StringArray titles;
    } answerer;

    answerer.startTimer (20);

    const juce::TemporaryFile temp (".preset");
    const auto& file = temp.getFile();
    const juce::String old ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset Notes=\"kept\"/>\n");

    for (const auto answer : { 0, 1 })
    {
        ASSERT_TRUE (file.replaceWithText (old, false, false, "\n"));
        answerer.answer = answer;
        answerer.titles.clear();

        EXPECT_TRUE (handler.saveUserPresetToFile (file, false).wasOk());
        EXPECT_EQ (answerer.titles.joinIntoString ("|"), "Confirm overwrite") << answer;

        if (answer == 0)
            EXPECT_EQ (file.loadFileAsString(), old);
        else
            EXPECT_TRUE (file.loadFileAsString().contains ("Interface")) << file.loadFileAsString();
    }

    ASSERT_TRUE (file.replaceWithText (old, false, false, "\n"));
    answerer.answer = 0;
    answerer.titles.clear();

    std::atomic<bool> saved{ false };
    std::thread saver (
        [&]
        {
            handler.saveUserPresetToFile (file, false);
            saved.store (true);
        });

    for (const auto end = juce::Time::getMillisecondCounter() + 20000;
         !saved.load() && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    saver.join();
    EXPECT_TRUE (answerer.titles.isEmpty()) << answerer.titles.joinIntoString ("|");
    EXPECT_NE (file.loadFileAsString(), old);
    EXPECT_TRUE (file.loadFileAsString().contains ("kept")) << "the notes survive the overwrite";
}

// A script's question opens the engine's window with the markdown message beside its icon, and
// Return and Escape answer it.
TEST_F (ProductWindows, ScriptQuestionsOpenTheEnginesWindowAndTheKeysAnswerThem)
{
    const vezu::test::ScopedSettingsFolder settings;
    auto p = vezu::test::createProductProcessor();

    vezu::ScriptUserInteraction::setDesktop (nullptr);
    auto* desktop = dynamic_cast<vezu::AlertWindowDesktop*> (&vezu::ScriptUserInteraction::getDesktop());
    ASSERT_NE (desktop, nullptr) << "the instance makes the engine's windows the default";

    for (const auto& [key, expected] :
         { std::pair{ juce::KeyPress::returnKey, true }, std::pair{ juce::KeyPress::escapeKey, false } })
    {
        auto answer = std::make_shared<int> (-1);
        desktop->askOkCancel ("Reset", "Set **every** control back?", [answer] (bool ok) { *answer = ok ? 1 : 0; });

        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (alert, nullptr);
        vezu::MessageWithIcon* message = nullptr;
        for (auto* c : alert->getChildren())
            if (auto* m = dynamic_cast<vezu::MessageWithIcon*> (c))
                message = m;
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->getIconType(), vezu::MessageWithIcon::Question);
        EXPECT_EQ (message->getRenderer().getNumElements(), 1);

        static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (key));

        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (*answer < 0 && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (*answer, expected ? 1 : 0);
    }

    vezu::ScriptUserInteraction::setDesktop (nullptr);
}

// The settings tile's zoom row, the about badge's version line and the preset browser (its save
// button over the list of presets), at each zoom the list offers (given by the user's settings
// file; none: 1.0), and the whole window at the scaled size: the picture at 1.0 is the host
// editor test's own reference. The render tool's --zoom shows the same window.
TEST_F (ProductWindows, TheEditorShowsTheZoomRowAndTheVersionAtEveryZoomFactor)
{
    struct Region
    {
        const char* name;
        juce::Rectangle<int> area; // at zoom 1.0
    };

    const Region regions[] = { { "zoom-row", { 64, 510, 332, 50 } },
                               { "about-version", { 460, 60, 80, 30 } },
                               { "preset-browser", { 432, 452, 144, 104 } } };
    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("windows");

    for (const auto zoom : { 1.0, 1.25, 0.75, 0.5 })
    {
        vezu::test::ScopedTemporaryHome home;

        if (zoom != 1.0)
        {
            ASSERT_TRUE (home.settingsFolder().createDirectory());
            ASSERT_TRUE (
                home.settingsFolder()
                    .getChildFile ("GeneralSettings.xml")
                    .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GLOBAL_SETTINGS SCALE_FACTOR=\"" +
                                      juce::String (zoom) + "\"/>\n"));
        }

        vezu::hosting::LoadedPlugin loaded;
        const auto r = vezu::hosting::loadVst3 (juce::File (ORVALLIS_VST3_PATH), 44100.0, 512, loaded);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

        juce::Image shot;
        {
            vezu::hosting::EditorWindow window (*loaded.instance);
            ASSERT_NE (window.getEditor(), nullptr);
            ASSERT_TRUE (window.waitUntilPainted (shot));
        }

        EXPECT_EQ (shot.getWidth(), juce::roundToInt (1000.0 * zoom));
        EXPECT_EQ (shot.getHeight(), juce::roundToInt (600.0 * zoom));

        for (const auto& region : regions)
        {
            const auto area = region.area.toDouble() * zoom;
            const auto crop = shot.getClippedImage (area.getSmallestIntegerContainer()).createCopy();
            vezu::test::expectMatchesReference (
                crop, folder, juce::String (region.name) + "-" + juce::String (juce::roundToInt (zoom * 100)));
        }

        // Where the side rail (0, 300, 36, 270) meets the footer, a zoom that puts the edge inside
        // a pixel row blends the two: nothing there is darker than the footer's own fill (an
        // opaque rail left that row half black).
        const auto edge = 570.0 * zoom;
        juce::StringArray seam;
        for (int y = (int) std::floor (edge) - 1; y <= (int) std::ceil (edge); ++y)
            for (int x = 0; x < (int) (36.0 * zoom); ++x)
                if (const auto c = shot.getPixelAt (x, y);
                    c.getRed() + c.getGreen() + c.getBlue() < 0x15 + 0x17 + 0x1a - 6)
                    seam.add (juce::String (x) + "," + juce::String (y));
        EXPECT_TRUE (seam.isEmpty()) << "a dark seam at zoom " << zoom << ": " << seam.joinIntoString (" ");

        if (zoom == 1.0)
            continue;

        const auto name = "editor-" + juce::String (juce::roundToInt (zoom * 100));
        vezu::test::expectMatchesReference (shot, folder, name, 0.001, 32, 1);

        const juce::TemporaryFile rendered (".png");
        juce::ChildProcess tool;
        ASSERT_TRUE (
            tool.start (juce::StringArray{ ORVALLIS_RENDER_PATH, "--screenshot", rendered.getFile().getFullPathName(),
                                           "--zoom", juce::String (zoom), "--plugin", ORVALLIS_VST3_PATH }));
        const auto output = tool.readAllProcessOutput();
        ASSERT_EQ (tool.getExitCode(), 0u) << output;
        const auto fromTool = juce::ImageFileFormat::loadFrom (rendered.getFile());
        ASSERT_TRUE (fromTool.isValid()) << output;
        vezu::test::expectMatchesImage (fromTool, shot, name + "-render-tool", 0.001, 32, 1);
    }
}

// The four filter displays under the room (the three UltraEqs bands and the tone equaliser)
// before and after the host moves "Bass", which sets the tone equaliser's first band: a display
// that does not follow its module keeps its first picture.
TEST_F (ProductWindows, TheFourFilterDisplaysFollowTheirModulesWhenTheHostMovesAControl)
{
    vezu::test::ScopedTemporaryHome home;
    vezu::hosting::LoadedPlugin loaded;
    const auto r = vezu::hosting::loadVst3 (juce::File (ORVALLIS_VST3_PATH), 44100.0, 512, loaded);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    juce::AudioProcessorParameter* bass = nullptr;
    for (auto* p : loaded.instance->getParameters())
        if (p->getName (64) == "Bass")
            bass = p;
    ASSERT_NE (bass, nullptr);

    const juce::Rectangle<int> displays (588, 486, 364, 70);
    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("windows");
    const auto crop = [&] (const juce::Image& shot) { return shot.getClippedImage (displays).createCopy(); };

    vezu::hosting::EditorWindow window (*loaded.instance);
    ASSERT_NE (window.getEditor(), nullptr);
    juce::Image shot;
    ASSERT_TRUE (window.waitUntilPainted (shot));
    const auto before = crop (shot);
    vezu::test::expectMatchesReference (before, folder, "filter-displays-before");

    bass->setValueNotifyingHost (bass->getValue() > 0.5f ? 0.0f : 1.0f);

    // The displays repaint on their timers: wait for a picture that differs and then holds.
    const auto differs = [&] (const juce::Image& a)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != before.getPixelAt (x, y))
                    return true;
        return false;
    };

    bool changed = false;
    for (const auto end = juce::Time::getMillisecondCounter() + 20000;
         !changed && juce::Time::getMillisecondCounter() < end;)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        changed = differs (crop (window.read()));
    }

    ASSERT_TRUE (changed) << "the displays did not follow the host's change";
    ASSERT_TRUE (window.waitUntilPainted (shot));
    vezu::test::expectMatchesReference (crop (shot), folder, "filter-displays-after");
}
