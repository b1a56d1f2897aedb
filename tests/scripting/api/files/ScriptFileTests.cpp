// The script File object on a temporary folder: path texts, hashes, text and encrypted writes,
// renames, moves and copies with wrong arguments, relations between paths, redirected folders
// and reference strings.

#include "engine/CodeHandler.h"
#include "runtime/scripting/DebugInformationBase.h"
#include "runtime/text/BoundedFileRead.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/builtins/StringEncryption.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ApiCalls.h"

#include "ScriptFileFolder.h"

#include "support/FakeXdgOpen.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vezu::test
{
namespace
{
using ScriptingObjects::ScriptFile;

// Each test gets its own instance and so its own folder. The inherited file() makes the script
// object under test, with a null first argument, while path() gives a plain juce::File on the same
// place, so that results are checked on disk without going through the script object.
class ScriptFileTest : public ScriptFileFolder
{
protected:
    ScriptFileTest() : ScriptFileFolder ("ScriptFileTest") {}
};
} // namespace

TEST_F (ScriptFileTest, PathTexts)
{
    // Only the last dot of the last path part counts: "x/y.tar.gz" splits into "y.tar" and ".gz",
    // and the dot in "dir.d/plain" gives no extension. A name that begins with its only dot is
    // both stem and extension, so ".hidden" answers ".hidden" twice.
    const struct
    {
        const char* name;
        juce::String full, noExtension, extension, fileName;
    } cases[] = {
        { "x/y.tar.gz", path ("x/y.tar.gz").getFullPathName(), "y.tar", ".gz", "y.tar.gz" },
        { ".hidden", path (".hidden").getFullPathName(), ".hidden", ".hidden", ".hidden" },
        { "dir.d/plain", path ("dir.d/plain").getFullPathName(), "plain", "", "plain" },
    };

    for (const auto& c : cases)
    {
        const auto f = file (c.name);
        EXPECT_EQ (callApiMethod (f, "toString", { ScriptFile::FullPath }).toString(), c.full);
        EXPECT_EQ (callApiMethod (f, "toString", { ScriptFile::NoExtension }).toString(), c.noExtension);
        EXPECT_EQ (callApiMethod (f, "toString", { ScriptFile::Extension }).toString(), c.extension);
        EXPECT_EQ (callApiMethod (f, "toString", { ScriptFile::Filename }).toString(), c.fileName);
        // The number 4 gives an empty text, not an error or a default format.
        EXPECT_EQ (callApiMethod (f, "toString", { 4 }).toString(), "");
    }
}

// The method tables list each arity group in its documented order (completion shows them so).
TEST_F (ScriptFileTest, MethodsAreListedByArgumentCountInTheirOrder)
{
    // The outer index is the number of arguments and the inner one the position in that group, the
    // same pair that getFunctionName takes. Changing the order of the registrations therefore
    // breaks this test even if every method still works.
    const std::vector<std::vector<const char*>> groups{
        { "getParentDirectory", "getSize", "getHash", "isFile", "getBytesFreeOnVolume", "isDirectory",
          "deleteFileOrDirectory", "hasWriteAccess", "loadAsString", "loadAsObject", "loadAsAudioFile",
          "loadMidiMetadata", "loadAudioMetadata", "loadAsBase64String", "show", "getNonExistentSibling",
          "getNumZippedItems", "loadFromXmlFile", "getRedirectedFolder" },
        { "getChildFile", "createDirectory", "toString", "setExecutePermission", "startAsProcess", "writeObject",
          "writeString", "loadEncryptedObject", "rename", "move", "copy", "copyDirectory", "isSameFileAs",
          "toReferenceString", "getRelativePathFrom", "loadAsMidiFile" },
        { "writeEncryptedObject", "isChildOf", "setReadOnly", "writeAsXmlFile", "writeMidiFile" },
        { "writeAudioFile", "extractZipFile" }
    };

    // The file is not created, as the method table doesn't depend on the disk. This var owns the
    // object that the raw pointer below refers to, so it has to stay in scope.
    const auto object = file ("a.txt");
    auto* f = dynamic_cast<ApiClass*> (object.getObject());
    ASSERT_NE (f, nullptr);

    for (int arity = 0; arity < (int) groups.size(); ++arity)
    {
        const auto& names = groups[(size_t) arity];

        for (int i = 0; i < (int) names.size(); ++i)
            EXPECT_EQ (f->getFunctionName (arity, i).toString(), names[(size_t) i]) << arity << " " << i;

        // The index just past the expected names must give null. Without this check a method added
        // at the end of a group would go unnoticed.
        EXPECT_TRUE (f->getFunctionName (arity, (int) names.size()).isNull()) << arity;
    }
}

TEST_F (ScriptFileTest, HashSizeAndQueries)
{
    path ("empty").create();
    // An empty file has a hash of its own, which keeps it apart from a missing one: that answers
    // with 64 zeros, a text of the same length. The size doesn't tell the two apart.
    EXPECT_EQ (callApiMethod (file ("empty"), "getHash").toString(),
               "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ (callApiMethod (file ("missing"), "getHash").toString(), juce::String::repeatedString ("0", 64));
    EXPECT_EQ ((int) callApiMethod (file ("missing"), "getSize"), 0);
    EXPECT_TRUE ((bool) callApiMethod (file ("empty"), "isFile"));
    EXPECT_FALSE ((bool) callApiMethod (file ("missing"), "isFile"));
    // An empty relative path names the test's folder itself.
    EXPECT_TRUE ((bool) callApiMethod (file (""), "isDirectory"));
    // A file that doesn't exist yet counts as writable here, its folder being writable.
    EXPECT_TRUE ((bool) callApiMethod (file ("missing"), "hasWriteAccess"));
}

// The byte count comes first, so that no bytes at all still read back as a block of zero bytes.
TEST_F (ScriptFileTest, Base64TextsGiveTheByteCountAndTheRawBytes)
{
    path ("empty").create();
    ASSERT_TRUE (path ("abc").replaceWithText ("abc"));

    // Three bytes are 24 bits and take four characters of six bits each, so "abc" becomes "3." and
    // four characters. An empty and a missing file both give "0.", so the text can't tell a caller
    // which it was.
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {
        { "empty", "0." },
        { "missing", "0." },
        { "abc", "3.gI1X" },
    };

    for (const auto& c : cases)
    {
        const auto text = callApiMethod (file (c.name), "loadAsBase64String").toString();
        EXPECT_EQ (text, c.expected) << c.name;

        juce::MemoryBlock back;
        // JUCE's decoder takes the size from the number before the dot and fails without it. Only
        // its success is checked here; the text itself was compared above.
        EXPECT_TRUE (back.fromBase64Encoding (text)) << c.name;
    }
}

TEST_F (ScriptFileTest, TextWritesUseLineFeedsAndReplaceTheContent)
{
    const auto f = file ("text.txt");
    // This first write exists to be replaced: if the second one appended, its text would still
    // stand in front.
    ASSERT_TRUE ((bool) callApiMethod (f, "writeString", { "a\r\nb\rc\nd" }));
    ASSERT_TRUE ((bool) callApiMethod (f, "writeString", { "one\r\ntwo\rthree" }));

    EXPECT_EQ (path ("text.txt").loadFileAsString(), "one\ntwo\nthree");
    // Three words of 3, 3 and 5 letters and two line feeds make 13 bytes. The text as passed in
    // has 14 characters, because its first line break is a pair.
    EXPECT_EQ ((int) callApiMethod (f, "getSize"), 13);

    ASSERT_TRUE ((bool) callApiMethod (f, "writeObject", { juce::JSON::parse ("{\"a\": [1, 2.5]}") }));
    // The second argument puts the JSON on one line. The whole number and the fraction must both
    // come back as they were written.
    EXPECT_EQ (juce::JSON::toString (callApiMethod (f, "loadAsObject"), true), "{\"a\": [1, 2.5]}");
    EXPECT_TRUE (callApiMethod (file ("missing"), "loadAsObject").isVoid());
}

// 100,000 brackets once overflowed the stack; they read as nothing, as damaged JSON does.
TEST_F (ScriptFileTest, ObjectsNestedTooDeeplyReadAsVoidWithoutFailingTheScript)
{
    const auto deep = juce::String::repeatedString ("[", 100000);
    juce::String encrypted;
    // The brackets are properly encrypted with the key used below, so that decryption succeeds and
    // the nesting is what the load has to refuse.
    ASSERT_TRUE (builtins::StringEncryption::encrypt (deep, "key", encrypted).wasOk());
    path ("deep.json").replaceWithText (deep);
    path ("deep.dat").replaceWithText (encrypted);
    path ("broken.json").replaceWithText ("{\"a\": [1,");

    const struct
    {
        const char* name;
        const char* method;
        std::vector<juce::var> args;
    } cases[] = { { "deep.json", "loadAsObject", {} }, { "deep.dat", "loadEncryptedObject", { "key" } } };

    for (const auto& c : cases)
    {
        // The result starts as 1, so a void can only have come from the call. Had the call thrown,
        // the 1 would still be there.
        juce::var result (1);
        EXPECT_NO_THROW (result = callApiMethod (file (c.name), c.method, c.args)) << c.method;
        EXPECT_TRUE (result.isVoid()) << c.method;
    }

    // Text that ends in the middle of an array takes the ordinary parse error path and gives the
    // same void as the deep nesting.
    EXPECT_TRUE (callApiMethod (file ("broken.json"), "loadAsObject").isVoid());
}

TEST_F (ScriptFileTest, EncryptedObjectsNeedTheirKeyAndAnUnchangedFile)
{
    const auto f = file ("secret.dat");
    // The name holds letters outside ASCII, so a wrong text encoding on the way to the file or
    // back would show in the comparison.
    const auto data = juce::JSON::parse ("{\"name\": \"Grüße\", \"values\": [1, 2, 3]}");
    ASSERT_TRUE ((bool) callApiMethod (f, "writeEncryptedObject", { data, "key one" }));

    // The objects are compared as JSON text because juce::var compares objects by identity, and
    // the loaded one is a new object.
    EXPECT_EQ (juce::JSON::toString (callApiMethod (f, "loadEncryptedObject", { "key one" })),
               juce::JSON::toString (data));
    // A wrong key and an empty key are answered with void, so a script can't tell them from a
    // missing file by the result alone.
    EXPECT_TRUE (callApiMethod (f, "loadEncryptedObject", { "key two" }).isVoid());
    EXPECT_TRUE (callApiMethod (f, "loadEncryptedObject", { "" }).isVoid());

    auto text = path ("secret.dat").loadFileAsString();
    // One character in the middle is replaced by "a", or by "b" if it already is an "a". The text
    // thus differs in every run but keeps its length, and the right key must no longer open it.
    const auto i = text.length() / 2;
    const auto changed = text.substring (0, i) + (text[i] == 'a' ? "b" : "a") + text.substring (i + 1);
    path ("secret.dat").replaceWithText (changed);
    EXPECT_TRUE (callApiMethod (f, "loadEncryptedObject", { "key one" }).isVoid());
    EXPECT_FALSE ((bool) callApiMethod (f, "writeEncryptedObject", { data, "" })); // no key, nothing written
}

TEST_F (ScriptFileTest, RenameKeepsTheExtension)
{
    path ("a.wav").create();
    // The extension of the new name is dropped and the file's own is kept: "a.wav" renamed to
    // "b.mp3" becomes "b.wav".
    EXPECT_TRUE ((bool) callApiMethod (file ("a.wav"), "rename", { "b.mp3" }));
    EXPECT_TRUE (path ("b.wav").existsAsFile());

    path ("folder").createDirectory();
    // A folder without an extension follows the same rule, so "other.name" loses its ending and
    // the folder becomes "other".
    EXPECT_TRUE ((bool) callApiMethod (file ("folder"), "rename", { "other.name" }));
    EXPECT_TRUE (path ("other").isDirectory());
}

TEST_F (ScriptFileTest, MovesAndCopiesNeedFileObjects)
{
    // Creating the file also creates its parent folder "src", which the directory copy below uses
    // as its source.
    path ("src/inner.txt").create();
    const auto src = file ("src/inner.txt");

    for (auto* method : { "move", "copy", "copyDirectory" })
    {
        // The target is a path text, not a File object. The call must answer false and leave
        // nothing at that path, even though the text names a usable place.
        EXPECT_FALSE ((bool) callApiMethod (src, method, { path ("target").getFullPathName() })) << method;
        EXPECT_FALSE (path ("target").exists()) << method;
    }

    EXPECT_TRUE ((bool) callApiMethod (file ("src"), "copyDirectory", { file ("copied") }));
    EXPECT_TRUE (path ("copied/inner.txt").existsAsFile());
    EXPECT_FALSE ((bool) callApiMethod (src, "copyDirectory", { file ("copied") })); // not a directory

    // The copy has to come before the move, because the move takes the source away.
    EXPECT_TRUE ((bool) callApiMethod (src, "copy", { file ("copy.txt") }));
    EXPECT_TRUE ((bool) callApiMethod (src, "move", { file ("moved.txt") }));
    EXPECT_TRUE (path ("moved.txt").existsAsFile());
    EXPECT_FALSE (path ("src/inner.txt").exists());
}

// A target that is no File object is reported; a directory copy into a File that is no folder yet
// is reported too, and still made.
TEST_F (ScriptFileTest, WrongTargetsOfMovesAndCopiesAreReported)
{
    // Declared before the host so that it outlives the message handler, which adds to it by
    // reference.
    juce::StringArray reports;
    HeadlessModuleHost mc;
    // Reports reach the console through a script processor, so this test builds one. The fixture's
    // file() passes null in its place.
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
    mc.getConsoleHandler().setMessageHandler (
        [&reports] (int level, EngineModule*, const juce::String& text)
        {
            // Messages of level 0 are left out, so that only the reports are compared.
            if (level > 0)
                reports.add (text);
        });
    mc.getConsoleHandler().setShowsScriptReports (true);

    // Like the fixture's file(), but the object belongs to the module, whose console receives its
    // reports.
    auto at = [&] (const char* relativePath) { return juce::var (new ScriptFile (&module, path (relativePath))); };
    path ("src/inner.txt").create();

    struct Case
    {
        const char* source;
        const char* method;
        juce::var target;
        bool result;
        const char* report;
    };

    // The order of the rows matters. The third must not create "copied", the fourth creates it and
    // still reports that it was no directory, and the fifth repeats the same call without a report
    // because the folder now exists.
    const Case cases[] = {
        { "src/inner.txt", "move", path ("moved.txt").getFullPathName(), false, "target is not a file" },
        { "src/inner.txt", "copy", 5, false, "target is not a file" },
        { "src", "copyDirectory", path ("copied").getFullPathName(), false, "target is not a directory" },
        { "src", "copyDirectory", at ("copied"), true, "target is not a directory" },
        { "src", "copyDirectory", at ("copied"), true, "" },
        { "src/inner.txt", "copy", at ("copy.txt"), true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.method) + " " + c.target.toString());
        // Cleared for each row, so that a report can't be counted for a later call.
        reports.clear();
        EXPECT_EQ ((bool) callApiMethod (at (c.source), c.method, { c.target }), c.result);
        // Console messages are queued, so they have to be drained before the collected reports are
        // complete.
        mc.getConsoleHandler().drainMessages();
        // All reports of the call are joined, so a second one fails the comparison just as a
        // missing one does.
        EXPECT_EQ (reports.joinIntoString ("|"), c.report);
    }

    EXPECT_TRUE (path ("copied/inner.txt").existsAsFile());
    EXPECT_FALSE (path ("moved.txt").exists());
    mc.getConsoleHandler().setShowsScriptReports (false);
    mc.getConsoleHandler().setMessageHandler ({});
}

TEST_F (ScriptFileTest, RelationsBetweenPaths)
{
    // Nothing on this path exists. The parent and identity checks below work from the paths alone.
    const auto deep = file ("a/b/c.txt");
    // The second argument decides whether deeper levels count. "a/b" is the direct parent of
    // "a/b/c.txt" and passes with false, while "a" is two levels up and passes only with true.
    EXPECT_TRUE ((bool) callApiMethod (deep, "isChildOf", { file ("a/b"), false }));
    EXPECT_FALSE ((bool) callApiMethod (deep, "isChildOf", { file ("a"), false }));
    EXPECT_TRUE ((bool) callApiMethod (deep, "isChildOf", { file ("a"), true }));
    // A path text is never taken for a File object, so the answer is false even where the path
    // itself would match.
    EXPECT_FALSE ((bool) callApiMethod (deep, "isChildOf", { path ("a").getFullPathName(), true }));

    EXPECT_TRUE ((bool) callApiMethod (deep, "isSameFileAs", { file ("a/b/c.txt") }));
    EXPECT_FALSE ((bool) callApiMethod (deep, "isSameFileAs", { file ("A/b/c.txt") })); // case counts here
    EXPECT_FALSE ((bool) callApiMethod (deep, "isSameFileAs", { path ("a/b/c.txt").getFullPathName() }));

    path ("a").createDirectory();
    EXPECT_EQ (callApiMethod (deep, "getRelativePathFrom", { file ("a") }).toString(), "b/c.txt");
    // A text argument gives an empty result, not a path worked out from the text.
    EXPECT_EQ (callApiMethod (deep, "getRelativePathFrom", { "a" }).toString(), "");

    EXPECT_EQ (ScriptFile::getPathFromVar (deep), path ("a/b/c.txt").getFullPathName());
    // Text is handed back as it is: a relative path is neither resolved nor refused. A value that
    // is neither File nor text gives an empty path.
    EXPECT_EQ (ScriptFile::getPathFromVar ("x/y"), "x/y");
    EXPECT_EQ (ScriptFile::getPathFromVar (3), "");
}

TEST_F (ScriptFileTest, DirectoriesAndRedirections)
{
    path ("sub").createDirectory();
    // Only "sub" exists, so the call has to create both "new" and "deeper". It returns a File
    // object for the deepest folder.
    const auto created = callApiMethod (file (""), "createDirectory", { "sub/new/deeper" });
    EXPECT_TRUE (path ("sub/new/deeper").isDirectory());
    EXPECT_EQ (ScriptFile::getPathFromVar (created), path ("sub/new/deeper").getFullPathName());

    const auto missing = file ("missing");
    // The object pointers are compared: without a redirection the method returns the very same
    // object, not a new one for the same path. This holds for a missing path and for a plain file.
    EXPECT_EQ (callApiMethod (missing, "getRedirectedFolder").getObject(), missing.getObject());
    path ("plain.txt").create();
    const auto plain = file ("plain.txt");
    EXPECT_EQ (callApiMethod (plain, "getRedirectedFolder").getObject(), plain.getObject());

    const auto linked = file ("sub");
    // The folder is redirected by a file inside it whose text is the target path. A target that
    // doesn't exist is ignored and the folder answers with itself.
    path ("sub/LinkWindows").replaceWithText (path ("nowhere").getFullPathName());
    EXPECT_EQ (callApiMethod (linked, "getRedirectedFolder").getObject(), linked.getObject());
    // This target exists since the createDirectory call above, so now the redirection is followed.
    path ("sub/LinkWindows").replaceWithText (path ("sub/new").getFullPathName());
    EXPECT_EQ (ScriptFile::getPathFromVar (callApiMethod (linked, "getRedirectedFolder")),
               path ("sub/new").getFullPathName());

    // The folder still holds subfolders and the link file, so this also shows that deletion takes
    // the content with it. The second call finds nothing and answers false.
    EXPECT_TRUE ((bool) callApiMethod (file ("sub"), "deleteFileOrDirectory"));
    EXPECT_FALSE (path ("sub").exists());
    EXPECT_FALSE ((bool) callApiMethod (file ("sub"), "deleteFileOrDirectory"));
}

TEST_F (ScriptFileTest, ReferenceStringsMatchFolderNamesExactly)
{
    const auto f = file ("x.wav");
    // The slash after the folder name is optional, and both spellings must give the same text.
    const auto withSlash = callApiMethod (f, "toReferenceString", { "AudioFiles/" });
    EXPECT_TRUE (withSlash.isString());
    EXPECT_EQ (withSlash, callApiMethod (f, "toReferenceString", { "AudioFiles" }));

    // A name in other case, the name "DspNetworks", an empty name and an unknown one all give
    // void, which a script can tell from a reference text.
    for (auto* name : { "audiofiles", "DspNetworks", "", "Nothing/" })
        EXPECT_TRUE (callApiMethod (f, "toReferenceString", { name }).isVoid()) << name;
}

TEST_F (ScriptFileTest, ExecutePermissionAnswersFalseAndLeavesTheModeAlone)
{
    path ("tool").create();
    path ("runnable").create();
    // The bit is set through JUCE and not through the script object, as the test needs one file
    // that is executable beforehand.
    path ("runnable").setExecutePermission (true);

    // Reads the owner's execute bit straight from the file system. If stat fails, the expectation
    // reports it and the zeroed structure reads as not executable.
    const auto userExecutable = [this] (const char* name)
    {
        struct stat info
        {
        };
        EXPECT_EQ (::stat (path (name).getFullPathName().toRawUTF8(), &info), 0);
        return (info.st_mode & S_IXUSR) != 0;
    };

    struct Case
    {
        const char* name;
        juce::var argument;
        bool executableAfter;
    };

    // Setting and clearing are both tried on a file in the opposite state, so a change of mode
    // would show in either direction. "yes" stands for an argument that is no boolean.
    const Case cases[] = {
        { "tool", true, false },
        { "runnable", false, true },
        { "tool", "yes", false },
        { "missing", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + c.argument.toString());
        const auto answer = callApiMethod (file (c.name), "setExecutePermission", { c.argument });
        // The answer has to be a real boolean, since a void would also convert to false in the
        // next check.
        EXPECT_TRUE (answer.isBool());
        EXPECT_FALSE ((bool) answer);

        // The missing file has no mode to compare; the check after the loop makes sure that the
        // call did not create it.
        if (path (c.name).existsAsFile())
        {
            EXPECT_EQ (userExecutable (c.name), c.executableAfter);
        }
    }

    EXPECT_FALSE (path ("missing").exists());
}

TEST_F (ScriptFileTest, StartingAndShowingRunNoShell)
{
    FakeXdgOpen opener;

    // The program records its arguments; a shell would have run the commands in them.
    const auto record = path ("arguments");
    // The script writes to a ".part" file and renames it when finished, because the wait below
    // looks only for the file's existence and could otherwise read half of it. The explicit line
    // feed keeps the interpreter line free of a carriage return.
    path ("tool").replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record.getFullPathName() +
                                       ".part\"\n"
                                       "mv \"" +
                                       record.getFullPathName() + ".part\" \"" + record.getFullPathName() + "\"\n",
                                   false, false, "\n");
    path ("tool").setExecutePermission (true);
    const auto marker = path ("marker").getFullPathName();

    // The quotes group but are not passed on, and other text splits at spaces. That gives five
    // arguments: --name, the text in backquotes, "$(touch", the marker with ");touch" attached,
    // and the marker again.
    EXPECT_TRUE (
        (bool) callApiMethod (file ("tool"), "startAsProcess",
                              { "--name \"`touch " + marker + "`\" $(touch " + marker + ");touch " + marker }));
    ASSERT_TRUE (sleepUntil ([&] { return record.existsAsFile(); }));
    const juce::StringArray expected{ juce::String ("5"), "--name",           "`touch " + marker + "`",
                                      "$(touch",          marker + ");touch", marker };
    // The first recorded line is the argument count, the rest are the arguments one per line.
    // Trimming the end removes the last line feed before the text is split.
    EXPECT_EQ (juce::StringArray::fromLines (record.loadFileAsString().trimEnd()), expected);

    // A document and a folder go to xdg-open as one argument each.
    path ("notes `touch x`.txt").replaceWithText ("notes");
    path ("Samples`touch${IFS}x`").createDirectory();
    EXPECT_TRUE ((bool) callApiMethod (file ("notes `touch x`.txt"), "startAsProcess", { "" }));
    // "a.wav" doesn't exist; showing it opens the folder that would contain it.
    callApiMethod (file ("Samples`touch${IFS}x`/a.wav"), "show");
    EXPECT_TRUE (pumpUntil ([&] { return opener.getStarts().size() >= 2; }));

    juce::StringArray opened;

    for (const auto& start : opener.getStarts())
        opened.add (start.joinIntoString ("|"));

    // The order of the two starts is not relied on. The sort respects case, so "Samples" comes
    // before "notes" as in the expected list.
    opened.sort (false);
    const juce::StringArray expectedOpened{ path ("Samples`touch${IFS}x`").getFullPathName(),
                                            path ("notes `touch x`.txt").getFullPathName() };
    EXPECT_EQ (opened, expectedOpened);
    // The marker would exist if a shell had run one of the touch commands.
    EXPECT_FALSE (juce::File (marker).exists());
    EXPECT_FALSE ((bool) callApiMethod (file ("missing"), "startAsProcess", { "" }));
}

TEST_F (ScriptFileTest, ADoubleClickInTheDebuggerShowsTheFilesFolderWithoutAShell)
{
    FakeXdgOpen opener;
    const auto marker = path ("marker").getFullPathName();
    // The marker is a full path, so this name contains slashes and stands for several nested
    // folders, the last of them ending in the backquote. The file's direct parent is the whole
    // path.
    const auto folderName = "Samples`touch " + marker + "`";
    path (folderName).createDirectory();

    const auto f = file (folderName + "/a.wav");
    auto* object = dynamic_cast<ScriptFile*> (f.getObject());
    ASSERT_NE (object, nullptr);
    const DebugInformationBase::Ptr entry (new ObjectDebugInformation (object));
    juce::Component table;
    entry->doubleClicked (mouseEventAt (table, {}, {}, false, false, 2), &table);

    // The start has to arrive before the list is indexed, so this check and the next stop the test
    // on failure.
    ASSERT_TRUE (pumpUntil ([&] { return opener.getStarts().size() >= 1; }));
    ASSERT_EQ (opener.getStarts().size(), 1);
    EXPECT_EQ (opener.getStarts()[0], juce::StringArray (path (folderName).getFullPathName()));
    EXPECT_FALSE (juce::File (marker).exists());
}

TEST_F (ScriptFileTest, XmlFilesHoldTheValueAsATreeUnderTheTag)
{
    const auto f = file ("data.xml");
    ASSERT_TRUE ((bool) callApiMethod (f, "writeAsXmlFile",
                                       { juce::JSON::parse ("{\"a\": 1, \"list\": [1, [2, 3]]}"), "Root" }));

    const auto text = path ("data.xml").loadFileAsString();
    // The plain number becomes an attribute of the root. The tag ends in ">" and not "/>", as the
    // list follows inside the element.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Root a=\"1\">")) << text;
    EXPECT_FALSE (text.contains ("\r"));
    // The numbers come back as numbers and the inner array stays an array, although XML itself
    // holds only text.
    EXPECT_EQ (juce::JSON::toString (callApiMethod (f, "loadFromXmlFile"), true), "{\"a\": 1, \"list\": [1, [2, 3]]}");

    EXPECT_FALSE ((bool) callApiMethod (f, "writeAsXmlFile", { 1, "not a tag" }));
    // Replaces the XML with other text, so that the read below fails in parsing and not for want
    // of a file.
    ASSERT_TRUE ((bool) callApiMethod (f, "writeString", { "no xml here" }));
    EXPECT_TRUE (callApiMethod (f, "loadFromXmlFile").isVoid());
    EXPECT_TRUE (callApiMethod (file ("missing.xml"), "loadFromXmlFile").isVoid());
}

TEST_F (ScriptFileTest, ReadsOfDevicesAndOversizedFilesGiveWhatAMissingFileGives)
{
    // A device never ends, and a file's size is checked before it is read (the sparse one here
    // takes no disk space). Neither fails the script: each read answers as for a missing file.
    const auto big = path ("big.txt");
    ASSERT_TRUE (big.create().wasOk());
    // Just one byte over the limit, the smallest size that has to be refused.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), (off_t) BoundedFileRead::defaultMaxBytes + 1), 0);

    const struct
    {
        const char* method;
        std::vector<juce::var> args;
    } reads[] = {
        { "loadAsString", {} },    { "loadAsObject", {} }, { "loadAsBase64String", {} },
        { "loadFromXmlFile", {} }, { "getHash", {} },      { "loadEncryptedObject", { "key" } },
    };

    const auto missing = file ("missing.txt");

    for (const auto& source : { juce::File ("/dev/zero"), big })
    {
        const juce::var f (new ScriptFile (nullptr, source));

        for (const auto& r : reads)
        {
            // A regular file is hashed as a stream over its size, without a limit.
            if (source == big && juce::String (r.method) == "getHash")
                continue;

            juce::var result;
            EXPECT_NO_THROW (result = callApiMethod (f, r.method, r.args)) << r.method;
            // The expected value is asked from a missing file with the same method and arguments,
            // so each method may have its own empty answer, such as void, an empty text or zeros.
            EXPECT_EQ (result, callApiMethod (missing, r.method, r.args))
                << r.method << " " << source.getFullPathName();
        }
    }

    // A file that tells no size is read as a stream; missing files still read as nothing.
    const juce::var status (new ScriptFile (nullptr, juce::File ("/proc/self/status")));
    EXPECT_TRUE (callApiMethod (status, "loadAsString").toString().contains ("Pid:"));
    EXPECT_EQ (callApiMethod (missing, "loadAsString").toString(), "");
    EXPECT_EQ (callApiMethod (missing, "getHash").toString(), juce::String::repeatedString ("0", 64));
}

TEST_F (ScriptFileTest, CyclicObjectsAreRefusedBeforeAnythingIsWritten)
{
    auto* o = new juce::DynamicObject();
    juce::var cyclic (o);
    // The object now holds a reference to itself, so a writer that simply follows the properties
    // would never reach an end.
    o->setProperty ("self", cyclic);

    for (const auto& [method, args] : { std::pair<const char*, std::vector<juce::var>>{ "writeObject", { cyclic } },
                                        { "writeEncryptedObject", { cyclic, "key" } } })
    {
        const auto f = file (juce::String (method) + ".json");

        // The write answers false and the script goes on.
        juce::var result (true);
        // The result starts as true, so the false checked below must come from the call.
        EXPECT_NO_THROW (result = callApiMethod (f, method, args)) << method;
        EXPECT_FALSE ((bool) result) << method;
        EXPECT_FALSE (path (juce::String (method) + ".json").exists());
    }

    // Breaks the cycle. With it in place the reference count would never reach zero and the object
    // would leak.
    o->removeProperty ("self");
}

} // namespace vezu::test
