// The constant providers on a dialog page under a temporary home: the values each writes into
// the state with its log lines, the directory scanner's lists, the file logger, and the
// persistent settings' defaults, files (JSON, XML with attributes or child elements), write-back
// on submit and the names that may not lead out of the application-data folder.

#include "dialogs/multipage/ActionDialog.h"
#include "dialogs/multipage/Constants.h"

namespace
{
using namespace vezu::multipage;
using vezu::test::ActionDialog;

// The folder is looked up at each call, not kept in a constant, because it follows the home folder
// in force. Call it only while an ActionDialog is alive or inside its prepare callback; at other
// times the path is not the one the dialog uses.
juce::File appDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

TEST (MultipageConstants, ProvidersWriteTheirValuesIntoTheStateAndLogEach)
{
    struct Case
    {
        // Inserted as the element's "Type"; the description below is compared with the title the
        // created provider reports.
        const char* type;
        const char* description;
        const char* expectedValues; // JSON of the keys written, in order; "$home" the home folder
    };

    const Case cases[] = {
        { "ProjectInfo", "Project Info",
          R"({ "company": "TestCompany", "product": "TestProject", "version": "1.2.3" })" },
        { "OperatingSystem", "Operating System",
          R"({ "WINDOWS": false, "MAC_OS": false, "LINUX": true, "NOT_WINDOWS": true, "NOT_MAC_OS": true,
               "NOT_LINUX": false, "OS": 3, "OS_String": "LINUX", "LINK_FILENAME": "LinkWindows" })" },
        { "PluginDirectories", "Plugin Directories",
          R"({ "vstDirectory": "$home/.vst", "vst3Directory": "$home/.vst3", "aaxDirectory": "" })" },
    };

    for (const auto& c : cases)
    {
        // The page holds one element, so each ValueChange line in the log comes from the provider
        // under test.
        ActionDialog d ({ R"({ "Type": ")" + juce::String (c.type) + R"(", "ID": "provider" })" });

        auto* provider = d.find<factory::Constants> ("provider");
        ASSERT_NE (provider, nullptr) << c.type;
        EXPECT_EQ (provider->getDisplayTitle(), c.description);
        EXPECT_EQ (provider->getHeight(), 0);

        // The placeholder can be replaced only once the dialog exists, because the home path is
        // read from it. "$home/.vst" then becomes the full path of .vst in that folder.
        const auto expected =
            juce::JSON::parse (juce::String (c.expectedValues).replace ("$home", d.home.home.getFullPathName()));
        juce::StringArray expectedLines;

        // JUCE keeps object properties in the order they were parsed, so the loop also builds the
        // expected log lines in the order of the JSON text. Reordering keys in a case changes what
        // the test demands.
        for (const auto& p : expected.getDynamicObject()->getProperties())
        {
            EXPECT_TRUE (d.hasValue (p.name.toString())) << c.type << " " << p.name.toString();
            EXPECT_EQ (d.value (p.name.toString()), p.value) << c.type << " " << p.name.toString();
            // Comparing two juce::var values converts between types, so the text "3" would equal
            // the number 3. The extra isInt check makes sure OS is stored as an integer and
            // OS_String is not.
            EXPECT_EQ (d.value (p.name.toString()).isInt(), p.value.isInt()) << c.type << " " << p.name.toString();
            expectedLines.add ("Load constant " + p.name.toString() + " = " + juce::JSON::toString (p.value, true));
        }

        // The whole list is compared, so an additional, missing or reordered constant fails even
        // when the values above match.
        EXPECT_EQ (d.lines (MessageType::ValueChange), expectedLines) << c.type;
        EXPECT_TRUE (provider->checkGlobalState (d.state->globalState).wasOk());
    }
}

TEST (MultipageConstants, DirectoryScannerListsTheVisibleEntriesOfAFolder)
{
    struct Case
    {
        const char* properties;
        const char* expected; // JSON array; "D" the scanned folder
    };

    // The lists are sorted with capitals first, which puts B2.txt before a1.txt. Without a
    // wildcard all visible files are listed, but not folders; "Directory" turns that round and
    // yields sub alone. "$where" takes its folder from a state value that itself contains "$dir".
    // A folder that does not exist, a relative source and an absent source each give an empty
    // list, not a missing value.
    const Case cases[] = {
        { R"("Source": "$dir", "Wildcard": "*.txt", "RelativePath": true)", R"(["B2.txt", "a1.txt"])" },
        { R"("Source": "$dir", "RelativePath": false)", R"(["D/B2.txt", "D/a1.txt", "D/c.wav"])" },
        { R"("Source": "$dir", "Directory": true, "RelativePath": true)", R"(["sub"])" },
        { R"("Source": "$where", "Wildcard": "*.wav", "RelativePath": true)", R"(["c.wav"])" },
        { R"("Source": "$dir/missing", "RelativePath": true)", "[]" },
        { R"("Source": "scratch", "RelativePath": true)", "[]" },
        { R"("RelativePath": true)", "[]" },
    };

    // Each kind of entry has a hidden twin, .hidden.txt and .hiddenFolder, so a scanner that let
    // hidden names through would lengthen the lists expected above.
    const auto fill = [] (const juce::File& dir)
    {
        for (const auto* name : { "a1.txt", "B2.txt", "c.wav", ".hidden.txt" })
            dir.getChildFile (name).create();

        dir.getChildFile ("sub").createDirectory();
        dir.getChildFile (".hiddenFolder").createDirectory();
    };

    for (const auto& c : cases)
    {
        // The folder is filled before the page is built: the scanner runs with it.
        ActionDialog d ({ R"({ "Type": "DirectoryScanner", "ID": "files", )" + juce::String (c.properties) + " }" },
                        R"({ "where": "$dir" })", ActionDialog::defaultProperties(), fill);

        // "D/" stands for the scanned folder, whose path is known only from the finished dialog.
        // Cases with relative paths contain no "D/" and pass through unchanged.
        const auto expected =
            juce::JSON::parse (juce::String (c.expected).replace ("D/", d.folder.getFullPathName() + "/"));
        // Compared as JSON text, an empty list is "[]" and a value that was not set is not, so the
        // three empty cases still require the scanner to write its result.
        EXPECT_EQ (juce::JSON::toString (d.value ("files"), true), juce::JSON::toString (expected, true))
            << c.properties;
        // Joining the lines makes a second log entry show up as a mismatch: a scan reports its
        // list in exactly one line.
        EXPECT_EQ (d.lines (MessageType::ValueChange).joinIntoString ("\n"),
                   "state.files = " + juce::JSON::toString (expected, true))
            << c.properties;
    }
}

TEST (MultipageConstants, FileLoggerGivesTheStateAnAbsoluteLogFileOnly)
{
    // Both the folder and the name are placeholders; "name" comes from the state, which gives
    // dialog-log.txt in the dialog's folder.
    ActionDialog absolute ({ R"({ "Type": "FileLogger", "Filename": "$dir/$name.txt" })" },
                           R"({ "name": "dialog-log" })");
    const auto logFile = absolute.folder.getChildFile ("dialog-log.txt");
    EXPECT_EQ (absolute.state->getLogFile(), logFile);
    // The header is in the file before any message is logged, so the file is opened while the page
    // is being built.
    EXPECT_TRUE (logFile.loadFileAsString().startsWith ("Logfile "));

    absolute.state->logMessage (MessageType::Action, "written to the file");
    EXPECT_TRUE (logFile.loadFileAsString().contains ("written to the file"));

    // A bare name, an empty name and a path through the parent folder are all not absolute. Each
    // leaves the state with the empty juce::File, that is, without a log file.
    for (const auto* name : { "dialog-log.txt", "", "../log.txt" })
    {
        ActionDialog relative ({ R"({ "Type": "FileLogger", "Filename": ")" + juce::String (name) + R"(" })" });
        EXPECT_EQ (relative.state->getLogFile(), juce::File()) << name;
    }
}

// PersistentSettings ----------------------------------------------------------------------

juce::String settingsElement (const juce::String& properties)
{
    // The argument is raw JSON text of further members, pasted in as it stands. "Filename" carries
    // no extension: the provider adds .json or .xml, depending on "ParseJSON".
    return R"({ "Type": "PersistentSettings", "ID": "Settings", "Filename": "settings", )" + properties + " }";
}

factory::PersistentSettings* settingsOf (const ActionDialog& d)
{
    return d.first<factory::PersistentSettings>();
}

TEST (MultipageConstants, PersistentSettingsStartFromItsItemsInAFileOfTheProjectFolder)
{
    // The \n are JSON escapes, so "Items" arrives as several lines. Blank lines are skipped, which
    // leaves four values. Quotes around a value are removed, so '42' becomes the text 42; a name
    // without a colon and a lone quote both give an empty text.
    ActionDialog d (
        { settingsElement (R"("UseProject": true, "Items": "name: Word\ncount: '42'\nflag\nempty: '\n  \n")") });

    auto* settings = settingsOf (d);
    ASSERT_NE (settings, nullptr);

    const auto folder = appDataFolder().getChildFile ("TestCompany").getChildFile ("TestProject");
    // Stops the test here if the application-data folder is not inside the temporary home, since
    // the paths checked next would then be the real user's.
    ASSERT_TRUE (folder.isAChildOf (d.home.home));
    EXPECT_EQ (settings->getSettingsFile(), folder.getChildFile ("settings.xml"));
    EXPECT_TRUE (folder.isDirectory());

    EXPECT_EQ (settings->getDefaultValues().size(), 4);
    EXPECT_EQ (d.value ("name").toString(), "Word");
    EXPECT_TRUE (d.value ("count").isString());
    EXPECT_EQ (d.value ("count").toString(), "42");
    EXPECT_EQ (d.value ("flag").toString(), "");
    EXPECT_EQ (d.value ("empty").toString(), "");

    // The loading line is logged even though no settings file was stored beforehand; the values
    // then come from the items.
    EXPECT_EQ (d.lines (MessageType::FileOperation),
               juce::StringArray ("Loading constants from settings file " +
                                  folder.getChildFile ("settings.xml").getFullPathName()));
    EXPECT_EQ (d.lines (MessageType::ValueChange),
               juce::StringArray ("Load constant name = \"Word\"", "Load constant count = \"42\"",
                                  "Load constant flag = \"\"", "Load constant empty = \"\""));
}

TEST (MultipageConstants, PersistentSettingsReadAndWriteEachFileForm)
{
    struct Case
    {
        const char* properties;
        const char* fileName;    // below ~/.config/TestCompany
        const char* storedText;  // the file before the dialog runs, null for none
        const char* loadedCount; // JSON of the "count" value after loading
        const char* writtenText; // the file after the check, with name changed to "Changed"
    };

    // A stored value wins over the item default: count becomes 7 instead of "1", and JSON keeps it
    // a number while XML gives text. Unreadable files fall back to the defaults. Stored values
    // without an item, such as extra, survive the write and follow the listed ones. An XML root of
    // any name is accepted, here Old, but it is written back as Settings.
    const Case cases[] = {
        { R"("ParseJSON": true)", "settings.json", R"({ "count": 7, "extra": [1, 2] })", "7",
          R"({"name": "Changed", "count": 7, "extra": [1, 2]})" },
        { R"("ParseJSON": true)", "settings.json", "{ broken", R"("1")", R"({"name": "Changed", "count": "1"})" },
        { R"("ParseJSON": false)", "settings.xml", R"(<?xml version="1.0"?><Old count="9" extra="x"/>)", R"("9")",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Settings name=\"Changed\" count=\"9\" extra=\"x\"/>\n" },
        { R"("ParseJSON": false, "UseChildState": true)", "settings.xml", R"(<Old><count value="5"/><extra/></Old>)",
          R"("5")",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Settings>\n  <name value=\"Changed\"/>\n  <count "
          "value=\"5\"/>\n"
          "  <extra value=\"\"/>\n</Settings>\n" },
        { R"("ParseJSON": false)", "settings.xml", "<unclosed", R"("1")",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Settings name=\"Changed\" count=\"1\"/>\n" },
    };

    for (const auto& c : cases)
    {
        const auto file = [&c] { return appDataFolder().getChildFile ("TestCompany").getChildFile (c.fileName); };

        ActionDialog d ({ settingsElement (juce::String (c.properties) + R"(, "Items": ["name: Word", "count: 1"])"),
                          R"({ "Type": "JavascriptFunction", "EventTrigger": "OnCall", "Code": "" })" },
                        "{}", ActionDialog::defaultProperties(),
                        [&c, &file] (const juce::File&)
                        {
                            if (c.storedText != nullptr)
                            {
                                // The folder has to be created first, as replaceWithText does not
                                // create missing parents. The expectation reports a failed setup
                                // here instead of as a puzzling value later.
                                EXPECT_TRUE (file().getParentDirectory().createDirectory() &&
                                             file().replaceWithText (c.storedText));
                            }
                        });

        auto* settings = settingsOf (d);
        ASSERT_EQ (settings->getSettingsFile(), file()) << c.properties;
        EXPECT_EQ (juce::JSON::toString (d.value ("count"), true), c.loadedCount)
            << c.properties << " " << c.storedText;

        d.state->globalState.getDynamicObject()->setProperty ("name", "Changed");
        // Drops the lines from loading, so that lines[0] below is the first one written by the
        // submit.
        d.clearLog();
        // Moving forward runs the page's check, and that check is what writes the settings file.
        EXPECT_TRUE (d.dialog->navigate (true)) << c.properties;

        const auto lines = d.lines (MessageType::FileOperation);
        // Only a minimum, because the first two lines are all that is compared; what is logged for
        // extra stays open.
        ASSERT_GE (lines.size(), 2) << c.properties;
        EXPECT_EQ (lines[0], "change setting name in file settings: Word -> Changed");
        // An unchanged value is logged too, for example "7 -> 7" in the first case.
        EXPECT_EQ (lines[1], "change setting count in file settings: " + d.value ("count").toString() + " -> " +
                                 d.value ("count").toString());
        EXPECT_EQ (file().loadFileAsString(), c.writtenText) << c.properties;

        // The next run reads the written value back.
        const auto written = file().loadFileAsString();
        // The default for name is still Word, so reading "Changed" proves that the value came from
        // the file.
        ActionDialog again (
            { settingsElement (juce::String (c.properties) + R"(, "Items": ["name: Word"])") }, "{}",
            ActionDialog::defaultProperties(),
            [&file, &written] (const juce::File&)
            { EXPECT_TRUE (file().getParentDirectory().createDirectory() && file().replaceWithText (written)); });
        EXPECT_EQ (again.value ("name").toString(), "Changed") << c.properties;
    }
}

TEST (MultipageConstants, PersistentSettingsWithoutValuesWriteNoFile)
{
    // There are neither items nor a stored file, so the provider has nothing to save. The check
    // still succeeds and logs the skip, and the file name it would have used stays valid.
    ActionDialog d ({ settingsElement (R"("ParseJSON": true)") });
    auto* settings = settingsOf (d);
    const auto file = settings->getSettingsFile();

    d.clearLog();
    EXPECT_TRUE (settings->checkGlobalState (d.state->globalState).wasOk());
    EXPECT_EQ (d.lines (MessageType::FileOperation),
               juce::StringArray ("Skip writing empty setting file to " + file.getFullPathName()));
    EXPECT_FALSE (file.exists());
}

TEST (MultipageConstants, PersistentSettingsNamesMayNotLeadOutOfTheApplicationDataFolder)
{
    struct Case
    {
        const char* company;
        const char* project;
        const char* filename;
        bool useProject;
    };

    // Empty names are refused, the project name being tested with "UseProject" on, where it
    // becomes part of the path. "x/../.." steps from TestCompany/x back up to the application-data
    // folder itself. Separators are refused even where the path would stay inside, as in
    // "sub/evil", and "~" because JUCE reads it as the home folder.
    const Case cases[] = {
        { "", "TestProject", "settings", false },
        { "TestCompany", "", "settings", true },
        { "../Escape", "TestProject", "settings", false },
        { "Test/Company", "TestProject", "settings", false },
        { "~", "TestProject", "settings", false },
        { "TestCompany", "..", "settings", true },
        { "TestCompany", "x/../..", "settings", true },
        { "TestCompany", "TestProject", "../../evil", false },
        { "TestCompany", "TestProject", "sub/evil", false },
        { "TestCompany", "TestProject", "/tmp/evil", false },
    };

    for (const auto& c : cases)
    {
        const auto properties = R"({ "Company": ")" + juce::String (c.company) + R"(", "ProjectName": ")" +
                                juce::String (c.project) + R"(" })";
        const auto what = juce::String (c.company) + " / " + c.project + " / " + c.filename;

        ActionDialog d ({ R"({ "Type": "PersistentSettings", "ID": "Settings", "Filename": ")" +
                              juce::String (c.filename) + R"(", "UseProject": )" + (c.useProject ? "true" : "false") +
                              R"(, "Items": "name: Word" })",
                          R"({ "Type": "JavascriptFunction", "EventTrigger": "OnCall", "Code": "" })" },
                        "{}", properties);

        auto* settings = settingsOf (d);
        // The element is still created, but an empty file marks the refused name. The item default
        // is not loaded either, so name stays out of the state.
        EXPECT_EQ (settings->getSettingsFile(), juce::File()) << what;
        EXPECT_FALSE (d.hasValue ("name")) << what;
        EXPECT_TRUE (d.lines (MessageType::ValueChange).isEmpty()) << what;

        EXPECT_EQ (settings->checkGlobalState (d.state->globalState).getErrorMessage(), "Can't write setting file")
            << what;
        // The failed check keeps the dialog on its first page, unlike the case without values,
        // where the check passes.
        EXPECT_FALSE (d.dialog->navigate (true)) << what;
        EXPECT_EQ (d.currentPageIndex(), 0) << what;

        // The search is recursive and includes hidden folders, so it covers .config as well. The
        // two checks after it look outside the home folder: one level above it, and at the
        // absolute path from the last case.
        EXPECT_TRUE (d.home.home.findChildFiles (juce::File::findFiles, true, "*.xml").isEmpty()) << what;
        EXPECT_FALSE (d.home.home.getParentDirectory().getChildFile ("evil.xml").exists()) << what;
        EXPECT_FALSE (juce::File ("/tmp/evil.xml").exists()) << what;
    }
}

} // namespace
