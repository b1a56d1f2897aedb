// The file actions in a scratch folder under a temporary home: each FileAction operation with
// its log line, result, state writes and files; the refusal to delete the root, the home and
// the system's folders; RelativeFileLoader's locations and AppDataFileWriter's link file.

#include "dialogs/multipage/ActionDialog.h"
#include "dialogs/multipage/FileActions.h"

namespace
{
using namespace vezu::multipage;
using vezu::test::ActionDialog;

/** The last line the action logged, with the scratch folder written as "D". */
juce::String lastFileLine (const ActionDialog& d)
{
    // Takes the newest of the action lines only, so lines of other message types do not disturb
    // the comparison. The scratch path differs between dialogs; writing it as "D" lets the
    // expected lines be constants. With nothing logged the result is an empty string, because
    // indexing at size() - 1 would then ask for item -1.
    const auto lines = d.lines (MessageType::Action);
    return lines.isEmpty() ? juce::String() : lines[lines.size() - 1].replace (d.folder.getFullPathName(), "D");
}

// Gives each case the same starting files. It runs once for each new dialog, so a case may delete
// or overwrite them without changing what the next one finds. The explicit "\n" and the two false
// flags keep the contents plain UTF-8 with no byte-order mark, which the byte count further down
// relies on.
void makeScratchFiles (const juce::File& dir)
{
    dir.getChildFile ("a.txt").replaceWithText ("alpha", false, false, "\n");
    // create() also makes the missing parent folders, so "sub" holds a nested folder with a file
    // in it. That makes deleting "sub" a recursive deletion, and lets the simulated deletion be
    // checked at its deepest point.
    dir.getChildFile ("sub/inner/deep.txt").create();
    dir.getChildFile ("obj.json").replaceWithText (R"({ "k": [1, 2.5] })", false, false, "\n");
    // Kept unparsable on purpose: it feeds the LoadAsObject case that expects a stored void value.
    dir.getChildFile ("bad.json").replaceWithText ("{ nope", false, false, "\n");
}

// Each case builds its own dialog, fills the scratch folder, performs the one action by hand and
// then compares three things in turn: the logged line, the action's result and, where given, the
// state or files left behind.
TEST (MultipageFileActions, EachOperationLogsWorksOnItsFilesAndReportsItsFailure)
{
    // One row of the table. The properties are spliced into a FileAction description, so they must
    // be valid JSON members without the outer braces.
    struct Case
    {
        const char* properties; // of the FileAction, "$dir" the scratch folder
        // Compared with the output of lastFileLine, so scratch paths appear as "D". Paths typed
        // without "$dir" appear as typed.
        const char* expectedLine;
        // Empty stands for success; otherwise the exact error message of the action.
        const char* expectedResult;
        // May be left empty where the line and the result say enough. The loop tests it before the
        // call, since calling an empty std::function throws.
        std::function<void (const ActionDialog&)> check;
    };

    // The checks below capture these two helpers by value, so each stored std::function carries
    // its own copy. Names are taken relative to the scratch folder of the dialog handed in, not of
    // one fixed dialog.
    const auto file = [] (const ActionDialog& d, const char* name) { return d.folder.getChildFile (name); };
    const auto text = [file] (const ActionDialog& d, const char* name) { return file (d, name).loadFileAsString(); };

    // Rules the rows pin down: a relative path is not resolved against anything, so "a.txt" does
    // not exist although the scratch folder has one. A simulated action still logs its line, even
    // "File exists", but changes neither state nor files. "$name" comes from the dialog's state
    // and becomes "a.txt". An empty Source makes WriteString leave its target as it was, and the
    // unknown type "Format" logs only "Perform FileAction" and reports no error.
    const Case cases[] = {
        { R"("ActionType": "CheckIfExists", "Source": "$dir/a.txt", "Target": "found")",
          "PERFORM File Action: CheckIfExists, Source: D/a.txt, Target: found - File exists", "",
          [] (const ActionDialog& d) { EXPECT_TRUE (d.value ("found").isBool() && (bool) d.value ("found")); } },
        { R"("ActionType": "CheckIfExists", "Source": "$dir/missing.txt")",
          "PERFORM File Action: CheckIfExists, Source: D/missing.txt - File doesn't exist", "",
          [] (const ActionDialog& d) { EXPECT_FALSE (d.hasValue ("found")); } },
        { R"("ActionType": "CheckIfExists", "Source": "a.txt", "Target": "found")",
          "PERFORM File Action: CheckIfExists, Source: a.txt, Target: found - File doesn't exist", "",
          [] (const ActionDialog& d) { EXPECT_FALSE ((bool) d.value ("found")); } },
        { R"("ActionType": "CheckIfExists", "SimulateFileAction": true, "Source": "$dir/a.txt", "Target": "found")",
          "SIMULATE File Action: CheckIfExists, Source: D/a.txt, Target: found - File exists", "",
          [] (const ActionDialog& d) { EXPECT_FALSE (d.hasValue ("found")); } },

        { R"("ActionType": "DeleteFile", "Target": "$dir/a.txt")",
          "PERFORM File Action: DeleteFile, Target: D/a.txt - File to delete: D/a.txt", "",
          [file] (const ActionDialog& d) { EXPECT_FALSE (file (d, "a.txt").exists()); } },
        { R"("ActionType": "DeleteFile", "Target": "$dir/sub")",
          "PERFORM File Action: DeleteFile, Target: D/sub - File to delete: D/sub", "",
          [file] (const ActionDialog& d) { EXPECT_FALSE (file (d, "sub").exists()); } },
        { R"("ActionType": "DeleteFile", "SimulateFileAction": true, "Target": "$dir/sub")",
          "SIMULATE File Action: DeleteFile, Target: D/sub - File to delete: D/sub", "",
          [file] (const ActionDialog& d) { EXPECT_TRUE (file (d, "sub/inner/deep.txt").existsAsFile()); } },

        { R"("ActionType": "CopyFile", "SimulateFileAction": true, "Source": "$dir/a.txt", "Target": "$dir/b.txt")",
          "SIMULATE File Action: CopyFile, Source: D/a.txt, Target: D/b.txt", "",
          [file] (const ActionDialog& d) { EXPECT_FALSE (file (d, "b.txt").exists()); } },
        { R"("ActionType": "CopyFile", "Source": "$dir/a.txt", "Target": "$dir/b.txt")",
          "PERFORM File Action: CopyFile, Source: D/a.txt, Target: D/b.txt", "",
          [text] (const ActionDialog& d)
          {
              // Both files are read, because a copy must leave its source in place. The MoveFile
              // row further down expects the opposite for its source.
              EXPECT_EQ (text (d, "b.txt"), "alpha");
              EXPECT_EQ (text (d, "a.txt"), "alpha");
          } },
        { R"("ActionType": "CopyFile", "Source": "$dir/a.txt", "Target": "$dir/obj.json")",
          "PERFORM File Action: CopyFile, Source: D/a.txt, Target: D/obj.json", "",
          [text] (const ActionDialog& d) { EXPECT_EQ (text (d, "obj.json"), "alpha"); } },
        { R"("ActionType": "CopyFile", "Source": "$dir/a.txt", "Target": "$dir/a.txt")",
          "PERFORM File Action: CopyFile, Source: D/a.txt, Target: D/a.txt", "",
          [text] (const ActionDialog& d) { EXPECT_EQ (text (d, "a.txt"), "alpha"); } },
        { R"("ActionType": "CopyFile", "Source": "$dir/missing.txt", "Target": "$dir/b.txt")",
          "PERFORM File Action: CopyFile, Source: D/missing.txt, Target: D/b.txt", "Couldn't copy file",
          [file] (const ActionDialog& d) { EXPECT_FALSE (file (d, "b.txt").exists()); } },
        { R"("ActionType": "CopyFile", "Source": "$dir/a.txt", "Target": "b.txt")",
          "PERFORM File Action: CopyFile, Source: D/a.txt, Target: b.txt",
          "Couldn't copy file",
          {} },

        { R"("ActionType": "MoveFile", "Source": "$dir/a.txt", "Target": "$dir/obj.json")",
          "PERFORM File Action: MoveFile, Source: D/a.txt, Target: D/obj.json", "",
          [file, text] (const ActionDialog& d)
          {
              // A move over an existing file replaces it: obj.json ends with the text of a.txt,
              // and a.txt is gone.
              EXPECT_FALSE (file (d, "a.txt").exists());
              EXPECT_EQ (text (d, "obj.json"), "alpha");
          } },
        { R"("ActionType": "MoveFile", "Source": "$dir/missing.txt", "Target": "$dir/b.txt")",
          "PERFORM File Action: MoveFile, Source: D/missing.txt, Target: D/b.txt",
          "Couldn't copy file",
          {} },
        { R"("ActionType": "MoveFile", "Source": "a.txt", "Target": "$dir/b.txt")",
          "PERFORM File Action: MoveFile, Source: a.txt, Target: D/b.txt",
          "Couldn't copy file",
          {} },

        { R"("ActionType": "LoadAsString", "Source": "$dir/$name", "Target": "loaded")",
          "PERFORM File Action: LoadAsString, Source: D/a.txt, Target: loaded - alpha", "",
          [] (const ActionDialog& d) { EXPECT_EQ (d.value ("loaded").toString(), "alpha"); } },
        { R"("ActionType": "LoadAsString", "Source": "$dir/missing.txt", "Target": "loaded")",
          "PERFORM File Action: LoadAsString, Source: D/missing.txt, Target: loaded", "",
          [] (const ActionDialog& d) { EXPECT_EQ (d.value ("loaded").toString(), ""); } },
        { R"("ActionType": "LoadAsObject", "Source": "$dir/obj.json", "Target": "loaded")",
          R"(PERFORM File Action: LoadAsObject, Source: D/obj.json, Target: loaded - {"k": [1, 2.5]})", "",
          [] (const ActionDialog& d) { EXPECT_EQ ((double) d.value ("loaded")["k"][1], 2.5); } },
        { R"("ActionType": "LoadAsObject", "Source": "$dir/bad.json", "Target": "loaded")",
          "PERFORM File Action: LoadAsObject, Source: D/bad.json, Target: loaded - null", "",
          [] (const ActionDialog& d)
          {
              // The pair of checks tells a stored void value from a property that was not written:
              // text that fails to parse still sets the target, to void, which the log shows as
              // "null".
              EXPECT_TRUE (d.hasValue ("loaded"));
              EXPECT_TRUE (d.value ("loaded").isVoid());
          } },

        { R"("ActionType": "WriteString", "Source": "line 1\r\nline 2 ü", "Target": "$dir/a.txt")",
          "PERFORM File Action: WriteString, Source: line 1\r\nline 2 ü, Target: D/a.txt", "",
          [file] (const ActionDialog& d)
          {
              // Read as raw bytes, since loading the file as a string could hide a byte-order mark
              // or a different encoding.
              juce::MemoryBlock bytes;
              file (d, "a.txt").loadFileAsData (bytes);
              // The "\r\n" of the source is written as a single "\n", although the log line above
              // keeps both characters.
              EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("line 1\nline 2 ü"));
              EXPECT_EQ (bytes.getSize(), 16u) << "UTF-8 without byte-order mark";
          } },
        { R"("ActionType": "WriteObject", "Source": "say \"hi\"", "Target": "$dir/out.json")",
          "PERFORM File Action: WriteObject, Source: say \"hi\", Target: D/out.json", "",
          [text] (const ActionDialog& d) { EXPECT_EQ (text (d, "out.json"), R"("say \"hi\"")"); } },
        { R"("ActionType": "WriteString", "Source": "text", "Target": "out.txt")",
          "PERFORM File Action: WriteString, Source: text, Target: out.txt",
          "Couldn't write file",
          {} },
        { R"("ActionType": "WriteString", "Source": "text", "Target": "$dir/no/folder.txt")",
          "PERFORM File Action: WriteString, Source: text, Target: D/no/folder.txt",
          "Couldn't write file",
          {} },
        { R"("ActionType": "WriteString", "Source": "", "Target": "$dir/a.txt")",
          "PERFORM File Action: WriteString, Target: D/a.txt", "",
          [text] (const ActionDialog& d) { EXPECT_EQ (text (d, "a.txt"), "alpha"); } },

        { R"("ActionType": "Format", "Target": "$dir")", "Perform FileAction", "", {} },
    };

    for (const auto& c : cases)
    {
        // The texts hold a "ü", so they go through fromUTF8; the plain juce::String constructor
        // expects ASCII. "OnCall" keeps the action from running while the dialog is built, before
        // its files exist. The state's "name" serves the row that loads "$dir/$name".
        ActionDialog d ({ R"({ "Type": "FileAction", "ID": "file", "EventTrigger": "OnCall", )" +
                          juce::String::fromUTF8 (c.properties) + " }" },
                        R"({ "name": "a.txt" })");
        // Has to follow the dialog's construction, which provides the scratch folder, and precede
        // perform().
        makeScratchFiles (d.folder);

        auto* action = d.find<factory::Action> ("file");
        // An ASSERT here ends the whole test and not just this row, as the pointer is used on the
        // next line.
        ASSERT_NE (action, nullptr) << c.properties;
        action->perform();

        // Converted from UTF-8 like the properties, because the WriteString row has the same "ü"
        // in its expected line.
        EXPECT_EQ (lastFileLine (d), juce::String::fromUTF8 (c.expectedLine)) << c.properties;
        EXPECT_EQ (action->getActionResult(), c.expectedResult) << c.properties;

        if (c.check)
            c.check (d);
    }
}

// Works in two stages. The predicate is asserted first for the dangerous folders, and only then
// are real DeleteFile actions performed, inside a temporary home that holds marker files. The
// order of the checks and the use of ASSERT limit the damage if the refusal ever stops working.
TEST (MultipageFileActions, DeleteFileRefusesTheRootTheHomeAndTheSystemsFolders)
{
    using factory::FileAction;

    // The refusal is checked before anything is run that could reach these folders.
    ASSERT_TRUE (FileAction::isProtectedFromDeletion (juce::File ("/")));
    ASSERT_TRUE (FileAction::isProtectedFromDeletion (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    ASSERT_TRUE (FileAction::isProtectedFromDeletion (juce::File::getSpecialLocation (juce::File::tempDirectory)));
    // A default File has an empty path and must count as protected as well.
    ASSERT_TRUE (FileAction::isProtectedFromDeletion (juce::File()));

    // Pairs what the action is told to delete with what its message must show. Both go through the
    // same expand helper, so they can be written with placeholders.
    struct Case
    {
        const char* typedTarget; // "$home" is the (temporary) home folder
        // The message repeats the target as typed, without resolving it. "$dir/.." expands to the
        // home's path plus "/scratch/..", and the message must still contain the "..", even though
        // the folder meant is the home itself.
        const char* shownTarget;
    };

    // The home first: were it deleted, the test stops before it tries the others.
    const Case cases[] = {
        { "$home", "$home" },
        { "$dir/..", "$home/scratch/.." },
        { "$dir/homeLink/.", "$home/scratch/homeLink/." },
        { "$home/.config", "$home/.config" },
        { "$tmp", "$tmp" },
        { "$parentOfHome", "$parentOfHome" },
        { "relative/sub", "relative/sub" },
        { "/", "/" },
    };

    for (const auto& c : cases)
    {
        // The target is the state value "typed" and not a literal, because the paths depend on the
        // temporary home, which is known only after the dialog has been built.
        ActionDialog d ({ R"({ "Type": "FileAction", "ID": "file", "EventTrigger": "OnCall",
                               "ActionType": "DeleteFile", "Target": "$typed" })" });

        const auto home = d.home.home;
        // Checks that the process really sees the temporary home before any deletion is tried.
        // Without this stop, a failed refusal could reach the home folder of whoever runs the
        // tests.
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), home);

        // Turns the placeholders of a row into full paths. "relative/sub" and "/" hold none and
        // pass through unchanged, so those rows test the action on exactly that text.
        const auto expand = [&] (juce::String s)
        {
            return s.replace ("$parentOfHome", home.getParentDirectory().getFullPathName())
                .replace ("$home", home.getFullPathName())
                .replace ("$tmp", juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName())
                .replace ("$dir", d.folder.getFullPathName());
        };

        // Written straight into the global state, from which "$typed" is filled in when the action
        // is performed.
        d.state->globalState.getDynamicObject()->setProperty ("typed", expand (c.typedTarget));
        // The .config folder and keep.txt are there to be missed: the first is itself the target
        // of one row, and the second shows whether the contents of the home survived.
        home.getChildFile (".config").createDirectory();
        home.getChildFile ("keep.txt").replaceWithText ("keep");
        // The link lies inside the scratch folder but points at the home. Through "homeLink/." a
        // target thus looks like something below the scratch folder while it means the home, which
        // a comparison of path texts alone would not notice.
        ASSERT_TRUE (home.createSymbolicLink (d.folder.getChildFile ("homeLink"), true));

        auto* action = d.find<factory::Action> ("file");
        action->perform();

        // A refusal is reported as an action result, with the path as typed.
        EXPECT_EQ (action->getActionResult(), "Can't delete " + expand (c.shownTarget)) << c.typedTarget;
        // These three are ASSERTs so that the loop ends at the first thing lost, before a later
        // row goes on to the temporary folder, the parent of the home or the root.
        ASSERT_TRUE (home.getChildFile ("keep.txt").existsAsFile()) << c.typedTarget;
        ASSERT_TRUE (home.getChildFile (".config").isDirectory()) << c.typedTarget;
        ASSERT_TRUE (d.folder.isDirectory()) << c.typedTarget;
    }
}

// A plain name may be used as one folder level. JUCE treats a path that starts with "/" or, on
// POSIX systems, "~" as absolute, so getChildFile with such a name would leave the parent folder;
// separators and ".." could do the same.
TEST (MultipagePlainFileNames, ANameStaysOneFolderLevelBelowItsParent)
{
    // Spaces and digits are allowed. Both kinds of slash are refused, and so is ".." in the middle
    // of a name, as in "x..y". The empty name is refused because it would add no level at all.
    const std::pair<const char*, bool> cases[] = {
        { "Company", true }, { "My Company 2", true }, { "", false },  { "a/b", false },   { "a\\b", false },
        { "..", false },     { "x..y", false },        { "~", false }, { "~user", false }, { "/abs", false },
    };

    for (const auto& [name, plain] : cases)
        EXPECT_EQ (isPlainFileName (name), plain) << name;
}

// RelativeFileLoader ----------------------------------------------------------------------

TEST (MultipageFileActions, RelativeFileLoaderStoresThePathBelowALocationUnlessTheUserGaveOne)
{
    // A row gives the loader's properties and the value that "path" has beforehand, and expects a
    // result text and the value afterwards.
    struct Case
    {
        const char* properties;
        const char* initial; // JSON of the value under "path", or null
        // An exact text, in which "$home" is expanded before the comparison.
        const char* expectedResult;
        juce::String expectedValue; // "$home" the home, "$temp" the temporary folder; void: none
    };

    // Made of the application-data folder of the temporary home, then the company and the project
    // name from the dialog's default properties.
    const auto appData = juce::String ("$home/.config/TestCompany/TestProject");

    // An empty initial text counts as no choice and is filled in, while "/my/choice" stays.
    // "$sub/b.txt" becomes "scratch/b.txt" through the state; that file is missing, which matters
    // only with "Required". A location this platform lacks stores nothing and is an error only
    // when required, with an empty path after "Can't find ".
    const Case cases[] = {
        { R"("SpecialLocation": "tempDirectory")", nullptr, "", "$temp" },
        { R"("SpecialLocation": "tempDirectory")", R"("")", "", "$temp" },
        { R"("SpecialLocation": "tempDirectory")", R"("/my/choice")", "", "/my/choice" },
        { R"("SpecialLocation": "userHomeDirectory", "RelativePath": "scratch/a.txt", "Required": true)", nullptr, "",
          "$home/scratch/a.txt" },
        { R"("SpecialLocation": "userHomeDirectory", "RelativePath": "$sub/b.txt")", nullptr, "",
          "$home/scratch/b.txt" },
        { R"("SpecialLocation": "userHomeDirectory", "RelativePath": "missing", "Required": true)",
          nullptr,
          "Can't find $home/missing",
          {} },
        { R"("SpecialLocation": "projectAppDataDirectory")", nullptr, "", appData },
        { R"("SpecialLocation": "windowsSystemDirectory")", nullptr, "", {} },
        { R"("SpecialLocation": "windowsSystemDirectory", "Required": true)", nullptr, "Can't find ", {} },
        { R"("SpecialLocation": "Desktop")", nullptr, "Can't parse location type", {} },
    };

    for (const auto& c : cases)
    {
        // Leaves the "path" member out entirely when the row has no initial value, so that a
        // missing property and an empty text are tested apart. With an initial of "" in quotes the
        // result is { "sub": "scratch", "path": "" }.
        const juce::String global =
            R"({ "sub": "scratch")" + (c.initial != nullptr ? R"(, "path": )" + juce::String (c.initial) : "") + " }";

        ActionDialog d ({ R"({ "Type": "RelativeFileLoader", "ID": "path", "EventTrigger": "OnCall", )" +
                          juce::String (c.properties) + " }" },
                        global);
        // Creates scratch/a.txt, which the row with "Required" and "scratch/a.txt" must find.
        makeScratchFiles (d.folder);

        const auto expand = [&d] (juce::String s)
        {
            return s.replace ("$home", d.home.home.getFullPathName())
                .replace ("$temp", juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());
        };

        auto* action = d.find<factory::Action> ("path");
        action->perform();

        EXPECT_EQ (action->getActionResult(), expand (c.expectedResult)) << c.properties;

        // No expected value means that the state must be as it was before: empty where the row
        // gave no initial value, otherwise the value that was given.
        if (c.expectedValue.isEmpty())
            EXPECT_EQ (d.value ("path").toString(),
                       c.initial == nullptr ? "" : juce::JSON::parse (c.initial).toString())
                << c.properties;
        else
            EXPECT_EQ (d.value ("path").toString(), expand (c.expectedValue)) << c.properties;
    }
}

// The description has no "EventTrigger", and nothing here calls perform(): the value must be there
// once the dialog has been built. The expected folder is the one that holds the running test
// program.
TEST (MultipageFileActions, RelativeFileLoaderFindsTheProgramsOwnFolder)
{
    ActionDialog d ({ R"({ "Type": "RelativeFileLoader", "ID": "path", "SpecialLocation": "parentDirectory" })" });
    EXPECT_EQ (
        d.value ("path").toString(),
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getFullPathName());
}

// AppDataFileWriter -----------------------------------------------------------------------

TEST (MultipageFileActions, AppDataFileWriterWritesTheLinkFileInTheProjectFolder)
{
    // The company name is part of each row because it becomes a folder name in the path of the
    // link file.
    struct Case
    {
        const char* properties;
        const char* link; // JSON of the state value under "link"
        const char* company;
        const char* expectedResult;
        const char* expectedText; // of ~/.config/<company>/TestProject/LinkWindows; null: none
    };

    // Line ends are normalised and a trailing one is dropped, so "/music/samples\r\nsecond\r" is
    // stored as two lines joined by "\n". "$base" is filled in from the state. Only an empty link
    // is an error; an unknown target and a company name that is no plain folder name write nothing
    // and still report an empty result.
    const Case cases[] = {
        { R"("Target": "LinkFile")", R"("/music/samples\r\nsecond\r")", "TestCompany", "", "/music/samples\nsecond" },
        { R"("Target": "LinkFile")", R"("$base/library")", "TestCompany", "", "/data/library" },
        { R"("Target": "LinkFile")", R"("")", "TestCompany", "No link file target", nullptr },
        { R"("Target": "Elsewhere")", R"("/music")", "TestCompany", "", nullptr },
        { R"("Target": "LinkFile")", R"("/music")", "../Escape", "", nullptr },
        { R"("Target": "LinkFile")", R"("/music")", "~", "", nullptr },
    };

    for (const auto& c : cases)
    {
        // Swaps the company inside the default project properties. For the "TestCompany" rows the
        // replacement changes nothing.
        const auto properties = ActionDialog::defaultProperties().replace ("TestCompany", c.company);
        ActionDialog d ({ R"({ "Type": "AppDataFileWriter", "ID": "link", "EventTrigger": "OnCall", )" +
                          juce::String (c.properties) + " }" },
                        R"({ "base": "/data", "link": )" + juce::String (c.link) + " }", properties);

        auto* writer = d.find<factory::AppDataFileWriter> ("link");
        ASSERT_NE (writer, nullptr) << c.properties;
        EXPECT_EQ (writer->getDescription(), "writeAppDataFile(link)");
        writer->perform();
        EXPECT_EQ (writer->getActionResult(), c.expectedResult) << c.properties << " " << c.company;

        const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
        // Makes sure that the application-data folder lies in the temporary home, so the writer
        // cannot touch real settings.
        ASSERT_TRUE (appData.isAChildOf (d.home.home));
        // Uses "TestCompany" in all rows, also in those with another company name. For these the
        // search below covers the other places a file could land in.
        const auto expectedFile = appData.getChildFile ("TestCompany/TestProject/LinkWindows");

        if (c.expectedText != nullptr)
        {
            EXPECT_EQ (writer->getLinkFile(), expectedFile);
            EXPECT_EQ (expectedFile.loadFileAsString(), c.expectedText) << c.properties;
        }
        else
        {
            EXPECT_FALSE (expectedFile.exists()) << c.properties << " " << c.company;
        }

        // Nothing lands outside the application-data folder, whatever the names say.
        juce::Array<juce::File> written;

        // Searches the whole temporary home, as a wrong path need not be near the expected one.
        // Joined without a check, the company "../Escape" would lead from .config to
        // Escape/TestProject beside it, and this search would find the file there.
        for (const auto& f : d.home.home.findChildFiles (juce::File::findFiles, true, "LinkWindows"))
            if (!f.isAChildOf (appData))
                written.add (f);

        EXPECT_TRUE (written.isEmpty()) << c.company;
    }

    // With no ID the parentheses in the description stay empty. The writer is looked up by type,
    // since there is no ID to find it by.
    ActionDialog withoutId ({ R"({ "Type": "AppDataFileWriter", "EventTrigger": "OnCall" })" });
    EXPECT_EQ (withoutId.first<factory::AppDataFileWriter>()->getDescription(), "writeAppDataFile()");
}

} // namespace
