// The plug-in's editor in process: it shows the front interface at the interface's size times
// the scale factor, answers the host's parameter questions and keeps the interface timers
// running while it is open.

#include "support/TestPaths.h"
#include "FrontendTestSupport.h"
#include "engine/EngineTestSupport.h"

#include "engine/LockFreeDispatcher.h"
#include "engine/debug/DebugLogger.h"
#include "frontend/DebugLoggerComponent.h"
#include "frontend/FrontendProcessorEditor.h"
#include "ui/look/PopupLookAndFeel.h"
#include "support/ReferenceImages.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"
#include "ui/codeeditor/EditorCommands.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/InterfaceContentPanel.h"
#include "ui/modal/DeactiveOverlay.h"
#include "ui/modal/QuasiModalComponent.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

namespace vezu::test
{

// Opens the plug-in's editor inside the test process and checks it from outside: its size and
// scale, overlays and dialogs, the log panel, the rebuilding of the interface, and what the level
// meters draw. Most tests create a product processor in its own settings scope and put an editor
// on top of it, which must go before the processor does. Much of the interface reacts through
// posted messages and timers, so tests run the message loop, often through waitUntil, before they
// look. The meter tests feed audio through processBlock and read the result from snapshots of the
// editor.
TEST (Editor, OpensAtTheInterfaceSizeAndScalesItWithinLimits)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    ASSERT_TRUE (p->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> ed (p->createEditorIfNeeded());
    auto* editor = dynamic_cast<FrontendProcessorEditor*> (ed.get());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (editor->getContentComponent(), nullptr);
    EXPECT_EQ (editor->getBounds().getWidth(), 1000);
    EXPECT_EQ (editor->getBounds().getHeight(), 600);
    EXPECT_EQ (editor->getContentComponent()->getWidth(), 1000);
    ASSERT_NE (editor->getInterfacePanel(), nullptr);
    // The refresh button belongs to a panel without an interface; here the script was found.
    EXPECT_EQ (editor->getInterfacePanel()->getRefreshButton(), nullptr);

    struct Case
    {
        float scale;
        bool force;
        // The editor size expected after the scale was applied, which for a refused scale is the
        // size from before.
        int width, height;
    };

    // An interface size other than the opening one, so the cases show that scaling starts from the
    // size last sent.
    editor->interfaceSizeChanged (750, 855);

    // 855 times 1.5 is 1282.5 and is cut to 1282. The scales 0.2 and 0.1 are too small and leave
    // the size as it was, and the force flag does not change that.
    for (const auto& c :
         { Case{ 1.5f, false, 1125, 1282 }, Case{ 0.2f, true, 1125, 1282 }, Case{ 0.1f, false, 1125, 1282 },
           Case{ 1.0f, false, 750, 855 }, Case{ 1.0f, true, 750, 855 } })
    {
        editor->applyScaleFactor (c.scale, c.force);
        EXPECT_EQ (editor->getWidth(), c.width) << c.scale;
        EXPECT_EQ (editor->getHeight(), c.height) << c.scale;
    }

    ed = nullptr;
    p->editorBeingDeleted (nullptr);
}

TEST (Editor, FollowsTheSizesTheInterfaceSendsAndStopsListeningWhenClosed)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    auto* jmp = InterfaceContentPanel::findInterfaceScriptProcessor (p.get());
    ASSERT_NE (jmp, nullptr);
    auto& sizes = jmp->getContent()->interfaceSizeBroadcaster;
    // Others may listen already, so the test compares against this count instead of expecting one
    // and zero.
    const auto othersListening = sizes.getNumListeners();

    std::unique_ptr<juce::AudioProcessorEditor> ed (p->createEditorIfNeeded());
    auto* editor = dynamic_cast<FrontendProcessorEditor*> (ed.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (sizes.getNumListeners(), othersListening + 1);

    // Forces a scale of 1 first, so the size sent next can be compared unscaled.
    editor->applyScaleFactor (1.0f, true);
    // Sent synchronously, so the editor has its new size when the call returns and no message loop
    // is needed.
    sizes.sendMessage (juce::sendNotificationSync, 900, 500);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 500);

    editor->applyScaleFactor (0.5f, false);
    // The scale in force applies to sizes that arrive later: 800 by 400 at 0.5 gives 400 by 200.
    sizes.sendMessage (juce::sendNotificationSync, 800, 400);
    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 200);

    ed = nullptr;
    p->editorBeingDeleted (nullptr);
    EXPECT_EQ (sizes.getNumListeners(), othersListening);
    // Sent once more with the editor gone; a listener left behind would be called on a deleted
    // object.
    sizes.sendMessage (juce::sendNotificationSync, 1000, 600);
}

// The editor's sixth base is the preset-load listener, which it never registers; it mixes in
// no key mappings, so a code editor inside it finds no shortcut and no file is kept for them.
TEST (Editor, IsAPresetLoadListenerAndNoKeyMappingWindow)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> ed (p->createEditorIfNeeded());
    auto* editor = dynamic_cast<FrontendProcessorEditor*> (ed.get());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (editor->getRootTile(), nullptr);

    EXPECT_NE (dynamic_cast<LockFreeDispatcher::PresetLoadListener*> (editor), nullptr);

    // The search for key mappings walks up from a component, so it starts at the root tile, where
    // a code editor would sit.
    const auto* inside = editor->getRootTile();
    EXPECT_EQ (TopLevelWindowWithKeyMappings::findParent (inside), nullptr);

    const juce::KeyPress search ('F', juce::ModifierKeys::commandModifier, 0);

    // Goes through the whole command list: no command may match the key press and none may have a
    // key of its own.
    for (const auto& id : mcl::EditorCommands::getAll())
    {
        EXPECT_FALSE (TopLevelWindowWithKeyMappings::matches (inside, search, id)) << id.toString();
        EXPECT_FALSE (TopLevelWindowWithKeyMappings::getFirstKeyPress (inside, id).isValid()) << id.toString();
    }

    // Closes the editor before looking for the file, so a file written on closing would be caught
    // as well.
    ed.reset();
    EXPECT_FALSE (settings.folder.getChildFile ("KeyPressMapping.xml").exists());
}

TEST (Editor, WithoutAnInterfaceScriptTheInterfacePanelOffersARefresh)
{
    // This controller has no interface script, which is what brings the refresh button up.
    HeadlessMainController mc;
    FloatingTile root (&mc, nullptr);
    root.setSize (600, 400);
    root.setNewContent (InterfaceContentPanel::getPanelId());

    auto* panel = dynamic_cast<InterfaceContentPanel*> (root.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getContent(), nullptr);
    ASSERT_NE (panel->getRefreshButton(), nullptr);
    panel->setSize (600, 400);
    // The button is 200 by 30 and centred in the panel: (600 - 200) / 2 = 200 and (400 - 30) / 2 =
    // 185.
    EXPECT_EQ (panel->getRefreshButton()->getBounds(), juce::Rectangle<int> (200, 185, 200, 30));
    EXPECT_NE (dynamic_cast<BlackTextButtonLookAndFeel*> (&panel->getRefreshButton()->getLookAndFeel()), nullptr);

    // Still nothing to show: the button stays.
    panel->getRefreshButton()->triggerClick();
    // triggerClick posts the click, so the loop has to run before it takes effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (panel->getContent(), nullptr);
    EXPECT_TRUE (panel->getRefreshButton()->isVisible());
}

TEST (Editor, MapsControlsToHostParametersAndHighlightsThem)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    FrontendProcessorEditor editor (*p);
    const auto numParameters = p->getParameters().size();

    struct Case
    {
        // The property as stored on the control; a void value stands for a control without the
        // property.
        juce::var stored;
        int expected;
    };

    // Until the interface offers host parameters there is no parameter 0 to map to.
    const int first = numParameters > 0 ? 0 : -1;

    // A negative index is raised to 0, and an index at or past the number of parameters maps to
    // none. A control without the property gives -1 as well.
    for (const auto& c : { Case{ juce::var(), -1 }, Case{ -3, first }, Case{ 0, first }, Case{ numParameters, -1 },
                           Case{ numParameters + 10, -1 } })
    {
        juce::Component control;

        // Leaves the property off altogether for the void case, which is different from storing an
        // empty value.
        if (!c.stored.isVoid())
            control.getProperties().set ("AAXPluginParameterIndex", c.stored);

        EXPECT_EQ (editor.getControlParameterIndex (control), c.expected) << c.stored.toString();
    }

    // Highlighting needs a parameter 0 to refer to.
    if (numParameters > 0)
    {
        // The first control of the parameter, depth first (a subtree before the next sibling),
        // is the one the host highlights; the rest stay as they are. All are placed ahead of the
        // interface's own controls.
        struct Case
        {
            const char* name;
            bool nestFirst; // the first control sits inside a holder placed before the second
        };

        // In the nested case the first control is a grandchild of the editor. A search that looked
        // at direct children before going deeper would pick the second one.
        for (const auto& c : { Case{ "siblings", false }, Case{ "nested first", true } })
        {
            SCOPED_TRACE (c.name);
            juce::Component holder, first, second;
            first.getProperties().set ("AAXPluginParameterIndex", 0);
            second.getProperties().set ("AAXPluginParameterIndex", 0);

            if (c.nestFirst)
            {
                holder.addChildComponent (first);
                // Index 0 puts the holder ahead of the interface's own components, and the second
                // control follows at 1.
                editor.addChildComponent (holder, 0);
                editor.addChildComponent (second, 1);
            }
            else
            {
                editor.addChildComponent (first, 0);
                editor.addChildComponent (second, 1);
            }

            editor.setControlHighlight ({ 0, true, juce::Colour (0xff336699) });
            // Both sides are cast to int because the opaque colour does not fit a positive 32-bit
            // int.
            EXPECT_EQ ((int) first.getProperties()["AAXPluginParameterColour"], (int) 0xff336699);
            EXPECT_FALSE (second.getProperties().contains ("AAXPluginParameterColour"));
            EXPECT_FALSE (holder.getProperties().contains ("AAXPluginParameterColour"));
            editor.setControlHighlight ({ 0, false, juce::Colour (0xff336699) });
            // Switching the highlight off stores 0 and leaves the property in place.
            EXPECT_EQ ((int) first.getProperties()["AAXPluginParameterColour"], 0);
            EXPECT_FALSE (second.getProperties().contains ("AAXPluginParameterColour"));

            // Which of the three are direct children depends on the case; removing one that is not
            // a child does nothing.
            editor.removeChildComponent (&holder);
            editor.removeChildComponent (&first);
            editor.removeChildComponent (&second);
        }
    }
}

TEST (Editor, TheDesktopDefaultIsTheEditorsOwnPlainLookWhileTheEditorDrawsWithTheInstancesMainOne)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();

    {
        // Lives in its own scope, so that the check after it sees the default look with the editor
        // gone.
        FrontendProcessorEditor editor (*p);
        auto& desktopDefault = juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_NE (dynamic_cast<juce::LookAndFeel_V3*> (&desktopDefault), nullptr);
        EXPECT_EQ (dynamic_cast<PopupLookAndFeel*> (&desktopDefault), nullptr);
        // The desktop's default and the instance's main look must be two objects. Components
        // outside the editor get the first, the editor draws with the second.
        EXPECT_NE (&desktopDefault, p->getGlobalLookAndFeel());
        ASSERT_NE (p->getGlobalLookAndFeel(), nullptr);
        EXPECT_EQ (&editor.getLookAndFeel(), p->getGlobalLookAndFeel());
    }

    // Closed: the desktop's own default again.
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V4*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST (Editor, TheInterfaceTimersRunWhileAnEditorIsOpen)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    auto* updater = p->getGlobalUIUpdater();
    ASSERT_NE (updater, nullptr);

    auto waitFor = [&] (bool suspended)
    {
        // Up to 2000 turns of 10 ms, so about 20 s at most. The state is read again afterwards,
        // and a timeout comes back as false.
        for (int i = 0; i < 2000 && updater->isSuspended() != suspended; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return updater->isSuspended() == suspended;
    };

    {
        // Two editors with nested lifetimes: the second closes while the first is still open,
        // which must not count as the last one closing.
        FrontendProcessorEditor first (*p);
        {
            FrontendProcessorEditor second (*p);
            EXPECT_FALSE (updater->isSuspended());
        }

        // One editor still open: nothing pauses.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
        EXPECT_FALSE (updater->isSuspended());
    }

    EXPECT_TRUE (waitFor (true));
}

namespace
{
// Runs the message loop in 10 ms turns until the condition holds or 2000 turns have passed. The
// condition is evaluated once more for the result, so one with side effects, such as the meter
// test's allLit, runs an extra time and that last run decides.
bool waitUntil (const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000 && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return condition();
}
} // namespace

TEST (Editor, ADialogShownFromInsideTheInterfaceLivesInTheEditor)
{
    // JUCE's alert window lays itself out on the monitor it is on, and finds none without one.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";

    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    FrontendProcessorEditor editor (*p);
    ASSERT_NE (editor.getContentComponent(), nullptr);
    EXPECT_EQ (editor.getMainControllerToUse(), p.get());
    EXPECT_FALSE (editor.isUsingOpenGL());
    EXPECT_EQ (editor.getGlContextHolder(), nullptr);

    struct Dialog : juce::Component, QuasiModalComponent
    {
        // The dialog needs a size of its own before it is shown.
        Dialog() { setSize (200, 100); }
    };

    // The dialog is handed over as a raw pointer, so the test watches it through a safe pointer
    // that turns null if it is deleted.
    juce::Component::SafePointer<juce::Component> dialog (new Dialog());
    // Shown from the interface content, yet expected as a child of the editor itself: the dialog
    // has to find its way up to the window.
    dynamic_cast<Dialog*> (dialog.getComponent())->showInModalParent (editor.getContentComponent());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_EQ (editor.getModalComponent(), dialog.getComponent());
    EXPECT_EQ (dialog->getParentComponent(), &editor);

    // The progress layer stays hidden until a dialog is set, and covers the interface then.
    auto& progress = editor.getProgressOverlay();
    EXPECT_FALSE (progress.isVisible());
    // A window on the stack, which the progress layer borrows and does not own.
    juce::AlertWindow window ("Job", {}, juce::MessageBoxIconType::NoIcon);
    window.setSize (100, 40);
    progress.setAlertWindow (&window);
    EXPECT_TRUE (progress.isVisible());
    EXPECT_EQ (window.getParentComponent(), &progress);
    EXPECT_EQ (progress.getBounds(), juce::Rectangle<int> (1000, 600));
    EXPECT_EQ (window.getBounds().getCentre(), progress.getLocalBounds().getCentre());
    // Taken out again while both still exist; the window goes out of scope before the editor does.
    // Passing null also hides the layer.
    progress.setAlertWindow (nullptr);
    EXPECT_FALSE (progress.isVisible());
}

TEST (Editor, ShowsTheBlockingOverlayOnlyWhenTheInstanceAsksForIt)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();

    {
        FrontendProcessorEditor editor (*p);
        EXPECT_EQ (editor.getBlockingOverlay(), nullptr);
    }

    // Set before the second editor is built; the one built without it has no overlay at all.
    p->setUseDefaultOverlay (true);
    FrontendProcessorEditor editor (*p);
    auto* overlay = editor.getBlockingOverlay();
    ASSERT_NE (overlay, nullptr);
    // Having an overlay does not show it: it appears with a message.
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (1000, 600));

    p->postOverlayMessage (OverlayMessageBroadcaster::CustomErrorMessage, "The pool is damaged.");
    // The message reaches the overlay through the loop, so its text is read after it has become
    // visible.
    ASSERT_TRUE (waitUntil ([&] { return overlay->isVisible(); }));
    EXPECT_EQ (overlay->getShownText(), "The pool is damaged.");

    overlay->getIgnoreButton().triggerClick();
    EXPECT_TRUE (waitUntil ([&] { return !overlay->isVisible(); }));
}

TEST (Editor, TheDefaultOverlayShowsAnInformationOverTheBlurredInterfaceUntilItsOkIsPressed)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    p->setUseDefaultOverlay (true);
    FrontendProcessorEditor editor (*p);
    auto* overlay = editor.getBlockingOverlay();
    ASSERT_NE (overlay, nullptr);

    p->postOverlayMessage (OverlayMessageBroadcaster::CustomInformation, "The preset was saved.");
    // Being visible is not enough here: the snapshot below needs the blurred backdrop, so the test
    // waits for both.
    ASSERT_TRUE (waitUntil ([&] { return overlay->isVisible() && overlay->getBackdrop().isValid(); }));
    EXPECT_EQ (overlay->getShownText(), "The preset was saved.");

    auto& ok = overlay->getIgnoreButton();
    EXPECT_TRUE (ok.isVisible());
    EXPECT_EQ (ok.getButtonText(), "OK");
    // Centred in the 1000 by 600 editor: (1000 - 200) / 2 = 400 and (600 - 32) / 2 = 284.
    EXPECT_EQ (ok.getBounds(), juce::Rectangle<int> (400, 284, 200, 32));
    // The two sample buttons have no place on a plain information.
    EXPECT_FALSE (overlay->getChooseSampleFolderButton().isVisible());
    EXPECT_FALSE (overlay->getInstallSamplesButton().isVisible());

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    expectMatchesReference (shot, juce::File (VEZU_TEST_DATA_DIR), "editor-information-overlay", 0.02, 24, 1);

    // The press starts a fade (read in the click's own message, before a timer tick can come)
    // that ends at the next 30 ms tick; the timer thread may deliver that tick early.
    bool visibleAtPress = false;
    // Starts at a value the check below does not accept, so a callback that was not run fails the
    // test.
    int fadeAtPress = -1;
    // JUCE calls onClick after the button's listeners, so this reads the state the press has just
    // left behind.
    ok.onClick = [&]
    {
        visibleAtPress = overlay->isVisible();
        fadeAtPress = overlay->getFadeCounter();
    };
    ok.triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return !overlay->isVisible(); }));
    // The callback refers to local variables, so it is dropped once it has done its work.
    ok.onClick = nullptr;
    EXPECT_TRUE (visibleAtPress);
    EXPECT_EQ (fadeAtPress, 1);
    // With the fade over, the counter is back at zero and the message itself has been cleared, not
    // merely hidden.
    EXPECT_EQ (overlay->getFadeCounter(), 0);
    EXPECT_FALSE (overlay->hasActiveState());
}

TEST (Editor, ARecompiledInterfaceKeepsItsControlsTheirValuesAndTheirWidgets)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    FrontendProcessorEditor editor (*p);
    auto* interface = findInterfaceScript (*p);
    ASSERT_NE (interface, nullptr);
    auto* content = interface->getContent();

    // The controls the presets store, one of them moved away from its default as a user would.
    const auto preset = juce::ValueTree::fromXml (
        *juce::parseXML (juce::File (ORVALLIS_PRODUCT_SOURCE_DIR).getChildFile ("DefaultPreset.xml")));
    juce::StringArray ids;

    for (const auto& control : preset.getChildWithName ("Content"))
        ids.add (control["id"].toString());

    // Pins the number of stored controls, so that an empty or shortened list cannot make the loops
    // below pass with little to check.
    ASSERT_EQ (ids.size(), 26);
    auto* input = ProcessorHelpers::findProcessorById (&p->getRootChain(), "Input");
    ASSERT_NE (input, nullptr);
    const auto gainIndex = input->getParameterIndexForIdentifier ("Gain");
    const auto inputControl = interface->getControlIndex ("Input");
    ASSERT_GE (inputControl, 0);
    interface->setControlValue (inputControl, 1.77f);
    // Makes sure the knob drives the gain before the recompile; the same check at the end then
    // shows that the link was made again.
    ASSERT_NEAR (input->getAttribute (gainIndex), 1.77f, 1.0e-4f);

    // Holds each control's address with its value, because the recompile must keep the very same
    // objects and not build equal ones.
    std::vector<std::pair<ScriptingApi::Content::ScriptComponent*, juce::var>> before;

    for (const auto& id : ids)
    {
        auto* c = content->getComponent (id);
        ASSERT_NE (c, nullptr) << id;
        before.emplace_back (c, c->getValue());
    }

    // The safe pointer turns null when the old widget is deleted, which tells the test that the
    // interface has been rebuilt.
    juce::Component::SafePointer<juce::Component> oldWidget (
        editor.getContentComponent()->getWrapperFor ("Input")->getComponent());
    ASSERT_NE (oldWidget.getComponent(), nullptr);

    interface->compileScript();
    ASSERT_TRUE (interface->getLastResult().wasOk()) << interface->getLastResult().getErrorMessage();
    // Compiling returns before the old widgets are gone; reading the new ones has to wait for
    // this.
    ASSERT_TRUE (waitUntil ([&] { return oldWidget.getComponent() == nullptr; }));

    EXPECT_TRUE ((bool) interface->getScriptEngine()->evaluate ("Content.componentExists(\"Input\")"));

    // Searches the console for messages that name the controls script, so an error that did not
    // fail the compile is noticed too.
    for (const auto& line : drainConsole (*p))
        EXPECT_FALSE (line.contains ("Controls.js")) << line;

    // Fetched again, since a pointer to the content taken before the rebuild could be out of date.
    auto* shown = editor.getContentComponent();
    ASSERT_NE (shown, nullptr);

    for (int i = 0; i < ids.size(); ++i)
    {
        // The same component, with its value, shown by a new widget placed in the interface.
        auto* c = content->getComponent (ids[i]);
        // Compares the addresses first, without following either pointer; the value is read after
        // the null check.
        EXPECT_EQ (c, before[(size_t) i].first) << ids[i];
        ASSERT_NE (c, nullptr) << ids[i];
        EXPECT_EQ (c->getValue(), before[(size_t) i].second) << ids[i];

        auto* w = shown->getWrapperFor (ids[i]);
        ASSERT_NE (w, nullptr) << ids[i];
        ASSERT_NE (w->getComponent(), nullptr) << ids[i];
        EXPECT_TRUE (w->getComponent()->isShowing() || w->getComponent()->isVisible()) << ids[i];
        EXPECT_FALSE (w->getComponent()->getBounds().isEmpty()) << ids[i];
        EXPECT_NE (w->getComponent()->getParentComponent(), nullptr) << ids[i];
    }

    // The recompiled script drives the effects again.
    interface->setControlValue (inputControl, -3.0f);
    // A value other than the one set before, so the gain has to move through the newly compiled
    // callback.
    EXPECT_NEAR (input->getAttribute (gainIndex), -3.0f, 1.0e-4f);
}

TEST (Editor, ALoadedPresetRebuildsTheInterface)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    FrontendProcessorEditor editor (*p);
    auto* panel = editor.getInterfacePanel();
    ASSERT_NE (panel, nullptr);

    // Registering alone keeps the interface just built.
    juce::Component::SafePointer<juce::Component> first (editor.getContentComponent());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Confirms that the loop alone changes nothing, so the rebuild seen later comes from the
    // preset message.
    ASSERT_EQ (editor.getContentComponent(), first.getComponent());

    p->getLockFreeDispatcher().sendPresetLoadMessage();

    // A component inside may have sent the load: the old content goes only on the next turn.
    EXPECT_EQ (editor.getContentComponent(), first.getComponent());
    // The deletion happens in a later message, which is why the loop has to run here.
    ASSERT_TRUE (waitUntil ([&] { return first.getComponent() == nullptr; }));
    ASSERT_NE (editor.getContentComponent(), nullptr);
    // The rebuilt content must fill the panel again and have children; a mere replacement could be
    // empty.
    EXPECT_EQ (editor.getContentComponent()->getBounds(), panel->getLocalBounds());
    EXPECT_GT (editor.getContentComponent()->getNumChildComponents(), 0);
}

TEST (Editor, TheLogPanelCoversTheBottomWhileTheLoggerRuns)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    auto& logger = p->getDebugLogger();
    // Logging is on before the editor is built, so the panel has to pick up the state and not wait
    // for a change.
    logger.startLogging();

    FrontendProcessorEditor editor (*p);
    auto& panel = editor.getDebugLogPanel();
    juce::File revealed;
    // Stands in for opening a file browser, so the test records which file or folder would be
    // shown.
    panel.revealInFileBrowser = [&] (const juce::File& f) { revealed = f; };

    EXPECT_TRUE (panel.isVisible());
    // The strip is 90 high at the bottom of the 600-high editor, hence 510. The text area keeps 20
    // free above and below, which leaves 50.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 510, 1000, 90));
    EXPECT_EQ (panel.getTextArea(), juce::Rectangle<int> (20, 20, 800, 50));
    EXPECT_EQ (panel.getLevelBox().getText(), "High");
    EXPECT_EQ (logger.getWarningLevel(), 2);

    // Notifies synchronously, so the logger has the new level on the next line.
    panel.getLevelBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (logger.getWarningLevel(), 1);
    EXPECT_EQ (logger.getWarningFactor(), 2.0);

    // A flush that wrote errors flashes the strip for one period.
    logger.logFailure (nullptr, 0, false, 0.0f);
    // The failure is queued by the logger; the flush writes it out and sets off the flash.
    logger.flush();
    EXPECT_TRUE (panel.isFlashing());
    EXPECT_TRUE (logger.getLogFile().loadFileAsString().contains ("New Warning level selected: 1"));
    EXPECT_TRUE (waitUntil ([&] { return !panel.isFlashing(); }));

    panel.getOpenButton().triggerClick();
    EXPECT_TRUE (waitUntil ([&] { return revealed == DebugLogger::getLogFolder(); }));

    // Noted before stopping, so the comparison uses the file of the run that the stop button ends.
    const auto file = logger.getLogFile();
    panel.getStopButton().triggerClick();
    EXPECT_TRUE (waitUntil ([&] { return revealed == file; }));
    EXPECT_FALSE (logger.isLogging());
    EXPECT_FALSE (panel.isVisible());

    logger.startLogging();
    // The panel follows the logger in both directions: a new run brings it back in the same
    // editor.
    EXPECT_TRUE (panel.isVisible());
    logger.stopLogging();
}

TEST (Editor, ShrinksTheInterfaceOnlyOnAnUnscaledDisplayItBarelyFits)
{
    struct Case
    {
        double scale;
        // The height the display leaves for windows, and the height the editor wants.
        int usableHeight, editorHeight;
        bool shrinks;
    };

    // An editor must shrink when it leaves less than 40 pixels of the usable height: with 800
    // available, 761 shrinks and 760 does not. A display scaled to 1.25 or one that reports no
    // usable height does not shrink it.
    for (const auto& c : { Case{ 1.0, 800, 780, true }, Case{ 1.0, 800, 761, true }, Case{ 1.0, 800, 760, false },
                           Case{ 1.0, 800, 700, false }, Case{ 1.25, 800, 780, false }, Case{ 1.0, 0, 780, false } })
    {
        juce::Displays::Display d;
        d.scale = c.scale;
        d.userArea = { 0, 0, 1280, c.usableHeight };
        EXPECT_EQ (FrontendProcessorEditor::needsSmallDisplayScale (&d, c.editorHeight), c.shrinks)
            << c.scale << " " << c.usableHeight << " " << c.editorHeight;
    }

    // With no display to ask there is nothing to shrink for.
    EXPECT_FALSE (FrontendProcessorEditor::needsSmallDisplayScale (nullptr, 780));
}

TEST (Editor, ComponentsOutsideTheTileTreeFindTheRootTileThroughTheEditor)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    FrontendProcessorEditor editor (*p);
    ASSERT_NE (editor.getRootTile(), nullptr);

    juce::Component loose;
    // The progress layer belongs to the editor but lies outside the tiles, so walking up the
    // parents from here meets no tile.
    editor.getProgressOverlay().addAndMakeVisible (loose);
    EXPECT_EQ (ComponentWithBackendConnection::findRootFloatingTile (&loose), editor.getRootTile());

    juce::Component alone;
    // Without a parent there is no way to an editor, and the answer is null.
    EXPECT_EQ (ComponentWithBackendConnection::findRootFloatingTile (&alone), nullptr);
    editor.getProgressOverlay().removeChildComponent (&loose);
}

namespace
{
/** Pixels of the area brighter than an unlit LED (its picture at 15 % over the dark ground). */
int litPixels (const juce::Image& shot, juce::Rectangle<int> area)
{
    // Right and bottom edges are exclusive, so neighbouring segments do not share a pixel row.
    int lit = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            lit += shot.getPixelAt (x, y).getBrightness() > 0.45f ? 1 : 0;

    return lit;
}

/** Lit segments of a meter's ladder (24 of 4 pixels), counted from the bottom to the first dark one. */
int litSegments (const juce::Image& shot, juce::Rectangle<int> meter)
{
    int lit = 0;

    // Segment 0 is the bottom four rows: for a meter from 120 to 216 that is 212 to 215. The count
    // is tested first, which keeps the area inside the meter once all 24 are lit.
    while (lit < 24 && litPixels (shot, { meter.getX(), meter.getBottom() - (lit + 1) * 4, meter.getWidth(), 4 }) > 0)
        ++lit;

    return lit;
}
} // namespace

// The four level meters are LED ladders, one per channel: at silence no segment is lit, with a
// loud tone playing each lights from the bottom up.
TEST (Editor, TheLevelMetersLightNothingAtSilenceAndLightUpToTheLevel)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    // Rate and block size are set before the prepare, and both match the blocks played below.
    p->setRateAndBufferSizeDetails (48000.0, 512);
    p->prepareToPlay (48000.0, 512);
    FrontendProcessorEditor editor (*p);

    // Two meters at the left edge and two at the right, each 96 high, which is 24 segments of 4
    // pixels.
    const juce::Rectangle<int> meters[] = {
        { 14, 120, 8, 96 }, { 24, 120, 8, 96 }, { 966, 120, 8, 96 }, { 976, 120, 8, 96 }
    };

    const auto play = [&] (float gain)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        // Ten blocks are 5120 samples, about 0.1 s of tone, with the phase continuous across them.
        for (int block = 0; block < 10; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i,
                                      gain * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 *
                                                               (double) (block * 512 + i) / 48000.0));

            p->processBlock (buffer, midi);
        }
    };

    play (0.0f);
    // Gives the meter timers time to run and repaint before the picture is taken.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    for (const auto& m : meters)
        EXPECT_EQ (litPixels (shot, m), 0) << m.toString();

    // The meters fall slowly: the tone plays until every one has risen.
    const auto allLit = [&]
    {
        play (0.5f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

        // Trimming all but the last four rows leaves the bottom segment, so a meter counts as
        // risen once that one is lit.
        for (const auto& m : meters)
            if (litPixels (shot, m.withTrimmedTop (m.getHeight() - 4)) == 0)
                return false;

        return true;
    };

    // The last evaluation also leaves its picture in shot, which the checks below read.
    ASSERT_TRUE (waitUntil (allLit));

    for (const auto& m : meters)
    {
        // Lit from the bottom: no lit segment sits above a dark one.
        int lowestDark = -1;

        // Goes from segment 23 at the bottom up to the first dark one. If all are lit, lowestDark
        // stays -1 and the loop after it has nothing to check.
        for (int segment = 23; segment >= 0 && lowestDark < 0; --segment)
            if (litPixels (shot, { m.getX(), m.getY() + segment * 4, m.getWidth(), 4 }) == 0)
                lowestDark = segment;

        for (int segment = lowestDark; segment >= 0; --segment)
            EXPECT_EQ (litPixels (shot, { m.getX(), m.getY() + segment * 4, m.getWidth(), 4 }), 0)
                << m.toString() << " segment " << segment;
    }
}

// The in meters show what comes into the amp, each its own channel: the input after the Input
// knob, whatever the Output knob does; the out meters show the plug-in's output.
TEST (Editor, TheInMetersFollowTheInputAndTheOutMetersTheOutput)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    p->setRateAndBufferSizeDetails (48000.0, 512);
    p->prepareToPlay (48000.0, 512);
    FrontendProcessorEditor editor (*p);
    auto* interface = findInterfaceScript (*p);
    ASSERT_NE (interface, nullptr);
    auto* inputKnob = interface->getContent()->getComponent ("Input");
    auto* outputKnob = interface->getContent()->getComponent ("Output");
    // Stops the test here, since both knobs are dereferenced for every case.
    ASSERT_TRUE (inputKnob != nullptr && outputKnob != nullptr);

    const juce::Rectangle<int> inMeters[] = { { 14, 120, 8, 96 }, { 24, 120, 8, 96 } };
    const juce::Rectangle<int> outMeters[] = { { 966, 120, 8, 96 }, { 976, 120, 8, 96 } };
    juce::Image shot;
    // Counts on across blocks and calls of play, so the tone carries on without a jump when it is
    // played again.
    int sample = 0;

    // A 110 Hz tone, 0.5 on the left and 0.2 on the right (-6.0 and -14.0 dB), for ten blocks.
    const auto play = [&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 10; ++block)
        {
            for (int i = 0; i < 512; ++i, ++sample)
            {
                const auto s = (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * sample / 48000.0);
                buffer.setSample (0, i, 0.5f * s);
                buffer.setSample (1, i, 0.2f * s);
            }

            p->processBlock (buffer, midi);
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    };

    // Storing the value and running the script's callback are two steps. The second lets the
    // script pass the change on to the effects.
    const auto turn = [interface] (ScriptingApi::Content::ScriptComponent* knob, double dB)
    {
        knob->setValue (dB);
        interface->controlCallback (knob, dB);
    };

    struct Case
    {
        double input, output;
        // The left tone at -6 dB gives 54 / 2.5 = 21.6, so 21 segments; the right at -14 dB gives
        // 18.4, so 18. With 12 dB more input the left would reach 26 and stops at the ladder's 24.
        int inLeft, inRight; // segments lit over 60 dB: floor ((level in dB + 60) / 2.5)
    };

    // Out meter readings with both knobs at 0 dB. The first case fills them and the second
    // compares against them, so the first must stay in front.
    int outAtUnity[2] = { -1, -1 };

    for (const auto& c : { Case{ 0.0, 0.0, 21, 18 }, Case{ 0.0, -12.0, 21, 18 }, Case{ -12.0, 0.0, 16, 13 },
                           Case{ 12.0, -12.0, 24, 23 } })
    {
        turn (inputKnob, c.input);
        turn (outputKnob, c.output);

        // The meters fall slowly: the tone plays until the in meters have come to the level, and
        // with the Output knob down until the out meters have fallen by 7.5 dB or more.
        const auto settled = [&]
        {
            play();

            // Both in meters must match exactly, also with the Output knob turned down, which
            // shows that they read the signal before it.
            if (litSegments (shot, inMeters[0]) != c.inLeft || litSegments (shot, inMeters[1]) != c.inRight)
                return false;

            // Applies where the output is lowered and the input left at 0, the second case. Three
            // segments of 2.5 dB are the 7.5 dB asked for; in the other cases the loop does not
            // run.
            for (int ch = 0; ch < 2 && c.output < 0.0 && c.input == 0.0; ++ch)
                if (litSegments (shot, outMeters[ch]) > outAtUnity[ch] - 3)
                    return false;

            return true;
        };

        // A meter falls 12 dB in about 1.4 s; a hundred plays take 4 s at least.
        bool done = false;

        // Each attempt plays more tone and takes a new picture, and the loop ends with the first
        // that has settled.
        for (int attempt = 0; attempt < 100 && !done; ++attempt)
            done = settled();

        EXPECT_TRUE (done) << "Input " << c.input << " Output " << c.output << ": in "
                           << litSegments (shot, inMeters[0]) << " " << litSegments (shot, inMeters[1]) << ", out "
                           << litSegments (shot, outMeters[0]) << " " << litSegments (shot, outMeters[1]);

        if (c.input == 0.0 && c.output == 0.0)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                outAtUnity[ch] = litSegments (shot, outMeters[ch]);
                // At least four lit segments are needed here, so that a fall of three can still be
                // told from a dark meter.
                EXPECT_GE (outAtUnity[ch], 4) << ch;
            }
        }
    }
}

} // namespace vezu::test
