// The settings window over the settings of a root chain, kept in a temporary home: its tabs and
// rows, the checks and apply step of edits, what "Save", "Cancel" and "Undo" keep, and its look.

#include "support/TestPaths.h"
#include "engine/AutoSaver.h"
#include "engine/settings/GlobalSettingManager.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/ScopedTemporaryHome.h"
#include "runtime/gui/ScrollbarFader.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/markdown/MarkdownHelpButton.h"
#include "ui/markdown/ProjectDocDatabaseHolder.h"
#include "engine/settings/DocumentationSettings.h"
#include "ui/modal/ModalBaseWindow.h"
#include "ui/settings/SettingWindows.h"
#include "ui/widgets/FileNameValuePropertyComponent.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
const juce::File settingWindowsReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("settings");

// Walks everything below c depth first and leaves c itself out. A match is searched further, so a
// T nested in a T counts too; callers compare sizes and take element 0 in this order.
template <typename T> juce::Array<T*> findAll (juce::Component& c)
{
    juce::Array<T*> result;

    for (auto* child : c.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child))
            result.add (t);

        result.addArray (findAll<T> (*child));
    }

    return result;
}

// The help button that follows the row (it sits beside it, in the row's parent).
MarkdownHelpButton* findHelpButton (SettingWindows& w, juce::Component* row)
{
    for (auto* b : findAll<MarkdownHelpButton> (w.getPropertyPanel()))
        if (b->getOwner() == row)
            return b;

    return nullptr;
}

// Looks a row up by the name on display, such as "Autosave Interval", not by its key
// "AutosaveInterval". With no such row it gives nullptr, which a dynamic_cast passes on, so the
// EXPECT_NE checks on a row's kind fail instead of crashing.
juce::PropertyComponent* findRow (SettingWindows& w, const juce::String& name)
{
    for (auto* row : findAll<juce::PropertyComponent> (w.getPropertyPanel()))
        if (row->getName() == name)
            return row;

    return nullptr;
}

juce::Image settingWindowsRender (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

void click (juce::Button& b)
{
    // triggerClick only posts a message, so the click takes effect while messages are pumped. The
    // condition is never true, so the pump runs to its limit and leaves time for what the click
    // sets off.
    b.triggerClick();
    test::pumpUntil ([] { return false; }, 30);
}

/** The editor's top-level component, which takes the window over and deletes it when it closes. */
struct ModalBase : public juce::Component, public ModalBaseWindow
{
    ModalBase() { setSize (1000, 800); }
    MainController* getMainControllerToUse() override { return nullptr; }
};

// The members exist before the constructor body runs, so build() already works in the temporary
// home. Tests that need the window call open(), change values with edit() and may close it
// themselves; the destructor calls close() again in any case.
struct SettingsWindow : public ::testing::Test
{
    SettingsWindow() { build(); }
    ~SettingsWindow() override
    {
        // The window goes first: it was built on data(), which belongs to the settings manager
        // that tearDown() deletes.
        close();
        tearDown();
    }

    void build()
    {
        settings = std::make_unique<GlobalSettingManager>();
        mc = std::make_unique<test::RootChainHost>();
        mc->setGlobalSettings (settings.get());
        settings->initialiseSettingsData (mc->controller());
    }

    void tearDown()
    {
        // Runs messages still waiting while the manager and the host they may refer to exist. The
        // host was given a plain pointer to the manager, so that pointer is cleared before the
        // manager is deleted.
        test::pumpUntil ([] { return false; }, 20);
        mc->setGlobalSettings (nullptr);
        settings.reset();
        mc.reset();
    }

    // The window is created with a bare new because base takes it over and deletes it; the member
    // window only watches it. The question hook is replaced once the window is shown, so questions
    // raised by later edits are listed and wait for answer().
    SettingWindows& open (const juce::Array<juce::Identifier>& groups = {})
    {
        window = new SettingWindows (data(), groups);
        window->showInModalParent (&base);
        window->askOkCancel = [this] (const juce::String& title, const juce::String& message, int iconType,
                                      std::function<void (bool)> answer) {
            questions.push_back ({ title, message, iconType, std::move (answer) });
        };
        return *window;
    }

    /** Answers the last question; its title and message. */
    std::pair<juce::String, juce::String> answer (bool ok)
    {
        if (questions.empty())
            return {};

        // The question is copied and the list cleared before the answer runs, because an answer
        // can write to the tree and so raise a new question, which must stay in the list. Earlier
        // unanswered questions are dropped.
        auto q = questions.back();
        questions.clear();
        EXPECT_EQ (q.iconType, 2);
        q.answer (ok);
        return { q.title, q.message };
    }

    struct Question
    {
        juce::String title, message;
        int iconType;
        std::function<void (bool)> answer;
    };
    std::vector<Question> questions;

    /** Closing by any route but "Save": the modal window deletes it. */
    void close()
    {
        // The pointer turns null by itself when the window is deleted, so once "Save" has closed
        // it nothing is cleared here and the wait below ends at once. Repeated calls work for the
        // same reason.
        if (window != nullptr)
            base.clearModalComponent();

        test::pumpUntil ([this] { return window == nullptr; });
    }

    // Valid between build() and tearDown(); a reference kept beyond that points into a deleted
    // manager.
    VezuSettings::Data& data() { return *settings->getSettingsObject(); }
    // Looks only in the "OtherSettings" group. An unknown id gives an invalid tree whose value
    // reads as void, so a cast to int turns it into 0 instead of reporting the wrong name.
    juce::ValueTree key (const char* id)
    {
        return data().getSettingsTree().getChildWithName ("OtherSettings").getChildWithName (id);
    }

    // Goes through the window's undo manager, so "Undo" and "Cancel" can take the edit back, and
    // therefore needs an open window. Tree listeners are called inside setProperty, so tests check
    // the applied interval right after it without pumping.
    void edit (const char* id, const juce::var& v) { key (id).setProperty ("value", v, &window->getUndoManager()); }

    // Declared ahead of the manager and the host, so it is destroyed after them and the temporary
    // folder outlasts what uses it.
    test::ScopedTemporaryHome home;
    std::unique_ptr<GlobalSettingManager> settings;
    std::unique_ptr<test::RootChainHost> mc;
    ModalBase base;
    juce::Component::SafePointer<SettingWindows> window;
};
} // namespace

// Inner width W (the window less a pixel on each side): x = (W - 240) / 2 + 6 + 80 i from the
// window's left edge, 25 px below the top of the 80 px strip at the bottom.
TEST_F (SettingsWindow, TheButtonsSitAt80PixelStepsFromTheWindowsLeftEdge)
{
    auto& w = open();

    for (const auto width : { 800, 501 })
    {
        SCOPED_TRACE (width);
        w.setSize (width, 650);
        // At width 800 the inner width is 798, so x is 279 + 6 = 285, then 365 and 445. At 501 it
        // is 499, and half of 259 is cut to 129, which gives 135, 215 and 295. y is 594 for both,
        // as the strip ends one pixel above the window's bottom edge.
        const auto inner = width - 2;
        int i = 0;

        for (auto* b : { &w.getSaveButton(), &w.getCancelButton(), &w.getUndoButton() })
            EXPECT_EQ (b->getBounds(), juce::Rectangle<int> ((inner - 240) / 2 + 6 + 80 * i++, 649 - 80 + 25, 70, 30))
                << b->getButtonText();
    }
}

TEST_F (SettingsWindow, OpenedWithoutAListItShowsAllAndDevelopmentAndTheTwelveOtherKeys)
{
    auto& w = open();
    EXPECT_EQ (w.getWidth(), 800);
    EXPECT_EQ (w.getHeight(), 650);

    for (const auto* tab : { "Project", "Documentation", "DIZA Workbench", "Audio & Midi" })
        EXPECT_EQ (w.getTab (tab), nullptr) << tab;

    ASSERT_NE (w.getTab ("All"), nullptr);
    ASSERT_NE (w.getTab ("Development"), nullptr);
    EXPECT_TRUE (w.getTab ("All")->getToggleState());
    EXPECT_EQ (w.getPropertyPanel().getSectionNames(), juce::StringArray ("Other Settings"));
    EXPECT_EQ (findAll<juce::PropertyComponent> (w.getPropertyPanel()).size(), 12);

    // Rows by kind, and a help button where the key has help.
    EXPECT_NE (dynamic_cast<juce::BooleanPropertyComponent*> (findRow (w, "Use Open GL")), nullptr);
    EXPECT_NE (dynamic_cast<juce::ChoicePropertyComponent*> (findRow (w, "Global Vezu Scale Factor")), nullptr);
    EXPECT_NE (dynamic_cast<juce::TextPropertyComponent*> (findRow (w, "Autosave Interval")), nullptr);
    EXPECT_NE (dynamic_cast<FileNameValuePropertyComponent*> (findRow (w, "Global Sample Path")), nullptr);
    EXPECT_NE (dynamic_cast<FileNameValuePropertyComponent*> (findRow (w, "External Editor Path")), nullptr);
    EXPECT_EQ (findAll<MarkdownHelpButton> (w.getPropertyPanel()).size(), 12);
    auto* autosaveHelp = findHelpButton (w, findRow (w, "Autosave Interval"));
    ASSERT_NE (autosaveHelp, nullptr);
    EXPECT_EQ (autosaveHelp->getHelpText(), VezuSettings::Data::getHelpMarkdown ("AutosaveInterval"));
    EXPECT_EQ (autosaveHelp->getPlacement(), MarkdownHelpButton::LeftEdge);

    // A tick box shows "Yes" as ticked and writes "Yes" and "No".
    auto* tick = findAll<juce::ToggleButton> (*findRow (w, "Enable Autosave"))[0];
    EXPECT_TRUE (tick->getToggleState());
    tick->triggerClick();
    test::pumpUntil ([&] { return key ("EnableAutosave")["value"].toString() == "No"; });
    EXPECT_EQ (key ("EnableAutosave")["value"].toString(), "No");

    w.getTab ("Development")->triggerClick();
    // The tab lists three groups while the panel shows one section, so a group in the list does
    // not have to give a section.
    test::pumpUntil ([&] { return w.getCurrentList()[0] == juce::Identifier ("CompilerSettings"); });
    EXPECT_EQ (w.getCurrentList(),
               (juce::Array<juce::Identifier>{ "CompilerSettings", "ScriptingSettings", "OtherSettings" }));
    EXPECT_EQ (w.getPropertyPanel().getSectionNames(), juce::StringArray ("Other Settings"));

    w.getSearchField().setText ("auto", true);
    EXPECT_EQ (findAll<juce::PropertyComponent> (w.getPropertyPanel()).size(), 12);
}

TEST_F (SettingsWindow, TheRowsScrollWithSlimFadingBarsAndTheirTextIs14High)
{
    auto& w = open();
    auto& viewport = w.getPropertyPanel().getViewport();
    EXPECT_EQ (viewport.getScrollBarThickness(), 13);
    EXPECT_NE (dynamic_cast<ScrollbarFader::Laf*> (&viewport.getVerticalScrollBar().getLookAndFeel()), nullptr);

    auto* look = dynamic_cast<HiPropertyPanelLookAndFeel*> (&w.getPropertyPanel().getLookAndFeel());
    ASSERT_NE (look, nullptr);
    EXPECT_EQ (look->getLabelWidth(), 190);
    juce::Label label;
    EXPECT_FLOAT_EQ (look->getLabelFont (label).getHeight(), 14.0f);
}

TEST_F (SettingsWindow, RowsOfOtherGroupsFollowTheirKeys)
{
    juce::ValueTree project ("ProjectSettings");
    data().fillMissingKeys (project, "ProjectSettings");
    juce::ValueTree midi ("MidiSettings");
    midi.appendChild (juce::ValueTree ("MidiInput").setProperty ("value", (juce::int64) 0, nullptr), nullptr);
    data().getSettingsTree().appendChild (project, nullptr);
    // The existing group goes first: getChildWithName returns the first child of that name, so
    // with two of them the old one would still be found.
    data().getSettingsTree().removeChild (data().getSettingsTree().getChildWithName ("MidiSettings"), nullptr);
    data().getSettingsTree().appendChild (midi, nullptr);

    auto& w = open ({ "ProjectSettings", "MidiSettings" });
    EXPECT_NE (w.getTab ("Project"), nullptr);
    EXPECT_EQ (w.getTab ("Development"), nullptr);

    auto* extra = dynamic_cast<juce::TextPropertyComponent*> (findRow (w, "Extra Definitions Windows"));
    ASSERT_NE (extra, nullptr);
    EXPECT_TRUE (extra->isTextEditorMultiLine());
    EXPECT_FALSE (dynamic_cast<juce::TextPropertyComponent*> (findRow (w, "Name"))->isTextEditorMultiLine());
    EXPECT_NE (dynamic_cast<juce::ChoicePropertyComponent*> (findRow (w, "Project Type")), nullptr);
    EXPECT_NE (dynamic_cast<FileNameValuePropertyComponent*> (findRow (w, "Redirect Sample Folder")), nullptr);
    EXPECT_NE (dynamic_cast<ToggleButtonListPropertyComponent*> (findRow (w, "Midi Input")), nullptr);
    // No help for this one, so no button.
    EXPECT_EQ (findHelpButton (w, findRow (w, "Extra Definitions Network Dll")), nullptr);
}

TEST_F (SettingsWindow, AWrongIntervalOffersTheDefaultIsNeverAppliedAndKeptWithCancelIsSavedAsItStands)
{
    auto& saver = mc->getAutoSaver();
    open();

    edit ("AutosaveInterval", 12);
    EXPECT_EQ (saver.getIntervalMilliseconds(), 12 * 60000);

    // 31 is one above the range and the 0 further down is one below it. While the question is open
    // the saver keeps the last valid interval, 12 minutes; OK then writes 5 to the tree, and that
    // write is applied like any other edit.
    edit ("AutosaveInterval", 31);
    EXPECT_EQ (saver.getIntervalMilliseconds(), 12 * 60000);
    const auto [title, message] = answer (true);
    EXPECT_EQ (title, "Wrong input");
    EXPECT_EQ (message, "The autosave interval must be between 1 and 30 minutes\nPress OK to load the default value.");
    EXPECT_EQ ((int) key ("AutosaveInterval")["value"], 5);
    EXPECT_EQ (saver.getIntervalMilliseconds(), 5 * 60000);

    // Kept with Cancel: it stays in the tree, unapplied, and "Save" writes the tree as it stands.
    edit ("AutosaveInterval", 0);
    EXPECT_EQ (answer (false).first, "Wrong input");
    EXPECT_EQ ((int) key ("AutosaveInterval")["value"], 0);
    EXPECT_EQ (saver.getIntervalMilliseconds(), 5 * 60000);

    click (window->getSaveButton());
    test::pumpUntil ([] { return false; }, 50);
    close();

    // Read from the file and not from the tree, to show what "Save" wrote: the value is the
    // refused 0, while the saver still runs at 5 minutes.
    const auto xml = juce::parseXML (VezuSettings::Data::getFileForSetting ("OtherSettings"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("AutosaveInterval")->getStringAttribute ("value"), "0");
    EXPECT_EQ ((int) key ("AutosaveInterval")["value"], 0);
    EXPECT_EQ (saver.getIntervalMilliseconds(), 5 * 60000);
}

TEST_F (SettingsWindow, SaveKeepsEverySettingForTheNextInstance)
{
    open();
    edit ("AutosaveInterval", 17);
    edit ("ShowWelcomeScreen", "No");
    edit ("UseOpenGL", "Yes");
    edit ("GlobalVezuScaleFactor", "125%");
    edit ("GlobalVezuScaleFactor", "100%");
    test::pumpUntil ([] { return false; }, 20);
    EXPECT_TRUE (settings->isOpenGlEnabled());

    click (window->getSaveButton());
    close();
    // The old manager is gone before a new one is built over the same home, so the edited values
    // below can only come from the saved file.
    tearDown();
    build();

    EXPECT_EQ ((int) data().getSettingValue ("AutosaveInterval"), 17);
    // getSettingValue gives the stored "No" and "Yes" as bools, whereas key() reads the raw text.
    EXPECT_EQ (data().getSettingValue ("ShowWelcomeScreen"), juce::var (false));
    EXPECT_EQ (data().getSettingValue ("UseOpenGL"), juce::var (true));
    EXPECT_TRUE (settings->isOpenGlEnabled());
}

TEST_F (SettingsWindow, CancelPutsBackAndAppliesTheValuesUndoRestores)
{
    auto& saver = mc->getAutoSaver();
    open();

    edit ("AutosaveInterval", 12);
    edit ("AutosaveInterval", 20);
    EXPECT_EQ (saver.getIntervalMilliseconds(), 20 * 60000);

    // Undo goes back one edit and applies it (the window still listens).
    click (window->getUndoButton());
    EXPECT_EQ ((int) key ("AutosaveInterval")["value"], 12);
    EXPECT_EQ (saver.getIntervalMilliseconds(), 12 * 60000);

    edit ("EnableAutosave", "No");
    EXPECT_FALSE (saver.isRunning());

    // Two edits are left to take back, the "No" and the 12, which ends at the values from before
    // the window opened. The saver then runs again at 5 minutes, so the restored values were
    // applied and not just written.
    click (window->getCancelButton());
    close();

    EXPECT_EQ ((int) key ("AutosaveInterval")["value"], 5);
    EXPECT_EQ (key ("EnableAutosave")["value"].toString(), "Yes");
    EXPECT_TRUE (saver.isRunning());
    EXPECT_EQ (saver.getIntervalMilliseconds(), 5 * 60000);
    EXPECT_FALSE (VezuSettings::Data::getFileForSetting ("OtherSettings").exists());
}

TEST (ToggleButtonListRow, BitsOfTheMaskSwitchTheButtons)
{
    struct Recorder : ToggleButtonList::Listener
    {
        void toggleButtonWasClicked (ToggleButtonList*, int i, bool v) override { clicks.add ({ i, v }); }
        juce::Array<std::pair<int, bool>> clicks;
    } recorder;

    ToggleButtonList list ({ "One", "Two", "Three" }, &recorder);
    list.resized();
    EXPECT_EQ (list.getHeight(), 84);
    EXPECT_EQ (list.getButton (1)->getY(), 28);
    EXPECT_EQ (list.getButton (2)->getY(), 56);
    // 5 is binary 101, so buttons 0 and 2 are on and button 1 is off; the click switches it on and
    // is reported as { 1, true }. A single entry also shows that setValue had reported nothing by
    // then.
    list.setValue (5, true);
    list.getButton (1)->triggerClick();
    test::pumpUntil ([&] { return !recorder.clicks.isEmpty(); });
    ASSERT_EQ (recorder.clicks.size(), 1);
    EXPECT_EQ (recorder.clicks[0], std::make_pair (1, true));

    // 5 is binary 101: without bit 0 it is 100, or 4, and with bit 1 it is 111, or 7. A negative
    // mask shows the bits of its magnitude, so -5 has button 2 on; switching that off leaves a
    // magnitude of 1 with the sign kept, -1. In the last case bit 40, which has no button, must
    // survive the change.
    const struct
    {
        juce::int64 stored;
        int button;
        juce::int64 after;
    } cases[] = { { 5, 0, 4 }, { 5, 1, 7 }, { -5, 2, -1 }, { (juce::int64) 1 << 40, 0, ((juce::int64) 1 << 40) | 1 } };

    for (const auto& c : cases)
    {
        juce::Value v (c.stored);
        ToggleButtonListPropertyComponent row ("Midi Input", v, { "A", "B", "C" });
        EXPECT_EQ (row.getPreferredHeight(), 84);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (row.getList().getButton (i)->getToggleState(), ((std::abs (c.stored) >> i) & 1) != 0);

        // The state is flipped silently and the handler called by hand, so it runs exactly once
        // and no messages have to be pumped.
        row.getList().getButton (c.button)->setToggleState (!row.getList().getButton (c.button)->getToggleState(),
                                                            juce::dontSendNotification);
        row.toggleButtonWasClicked (&row.getList(), c.button, row.getList().getButton (c.button)->getToggleState());
        EXPECT_EQ ((juce::int64) v.getValue(), c.after) << c.stored;
    }
}

TEST (FileNameRow, TakesOnlyEmptyTextOrAnExistingAbsolutePath)
{
    const test::ScopedTemporaryHome home;
    const auto folder = home.home.getChildFile ("samples");
    const auto file = home.home.getChildFile ("editor.sh");
    folder.createDirectory();
    file.replaceWithText ("#!/bin/sh\n");

    for (const int mode : { FileNameValuePropertyComponent::folderMode, FileNameValuePropertyComponent::fileMode })
    {
        juce::Value v ("/before");
        FileNameValuePropertyComponent row ("Path", v, mode);
        EXPECT_EQ (row.getEditor().getText(), "/before");

        row.updateFromText ("relative/dir");
        EXPECT_EQ (v.toString(), "/before");
        row.updateFromText (home.home.getChildFile ("missing").getFullPathName());
        EXPECT_EQ (v.toString(), "/before");

        // The file exists, yet folder mode refuses it and the value stays as it was. The folder
        // below is taken in both modes.
        row.updateFromText (file.getFullPathName());
        EXPECT_EQ (v.toString(), mode == FileNameValuePropertyComponent::fileMode ? file.getFullPathName() : "/before");

        row.updateFromText (folder.getFullPathName());
        EXPECT_EQ (v.toString(), folder.getFullPathName());

        // v holds the folder's path by now, so its change to empty shows that the return key in
        // the editor leads to an update as well.
        row.getEditor().setText ("", juce::dontSendNotification);
        row.getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        test::pumpUntil ([&] { return v.toString().isEmpty(); });
        EXPECT_EQ (v.toString(), "");
    }
}

TEST_F (SettingsWindow, TheWindowAndAToggleRowDrawAsTheirReferences)
{
    auto& w = open();
    w.resized();
    test::expectMatchesReference (settingWindowsRender (w), settingWindowsReferenceFolder, "window", 0.002, 24, 1);

    // Every on/off row is a tick box labelled "Enabled", with no tooltip of its own.
    juce::Array<juce::ToggleButton*> ticks;
    // A std::function, because the lambda calls itself and needs a name of known type for that.
    // Filtering by text leaves out toggle buttons that are labelled otherwise.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* t = dynamic_cast<juce::ToggleButton*> (child); t != nullptr && t->getButtonText() == "Enabled")
                ticks.add (t);
            collect (*child);
        }
    };
    collect (w);
    // Guards the loop below, which would pass without checking anything if no tick box were found.
    ASSERT_GT (ticks.size(), 3);

    for (auto* t : ticks)
        EXPECT_EQ (t->getTooltip(), juce::String());

    juce::Value v ((juce::int64) 5);
    ToggleButtonListPropertyComponent row ("Midi Input", v, { "Port A", "Port B", "Port C" });
    row.setSize (400, row.getPreferredHeight());
    // The row has no property panel around it here, so the list is placed by hand in the 250 px
    // right of x = 150. The mask 5 has ports A and C on.
    row.getList().setBounds (150, 0, 250, row.getList().getHeight());
    auto img = vezu::test::renderComponent (row, juce::Colour (0xff444444));
    test::expectMatchesReference (img, settingWindowsReferenceFolder, "toggle-row", 0.002, 24, 1);
}

TEST_F (SettingsWindow, UnderTheFrontendLookAndFeelTheWindowStillMatches)
{
    ScriptingObjects::ScriptedLookAndFeel::Laf laf (mc->controller());
    // Set before open(), so that the window is built under this look. laf lives on the stack, so
    // the window has to be closed and JUCE's own default put back, which nullptr does, before laf
    // is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    {
        auto& w = open();
        w.resized();
        test::expectMatchesReference (settingWindowsRender (w), settingWindowsReferenceFolder, "window-frontend-look",
                                      0.002, 24, 1);
        close();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (SettingsWindow, TheProjectDocumentationLiesInTheSettingsFolder)
{
    const ProjectDocDatabaseHolder holder (mc->controller());
    EXPECT_EQ (holder.getDocumentationFolder(), home.settingsFolder().getChildFile ("Documentation"));
    EXPECT_EQ (holder.getDatabaseRootDirectory(), holder.getDocumentationFolder());
    EXPECT_TRUE (holder.usesCompressedDatabase());
    EXPECT_EQ (holder.getBaseUrl(), DocumentationSettings::getBaseAddress());

    // A missing folder is an empty database: a parser set up by it still parses.
    MarkdownParser parser ("See [the manual](/manual)");
    holder.setupContentProcessor (parser);
    parser.parse();
    EXPECT_TRUE (parser.getParseResult().wasOk());

    // The main controller makes its holder once, through the factory, and it is built at once.
    EXPECT_EQ (mc->getProjectDocHolder(), nullptr);
    mc->setProjectDocHolderFactory (&ProjectDocDatabaseHolder::create);
    auto* made = mc->getProjectDocHolder();
    ASSERT_NE (dynamic_cast<ProjectDocDatabaseHolder*> (made), nullptr);
    EXPECT_EQ (mc->getProjectDocHolder(), made);
    EXPECT_TRUE (made->isCachedContentMissing());
    EXPECT_EQ (made->getDatabase().getFlatList().size(), 1);
}

} // namespace vezu
