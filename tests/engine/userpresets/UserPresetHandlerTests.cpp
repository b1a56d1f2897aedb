// The user preset handler of a headless main controller: stepping through the folder, saving
// beside existing notes and tags, restoring registered state managers, refusing bad files.

#include "engine/CodeHandler.h"
#include "engine/MainController.h"
#include "engine/SampleManager.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScopedTemporaryHome.h"
#include "support/SimulatedAudioThread.h"

#include "engine/userpresets/PresetTagDatabase.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "engine/userpresets/UserPresetHelpers.h"
#include "pools/ids/SharedIdentifiers.h"
#include "engine/expansions/ExpansionHandler.h"
#include "processors/midi/MidiProcessor.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/state/ModuleStateTree.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <optional>
#include <type_traits>

namespace vezu::test
{
namespace
{
/** Records what a preset gave it. */
struct RecordingStateManager final : public UserPresetStateManager
{
    juce::ValueTree exportAsValueTree() const override
    {
        juce::ValueTree v ("Recorder");
        v.setProperty ("value", value, nullptr);
        return v;
    }

    void restoreFromValueTree (const juce::ValueTree& v) override { value = v.getProperty ("value"); }
    juce::Identifier getUserPresetStateId() const override { return "Recorder"; }
    void resetUserPresetState() override { value = "default"; }

    juce::var value{ "initial" };
};

// The manager's own save and restore: appended last; restored from its child, else reset.
TEST (UserPresetStateManager, SavesAsTheLastChildAndRestoresOrResets)
{
    RecordingStateManager m;
    m.value = "saved";

    juce::ValueTree preset ("Preset");
    preset.appendChild (juce::ValueTree ("Other"), nullptr);
    m.saveUserPreset (preset);
    ASSERT_EQ (preset.getNumChildren(), 2);
    EXPECT_EQ (preset.getChild (1)["value"].toString(), "saved");

    juce::ValueTree invalid;
    m.saveUserPreset (invalid);
    EXPECT_FALSE (invalid.isValid());

    const struct
    {
        juce::ValueTree tree;
        const char* value;
    } cases[] = {
        { preset, "saved" },
        { juce::ValueTree ("Preset"), "default" },
        { juce::ValueTree(), "default" },
    };

    for (const auto& c : cases)
    {
        m.value = "before";
        EXPECT_TRUE (m.restoreUserPreset (c.tree));
        EXPECT_EQ (m.value.toString(), c.value);
    }
}

/** Records what the handler told it; may rewrite loads and hand over custom data. */
struct RecordingListener final : public UserPresetHandler::Listener
{
    void presetChanged (const juce::File& f) override { changed.add (f); }
    void presetSaved (const juce::File& f) override { saved.add (f); }
    void presetListUpdated() override { ++listUpdates; }

    juce::ValueTree prePresetLoad (const juce::ValueTree& preset, const juce::File&) override
    {
        auto copy = preset.createCopy();

        if (auto r = copy.getChildWithName ("Recorder"); r.isValid() && rewriteTo.has_value())
            r.setProperty ("value", *rewriteTo, nullptr);

        return copy;
    }

    juce::var saveCustomUserPreset (const juce::String&) override { return customOut; }
    void loadCustomUserPreset (const juce::var& v) override { customIn = v; }

    juce::Array<juce::File> changed, saved;
    int listUpdates = 0;
    std::optional<int> rewriteTo;
    juce::var customOut, customIn;
};

class UserPresetHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handler.setUserPresetFolder (folder.getFile());

        for (auto* name : { "A/One", "A/Two", "B/Three" })
            write (name, "<Preset/>");
    }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto f = folder.getFile().getChildFile (name + ".preset");
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    juce::String currentName() const
    {
        return handler.getCurrentlyLoadedFile()
            .getRelativePathFrom (folder.getFile())
            .upToFirstOccurrenceOf (".", false, false);
    }

    HeadlessModuleHost mc;
    UserPresetHandler& handler = mc.getUserPresetHandler();
    juce::TemporaryFile folder{ "presets" };
};

TEST_F (UserPresetHandlerTest, StepsWrapAroundTheSortedListOrStayInTheCurrentFolder)
{
    const struct
    {
        bool next, stayInFolder;
        const char* expected;
    } steps[] = { { true, false, "A/One" }, // no current file: the first
                  { false, false, "B/Three" }, { true, false, "A/One" },
                  { true, false, "A/Two" },    { true, true, "A/One" }, // only A's presets
                  { false, true, "A/Two" } };

    for (const auto& s : steps)
    {
        EXPECT_TRUE (handler.incPreset (s.next, s.stayInFolder).wasOk());
        EXPECT_EQ (currentName(), s.expected);
    }

    // Without a current file both directions give the first.
    for (const auto next : { true, false })
    {
        handler.setCurrentlyLoadedFile ({});
        EXPECT_TRUE (handler.incPreset (next, false).wasOk());
        EXPECT_EQ (currentName(), "A/One") << (next ? "next" : "previous");
    }

    // A current file that is gone counts as none.
    for (const auto next : { true, false })
    {
        handler.setCurrentlyLoadedFile (folder.getFile().getChildFile ("Gone.preset"));
        EXPECT_TRUE (handler.incPreset (next, false).wasOk());
        EXPECT_EQ (currentName(), "A/One") << (next ? "next" : "previous");
    }

    // One that is there but not listed (no valid preset): forward gives the first, back the last.
    const auto unlisted = write ("Broken", "<Preset");

    for (const auto& [next, expected] : { std::pair{ true, "A/One" }, std::pair{ false, "B/Three" } })
    {
        handler.setCurrentlyLoadedFile (unlisted);
        EXPECT_TRUE (handler.incPreset (next, false).wasOk());
        EXPECT_EQ (currentName(), expected);
    }
}

// Only valid presets are stepped through, in path order ignoring case; a list of one loads
// nothing; the installed expansions' presets follow the user's, and stepping into one makes its
// expansion the current one.
TEST_F (UserPresetHandlerTest, StepsSkipInvalidFilesFollowWithExpansionsAndStopAtOneEntry)
{
    ScopedTemporaryHome home;
    write ("a/four", "<Preset/>");
    write (".hidden", "<Preset/>");
    write ("Needs", "<Preset RequiredExpansions=\"Missing\"/>");

    auto& expansions = *mc.host()->getExpansionHandler();
    expansions.setExpansionType ("FilesOnly");
    auto pack = expansions.getExpansionFolder().getChildFile ("Pack");
    pack.getChildFile ("expansion_info.xml").create();
    pack.getChildFile ("expansion_info.xml").replaceWithText ("<ExpansionInfo Name=\"Pack\"/>");
    const auto inPack = pack.getChildFile ("UserPresets/Bank/X.preset");
    inPack.getParentDirectory().createDirectory();
    inPack.replaceWithText ("<Preset/>");
    ASSERT_TRUE (expansions.createAvailableExpansions());
    ASSERT_EQ (expansions.getNumExpansions(), 1);

    const struct
    {
        bool next, stayInFolder;
        const char* expected; // relative to the user presets, or "X" for the expansion's
        bool inExpansion;
    } steps[] = {
        { true, false, "a/four", false }, // no current file: the first, ignoring case
        { true, false, "A/One", false },    { true, false, "A/Two", false },
        { true, false, "B/Three", false },  { true, false, "X", true }, // the expansion's presets follow
        { true, false, "a/four", false }, // "Needs" wants a missing expansion, ".hidden" is hidden
        { false, false, "X", true },        { false, true, "X", true }, // alone in its folder: stays
        { false, false, "B/Three", false },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.expected);
        const auto loadsBefore = handler.getNumLoadsApplied();
        EXPECT_TRUE (handler.incPreset (s.next, s.stayInFolder).wasOk());

        if (s.inExpansion)
            EXPECT_EQ (handler.getCurrentlyLoadedFile(), inPack);
        else
            EXPECT_EQ (currentName(), s.expected);

        EXPECT_EQ (expansions.getCurrentExpansion() != nullptr, s.inExpansion);
        EXPECT_EQ (handler.getNumLoadsApplied() > loadsBefore, s.stayInFolder ? false : true)
            << "a list of one entry loads nothing";
    }
}

// A preset that does not parse is stepped onto (loading nothing, with its error) and past; undone,
// a step goes back to the file it left.
TEST_F (UserPresetHandlerTest, AFileThatDoesNotParseCountsForStepsAndIsSteppedPast)
{
    write ("B/Broken", "<Preset");

    const struct
    {
        bool next;
        const char* expected;
        bool loads;
    } steps[] = {
        { true, "A/One", true },   { true, "A/Two", true },      { true, "B/Broken", false },
        { true, "B/Three", true }, { false, "B/Broken", false }, { false, "A/Two", true },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.expected);
        const auto loadsBefore = handler.getNumLoadsApplied();
        EXPECT_EQ (handler.incPreset (s.next, false).wasOk(), s.loads);
        EXPECT_EQ (currentName(), s.expected);
        EXPECT_EQ (handler.getNumLoadsApplied() > loadsBefore, s.loads);
    }

    handler.setUseUndoForPresetLoading (true);
    auto& undo = *mc.host()->getControlUndoManager();
    undo.clearUndoHistory();
    ASSERT_TRUE (handler.incPreset (false, false).wasOk());
    EXPECT_EQ (currentName(), "A/One");
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (currentName(), "A/Two");
    handler.setUseUndoForPresetLoading (false);
}

// A listener answers both the preset change and the list change (a forgotten list change would
// compile and never rebuild a list); every other notification has its quiet default.
TEST (UserPresetHandlerListener, ThePresetAndTheListChangeMustBeAnsweredTheRestHaveDefaults)
{
    struct OnlyPresetChange : public UserPresetHandler::Listener
    {
        void presetChanged (const juce::File&) override {}
    };

    struct BothChanges final : public OnlyPresetChange
    {
        void presetListUpdated() override {}
    };

    static_assert (std::is_abstract_v<OnlyPresetChange>);
    static_assert (!std::is_abstract_v<BothChanges>);

    BothChanges l;
    const juce::ValueTree preset ("Preset");
    EXPECT_EQ (l.prePresetLoad (preset, {}), preset);
    EXPECT_TRUE (l.saveCustomUserPreset ("Name").isVoid());
    l.presetSaved ({});
    l.loadCustomUserPreset (juce::var (1));
    l.parameterGestureChanged (true, 3);
}

// The project's presets are packed from the folder its handler uses, an expansion's from its own.
TEST (UserPresetHelpersCollect, PacksTheHandlersFolderOrTheExpansions)
{
    ScopedTemporaryHome home;
    RootChainHost mc;
    juce::TemporaryFile folder{ "presets" };
    mc.host()->getUserPresetHandler().setUserPresetFolder (folder.getFile());

    for (auto* path : { "A/One.preset", "A/Two.preset", "B/Three.preset" })
    {
        folder.getFile().getChildFile (path).create();
        folder.getFile().getChildFile (path).replaceWithText ("<Preset/>");
    }

    auto& expansions = *mc.host()->getExpansionHandler();
    expansions.setExpansionType ("FilesOnly");
    auto pack = expansions.getExpansionFolder().getChildFile ("Pack");
    pack.getChildFile ("expansion_info.xml").create();
    pack.getChildFile ("expansion_info.xml").replaceWithText ("<ExpansionInfo Name=\"Pack\"/>");
    pack.getChildFile ("UserPresets/Bank/X.preset").create();
    pack.getChildFile ("UserPresets/Bank/X.preset").replaceWithText ("<Preset/>");
    ASSERT_TRUE (expansions.createAvailableExpansions());
    ASSERT_EQ (expansions.getNumExpansions(), 1);

    const auto names = [] (const juce::ValueTree& tree)
    {
        juce::StringArray found;
        for (const auto& bank : tree)
            for (const auto& preset : bank)
                found.add (bank["FileName"].toString() + "/" + preset["FileName"].toString());
        found.sort (false); // the folder search gives no order of its own
        return found.joinIntoString (",");
    };

    EXPECT_EQ (names (UserPresetHelpers::collectUserPresets (mc.root(), nullptr)), "A/One,A/Two,B/Three");
    EXPECT_EQ (names (UserPresetHelpers::collectUserPresets (mc.root(), expansions.getExpansion (0))), "Bank/X");
}

/** The interface script as far as presets see it: a MIDI module that exports one control. */
struct InterfaceStandIn final : public MidiProcessor, public FrontInterfaceSource
{
    InterfaceStandIn (ModuleHost* mc) : MidiProcessor (mc, "Interface") {}

    juce::Identifier getType() const override { return "ScriptProcessor"; }
    juce::String getDescription() const override { return "interface"; }
    float getAttribute (int) const override { return 0.0f; }
    void applyAttribute (int, float) override {}
    void processEvent (VezuEvent&) override {}

    bool isFrontInterface() const override { return true; }
    juce::ValueTree exportInterfaceState() const override { return juce::ValueTree ("Content"); }
    void restoreInterfaceState (const juce::ValueTree&) override { ++restores; }

    int restores = 0;
};

/** Stands in for the module states a preset stores. */
struct ModulesRecorder final : public UserPresetStateManager
{
    juce::ValueTree exportAsValueTree() const override { return juce::ValueTree ("Modules"); }
    void restoreFromValueTree (const juce::ValueTree& v) override { value = v.getProperty ("value"); }
    juce::Identifier getUserPresetStateId() const override { return "Modules"; }
    void resetUserPresetState() override { value = "reset"; }

    juce::var value{ "initial" };
};

// A module tree without an interface script has no preset: saving writes nothing (and says
// so), loading leaves the module states and the interface as they are. With one, both work.
TEST (UserPresetHandlerInterface, WithoutAnInterfaceScriptNothingIsSavedAndTheModulesStay)
{
    RootChainHost mc;
    auto& handler = mc.getUserPresetHandler();
    juce::TemporaryFile folder ("presets");
    handler.setUserPresetFolder (folder.getFile());
    RecordingListener listener;
    handler.addListener (&listener);
    ModulesRecorder modules;
    handler.addStateManager (&modules);

    const auto stored = folder.getFile().getChildFile ("Stored.preset");
    folder.getFile().createDirectory();
    stored.replaceWithText ("<Preset><Content Processor=\"Interface\"/><Modules value=\"7\"/></Preset>");

    EXPECT_FALSE (handler.createPresetTree().isValid());
    EXPECT_TRUE (handler.savePreset ("Saved").failed());
    EXPECT_FALSE (folder.getFile().getChildFile ("Saved.preset").exists());
    EXPECT_EQ (listener.saved.size(), 1) << "the listeners still hear of the attempt";

    ASSERT_TRUE (handler.loadUserPreset (stored).wasOk());
    EXPECT_EQ (modules.value, juce::var ("initial"));

    // Undoing a load found no preset to go back to: it resets nothing either.
    RecordingStateManager recorder;
    handler.addStateManager (&recorder);
    handler.setUseUndoForPresetLoading (true);
    auto& undo = *mc.host()->getControlUndoManager();
    undo.clearUndoHistory();
    ASSERT_TRUE (handler.loadUserPreset (stored).wasOk());
    EXPECT_EQ (recorder.value, juce::var ("default")) << "the stored preset has no \"Recorder\"";
    recorder.value = "kept";
    EXPECT_TRUE (undo.undo());
    EXPECT_EQ (recorder.value, juce::var ("kept"));
    handler.setUseUndoForPresetLoading (false);
    handler.removeStateManager (&recorder);

    auto* front = new InterfaceStandIn (mc.host());
    mc.root().getMidiProcessorChain()->getHandler()->add (front, nullptr);

    const auto created = handler.createPresetTree();
    EXPECT_TRUE (created.getChildWithName ("Content").isValid());
    EXPECT_EQ (created["Version"].toString(), "1.0.1") << "the product's version, whoever hosts the engine";
    EXPECT_TRUE (handler.savePreset ("Saved").wasOk());
    EXPECT_TRUE (folder.getFile().getChildFile ("Saved.preset").existsAsFile());

    ASSERT_TRUE (handler.loadUserPreset (stored).wasOk());
    EXPECT_EQ (modules.value, juce::var ("7"));
    EXPECT_EQ (front->restores, 1);

    // Controls saved by an interface of another id leave the interface as it is; only a
    // development reader of the console hears whose they are.
    const auto other = folder.getFile().getChildFile ("Other.preset");
    other.replaceWithText ("<Preset><Content Processor=\"OldScript\"/></Preset>");
    auto& console = mc.host()->getConsoleHandler();
    console.drainMessages(); // the refused save above reports itself
    juce::StringArray lines;
    console.setMessageHandler ([&lines] (int, EngineModule*, const juce::String& text) { lines.add (text); });

    for (const auto withReader : { false, true })
    {
        lines.clear();
        console.setShowsScriptReports (withReader);
        ASSERT_TRUE (handler.loadUserPreset (other).wasOk());
        console.drainMessages();
        EXPECT_EQ (front->restores, 1);
        EXPECT_EQ (lines.size(), withReader ? 1 : 0) << lines.joinIntoString ("|");
        EXPECT_EQ (lines.joinIntoString ("|").contains ("holds no controls for the interface \"Interface\"; it "
                                                        "holds those of: OldScript"),
                   withReader);
    }

    console.setShowsScriptReports (false);
    console.setMessageHandler ([] (int, EngineModule*, const juce::String&) {});
    handler.removeStateManager (&modules);
    handler.removeListener (&listener);
}

TEST_F (UserPresetHandlerTest, ManagersAreRestoredFromTheirChildOrReset)
{
    RecordingStateManager manager;
    handler.addStateManager (&manager);
    handler.addStateManager (&manager);

    EXPECT_TRUE (handler.loadUserPreset (write ("With", "<Preset><Recorder value=\"7\"/></Preset>")).wasOk());
    EXPECT_EQ (manager.value, juce::var ("7"));

    EXPECT_TRUE (handler.loadUserPreset (folder.getFile().getChildFile ("A/One.preset")).wasOk());
    EXPECT_EQ (manager.value, juce::var ("default"));

    // Saving writes the managers' states (the module state manager has none here), beside the
    // current file.
    manager.value = 11;
    EXPECT_TRUE (handler.savePreset ("Saved").wasOk());
    const auto xml = juce::parseXML (folder.getFile().getChildFile ("A/Saved.preset"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("Recorder")->getIntAttribute ("value"), 11);

    handler.removeStateManager (&manager);
}

// A state manager that throws ends the load with an error on the console; the listeners still
// hear of the load, the preload deferral ends and the thread is no longer marked as loading.
TEST_F (UserPresetHandlerTest, ALoadEndedByAnErrorIsReportedAndStillEndsThePreloadState)
{
    struct ThrowingStateManager final : public UserPresetStateManager
    {
        juce::ValueTree exportAsValueTree() const override { return juce::ValueTree ("Thrower"); }
        void restoreFromValueTree (const juce::ValueTree&) override { throw std::runtime_error ("damaged"); }
        juce::Identifier getUserPresetStateId() const override { return "Thrower"; }
        void resetUserPresetState() override {}
    } thrower;

    RecordingListener listener;
    handler.addStateManager (&thrower);
    handler.addListener (&listener);

    const auto f = write ("Broken", "<Preset><Thrower/></Preset>");
    handler.loadUserPreset (f);

    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.changed.size() == 1; }, 20000));
    EXPECT_FALSE (mc.getSampleManager().isPreloadRefreshDeferred());
    EXPECT_FALSE (handler.isCurrentlyLoadingPreset());
    EXPECT_TRUE (mc.drainConsole().joinIntoString ("|").contains ("1:Loading the user preset failed: damaged"))
        << mc.drainConsole().joinIntoString ("|");

    handler.removeListener (&listener);
    handler.removeStateManager (&thrower);
}

// A module state that throws a text ends only the module part of the load: the states restored
// after it (here an additional state) still come back, and the text reaches the console.
TEST_F (UserPresetHandlerTest, AModuleStateThrowingATextStillLetsTheRestOfThePresetApply)
{
    struct TextThrowingModules final : public UserPresetStateManager
    {
        juce::ValueTree exportAsValueTree() const override { return juce::ValueTree ("Modules"); }
        void restoreFromValueTree (const juce::ValueTree&) override { throw juce::String ("bad module"); }
        juce::Identifier getUserPresetStateId() const override { return UserPresetIds::Modules; }
        void resetUserPresetState() override { throw juce::String ("bad module"); }
    } modules;

    RecordingStateManager recorder;
    handler.addStateManager (&modules);
    handler.addStateManager (&recorder);

    handler.loadUserPreset (write ("Half", "<Preset><Modules/><Recorder value=\"5\"/></Preset>"));

    EXPECT_EQ (recorder.value, juce::var ("5"));
    EXPECT_TRUE (
        mc.drainConsole().joinIntoString ("|").contains ("1:Restoring the preset's modules failed: bad module"));

    handler.removeStateManager (&recorder);
    handler.removeStateManager (&modules);
}

TEST_F (UserPresetHandlerTest, SavingKeepsNotesAndTagsAndAsksBeforeReplacing)
{
    const auto f = write ("Tagged", "<Preset Notes=\"warm and round\" Tags=\"Clean,Jazz\"><Old/></Preset>");

    EXPECT_TRUE (handler.saveUserPresetToFile (f, true).wasOk());
    auto xml = juce::parseXML (f);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("Notes"), "warm and round");
    EXPECT_EQ (xml->getStringAttribute ("Tags"), "Clean,Jazz");
    EXPECT_EQ (xml->getChildByName ("Old"), nullptr);
    EXPECT_EQ (handler.getCurrentlyLoadedFile(), f);

    handler.setOverwriteCheck ([] (const juce::File&) { return false; });
    f.replaceWithText ("<Preset Kept=\"1\"/>");
    EXPECT_TRUE (handler.saveUserPresetToFile (f, true).wasOk());
    EXPECT_EQ (f.loadFileAsString(), "<Preset Kept=\"1\"/>");
}

TEST_F (UserPresetHandlerTest, BadFilesAndNamesChangeNothing)
{
    const auto good = folder.getFile().getChildFile ("A/One.preset");
    ASSERT_TRUE (handler.loadUserPreset (good).wasOk());

    const juce::File bad[] = { write ("Broken", "<Preset"),
                               write ("Text", "plain text"),
                               write ("Unclosed", "<Preset><Content>"),
                               write ("Other", "<Other/>"),
                               folder.getFile().getChildFile ("Missing.preset"),
                               folder.getFile() };

    // The handler writes each failure to the console itself, whoever asked.
    mc.consoleLines().clear();

    for (const auto& f : bad)
    {
        const auto r = handler.loadUserPreset (f);
        EXPECT_TRUE (r.failed()) << f.getFullPathName();
        EXPECT_EQ (handler.getCurrentlyLoadedFile(), good);
        EXPECT_TRUE (mc.drainConsole().contains ("1:" + r.getErrorMessage())) << f.getFullPathName();
    }

    for (auto* name : { "../Outside", "A/../../Outside", "  " })
    {
        const auto r = handler.savePreset (name);
        EXPECT_TRUE (r.failed()) << name;
        EXPECT_TRUE (mc.drainConsole().contains ("1:" + r.getErrorMessage())) << name;
    }

    EXPECT_FALSE (folder.getFile().getParentDirectory().getChildFile ("Outside.preset").exists());
}

TEST_F (UserPresetHandlerTest, AnEmptyNameOverwritesTheCurrentFileAndALaterSaveWaits)
{
    // Without a current file there is nothing to overwrite.
    EXPECT_TRUE (handler.savePreset ({}).failed());

    const auto current = write ("A/Old", "<Preset Marker=\"1\"/>");
    ASSERT_TRUE (handler.loadUserPreset (current).wasOk());
    const auto before = folder.getFile().findChildFiles (juce::File::findFiles, true, "*.preset").size();

    ASSERT_TRUE (handler.savePreset ({}).wasOk());
    EXPECT_FALSE (current.loadFileAsString().contains ("Marker")) << "written again";
    EXPECT_EQ (folder.getFile().findChildFiles (juce::File::findFiles, true, "*.preset").size(), before);
    EXPECT_EQ (handler.getCurrentlyLoadedFile(), current);

    // A later save writes nothing at once.
    const auto later = folder.getFile().getChildFile ("A/Later.preset");
    handler.savePresetLater ("Later");
    EXPECT_FALSE (later.existsAsFile());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return later.existsAsFile(); }));
}

TEST_F (UserPresetHandlerTest, AListenerAddedTwiceHearsTwiceAndGoesAtOnce)
{
    RecordingListener listener;
    handler.addListener (&listener);
    handler.addListener (&listener);

    const auto f = folder.getFile().getChildFile ("A/One.preset");
    ASSERT_TRUE (handler.loadUserPreset (f).wasOk());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.changed.size() == 2; }));

    handler.removeListener (&listener);
    ASSERT_TRUE (handler.loadUserPreset (folder.getFile().getChildFile ("A/Two.preset")).wasOk());
    runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_EQ (listener.changed.size(), 2);
}

TEST_F (UserPresetHandlerTest, TheWrittenFileKeepsNotesAndTagsAndHasNoCarriageReturn)
{
    const auto f = folder.getFile().getChildFile ("Tagged.preset");
    ASSERT_TRUE (handler.saveUserPresetToFile (f, false).wasOk());

    auto xml = juce::parseXML (f);
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("Notes"));
    EXPECT_FALSE (xml->hasAttribute ("Tags"));

    ASSERT_TRUE (UserPresetHelpers::writeNotes (f, "line one\r\nline two").wasOk());
    ASSERT_TRUE (UserPresetHelpers::writeTags (f, { "Clean", "Jazz" }).wasOk());
    ASSERT_TRUE (handler.saveUserPresetToFile (f, false).wasOk());

    const auto text = f.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE (text.containsChar ('\r'));
    // The notes keep their own line ends, written as references.
    EXPECT_EQ (UserPresetHelpers::readNotes (f), "line one\r\nline two");
    EXPECT_EQ (UserPresetHelpers::readTags (f), juce::StringArray ({ "Clean", "Jazz" }));

    // Tags are read as text: an empty piece stays, a file without tags has none.
    EXPECT_EQ (UserPresetHelpers::readTags (write ("Gaps", "<Preset Tags=\"a;;b\"/>")),
               juce::StringArray ({ "a", "", "b" }));
    EXPECT_TRUE (UserPresetHelpers::readTags (write ("None", "<Preset/>")).isEmpty());
    EXPECT_TRUE (UserPresetHelpers::readTags (folder.getFile()).isEmpty());
    EXPECT_TRUE (UserPresetHelpers::readNotes (folder.getFile().getChildFile ("Missing.preset")).isEmpty());
}

TEST_F (UserPresetHandlerTest, AFailedWriteKeepsTheOldFile)
{
    // A folder where the temporary file would go cannot be replaced by the target.
    const auto blocker = folder.getFile().getChildFile ("Blocked.preset");
    blocker.createDirectory();
    blocker.getChildFile ("inside").replaceWithText ("x");

    EXPECT_TRUE (handler.saveUserPresetToFile (blocker, true).failed());
    EXPECT_TRUE (blocker.isDirectory());
    EXPECT_NE (handler.getCurrentlyLoadedFile(), blocker);

    juce::XmlElement xml ("Preset");
    EXPECT_TRUE (UserPresetHelpers::writePresetXml (xml, blocker).failed());
    EXPECT_TRUE (blocker.getChildFile ("inside").existsAsFile());

    // Nothing is left behind beside the target.
    for (const auto& c : folder.getFile().findChildFiles (juce::File::findFiles, false, "*"))
        EXPECT_FALSE (c.getFileName().startsWithChar ('.')) << c.getFileName();
}

TEST_F (UserPresetHandlerTest, SaveTakesPlainNamesBesideTheCurrentFileAndPathsFromThePresetFolder)
{
    RecordingListener listener;
    handler.addListener (&listener);

    const struct
    {
        const char* name;
        bool accepted;
    } names[] = { { "Warm Tube", true }, { "../Up", false },    { "a\\b", false },
                  { "x\x01y", false },   { "", true },          { "   ", false },
                  { "..", false },       { "Crunch.v2", true }, { "/etc/passwd", false },
                  { "a//b", false },     { "a/", false },       { "a/../b", false },
                  { "a/ /b", false },    { "a/b", true } };

    for (const auto& n : names)
        EXPECT_EQ (handler.savePreset (n.name).wasOk(), n.accepted) << n.name;

    // Without a current file into the preset folder; then beside the current file.
    EXPECT_TRUE (folder.getFile().getChildFile ("Warm Tube.preset").existsAsFile());
    EXPECT_TRUE (folder.getFile().getChildFile ("Crunch.v2.preset").existsAsFile());
    EXPECT_EQ (handler.getCurrentlyLoadedFile(), folder.getFile().getChildFile ("a/b.preset"));

    ASSERT_TRUE (handler.loadUserPreset (folder.getFile().getChildFile ("B/Three.preset")).wasOk());
    ASSERT_TRUE (handler.savePreset ("Beside").wasOk());
    EXPECT_TRUE (folder.getFile().getChildFile ("B/Beside.preset").existsAsFile());

    // A path names its folders from the preset folder, not from the current file's.
    ASSERT_TRUE (handler.savePreset ("C/Deep").wasOk());
    EXPECT_TRUE (folder.getFile().getChildFile ("C/Deep.preset").existsAsFile());

    // Every save is told on the saving thread with the current file (the empty name wrote the
    // current one again); a refused name saves nothing.
    EXPECT_EQ (listener.saved.size(), 6);
    EXPECT_EQ (listener.saved.getLast(), folder.getFile().getChildFile ("C/Deep.preset"));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.listUpdates == 6 && listener.changed.size() == 1; }));

    handler.removeListener (&listener);
}

TEST_F (UserPresetHandlerTest, ListenersRewriteLoadsAndHearOfThemOnTheMessageThread)
{
    RecordingStateManager manager;
    RecordingListener listener;
    handler.addStateManager (&manager);
    handler.addListener (&listener);
    listener.rewriteTo = 42;

    const auto f = write ("With", "<Preset><Recorder value=\"7\"/></Preset>");
    ASSERT_TRUE (handler.loadUserPreset (f).wasOk());
    EXPECT_EQ ((int) manager.value, 42);

    // The load was applied on this thread; the message goes out through the dispatcher.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.changed.size() == 1; }));
    EXPECT_EQ (listener.changed[0], f);
    EXPECT_LT (handler.getSecondsSinceLastPresetLoad(), 5.0);

    // A load applied on the sample-loading thread is told once.
    listener.rewriteTo.reset();
    runOnSampleLoadingThread (*mc.host(),
                              [&] {
                                  handler.loadUserPresetFromValueTree (
                                      juce::ValueTree::fromXml ("<Preset><Recorder value=\"3\"/></Preset>"), {});
                              });
    EXPECT_EQ ((int) manager.value, 3);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.changed.size() == 2; }));
    EXPECT_EQ (listener.changed[1], juce::File());

    handler.removeListener (&listener);
    handler.removeStateManager (&manager);
}

TEST_F (UserPresetHandlerTest, ALoadWhileAnotherJobHoldsTheAudioWaitsForTheLoadingThread)
{
    struct ThreadRecorder final : public UserPresetStateManager
    {
        juce::ValueTree exportAsValueTree() const override { return juce::ValueTree ("Recorder"); }
        void restoreFromValueTree (const juce::ValueTree&) override { thread = juce::Thread::getCurrentThreadId(); }
        juce::Identifier getUserPresetStateId() const override { return "Recorder"; }
        void resetUserPresetState() override {}

        std::atomic<juce::Thread::ThreadID> thread{ nullptr };
    } manager;

    handler.addStateManager (&manager);
    const auto preset = juce::ValueTree::fromXml ("<Preset><Recorder value=\"1\"/></Preset>");
    auto& ksh = mc.host()->getKillStateHandler();

    // Before the first block the load is applied at once.
    EXPECT_TRUE (handler.loadPresetTree (preset, {}, {}, false));
    EXPECT_EQ (manager.thread.load(), juce::Thread::getCurrentThreadId());

    SimulatedAudioThread audio (*mc.host());
    audio.render (1);
    const auto ticket = ksh.beginSuspension();
    audio.render (3);
    ASSERT_FALSE (ksh.voicesAreRunning());

    manager.thread = nullptr;
    EXPECT_FALSE (handler.loadPresetTree (preset, {}, {}, false)) << "handed to the loading thread";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return manager.thread.load() != nullptr; }));
    EXPECT_NE (manager.thread.load(), juce::Thread::getCurrentThreadId());

    ksh.endSuspension (ticket);
    audio.render (2);
    handler.removeStateManager (&manager);
}

TEST_F (UserPresetHandlerTest, UndoBringsBackTheStateAndFileALoadReplaced)
{
    RecordingStateManager manager;
    handler.addStateManager (&manager);
    handler.setUseUndoForPresetLoading (true);

    const auto a = write ("A", "<Preset><Recorder value=\"1\"/></Preset>");
    const auto b = write ("B", "<Preset><Recorder value=\"2\"/></Preset>");
    auto& undo = *mc.host()->getControlUndoManager();
    undo.clearUndoHistory();

    ASSERT_TRUE (handler.loadUserPreset (a).wasOk());
    ASSERT_TRUE (handler.loadUserPreset (b).wasOk());
    EXPECT_EQ ((int) manager.value, 2);

    const struct
    {
        bool undoStep;
        int value;
        juce::File file;
    } steps[] = { { true, 1, a }, { false, 2, b }, { true, 1, a }, { true, 0, {} } }; // 0: the start state

    for (const auto& s : steps)
    {
        if (s.undoStep)
            EXPECT_TRUE (undo.undo());
        else
            EXPECT_TRUE (undo.redo());

        if (s.value == 0)
            EXPECT_EQ (manager.value, juce::var ("initial"));
        else
            EXPECT_EQ ((int) manager.value, s.value);

        EXPECT_EQ (handler.getCurrentlyLoadedFile(), s.file);
    }

    // Without undo on, a load leaves no step.
    handler.setUseUndoForPresetLoading (false);
    undo.clearUndoHistory();
    ASSERT_TRUE (handler.loadUserPreset (a).wasOk());
    EXPECT_FALSE (undo.canUndo());

    handler.removeStateManager (&manager);
}

TEST_F (UserPresetHandlerTest, TheCustomDataModelStoresWhatTheListenersHandOver)
{
    RecordingListener first, second;
    handler.addListener (&first);
    handler.addListener (&second);

    // No listener with an object: an empty "CustomJSON" is still stored.
    handler.setUseCustomDataModel (false);
    first.customOut = 5;
    EXPECT_EQ (handler.createPresetTree().getChildWithName ("CustomJSON").getNumProperties(), 0);
    EXPECT_TRUE (handler.isUsingCustomDataModel());

    auto* object = new juce::DynamicObject();
    object->setProperty ("gain", 0.5);
    second.customOut = juce::var (object);

    const auto preset = handler.createPresetTree();
    EXPECT_TRUE (preset.getChildWithName ("CustomJSON").isValid());
    EXPECT_FALSE (preset.getChildWithName ("Content").isValid());

    handler.loadUserPresetFromValueTree (preset, {});
    for (auto* l : { &first, &second })
        EXPECT_EQ ((double) l->customIn["gain"], 0.5);

    handler.removeListener (&first);
    handler.removeListener (&second);
}

// Custom data nested past the JSON reader's limit once overflowed the stack on load.
TEST_F (UserPresetHandlerTest, CustomDataThatIsRefusedReachesNoListenerAndSaysWhy)
{
    RecordingListener listener;
    listener.customIn = "before";
    handler.addListener (&listener);
    handler.setUseCustomDataModel (false);

    for (const auto& text : { juce::String::repeatedString ("[", 100000),
                              "{\"a\":" + juce::String::repeatedString ("[", 60000), juce::String ("{\"gain\": ") })
    {
        SCOPED_TRACE (text.substring (0, 12));
        auto preset = handler.createPresetTree();
        auto custom = preset.getChildWithName ("CustomJSON");
        ASSERT_TRUE (custom.isValid());
        custom.setProperty ("JSON", text, nullptr);
        mc.consoleLines().clear();

        handler.loadUserPresetFromValueTree (preset, {});

        EXPECT_EQ (listener.customIn.toString(), "before");
        const auto console = mc.drainConsole().joinIntoString ("\n");
        EXPECT_TRUE (console.contains ("The preset's custom data is refused: line 1, column ")) << console;
    }

    handler.removeListener (&listener);
}

TEST_F (UserPresetHandlerTest, TheDefaultPresetIsAppliedAndAnswersDefaultValues)
{
    RecordingStateManager manager;
    handler.addStateManager (&manager);
    handler.setCurrentlyLoadedFile (folder.getFile().getChildFile ("A/One.preset"));

    EXPECT_TRUE (handler.getDefaultValue ("Drive").isVoid());

    float value = 5.0f;
    EXPECT_FALSE (handler.getDefaultValueFromPreset (0, value));
    EXPECT_EQ (value, 5.0f);

    handler.initDefaultPresetManager (juce::ValueTree::fromXml (
        "<Preset><Content Processor=\"Interface\"><Control type=\"ScriptSlider\" id=\"Drive\" value=\"-6.0\"/>"
        "</Content><Recorder value=\"9\"/></Preset>"));

    EXPECT_EQ ((int) manager.value, 9);
    EXPECT_EQ (handler.getCurrentlyLoadedFile(), juce::File());
    EXPECT_EQ ((double) handler.getDefaultValue ("Drive"), -6.0);
    EXPECT_TRUE (handler.getDefaultValue ("Unknown").isVoid());

    // With a default preset but no interface control at the index: answered, as 0; the
    // manager's own lookup gives void there, as it does for a control the preset lacks.
    for (const int index : { 0, -1, 1000 })
    {
        EXPECT_TRUE (handler.getDefaultPresetManager()->getDefaultValue (index).isVoid()) << index;
        value = 5.0f;
        EXPECT_TRUE (handler.getDefaultValueFromPreset (index, value)) << index;
        EXPECT_EQ (value, 0.0f) << index;
    }

    // A second initialisation without a tree keeps the first default and applies it again.
    manager.value = 1;
    handler.initDefaultPresetManager ({});
    EXPECT_EQ ((int) manager.value, 9);
    EXPECT_EQ ((double) handler.getDefaultValue ("Drive"), -6.0);

    handler.removeStateManager (&manager);
}

TEST_F (UserPresetHandlerTest, TheTagNamesAreTheProcessWideTagCachesOwn)
{
    juce::SharedResourcePointer<PresetTagDatabase> cache;
    const auto before = cache->getTagNames();

    handler.setTagList ({ "Bass", "Lead" });
    EXPECT_EQ (cache->getTagNames(), juce::StringArray ({ "Bass", "Lead" }));

    cache->setTagNames ({ "Pad" });
    EXPECT_EQ (handler.getTagList(), juce::StringArray ({ "Pad" }));

    cache->setTagNames (before);
}

TEST (UserPresetHandlerStatics, OnlyControlDataTreesAreControlData)
{
    EXPECT_TRUE (UserPresetHandler::isControlDataTree (juce::ValueTree ("ControlData")));

    for (const auto* type : { "Control", "controldata", "Preset" })
        EXPECT_FALSE (UserPresetHandler::isControlDataTree (juce::ValueTree (type))) << type;

    EXPECT_FALSE (UserPresetHandler::isControlDataTree ({}));
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{

// A host restore goes the way of a preset load: the listeners rewrite the tree first (a script's
// preset pre-callback sees it, with the current file), then each state manager takes its child
// or is reset for want of one, "Modules" as well.
TEST_F (UserPresetHandlerTest, AHostRestorePassesTheListenersAndResetsManagersWithoutTheirChild)
{
    struct ChunkRewriter final : public UserPresetHandler::Listener
    {
        void presetChanged (const juce::File&) override {}
        void presetListUpdated() override {}

        juce::ValueTree prePresetLoad (const juce::ValueTree& preset, const juce::File& f) override
        {
            seenType = preset.getType().toString();
            seenFile = f;
            auto copy = preset.createCopy();
            copy.setProperty ("Program", 5, nullptr);
            return copy;
        }

        juce::String seenType;
        juce::File seenFile;
    } rewriter;

    ModulesRecorder modules;
    handler.addStateManager (&modules);
    handler.addListener (&rewriter);
    const auto current = folder.getFile().getChildFile ("A/One.preset");
    handler.setCurrentlyLoadedFile (current);

    struct Case
    {
        const char* name;
        juce::ValueTree chunk;
        juce::var expectedModules;
    };

    const Case cases[] = {
        { "with", juce::ValueTree ("ControlData", {}, { juce::ValueTree ("Modules", { { "value", 3 } }) }), 3 },
        { "without", juce::ValueTree ("ControlData"), "reset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        modules.value = "initial";
        rewriter.seenType = {};

        juce::MemoryOutputStream out;
        c.chunk.writeToStream (out);
        int program = 0;
        ASSERT_TRUE (mc.controller()->restoreStateFromChunk (out.getData(), out.getDataSize(), program).wasOk());

        EXPECT_EQ (rewriter.seenType, "ControlData");
        EXPECT_EQ (rewriter.seenFile, current);
        EXPECT_EQ (program, 5) << "the rewritten tree is the one restored";
        EXPECT_EQ (modules.value, c.expectedModules);
    }

    handler.removeListener (&rewriter);
    handler.removeStateManager (&modules);
}

// A manager deleted without unregistering is no longer counted and takes part in nothing; the
// additional states are those of the managers without a core id.
TEST_F (UserPresetHandlerTest, DeletedManagersLeaveTheListAndAdditionalStatesSkipTheCoreOnes)
{
    const auto before = handler.getNumStateManagers();
    RecordingStateManager kept;
    ModulesRecorder core;
    auto gone = std::make_unique<RecordingStateManager>();

    for (UserPresetStateManager* m :
         { (UserPresetStateManager*) &kept, (UserPresetStateManager*) &core, (UserPresetStateManager*) gone.get() })
        handler.addStateManager (m);

    EXPECT_EQ (handler.getNumStateManagers(), before + 3);
    gone.reset();
    EXPECT_EQ (handler.getNumStateManagers(), before + 2);

    juce::ValueTree preset ("Preset");
    EXPECT_TRUE (handler.processStateManagers (true, preset, UserPresetIds::AdditionalStates));
    EXPECT_EQ (preset.getNumChildren(), 1);
    EXPECT_TRUE (preset.getChildWithName ("Recorder").isValid());
    EXPECT_FALSE (preset.getChildWithName ("Modules").isValid());

    // Restoring a tree without the child resets the manager; saving into no tree adds nothing.
    EXPECT_TRUE (handler.processStateManagers (false, juce::ValueTree ("Preset"), UserPresetIds::AdditionalStates));
    EXPECT_EQ (kept.value, juce::var ("default"));
    EXPECT_EQ (core.value, juce::var ("initial"));
    EXPECT_TRUE (handler.processStateManagers (true, juce::ValueTree(), "Recorder"));

    handler.removeStateManager (&kept);
    handler.removeStateManager (&core);
    EXPECT_EQ (handler.getNumStateManagers(), before);
}

} // namespace vezu::test
