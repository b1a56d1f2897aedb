// Expansions for scripts: the handler object's lookups, switching and callbacks, the reference
// object's data files and lists, and installation from packages with a stand-in archive.

#include "engine/CodeHandler.h"
#include "support/SimulatedAudioThread.h"
#include "control/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "scripting/api/files/ScriptExpansion.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "support/ScopedTemporaryHome.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
/** A package: the metadata block, then whatever the stand-in archive reads. */
void writePackage (const juce::File& f, const juce::String& json, int start = 0, int end = 1)
{
    // A FileOutputStream on an existing file appends to it, so an old package has to be deleted
    // first.
    f.deleteFile();
    juce::FileOutputStream out (f);
    // The metadata lies between two integers, 0 before it and 1 after it. The installation test
    // passes other values to get packages that are refused.
    out.writeInt (start);
    out.write (json.toRawUTF8(), json.getNumBytesAsUTF8());
    // The zero ends the metadata string; write() puts out the JSON bytes without one.
    out.writeByte (0);
    out.writeInt (end);
    out.writeText ("payload", false, false, nullptr);
}

// Fixture with two file-based expansions in a temporary home. Folder and expansion names differ
// (First holds Alpha, Second holds Beta), so a lookup that used the folder name would fail.
struct ScriptExpansions : ::testing::Test
{
    ScriptExpansions()
    {
        handler().setExpansionType ("FilesOnly");
        makePack ("First", "Alpha");
        makePack ("Second", "Beta");
        // The packs must be on disk by now, since this call picks them up. A test that adds a pack
        // later has to call it again.
        handler().createAvailableExpansions();

        // Drops console output; tests that examine it install their own handler.
        mc.getConsoleHandler().setMessageHandler ([] (int, EngineModule*, const juce::String&) {});
    }

    // Assumes that the host has an expansion handler; the pointer is not checked.
    ExpansionHandler& handler() { return *mc.host()->getExpansionHandler(); }

    // Creates the folder with a minimal description file, replacing one that is there, and returns
    // the folder. The name goes into the XML attribute unescaped, so it must hold no quotes or
    // markup.
    juce::File makePack (const juce::String& folder, const juce::String& name)
    {
        auto f = handler().getExpansionFolder().getChildFile (folder);
        f.createDirectory();
        f.getChildFile ("expansion_info.xml").replaceWithText ("<ExpansionInfo Name=\"" + name + "\"/>");
        return f;
    }

    void compile (const juce::String& onInit) { compileScript (script, onInit); }

    // Under the script lock: queued callbacks run on the scripting thread meanwhile.
    juce::var eval (const juce::String& code) { return evaluateLocked (script, code); }

    void run (const juce::String& code) { executeLocked (script, code); }

    // The condition is a script expression, evaluated anew under the script lock on every pass
    // while messages are pumped in between. That is what lets queued callbacks arrive.
    bool waitFor (const juce::String& condition)
    {
        return pumpUntil ([&] { return (bool) eval (condition); });
    }

    // The order matters: the temporary home is in place before the host is built and outlives it,
    // and the script processor, built on the host's controller, is destroyed first.
    ScopedTemporaryHome home;
    RootChainHost mc;
    JavascriptMidiProcessor script{ mc.controller(), "Interface" };
};
} // namespace

TEST_F (ScriptExpansions, TheHandlerListsSwitchesAndUnloadsExpansions)
{
    compile (R"(const var eh = Engine.createExpansionHandler();
                var log = [];
                eh.setErrorFunction(function(m, critical) { log.push("error " + m); });
                eh.setExpansionCallback(function(e) { log.push(typeof e == "object" ? e.getProperties().Name : "none"); });)");

    struct Case
    {
        const char* code;
        const char* expected;
    };

    // The rows run in order and share state: each successful switch sets up the
    // getCurrentExpansion() row after it. Results are compared as text, where a juce::var holding
    // a boolean reads "1" or "0".
    const Case cases[] = {
        { "eh.getExpansionList().length", "2" },
        { "eh.getExpansionList()[0].getProperties().Name", "Alpha" },
        { "eh.getExpansionList()[1].getProperties().Name", "Beta" },
        { "Engine.getExpansionList().length", "2" },
        { "Engine.getExpansionList()[1].getProperties().Name", "Beta" },
        { "eh.getExpansion('alpha') == undefined", "1" },
        { "eh.getExpansion('Beta').getWildcardReference('Images/a.png')", "{EXP::Beta}Images/a.png" },
        { "eh.getExpansion('Beta').getExpansionType()", "0" },
        { "eh.FileBased", "0" },
        { "eh.Intermediate", "1" },
        { "eh.setCurrentExpansion('Nobody')", "0" },
        { "eh.getCurrentExpansion() == undefined", "1" },
        { "eh.setCurrentExpansion('Alpha')", "1" },
        { "eh.getCurrentExpansion().getProperties().Name", "Alpha" },
        { "eh.setCurrentExpansion(eh.getExpansion('Beta'))", "1" },
        { "eh.getCurrentExpansion().getProperties().Name", "Beta" },
        { "eh.setCurrentExpansion(5)", "0" },
        { "eh.getExpansion('Beta').rebuildUserPresets()", "0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (eval (c.code).toString(), c.expected) << c.code;

    // The expansion callback is queued, not run inside setCurrentExpansion(), so the log is
    // awaited.
    EXPECT_TRUE (waitFor ("log.indexOf('Beta') != -1")) << eval ("log.join('|')").toString();

    // Unloading the current one leaves none current; the reference then gives neutral results.
    run ("var beta = eh.getExpansion('Beta'); beta.unloadExpansion();");
    EXPECT_EQ (eval ("eh.getCurrentExpansion() == undefined").toString(), "1");
    EXPECT_EQ (eval ("eh.getExpansionList().length").toString(), "1");
    // The unloaded expansion is set aside rather than forgotten: the list drops from 2 to 1 and
    // this count rises to 1.
    EXPECT_EQ (handler().getNumUnloadedExpansions(), 1);

    // The log is emptied first so that the comparison below can demand exactly one entry.
    run ("log = []; eh.setErrorMessage('hello');");
    EXPECT_TRUE (waitFor ("log.join('|') == 'error hello'")) << eval ("log.join('|')").toString();

    // No allowed type puts every expansion aside, each with its message.
    run ("log = []; eh.setAllowedExpansionTypes([]);");
    // The list is empty as soon as the call returns, while the messages arrive later through the
    // error function and must be awaited.
    EXPECT_EQ (eval ("eh.getExpansionList().length").toString(), "0");
    EXPECT_TRUE (waitFor ("log.indexOf('error Trying to load a FileBased expansion') != -1"))
        << eval ("log.join('|')").toString();
}

TEST_F (ScriptExpansions, BadArgumentsAnswerTheNeutralResultAndOnlyADevelopmentReaderHearsWhy)
{
    compile ("const var eh = Engine.createExpansionHandler();\n"
             "const var alpha = eh.getExpansion('Alpha');");

    // A reference whose expansion has gone, and a damaged data file.
    script.getScriptEngine()->registerNativeObject ("gone",
                                                    juce::var (new ScriptExpansionReference (&script, nullptr)));
    const auto data =
        handler().findExpansionWithName ("Alpha")->getSubDirectory (FileHandlerBase::AdditionalSourceCode);
    // The packs come without a data folder, so it is created before the damaged file is written.
    data.createDirectory();
    data.getChildFile ("broken.json").replaceWithText ("{ not json");

    juce::StringArray lines;
    // The handler refers to the local list of lines, so it has to be replaced before this test
    // returns; the last statement does that.
    mc.getConsoleHandler().setMessageHandler ([&lines] (int, EngineModule*, const juce::String& text)
                                              { lines.add (text); });

    struct Case
    {
        const char* code;
        const char* result;
        const char* message; // nullptr: no line
    };

    // The table is run twice, so no row may spoil the second pass. That is why the allowed types
    // are set to [0], the FileBased value: Alpha stays loaded.
    const Case cases[] = {
        { "eh.setCurrentExpansion('Nobody')", "0", "can't find expansion" },
        { "eh.setCurrentExpansion(5)", "0", "can't find expansion" },
        { "eh.setCurrentExpansion('Alpha')", "1", nullptr },
        { "eh.setCurrentExpansion('')", "1", nullptr },
        { "eh.setAllowedExpansionTypes(0)", "undefined", "Argument must be an array" },
        { "eh.setAllowedExpansionTypes([0])", "undefined", nullptr },
        { "eh.installExpansionFromPackage('x.lwz', 1)", "0", "argument is not a file" },
        { "eh.getExpansionForInstallPackage(3) == undefined", "1",
          "getExpansionForInstallPackage requires a file as parameter" },
        { "alpha.loadDataFile('broken.json') == undefined", "1", "Error at parsing JSON: " },
        { "alpha.loadDataFile('missing.json') == undefined", "1", nullptr },
        { "alpha.setSampleFolder('/tmp')", "0", nullptr },
        { "gone.getSampleMapList() == undefined", "1", "Expansion was deleted" },
        { "gone.getUserPresetList() == undefined", "1", "Expansion was deleted" },
        { "gone.getRootFolder() == undefined", "1", "Expansion was deleted" },
        { "gone.loadDataFile('a.json') == undefined", "1", "Expansion was deleted" },
        { "gone.writeDataFile('a.json', {})", "0", "Expansion was deleted" },
        { "gone.getWildcardReference('a.png')", "", "Expansion was deleted" },
        { "gone.rebuildUserPresets()", "0", "Expansion was deleted" },
        { "gone.getProperties() == undefined", "1", nullptr },
        { "gone.getExpansionType()", "-1", nullptr },
    };

    // The plug-in's console stays empty; a development reader gets one line for each refusal.
    for (const auto withReader : { false, true })
    {
        // Return values must be the same in both passes; only the reported lines may differ.
        mc.getConsoleHandler().setShowsScriptReports (withReader);

        for (const auto& c : cases)
        {
            lines.clear();
            EXPECT_EQ (eval (c.code).toString(), c.result) << c.code;
            // Delivers the messages still queued, so that the lines belong to this row and not to
            // the next one.
            mc.getConsoleHandler().drainMessages();

            if (c.message == nullptr || !withReader)
            {
                EXPECT_TRUE (lines.isEmpty()) << c.code << ": " << lines.joinIntoString ("|");
            }
            else
            {
                // Exactly one line is required, so a refusal that is reported twice fails too.
                EXPECT_TRUE (lines.size() == 1 && lines[0].contains (c.message))
                    << c.code << ": " << lines.joinIntoString ("|");
            }
        }
    }

    mc.getConsoleHandler().setShowsScriptReports (false);
    // Releases the reference to the local list before it goes out of scope.
    mc.getConsoleHandler().setMessageHandler ([] (int, EngineModule*, const juce::String&) {});
}

TEST_F (ScriptExpansions, TheSampleFolderRedirectNamesOnlyAnExistingFolder)
{
    compile ("const var alpha = Engine.createExpansionHandler().getExpansion('Alpha');");
    auto* alpha = handler().findExpansionWithName ("Alpha");
    ASSERT_NE (alpha, nullptr);
    // The redirect is a text file whose whole content is the path of the folder it points to.
    const auto link = alpha->getRootFolder().getChildFile ("Samples/LinkWindows");
    const auto existing = home.settingsFolder().getChildFile ("samples-here");
    existing.createDirectory();
    // Its parent does not exist either, so creating any part of the path would show in the check
    // at the end.
    const auto missing = home.settingsFolder().getChildFile ("drive-not-mounted/Samples");

    juce::StringArray lines;
    mc.getConsoleHandler().setMessageHandler ([&lines] (int, EngineModule*, const juce::String& text)
                                              { lines.add (text); });

    struct Case
    {
        juce::File folder;
        const char* result;
        juce::File linked; // empty: no redirect
        bool reported;
    };

    // The rows build on each other: the second writes the redirect, the third repeats it and gets
    // false without a message because nothing changes, and the fourth fails without disturbing it.
    const Case cases[] = {
        { missing, "0", {}, true },
        { existing, "1", existing, false },
        { existing, "0", existing, false }, // already the sample folder
        { missing, "0", existing, true },   // the redirect there stays
    };

    for (const auto& c : cases)
    {
        lines.clear();
        EXPECT_EQ (eval ("alpha.setSampleFolder(FileSystem.fromAbsolutePath('" + c.folder.getFullPathName() + "'))")
                       .toString(),
                   c.result)
            << c.folder.getFullPathName();
        mc.getConsoleHandler().drainMessages();
        // A file that does not exist loads as an empty string, so this comparison also covers the
        // case without a redirect.
        EXPECT_EQ (link.loadFileAsString(), c.linked == juce::File() ? juce::String() : c.linked.getFullPathName())
            << c.folder.getFullPathName();
        EXPECT_EQ (lines.joinIntoString ("|"),
                   c.reported ? c.folder.getFullPathName() + " is not an existing directory" : juce::String());
    }

    // The refused last row has not changed the folder in use.
    EXPECT_EQ (alpha->getSubDirectory (FileHandlerBase::Samples), existing);
    EXPECT_FALSE (missing.exists());
    mc.getConsoleHandler().setMessageHandler ([] (int, EngineModule*, const juce::String&) {});
}

TEST_F (ScriptExpansions, SwitchingToANewerExpansionWarnsWithBothVersions)
{
    // makePack() writes a description without a version, so it is replaced by one that has it
    // before the expansions are scanned again.
    makePack ("Third", "Newer")
        .getChildFile ("expansion_info.xml")
        .replaceWithText ("<ExpansionInfo Name=\"Newer\" VezuVersion=\"4.2.0\"/>");
    handler().createAvailableExpansions();

    compile (R"(const var eh = Engine.createExpansionHandler();
                var log = [];
                eh.setErrorFunction(function(m, critical) { log.push(m + (critical ? " !" : "")); });)");

    EXPECT_EQ (eval ("eh.setCurrentExpansion('Newer')").toString(), "1");
    EXPECT_TRUE (waitFor ("log.length == 1")) << eval ("log.join('|')").toString();
    // The whole text is compared, and the error function adds " !" to critical messages, so this
    // also shows that the warning is not a critical one.
    EXPECT_EQ (eval ("log[0]").toString(),
               "The expansion Newer was made with VEZU version 4.2.0 but the player was compiled with the VEZU "
               "version 4.1.0. Please upgrade the player to ensure full compatibility.");
    EXPECT_EQ (eval ("eh.getCurrentExpansion().getProperties().Name").toString(), "Newer") << "the switch goes ahead";
}

TEST_F (ScriptExpansions, DataFilesStayInsideTheExpansion)
{
    compile ("const var e = Engine.createExpansionHandler().getExpansion('Alpha');");
    auto* alpha = handler().findExpansionWithName ("Alpha");
    ASSERT_NE (alpha, nullptr);
    const auto data = alpha->getSubDirectory (FileHandlerBase::AdditionalSourceCode);
    data.createDirectory();

    // Numbers, a list and a nested object go out together, and the lines below read parts of them
    // back through loadDataFile().
    run ("var written = e.writeDataFile('settings.json', { a: 1, list: [1, 2, 'x'], nested: { b: 'c' } });");
    EXPECT_EQ (eval ("written").toString(), "1");
    EXPECT_EQ (eval ("e.loadDataFile('settings.json').nested.b").toString(), "c");
    EXPECT_EQ (eval ("e.loadDataFile('settings.json').list.length").toString(), "3");
    // No carriage returns, so the file has the same line ends on every platform.
    EXPECT_FALSE (data.getChildFile ("settings.json").loadFileAsString().containsChar ('\r'));

    // Where "../../escaped.json" would land from a data folder directly inside the expansion:
    // beside the expansion's own folder.
    const auto outside = alpha->getRootFolder().getParentDirectory().getChildFile ("escaped.json");

    // Two levels up, one level up (still within the expansion but outside its data folder), the
    // empty name and an absolute path. Each is refused for writing and for reading.
    for (const auto* path : { "../../escaped.json", "../escaped.json", "", "/tmp/escaped.json" })
    {
        EXPECT_EQ (eval (juce::String ("e.writeDataFile('") + path + "', {a: 1})").toString(), "0") << path;
        EXPECT_TRUE (eval (juce::String ("e.loadDataFile('") + path + "') == undefined")) << path;
    }

    EXPECT_FALSE (outside.existsAsFile());

    // A data file nested too deeply reads as nothing, as a damaged one does; the script goes on.
    data.getChildFile ("deep.json").replaceWithText (juce::String::repeatedString ("[", 100000));
    data.getChildFile ("broken.json").replaceWithText ("{ not json");

    for (const auto* name : { "deep.json", "broken.json" })
    {
        // Declared outside the block so that the script lock is released before the checks, where
        // eval() takes it again.
        juce::Result r = juce::Result::ok();
        {
            LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
            // Run through the engine itself because the result is needed. The variable "after" is
            // set only if the script continues past the failed load.
            r = script.getScriptEngine()->execute (juce::String ("var read = e.loadDataFile('") + name +
                                                   "'); var after = 1;");
        }
        EXPECT_TRUE (r.wasOk()) << name << ": " << r.getErrorMessage();
        EXPECT_TRUE ((bool) eval ("read == undefined && after == 1")) << name;
    }

    // User presets listed as bank/category/name, cut at the first ".preset".
    const auto presets = alpha->getSubDirectory (FileHandlerBase::UserPresets);
    // Holds ".preset" twice: cutting at the first one leaves "My", while removing just the
    // extension would leave "My.preset". create() also makes the missing parent folders.
    presets.getChildFile ("Bank/Sub/My.preset.preset").create();
    EXPECT_EQ (eval ("e.getUserPresetList().join(',')").toString(), "Bank/Sub/My");
}

TEST_F (ScriptExpansions, APackageInstallsWithItsProgressAndUnsafeNamesInstallNothing)
{
    const auto packages = home.settingsFolder().getChildFile ("packages");
    packages.createDirectory();
    const auto package = packages.getChildFile ("Gamma.pkg");
    writePackage (package, R"({"HxiName": "Gamma"})");

    // The stand-in archive: takes a while, reports progress, and leaves a file-based pack.
    std::atomic<int> extractions{ 0 };
    handler().setArchiveExtractor (
        [this, &extractions] (const ExpansionHandler::ArchiveExtraction& x)
        {
            // Counted so that the test can show that no refused package got as far as extraction.
            ++extractions;

            // Ten steps of 100 ms take about a second, with the progress rising from 0.1 to 1.0.
            // This leaves time for progress callbacks between the first state and the last.
            for (int i = 1; i <= 10; ++i)
            {
                juce::Thread::sleep (100);
                x.totalProgress->store (i / 10.0);
            }

            x.target.getChildFile ("header.dat").replaceWithText ("header");
            // Supplies the description file that makes the target folder a file-based expansion,
            // which the installation can then find by name.
            makePack ("Gamma", "Gamma");
            return juce::Result::ok();
        });

    // Each install callback is copied into a plain record, so the sequence can be examined
    // afterwards. The name stays empty while the state carries no expansion object.
    compile (R"(const var eh = Engine.createExpansionHandler();
                var states = [];
                var errors = [];
                eh.setErrorFunction(function(m, c) { errors.push(m); });
                eh.setInstallCallback(function(s) {
                    states.push({ status: s.Status, target: s.TargetFolder.toString(0),
                                  name: typeof s.Expansion == "object" ? s.Expansion.getProperties().Name : "" });
                });)");

    // Packages whose metadata names no folder, or one outside the expansion folder.
    struct Bad
    {
        const char* json;
        int start, end;
        bool reported;
    };

    // Names that no folder can take; metadata nested too deeply to read.
    const auto longName = "{\"HxiName\": \"" + std::string (5000, 'a') + "\"}";
    // Like longName, this string must outlive the table, which keeps only the pointer from
    // c_str().
    const auto deepMetadata = "{\"HxiName\": \"Deep\", \"d\": " + std::string (100000, '[') + "}";

    // Names that cannot serve as a folder are reported to the error function. Unreadable metadata,
    // an empty or absent name and wrong integers around the block are refused without an expected
    // message. In the raw string "a\nb" the backslash belongs to the JSON, so the parsed name
    // contains a real line break. The two rows with a valid name each have one wrong integer, so
    // only that can cause the refusal.
    const Bad bad[] = { { R"({"HxiName": "../x"})", 0, 1, true },   { longName.c_str(), 0, 1, true },
                        { R"({"HxiName": "a\nb"})", 0, 1, true },   { deepMetadata.c_str(), 0, 1, false },
                        { R"({"HxiName": "/tmp/x"})", 0, 1, true }, { R"({"HxiName": "a/b"})", 0, 1, true },
                        { R"({"HxiName": ".."})", 0, 1, true },     { R"({"HxiName": ""})", 0, 1, false },
                        { R"({"Other": 1})", 0, 1, false },         { R"({"HxiName": "Gamma"})", 1, 1, false },
                        { R"({"HxiName": "Gamma"})", 0, 2, false }, { "not json", 0, 1, false } };

    const auto badPackage = packages.getChildFile ("bad.pkg");

    for (const auto& b : bad)
    {
        writePackage (badPackage, b.json, b.start, b.end);
        // Emptied for each package, since the check below expects exactly one error.
        run ("errors = [];");
        EXPECT_EQ (eval ("eh.installExpansionFromPackage(FileSystem.fromAbsolutePath('" + badPackage.getFullPathName() +
                         "'), 1)")
                       .toString(),
                   "0")
            << b.json;

        if (b.reported)
        {
            EXPECT_TRUE (waitFor ("errors.length == 1")) << b.json;
        }
    }

    // Where the name "../x" would have led: next to the expansion folder.
    EXPECT_FALSE (handler().getExpansionFolder().getParentDirectory().getChildFile ("x").exists());
    EXPECT_EQ (extractions.load(), 0);

    // Not installed yet: no expansion at the package's folder.
    EXPECT_TRUE ((bool) eval ("eh.getExpansionForInstallPackage(FileSystem.fromAbsolutePath('" +
                              package.getFullPathName() + "')) == undefined"));

    // While audio runs, the installation waits for the loading thread; the timer ticks meanwhile.
    SimulatedAudioThread audio (*mc.host());
    // The audio thread keeps running from here until the installation has ended, so the install
    // has to get through beside it.
    audio.render (2);
    audio.startFreeRunning();
    // A true result means only that the installation was accepted; its outcome comes through the
    // install callback.
    EXPECT_EQ (
        eval ("eh.installExpansionFromPackage(FileSystem.fromAbsolutePath('" + package.getFullPathName() + "'), 1)")
            .toString(),
        "1");
    // Status 2 is the last state, reached once the extraction is over.
    EXPECT_TRUE (waitFor ("states.length > 0 && states[states.length - 1].status == 2"))
        << juce::JSON::toString (eval ("states"));
    audio.stopFreeRunning();

    const auto states = eval ("states");
    // At least one state each of 0, 1 and 2. The number of progress states in between depends on
    // timing, so no exact count is given. The ASSERT protects the indexing below.
    ASSERT_GE (states.size(), 3);
    EXPECT_EQ ((int) states[0].getProperty ("status", -1), 0);
    EXPECT_EQ ((int) states[1].getProperty ("status", -1), 1);

    // The folder is named by the metadata's HxiName, and every state already carries it, including
    // the first, before anything is extracted.
    const auto target = handler().getExpansionFolder().getChildFile ("Gamma").getFullPathName();

    for (int i = 0; i < states.size(); ++i)
        EXPECT_EQ (states[i].getProperty ("target", {}).toString(), target) << i;

    EXPECT_EQ (states[states.size() - 1].getProperty ("name", {}).toString(), "Gamma");
    EXPECT_TRUE (handler().getExpansionFolder().getChildFile ("Gamma/info.hxi").existsAsFile());
    EXPECT_DOUBLE_EQ (handler().getTotalProgress(), 1.0);

    // Installed now, but a file-based expansion is not handed out for its package.
    ASSERT_NE (handler().findExpansionWithName ("Gamma"), nullptr);
    EXPECT_TRUE ((bool) eval ("eh.getExpansionForInstallPackage(FileSystem.fromAbsolutePath('" +
                              package.getFullPathName() + "')) == undefined"));
}

TEST (PublicIconProvider, ServesTheIconUnderItsNameOnly)
{
    // The size is given as 4, so the terminating zero of the literal is not part of the icon.
    juce::MemoryBlock icon ("png!", 4);
    PublicIconProvider provider (nullptr, icon);

    // The project folder prefix is optional and case is ignored.
    for (const auto* name : { "{PROJECT_FOLDER}icon.png", "ICON.PNG", "icon.png" })
    {
        auto stream = provider.createInputStream (name);
        ASSERT_NE (stream, nullptr) << name;
        EXPECT_EQ (stream->readEntireStreamAsString(), "png!");
    }

    // Any other name must give no stream at all, not the icon as a fallback.
    EXPECT_EQ (provider.createInputStream ("{PROJECT_FOLDER}logo.png"), nullptr);
}

} // namespace vezu::test
