/*
 * Drives the script text path of a script module: callback documents hold the text, a split deals
 * a whole script out to them, a join gives it back, and a build expands its includes before
 * compiling. Most tests run a ScriptTestModule inside a HeadlessModuleHost, which supplies the
 * message window, the console and the collection of embedded scripts. Refused scripts are followed
 * on and off the message thread, because the thread decides where the reason is reported. Tests
 * that write scripts to disk use a temporary folder and delete it at the end.
 */
#include "ScriptTestModule.h"
#include "support/ExternalScripts.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

namespace vezu::test
{

using Snippet = JavascriptProcessor::SnippetDocument;

TEST (ScriptSources, CallbackDocumentsStartFromTheirTemplateAndBecomeActiveWithAStatement)
{
    // Without parameters the template is a single space, not a function: onInit holds plain
    // statements.
    Snippet onInit ("onInit");
    EXPECT_EQ (onInit.getEmptyText(), " ");

    // The parameter string is split at the space, so "number value" gives two arguments, which the
    // template joins with a comma.
    Snippet onControl ("onControl", "number value");
    EXPECT_EQ (onControl.getNumArgs(), 2);
    EXPECT_EQ (onControl.getEmptyText(), "function onControl(number, value)\n{\n\t\n}\n ");
    EXPECT_EQ (onControl.getAllContent(), onControl.getEmptyText());
    // Filling in the template at construction leaves no undo step, so an undo cannot take the
    // document back to before its template.
    EXPECT_FALSE (onControl.getUndoManager().canUndo());

    struct Case
    {
        juce::String text;
        bool active;
    };

    // A callback counts as inactive when it holds its template, an empty body in another layout,
    // whitespace or nothing. One statement in the body makes it active.
    const Case cases[] = {
        { "function onControl(number, value)\n{\n\t\n}\n ", false },
        { "function onControl(number, value){}", false },
        { " \t\r\n", false },
        { "", false },
        { "function onControl(number, value)\n{\n\tConsole.print(1);\n}\n", true },
    };

    for (auto& c : cases)
    {
        onControl.replaceContent (c.text);
        // The state is worked out from the text on this call, so it has to follow the replacement
        // and come before the two reads below.
        onControl.updateActiveState();
        EXPECT_EQ (onControl.isSnippetActive(), c.active) << c.text;
        // An inactive callback hands out its template whatever the document holds: for the empty
        // text the result is still the full empty onControl function.
        EXPECT_EQ (onControl.getSnippetText(), c.active ? c.text : onControl.getEmptyText()) << c.text;
    }
}

TEST (ScriptSources, PendingTextCountsAtOnceAndReplacesTheDocumentOnTheMessageThread)
{
    Snippet s ("onInit");
    // Text set from another thread is held as pending. The snippet text already reflects it below,
    // while the document is only awaited once the message loop runs.
    runOnOtherThread ([&] { s.setPendingText ("var pending = 1;"); });
    s.updateActiveState();
    EXPECT_EQ (s.getSnippetText(), "var pending = 1;");

    EXPECT_TRUE (runMessageLoopUntil ([&] { return s.getAllContent() == "var pending = 1;"; }));
    // Taking over pending text is not an undoable edit either.
    EXPECT_FALSE (s.getUndoManager().canUndo());
}

TEST (ScriptSources, SplitGivesEachCallbackItsPartAndJoiningGivesTheTextBack)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller());

    // A statement and a space before the function go to onInit.
    const juce::String text = "var x = 1; function onNoteOn()\n{\n\tx = 2;\n}\n";
    ASSERT_TRUE (module.splitScriptIntoCallbacks (text));
    EXPECT_EQ (module.snippets[0]->getAllContent(), "var x = 1; ");
    EXPECT_EQ (module.snippets[1]->getAllContent(), "function onNoteOn()\n{\n\tx = 2;\n}\n");

    // The active state decides whether a callback gives its own text or its template, so it is
    // brought up to date before joining.
    for (auto* s : module.snippets)
        s->updateActiveState();

    EXPECT_EQ (module.getJoinedScript(), text);

    // The last occurrence of a header starts its callback.
    const juce::String twice = "function onNoteOn(){}\nfunction onNoteOn(){ x = 3; }";
    ASSERT_TRUE (module.splitScriptIntoCallbacks (twice));
    // The earlier definition is not dropped: it lies before the start of onNoteOn and so ends up
    // in onInit.
    EXPECT_EQ (module.snippets[1]->getAllContent(), "function onNoteOn(){ x = 3; }");
    EXPECT_EQ (module.snippets[0]->getAllContent(), "function onNoteOn(){}\n");
}

TEST (ScriptSources, AFailedSplitChangesNoCallback)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller(),
                             { { "onInit", "" }, { "onNoteOn", "" }, { "onControl", "number value" } });
    // Each callback starts with its own recognisable text, so a split that wrote even one part
    // before failing would show up in the comparisons below.
    module.setText (0, "var old = 0;");
    module.setText (1, "function onNoteOn(){ old = 1; }");
    module.setText (2, "function onControl(number, value){ old = 2; }");

    juce::StringArray alerts;
    // Title, message and icon are folded into one string, so a single comparison covers all three.
    mc.setMessageWindowFunction ([&] (const juce::String& title, const juce::String& message, int icon)
                                 { alerts.add (title + ": " + message + " [" + juce::String (icon) + "]"); });

    // onControl is there, onNoteOn is missing: nothing may change, onControl included.
    EXPECT_FALSE (module.splitScriptIntoCallbacks ("var fresh = 0;\nfunction onControl(number, value){}"));
    EXPECT_EQ (module.snippets[0]->getAllContent(), "var old = 0;");
    EXPECT_EQ (module.snippets[1]->getAllContent(), "function onNoteOn(){ old = 1; }");
    EXPECT_EQ (module.snippets[2]->getAllContent(), "function onControl(number, value){ old = 2; }");

    // The project's message window, with the error icon (3).
    ASSERT_EQ (alerts.size(), 1);
    EXPECT_EQ (alerts[0], "Invalid script: The script you are trying to load is not a valid VEZU script "
                          "file.\nThe callback function onNoteOn( is not defined. [3]");

    // Away from the message thread the refusal is silent.
    runOnOtherThread ([&] { EXPECT_FALSE (module.splitScriptIntoCallbacks ("nothing")); });
    // Still the one alert from the split on the message thread.
    EXPECT_EQ (alerts.size(), 1);
}

// A stored script without a callback's header: a module-state restore on the message thread
// shows the same alert as any other split there; on another thread the console gets the reason.
TEST (ScriptSources, ARefusedStoredScriptAlertsOnTheMessageThreadAndGoesToTheConsoleElsewhere)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller(),
                             { { "onInit", "" }, { "onNoteOn", "" }, { "onControl", "number value" } });
    module.setText (0, "var old = 0;");

    juce::StringArray alerts;
    mc.setMessageWindowFunction ([&] (const juce::String& title, const juce::String&, int icon)
                                 { alerts.add (title + " [" + juce::String (icon) + "]"); });

    juce::ValueTree state ("Processor");
    // The stored text has the header of onControl but not that of onNoteOn, which is enough to
    // refuse all of it.
    state.setProperty ("Script", "var fresh = 0;\nfunction onControl(number, value){}", nullptr);

    module.restoreScriptState (state);
    EXPECT_EQ (alerts, juce::StringArray ("Invalid script [3]"));
    EXPECT_EQ (module.snippets[0]->getAllContent(), "var old = 0;");

    const auto missing = juce::String ("The callback function onNoteOn( is not defined.");
    // Reading the console before the second restore shows that the message-thread refusal did not
    // write the reason there, so the line found afterwards comes from the other thread.
    EXPECT_FALSE (mc.drainConsole().joinIntoString ("\n").contains (missing));
    runOnOtherThread ([&] { module.restoreScriptState (state); });
    EXPECT_EQ (alerts.size(), 1);
    EXPECT_TRUE (mc.drainConsole().joinIntoString ("\n").contains (missing));
    EXPECT_EQ (module.snippets[0]->getAllContent(), "var old = 0;");
}

TEST (ScriptSources, ExternalAndCompressedScriptsLoadFromTheEmbeddedCollection)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller());
    int alerts = 0;
    mc.setMessageWindowFunction ([&] (const juce::String&, const juce::String&, int) { ++alerts; });

    const juce::String joined = "var y = 5;function onNoteOn()\n{\n\ty = 6;\n}\n";
    const auto compressed = JavascriptProcessor::compressScript (joined);
    EXPECT_EQ (JavascriptProcessor::decompressScript (compressed), joined);
    // The compressed form begins with a decimal number, ended by its first dot.
    EXPECT_TRUE (compressed.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789"));

    mc.setExternalScriptData (externalScripts ({ { "Desktop/main.js", joined }, { "packed.cjs", compressed } }));

    // The {DEVICE} wildcard resolves to "Desktop" here and so finds "Desktop/main.js", while the
    // connected reference keeps the wildcard unexpanded.
    module.loadExternalScript ("{DEVICE}/main.js", true);
    EXPECT_EQ (module.getConnectedFileReference(), "{DEVICE}/main.js");
    EXPECT_EQ (module.snippets[0]->getAllContent(), "var y = 5;");
    // With true as second argument the load also compiles, so y can be read at once. It is 5 from
    // onInit; the 6 would need onNoteOn to run.
    EXPECT_EQ ((int) module.getScriptEngine()->evaluate ("y"), 5);

    // Both stored scripts unpack to the same text, so onInit is cleared first: finding "var y =
    // 5;" again proves that the packed one was loaded.
    module.setText (0, "");
    module.loadExternalScript ("packed.cjs", false);
    EXPECT_EQ (module.snippets[0]->getAllContent(), "var y = 5;");

    // A reference the collection does not hold gives an empty text, which the split refuses.
    module.loadExternalScript ("missing.js", false);
    EXPECT_EQ (module.snippets[0]->getAllContent(), "var y = 5;");
    // One alert in total, so the two successful loads raised none.
    EXPECT_EQ (alerts, 1);
}

TEST (ScriptSources, IncludesExpandBetweenMarkersAndTheSameFileOnlyOnce)
{
    const auto folder = juce::File::createTempFile ("includes");
    folder.createDirectory();
    folder.getChildFile ("inner.js").replaceWithText ("var inner = 1;", false, false, "\n");
    folder.getChildFile ("lib.js").replaceWithText ("include(\"inner.js\");\nvar lib = 2;", false, false, "\n");

    // A local class cannot use the test's local variables, so the folder is copied into a member.
    // That must happen before the build, which looks up the include names in this folder.
    struct IncludingModule : public ScriptTestModule
    {
        using ScriptTestModule::ScriptTestModule;
        juce::File getScriptsFolder() const override { return folder; }
        juce::File folder;
    };

    HeadlessModuleHost mc;
    IncludingModule module (mc.controller());
    module.folder = folder;
    module.setText (0, "include(\"lib.js\");\ninclude(\"lib.js\");\nvar main = 0;");
    module.snippets[0]->updateActiveState();

    const auto full = module.buildFullScript();
    // Each include statement gives way to a line break, the BEGIN marker, the file's text and the
    // END marker with a line break. The second lib.js expands to nothing, but its line end stays:
    // the three breaks before "var main" are the one after END and those of the two include lines.
    // The comparison stops where the text of onNoteOn begins.
    EXPECT_EQ (full.upToFirstOccurrenceOf ("function onNoteOn", false, false),
               "\n//{BEGIN}lib.js\n\n//{BEGIN}inner.js\nvar inner = 1;\n//{END}inner.js\n\nvar lib = 2;\n//{END}lib.js"
               "\n\n\nvar main = 0;\n");

    folder.deleteRecursively();
}

} // namespace vezu::test

namespace vezu::test
{

TEST (ScriptSources, EveryIncludedFileIsWatchedThroughItsSharedRecordWithItsResult)
{
    const auto folder = juce::File::createTempFile ("watched");
    folder.createDirectory();
    const auto onDisk = folder.getChildFile ("disk.js");
    onDisk.replaceWithText ("var fromDisk = 1;", false, false, "\n");

    HeadlessModuleHost mc;
    mc.setExternalScriptData (externalScripts ({ { "ui.js", "var fromUi = 2;" } }));
    ScriptTestModule module (mc.controller());
    // One include names an entry of the embedded collection, the other a full path on disk, so
    // both kinds of source meet in one compile.
    module.setText (0, "include(\"ui.js\");\ninclude(\"" + onDisk.getFullPathName() + "\");\nvar main = 0;");
    module.snippets[0]->updateActiveState();

    auto& shared = mc.host()->getScriptCompileBroadcaster();

    // The second compile has to find the existing records again: both counts stay at 2 instead of
    // growing to 4.
    for (int run = 0; run < 2; ++run)
    {
        module.compileScript();
        ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
        // The sum 2 + 1 needs both included files to have run.
        EXPECT_EQ ((int) module.getScriptEngine()->evaluate ("fromUi + fromDisk"), 3);

        // The embedded script is watched by its reference, the file on disk by its path, each
        // through the one record the instance keeps for it.
        ASSERT_EQ (module.getNumWatchedFiles(), 2) << run;
        EXPECT_EQ (module.getWatchedFilePath (0), "ui.js");
        EXPECT_EQ (module.getWatchedFilePath (1), onDisk.getFullPathName());
        EXPECT_EQ (shared.getNumExternalScriptFiles(), 2) << run;
        // An empty result stands for a file that compiled without an error.
        EXPECT_EQ (module.getWatchedFileResult ("ui.js"), "");
        EXPECT_EQ (module.getWatchedScriptFiles(), juce::Array<juce::File> (onDisk)) << "no path for an embedded one";
    }

    folder.deleteRecursively();
}

} // namespace vezu::test
