// The end user's settings column and its "CustomSettings" panel, under a main controller with
// global settings.
#include "engine/files/FrontendHandler.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/settings/GlobalSettingManager.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/synth/AudioRoadTestModules.h"
#include "engine/debug/DebugLogger.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ScopedTemporaryHome.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/floatingtiles/CustomSettingsWindow.h"
#include "ui/floatingtiles/FloatingTile.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{
using W = CustomSettingsWindow;

struct Settings : ::testing::Test
{
    Settings() { mc.setGlobalSettings (&settings); }
    // The settings member is declared last and so is destroyed before the host. The host must let
    // go of it here, or it would be left with a dangling pointer.
    ~Settings() override { mc.setGlobalSettings (nullptr); }

    // The tile is 330 wide, and the window's expected width of 325 is derived from that number.
    std::unique_ptr<FloatingTile> makeTile (const juce::String& json)
    {
        auto t = std::make_unique<FloatingTile> (mc.controller(), nullptr, juce::JSON::parse (json));
        t->setBounds (0, 0, 330, 300);
        return t;
    }

    static W& windowOf (FloatingTile& t)
    {
        auto* panel = dynamic_cast<CustomSettingsWindowPanel*> (t.getContentComponent());
        EXPECT_NE (panel, nullptr);
        return panel->getWindow();
    }

    // Joins text and id as "50%=1", so one comparison covers the wording, the order and the ids of
    // the entries.
    static juce::StringArray itemsOf (juce::ComboBox& c)
    {
        juce::StringArray s;
        for (int i = 0; i < c.getNumItems(); ++i)
            s.add (c.getItemText (i) + "=" + juce::String (c.getItemId (i)));
        return s;
    }

    // The settings write their file when they go: into a folder of the test's own, never into
    // the user's (other tests and the plug-in read that one).
    struct OwnSettingsFolder
    {
        OwnSettingsFolder()
        {
            // The member initialiser below has already picked a temporary name, but that does not
            // create anything on disk, so the folder is made here.
            folder.createDirectory();
            GlobalSettingManager::setSettingsDirectoryForTesting (folder);
        }
        ~OwnSettingsFolder()
        {
            // The redirection ends before the folder is deleted, so no later settings object is
            // pointed at a missing place.
            GlobalSettingManager::setSettingsDirectoryForTesting ({});
            folder.deleteRecursively();
        }
        juce::File folder = juce::File::createTempFile ("settings-window");
    };

    // The order of these members matters. JUCE is up before anything that needs it, and the folder
    // is redirected before the settings are made. Destruction runs backwards, so the settings
    // write their file while the folder still exists.
    juce::ScopedJuceInitialiser_GUI gui;
    OwnSettingsFolder settingsFolder;
    test::BareModuleHost mc;
    GlobalSettingManager settings;
};

// The product's tile: one zoom row with four factors.
TEST_F (Settings, TheProductsZoomRowRescalesAtOnce)
{
    const juce::String description = R"({"Type": "CustomSettings", "Driver": false, "Device": false,
        "Output": false, "BufferSize": false, "SampleRate": false, "GlobalBPM": false, "StreamingMode": false,
        "ScaleFactor": true, "VoiceAmountMultiplier": false, "ClearMidiCC": false, "SampleLocation": false,
        "DebugMode": false, "UseOpenGL": false, "ScaleFactorList": [0.5, 0.75, 1.0, 1.25]})";

    // Made without a tile, the panel's window has its natural size: 320 wide, and 40 high for the
    // single row.
    CustomSettingsWindowPanel alone (nullptr);
    alone.fromDynamicObject (juce::JSON::parse (description));
    EXPECT_EQ (alone.getWindow().getBounds(), juce::Rectangle<int> (0, 0, 320, 40));

    // In a tile the window takes the tile's width less 5.
    auto tile = makeTile (description);
    auto& w = windowOf (*tile);
    EXPECT_EQ (w.getWidth(), 325);
    EXPECT_EQ (w.getHeight(), 40);

    auto& zoom = *w.getChooser (W::ScaleFactor);
    // The ids are the position in the list plus one, because a JUCE combo box keeps 0 for "nothing
    // selected". The factor 1.0 is third and so has the id 3.
    EXPECT_EQ (itemsOf (zoom).joinIntoString (" "), "50%=1 75%=2 100%=3 125%=4");
    EXPECT_EQ (zoom.getY(), 10);
    EXPECT_EQ (zoom.getSelectedId(), 3) << "the current factor 1.0 is selected";

    int shown = 0;
    // Hidden rows remain children of the window, so visibility is counted and not the number of
    // children.
    for (auto* c : w.getChildren())
        shown += c->isVisible() ? 1 : 0;
    EXPECT_EQ (shown, 1);

    struct Listener : GlobalSettingManager::ScaleFactorListener
    {
        void scaleFactorChanged (float f) override { told = f; }
        float told = 0.0f;
    } listener;
    settings.addScaleFactorListener (&listener);

    // The id 4 stands for 1.25. With a synchronous notification the whole chain, from the chooser
    // through the settings to the listener, has run by the time this call returns.
    zoom.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (listener.told, 1.25f) << "told synchronously";
    EXPECT_EQ (settings.getGlobalScaleFactor(), 1.25);
    // The listener is a local object while the settings belong to the fixture, so it is removed
    // before it goes out of scope.
    settings.removeScaleFactorListener (&listener);

    // Only what differs from the defaults is written back.
    const auto d = tile->getCurrentFloatingPanel()->toDynamicObject();
    EXPECT_FALSE ((bool) d["Driver"]);
    EXPECT_TRUE (d.hasProperty ("ScaleFactorList"));
    // The description did set this row to true, but that is its default, so it is left out when
    // writing.
    EXPECT_FALSE (d.hasProperty ("ScaleFactor"));
}

TEST_F (Settings, ChoosersShowAndSelectTheStoredValues)
{
    settings.setGlobalScaleFactor (1.1, juce::dontSendNotification);
    settings.setVoiceAmountMultiplier (3);
    settings.setDiskMode (1);

    W w (mc.controller(), true);
    // The percentages are cut off and not rounded, so 1.999 becomes "199%" and 0.333 becomes
    // "33%".
    w.setScaleFactorList ({ 0.333, 1.1, 1.999 });
    auto& zoom = *w.getChooser (W::ScaleFactor);
    EXPECT_EQ (itemsOf (zoom).joinIntoString (" "), "33%=1 110%=2 199%=3");
    // Factors such as 0.5, 1.0 and 1.25 are exact in single precision and would match. 1.1 is not,
    // so the stored value finds no equal entry and nothing is selected.
    EXPECT_EQ (zoom.getSelectedId(), 0) << "1.1 at single precision is no 1.1";

    // Here the ids are the multipliers themselves and not positions: 256 divided by the id gives
    // the voices, so id 4 means 64.
    EXPECT_EQ (itemsOf (*w.getChooser (W::VoiceAmountMultiplier)).joinIntoString (" "),
               "256 voices=1 128 voices=2 64 voices=4 32 voices=8");
    EXPECT_EQ (w.getChooser (W::VoiceAmountMultiplier)->getSelectedId(), 0) << "3 is no entry";
    EXPECT_EQ (w.getChooser (W::StreamingMode)->getText(), "Slow - HDD");
    EXPECT_EQ (w.getChooser (W::UseOpenGL)->getText(), "No");

    // The streaming mode is stored as the id minus one: the stored 1 showed the second entry, and
    // choosing id 1 stores 0. The voice multiplier below is stored as the id itself.
    w.getChooser (W::StreamingMode)->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (settings.getDiskMode(), 0);
    w.getChooser (W::VoiceAmountMultiplier)->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (settings.getVoiceAmountMultiplier(), 4);
}

TEST_F (Settings, RowsStackFortyPixelsApart)
{
    W w (mc.controller(), true);

    for (int r = 0; r < W::numRows; ++r)
        w.setRowShown (r, true);

    // Thirteen rows of 40 and another 40 for the text of the sample folder make 560.
    EXPECT_EQ (w.getRequiredHeight(), 40 * 13 + 40);
    w.setSize (320, w.getRequiredHeight());
    // JUCE calls resized from setSize only when the size really changes, so the layout is also
    // requested directly.
    w.resized();
    EXPECT_EQ (w.getButton (W::DebugMode)->getY() - w.getButton (W::SampleLocation)->getY(), 80)
        << "the sample folder's text sits between them";
    // The second row starts at 40, and its control sits 10 below that, hence 50.
    EXPECT_EQ (w.getChooser (W::Device)->getBounds(), juce::Rectangle<int> (140, 50, 160, 30));

    w.setRowShown (W::SampleLocation, false);
    // Hiding this row also removes its text line, so the height drops by 80, from 560 to 480.
    EXPECT_EQ (w.getRequiredHeight(), 40 * 12);
    w.resized();
    EXPECT_FALSE (w.getButton (W::SampleLocation)->isVisible());
    // The rows below move up, so the debug row now follows directly after the MIDI row.
    EXPECT_EQ (w.getButton (W::DebugMode)->getY() - w.getButton (W::ClearMidiCC)->getY(), 40);
}

// The rows that act: a voice choice rebuilds the voice limits, "Clear MIDI CC" drops every
// assignment, a picked folder becomes the sample location, the debug row starts and stops the
// log (each start a file of its own); every control takes the window's own look, and with a
// global script look-and-feel the window's controls and the panel's viewport draw through it.
TEST (SettingsActions, RowsActOnTheEngineAndControlsTakeTheScriptLook)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const test::ScopedTemporaryHome home;
    GlobalSettingManager::setSettingsDirectoryForTesting (home.settingsFolder());

    {
        // This block makes the settings and the host go while the temporary home still exists and
        // the settings folder still points into it.
        test::RootChainHost mc;
        GlobalSettingManager settings;
        mc.setGlobalSettings (&settings);
        auto* amp = new test::AttributeEffect (mc.host(), "Amp");
        mc.root().getEffectChain()->getHandler()->add (amp, nullptr);

        {
            W w (mc.controller(), true);
            EXPECT_EQ (w.getScriptLookAndFeel(), nullptr);

            // Without a script look the window's own look must reach each control, not just the
            // window itself.
            for (auto* child : w.getChildren())
                EXPECT_NE (dynamic_cast<GlobalVezuLookAndFeel*> (&child->getLookAndFeel()), nullptr)
                    << child->getName();

            EXPECT_EQ (mc.root().getEffectiveVoiceLimit(), 256);
            // The id 4 divides the limit of 256 down to 64, and the root's limit must follow
            // without any further call.
            w.getChooser (W::VoiceAmountMultiplier)->setSelectedId (4, juce::sendNotificationSync);
            EXPECT_EQ (mc.root().getEffectiveVoiceLimit(), 64);

            auto& midi = *mc.host()->getMidiAutomationHandler();
            // Creates one assignment the way a user would: a parameter waits for a controller, and
            // the next key completes it. The test then has something to clear.
            midi.setPendingLearnTarget (amp, 3, { 0.0, 10.0 });
            midi.learnPendingTarget ({ MidiControllerKey::anyChannel, (int16_t) 21 });
            ASSERT_EQ (midi.getNumActiveConnections(), 1);

            w.getButton (W::ClearMidiCC)->triggerClick();
            // triggerClick only posts a message, so the loop has to run before the button's action
            // can be seen.
            test::pumpUntil ([&] { return midi.getNumActiveConnections() == 0; });
            EXPECT_EQ (midi.getNumActiveConnections(), 0);

            const auto folder = home.home.getChildFile ("Moved Samples");
            ASSERT_TRUE (folder.createDirectory());
            EXPECT_TRUE (w.relocateSampleFolder (folder).wasOk());
            EXPECT_EQ (w.getSampleFolder(), folder);
            EXPECT_EQ (mc.getFrontendHandler()->getSampleLocation(), folder);

            // An empty file and a path that does not exist must both be refused, and the folder
            // chosen before must stay in force.
            for (const auto& notAFolder : { juce::File(), home.home.getChildFile ("missing") })
            {
                EXPECT_TRUE (w.relocateSampleFolder (notAFolder).failed()) << notAFolder.getFullPathName();
                EXPECT_EQ (w.getSampleFolder(), folder);
            }

            auto& logger = mc.getDebugLogger();
            ASSERT_FALSE (logger.isLogging());
            juce::StringArray logs;

            // The same button switches both ways, so four clicks give two complete logging
            // sessions. Each round waits for the new state before the next click is posted.
            for (const bool expectLogging : { true, false, true, false })
            {
                w.getButton (W::DebugMode)->triggerClick();
                EXPECT_TRUE (test::pumpUntil ([&] { return logger.isLogging() == expectLogging; }));

                if (expectLogging)
                {
                    EXPECT_TRUE (logger.getLogFile().existsAsFile());
                    logs.addIfNotAlreadyThere (logger.getLogFile().getFileName());
                }
            }

            // The second session finds the first file in place and takes the next free name, so
            // the earlier log is kept.
            EXPECT_EQ (logs.joinIntoString ("|"), "Debuglog.txt|Debuglog (2).txt");
            EXPECT_TRUE (logger.getLogFile().isAChildOf (home.home)) << "the log goes under the user's home";
        }

        struct ScriptLook : juce::ReferenceCountedObject
        {
        };

        // The look is set before the tile is made, since the window is expected to have it right
        // after construction.
        mc.host()->getScriptCompileBroadcaster().setCurrentScriptLookAndFeel (new ScriptLook());

        {
            FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "CustomSettings"})"));
            auto* p = dynamic_cast<CustomSettingsWindowPanel*> (tile.getCurrentFloatingPanel());
            ASSERT_NE (p, nullptr);
            auto& panel = *p;
            auto& w = panel.getWindow();
            auto* laf = w.getScriptLookAndFeel();
            ASSERT_NE (dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::Laf*> (laf), nullptr);

            // Compares addresses: the controls share the one look object of the window and do not
            // have looks of their own.
            for (auto* child : w.getChildren())
                EXPECT_EQ (&child->getLookAndFeel(), laf) << child->getName();

            EXPECT_NE (
                dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::Laf*> (&panel.getViewport().getLookAndFeel()),
                nullptr);
        }

        // The tile is already gone, so the look is cleared with no component left that draws
        // through it. The settings are then detached, because they are destroyed before the host.
        mc.host()->getScriptCompileBroadcaster().setCurrentScriptLookAndFeel (nullptr);
        mc.setGlobalSettings (nullptr);
    }

    GlobalSettingManager::setSettingsDirectoryForTesting ({});
}

} // namespace
} // namespace vezu
