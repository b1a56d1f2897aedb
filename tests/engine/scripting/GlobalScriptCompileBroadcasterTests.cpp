/*
 * Tests the script compile broadcaster alone, then the same services through a headless main
 * controller: who hears of a compile, how long file records and web view data live, what a save
 * writes, and how includes and settings are looked up. The notification test lets its listeners
 * and the broadcaster's hook append to one shared log, so a single joined string shows both the
 * receivers and their order. The save and settings tests work on real files in a temporary folder,
 * which they delete as their last step.
 */
#include "engine/EngineTestSupport.h"
#include "engine/MainController.h"
#include "engine/settings/GlobalSettingManager.h"
#include "engine/webview/WebViewData.h"
#include "support/ExternalScripts.h"

namespace vezu
{

namespace
{

// Keeps a reference to the log, so the log must outlive the listener. The script pointer is
// ignored, which lets the test notify with a null script.
struct RecordingListener : public GlobalScriptCompileListener
{
    RecordingListener (juce::StringArray& l, juce::String n) : log (l), name (std::move (n)) {}
    void onScriptCompiled (CompilableScript*) override { log.add (name); }

    juce::StringArray& log;
    juce::String name;
};

// The flag can be flipped between two notifications, so one object plays both an ordinary script
// and the front interface.
struct StandInScript : public CompilableScript
{
    void compileScriptAgain() override {}
    bool isFrontInterfaceScript() const override { return frontInterface; }
    bool frontInterface = false;
};

// Writes the hook's call into the same log as the listeners, which makes its place before them
// visible.
struct HookedBroadcaster : public GlobalScriptCompileBroadcaster
{
    void interfaceScriptCompiled() override { log.add ("interface"); }
    juce::StringArray log;
};

} // namespace

TEST (GlobalScriptCompileBroadcaster, ListenersAreToldOnceEachFirstListFirstAndDeadOnesDropped)
{
    HookedBroadcaster b;
    auto& log = b.log;
    RecordingListener first (log, "first"), second (log, "second");
    auto gone = std::make_unique<RecordingListener> (log, "gone");

    // Added before "first" but with false, and still told after it: the flag picks the list, and
    // the list passed as true goes first.
    b.addScriptCompileListener (&second, false);
    b.addScriptCompileListener (&first, true);
    // A second registration in the same list must not lead to a second call.
    b.addScriptCompileListener (&first, true);
    b.addScriptCompileListener (gone.get(), true);
    // Destroyed without being removed. The broadcaster still has it registered and must skip it
    // instead of calling a dead object.
    gone.reset();

    StandInScript script;
    b.notifyScriptCompiled (&script);
    EXPECT_EQ (log.joinIntoString (","), "first,second");

    log.clear();
    script.frontInterface = true;
    b.notifyScriptCompiled (&script);
    EXPECT_EQ (log.joinIntoString (","), "interface,first,second");

    log.clear();
    // Switching messages off silences the listeners only; the interface hook still runs.
    b.setShouldSendCompileMessages (false);
    b.notifyScriptCompiled (&script);
    EXPECT_EQ (log.joinIntoString (","), "interface");

    // In both lists, removed from both.
    log.clear();
    b.setShouldSendCompileMessages (true);
    b.addScriptCompileListener (&first, false);
    // One removal has to clear both entries. The null script that follows also shows that the
    // interface hook is not run without a script, since the log holds just "second".
    b.removeScriptCompileListener (&first);
    b.notifyScriptCompiled (nullptr);
    EXPECT_EQ (log.joinIntoString (","), "second");
}

TEST (GlobalScriptCompileBroadcaster, OneRecordPerFileAndOutOfRangeIndexesAreHarmless)
{
    GlobalScriptCompileBroadcaster b;
    const juce::File a ("/tmp/orvallis-test/a.js"), upper ("/tmp/orvallis-test/A.js");

    auto r1 = b.getExternalScriptFile (a);
    EXPECT_EQ (b.getExternalScriptFile (a), r1);
    EXPECT_EQ (b.findOrAddExternalScriptFile (a), r1);
    // With false the lookup creates nothing, so b.js does not count towards the two records
    // expected below.
    EXPECT_EQ (b.getExternalScriptFile (juce::File ("/tmp/orvallis-test/b.js"), false), nullptr);

    // Two files that differ in case are two files here: saving one must never overwrite the other.
    EXPECT_NE (b.getExternalScriptFile (upper), r1);
    EXPECT_EQ (b.getNumExternalScriptFiles(), 2);

    EXPECT_EQ (b.getExternalScriptFile (5), nullptr);
    // Removal ignores an index past the end and a negative one; the count stays at 2.
    b.removeExternalScriptFile (5);
    b.removeExternalScriptFile (-1);
    EXPECT_EQ (b.getNumExternalScriptFiles(), 2);

    // The remaining record moves down, so index 0 now names the upper-case file.
    b.removeExternalScriptFile (0);
    EXPECT_EQ (b.getExternalScriptFile (0)->getFile(), upper);
    // The caller's reference keeps the removed record alive.
    EXPECT_EQ (r1->getFile(), a);

    b.clearExternalScriptFiles();
    EXPECT_EQ (b.getNumExternalScriptFiles(), 0);
}

// The web views' data lives with the broadcaster: one object per id until the list is cleared;
// a view that still holds its object keeps it.
TEST (GlobalScriptCompileBroadcaster, KeepsOneWebViewDataPerIdUntilCleared)
{
    GlobalScriptCompileBroadcaster b;
    b.setWebViewRoot ("/tmp/orvallis-test");

    auto& first = b.findOrAddWebViewData ("view");
    EXPECT_EQ (&b.findOrAddWebViewData ("view"), &first);
    EXPECT_NE (&b.findOrAddWebViewData ("other"), &first);

    // Takes a share in the object before the list is cleared; without it, the reference "first"
    // would be the only thing left and would dangle.
    WebViewData::Ptr held (&first);
    held->setIndexFile ("/held.html");
    b.clearWebViewData();

    // The held object is still alive, so its address cannot be reused and different addresses
    // really mean a new object.
    EXPECT_NE (&b.findOrAddWebViewData ("view"), held.get());
    EXPECT_EQ (held->getIndexFile(), "/held.html");
}

TEST (MainControllerScripting, SavingWritesFileRecordsAndDropsMissingOnes)
{
    test::HeadlessMainController mc;
    const auto folder = juce::File::createTempFile ("scripts");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const auto kept = folder.getChildFile ("kept.js");
    const auto embedded = folder.getChildFile ("embedded.js");
    ASSERT_TRUE (kept.replaceWithText ("old"));
    ASSERT_TRUE (embedded.replaceWithText ("on disk"));

    // Two missing files are registered one after the other on purpose of position: a loop that
    // removes by rising index without stepping back would pass over the second.
    mc.getExternalScriptFile (folder.getChildFile ("missing1.js"));
    mc.getExternalScriptFile (folder.getChildFile ("missing2.js"));
    auto keptRecord = mc.getExternalScriptFile (kept);
    // A record with an empty path has no file to write to and is dropped as well, leaving two of
    // the five.
    mc.getExternalScriptFile (juce::File());
    auto embeddedRecord = mc.getExternalScriptFile (embedded);
    embeddedRecord->setResourceType (ExternalScriptFile::ResourceType::EmbeddedInSnippet);

    // The CRLF given here reaches the disk as a single LF.
    keptRecord->getFileDocument().replaceAllContent ("line1\r\nline2");
    embeddedRecord->getFileDocument().replaceAllContent ("in memory");

    mc.saveExternalScriptFiles();

    ASSERT_EQ (mc.getNumExternalScriptFiles(), 2);
    // The surviving records are the same objects in their old order, so references held by callers
    // stay valid.
    EXPECT_EQ (mc.getExternalScriptFile (0), keptRecord);
    EXPECT_EQ (mc.getExternalScriptFile (1), embeddedRecord);
    EXPECT_EQ (kept.loadFileAsString(), "line1\nline2");
    // A save also resets the document's change state and takes over the file's new modification
    // time, so the record matches the disk afterwards.
    EXPECT_FALSE (keptRecord->getFileDocument().hasChangedSinceSavePoint());
    EXPECT_EQ (keptRecord->getLastModificationTime(), kept.getLastModificationTime().toMilliseconds());
    // An embedded record survives the save, but its in-memory text is not written over the file.
    EXPECT_EQ (embedded.loadFileAsString(), "on disk");

    folder.deleteRecursively();
}

TEST (MainControllerScripting, EmbeddedIncludesResolveDeviceAndBackslashes)
{
    test::HeadlessMainController mc;
    // The first name is stored with backslashes and requested with forward slashes, and {DEVICE}
    // resolves to Desktop here. Of two entries with the same name, the earlier one wins.
    mc.setExternalScriptData (test::externalScripts ({ { "ui\\Desktop\\layout.js", "desktop layout" },
                                                       { "lib/helpers.js", "first" },
                                                       { "lib/helpers.js", "second" } }));

    EXPECT_EQ (mc.getEmbeddedScriptContent ("ui/{DEVICE}/layout.js"), "desktop layout");
    EXPECT_EQ (mc.getEmbeddedScriptContent ("ui/Desktop/layout.js"), "desktop layout");
    EXPECT_EQ (mc.getEmbeddedScriptContent ("lib/helpers.js"), "first");
    EXPECT_EQ (mc.getEmbeddedScriptContent ("lib/missing.js"), "");
}

TEST (MainControllerScripting, SettingsReadStoredValuesOrDefaultsWithTheirFloors)
{
    test::HeadlessMainController mc;

    // Without settings data: the built-in defaults.
    EXPECT_FALSE (mc.readCallstackSetting());
    EXPECT_DOUBLE_EQ (mc.readCompileTimeoutSetting(), 5.0);
    EXPECT_FLOAT_EQ (mc.readCodeFontSizeSetting(), 17.0f);
    EXPECT_EQ ((int) mc.getSettingValue (VezuSettings::Ids::AutosaveInterval), 5);

    // The manager writes its file when it goes: into a folder of the test's own.
    const auto folder = juce::File::createTempFile ("settings");
    GlobalSettingManager::setSettingsDirectoryForTesting (folder);
    auto settingsHolder = std::make_unique<GlobalSettingManager>();
    auto& settings = *settingsHolder;
    settings.initialiseSettingsData (&mc);
    mc.setGlobalSettings (&settings);

    // Writes one value the way the settings tree holds it: a child named after the id, with the
    // value as a property. The child is reused if it exists.
    auto store = [&] (const juce::Identifier& id, const juce::var& v)
    {
        auto group = settings.getSettingsObject()->getSettingsTree().getChild (0);
        auto child = group.getOrCreateChildWithName (id, nullptr);
        child.setProperty (VezuSettings::Ids::value, v, nullptr);
    };

    store (VezuSettings::Ids::EnableCallstack, "Yes");
    // Below the floor: 0.5 is read back as 2.0, just as the font size 9 becomes 14.
    store (VezuSettings::Ids::CompileTimeout, 0.5);
    store (VezuSettings::Ids::CodeFontSize, 9);
    store ("Samplerate", "44100");

    EXPECT_TRUE (mc.readCallstackSetting());
    EXPECT_DOUBLE_EQ (mc.readCompileTimeoutSetting(), 2.0);
    EXPECT_FLOAT_EQ (mc.readCodeFontSizeSetting(), 14.0f);
    EXPECT_EQ (mc.getSettingValue ("Samplerate"), juce::var ("44100"));
    EXPECT_TRUE (mc.getSettingValue ("Unknown").isVoid());

    // The order matters: the controller lets go of the settings before they are destroyed, the
    // manager writes its file while the test folder is still set, and only then are the directory
    // reset and the folder deleted.
    mc.setGlobalSettings (nullptr);
    settingsHolder.reset();
    GlobalSettingManager::setSettingsDirectoryForTesting ({});
    folder.deleteRecursively();
}

} // namespace vezu
