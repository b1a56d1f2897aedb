/*
 * Builds the script-side File object: the constructor registers every callable method by name and
 * argument count, and each one runs as a static function or captureless lambda that receives the
 * object as an ApiClass pointer. Reads go through one bounded reader, then optionally through text
 * decoding, decryption and JSON parsing; text writes run the other way and end in one function
 * that normalises line breaks. Failures come back to the script as false, an empty text or void,
 * and refusals by a limit are also reported. The path of an object is const, so calls that lead to
 * another path hand out a new object with the same processor. Audio, MIDI and ZIP methods are
 * registered here by name but implemented elsewhere in the class.
 */
#include "scripting/api/files/ScriptFile.h"
#include "runtime/text/ObjectWithJSONConverter.h"
#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/JSONReader.h"
#include "runtime/text/XmlFiles.h"
#include "runtime/threading/DesktopOpener.h"
#include "runtime/threading/PipedProcess.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "engine/files/FrontendHandler.h"
#include "pools/references/PoolEntryReference.h"
#include "scripting/builtins/StringEncryption.h"
#include "scripting/engine/ReferenceCheck.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <juce_cryptography/juce_cryptography.h>

#include <optional>

#include <unistd.h>

namespace vezu::ScriptingObjects
{

// A friend of ScriptFile, so these static functions can use its private file, make and
// reportScriptError while the class declaration stays free of them.
struct ScriptFileMethods
{
    using V = const juce::var&;

    // The cast is unchecked. It holds because these functions are registered by the ScriptFile
    // constructor alone, so o is a ScriptFile; registering one on another class would be undefined
    // behaviour.
    static ScriptFile& self (ApiClass* o) { return *static_cast<ScriptFile*> (o); }
    // The reference points into the object and lives as long as it does. Work that is posted for
    // later must copy the File, as "show" does.
    static const juce::File& f (ApiClass* o) { return self (o).file; }

    // A missing or unreadable file reads as nothing. One larger than the limit (or a device that
    // never ends) reads as nothing too, and the script error report says why.
    static juce::MemoryBlock readData (const ScriptFile& s, const juce::File& file, const char* method)
    {
        juce::MemoryBlock data;

        // Only the size limit is reported. A file that is missing or cannot be opened yields the
        // empty block without a message, so scripts can probe for optional files quietly.
        if (BoundedFileRead::read (file, data) == BoundedFileRead::Outcome::tooLarge)
            s.reportScriptError (juce::String ("File.") + method + ": " +
                                 BoundedFileRead::describeTooLarge (file, BoundedFileRead::defaultMaxBytes));

        return data;
    }

    static juce::String readText (const ScriptFile& s, const juce::File& file, const char* method)
    {
        const auto data = readData (s, file, method);
        // JUCE looks for a byte-order mark to tell UTF-16 from UTF-8 here, so files saved by other
        // editors load as well. An empty block gives an empty string, which is how a failed read
        // reaches the callers.
        return juce::String::createStringFromData (data.getData(), (int) data.getSize());
    }

    // Damaged JSON, and JSON past the reader's limits, read as void; the limits are reported.
    static juce::var parseJSON (const ScriptFile& s, const juce::String& text, const char* method)
    {
        juce::var result;
        const auto parsed = JSONReader::parse (text, result);

        // Two kinds of failure part here: passing a limit is reported with the path of the file,
        // while plain damaged text fails wasOk below without a message. Both return void.
        if (parsed.passedALimit())
            s.reportScriptError (juce::String ("File.") + method + ": " + s.file.getFullPathName() + ": " +
                                 parsed.message);

        return parsed.wasOk() ? result : juce::var();
    }

    // A cycle would make the JSON writer recurse until the stack runs out: such a value gives
    // no text (the write answers false) and is reported.
    static std::optional<juce::String> toJSON (const ScriptFile& s, V data, bool allOnOneLine, const char* method)
    {
        // The search has to come before the conversion, since the writer has no way back once it
        // has entered a cycle. An empty reason means that the value can be written.
        if (const auto reason = ReferenceCheckState::findUnwritableReference (data, "value"); reason.isNotEmpty())
        {
            s.reportScriptError (juce::String ("File.") + method + ": the value cannot be written as JSON (" + reason +
                                 ")");
            return std::nullopt;
        }

        return ObjectWithJSONConverter::toJSONString (data, allOnOneLine, 15);
    }

    // The order of the two replacements matters: "a\r\nb" first becomes "a\nb". Were the lone CR
    // replaced first, the same text would turn into "a\n\nb" and gain an empty line. The two false
    // arguments select UTF-8 without a byte-order mark. JUCE writes to a temporary file and then
    // swaps it in, so a failed write returns false with the old content still there.
    static bool writeText (const juce::File& file, const juce::String& text)
    {
        // JUCE leaves a lone CR alone; every line break is written as LF.
        return file.replaceWithText (text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n'), false, false, "\n");
    }

    // For "/a/kick.wav" the formats 0 to 3 give "/a/kick.wav", "kick", ".wav" and "kick.wav". The
    // extension keeps its dot, and any other number gives an empty text.
    static juce::var toString (ApiClass* o, V format)
    {
        const auto& file = f (o);

        switch ((int) format)
        {
        case ScriptFile::FullPath:
            return file.getFullPathName();
        case ScriptFile::NoExtension:
            return file.getFileNameWithoutExtension();
        case ScriptFile::Extension:
            return file.getFileExtension();
        case ScriptFile::Filename:
            return file.getFileName();
        default:
            return juce::String();
        }
    }

    // Both routes digest the plain bytes, so the result does not depend on which one ran: 256 bits
    // as 64 hex digits.
    static juce::var getHash (ApiClass* o)
    {
        // A regular file is hashed as a stream over its size, however large it is.
        if (const auto size = BoundedFileRead::getKnownSize (f (o)); size > 0)
        {
            juce::FileInputStream in (f (o));

            // A stream that does not open falls through to the bounded read below, which then
            // decides between a digest and the zeros. A size that is zero or unknown takes that
            // way from the start.
            if (in.openedOk())
                return juce::SHA256 (in, size).toHexString();
        }

        // A device never ends: it is hashed up to the read limit. Past it, the limit goes to the
        // script error report as the other reads report it, and the digest is the 64 zeros that
        // both descriptions give for a file that cannot be read.
        juce::MemoryBlock data;
        const auto outcome = BoundedFileRead::read (f (o), data);

        if (outcome == BoundedFileRead::Outcome::tooLarge)
            self (o).reportScriptError ("File.getHash: " +
                                        BoundedFileRead::describeTooLarge (f (o), BoundedFileRead::defaultMaxBytes));

        // This covers the reported limit and the silent failures alike, so a script compares
        // against a single value to detect an unreadable file.
        if (outcome != BoundedFileRead::Outcome::read)
            return juce::String::repeatedString ("0", 64);

        return juce::SHA256 (data).toHexString();
    }

    static juce::var hasWriteAccess (ApiClass* o)
    {
        const auto& file = f (o);

        // Just an existing entry that is no folder is asked for its permissions. An empty path, a
        // missing file and a folder answer true without a check, so the result of the write itself
        // still has to be looked at.
        if (file == juce::File() || !file.exists() || file.isDirectory())
            return true;

        return file.hasWriteAccess();
    }

    static juce::var loadAsObject (ApiClass* o)
    {
        // A missing file leaves early with void and no report; the same void comes back for
        // damaged JSON.
        if (!f (o).existsAsFile())
            return {};

        // A damaged file reads as void, which the script can tell from an empty object.
        return parseJSON (self (o), readText (self (o), f (o), "loadAsObject"), "loadAsObject");
    }

    static juce::var loadAsBase64String (ApiClass* o)
    {
        // This is JUCE's own text form, not the common base64: the byte count, a dot, then the
        // characters in JUCE's alphabet. MemoryBlock::fromBase64Encoding reads it back. A file
        // that cannot be read gives "0.".
        return readData (self (o), f (o), "loadAsBase64String").toBase64Encoding();
    }

    static juce::var rename (ApiClass* o, V newName)
    {
        const auto& file = f (o);
        auto target = file.getParentDirectory().getChildFile (newName.toString());
        // The old extension wins over one in the new name: renaming "/s/snare.wav" to "kick.txt"
        // or to "kick" gives "/s/kick.wav" both times.
        target = target.withFileExtension (file.getFileExtension());
        // The File object keeps naming the old path afterwards, because its file member is const.
        // A script that goes on working with the renamed file needs a new object for it.
        return file.moveFileTo (target);
    }

    // The messages of these argument checks go to the script error report, which raises no
    // script error: the entry functions' own description lists them; the File object's summary
    // ("argument checks are silent") only says that no script error stops the callback.
    static juce::var copyDirectory (ApiClass* o, V target)
    {
        auto* other = ScriptFile::fromVar (target);

        // A value that is no File object has no path to copy to, so this case ends here, unlike a
        // File whose folder does not exist yet.
        if (other == nullptr)
        {
            self (o).reportScriptError ("target is not a directory");
            return false;
        }

        // A target that is no folder yet is reported, and made by the copy.
        if (!other->file.isDirectory())
            self (o).reportScriptError ("target is not a directory");

        // The source is tested first, so when it is no folder the answer is false and no target
        // folder is made.
        return f (o).isDirectory() && f (o).copyDirectoryTo (other->file);
    }

    // Serves both "move" and "copy"; the flag is fixed at registration and scripts do not see it.
    // JUCE replaces an existing target file. After a move this object still holds the old path,
    // and the target object names the file.
    static juce::var moveOrCopy (ApiClass* o, V target, bool move)
    {
        auto* t = ScriptFile::fromVar (target);

        if (t == nullptr)
        {
            self (o).reportScriptError ("target is not a file");
            return false;
        }

        return move ? f (o).moveFileTo (t->file) : f (o).copyFileTo (t->file);
    }

    static juce::var isChildOf (ApiClass* o, V other, V checkSubdirectories)
    {
        auto* parent = ScriptFile::fromVar (other);

        if (parent == nullptr)
            return false;

        // For "/a/b/c.wav" and the folder "/a" the deep check answers true, while the direct one
        // below answers false, because the parent is "/a/b".
        if ((bool) checkSubdirectories)
            return f (o).isAChildOf (parent->file);

        // Case-sensitive: on this system "B.wav" and "b.wav" are two files, not one.
        return f (o).getParentDirectory().getFullPathName() == parent->file.getFullPathName();
    }

    static juce::var toReferenceString (ApiClass* o, V folderType)
    {
        const auto kind = ScriptFile::getReferenceKind (folderType.toString());

        // An unknown folder name ends here with void, before a negative kind can reach
        // PoolEntryReference.
        if (kind < 0)
            return {};

        // The resolver stays null when the object has no script processor or the processor has no
        // main controller. The reference is then built from the path and the kind alone.
        const PoolReferenceResolver* resolver = nullptr;

        if (auto* p = self (o).getScriptProcessor())
            if (auto* mc = p->getScriptMainController())
                resolver = hostOf (mc)->getFrontendHandler();

        return PoolEntryReference (resolver, f (o).getFullPathName(), kind).getReferenceString();
    }

    static juce::var getRelativePathFrom (ApiClass* o, V other)
    {
        // The other object is taken as the folder to start from: "/a/b/c.wav" seen from "/a" gives
        // "b/c.wav". A value that is no File object gives an empty text.
        auto* from = ScriptFile::fromVar (other);

        if (from == nullptr)
            return juce::String();

        return f (o).getRelativePathFrom (from->file).replaceCharacter ('\\', '/');
    }

    static juce::var getRedirectedFolder (ApiClass* o)
    {
        const auto& file = f (o);

        if (!file.isDirectory())
            return juce::var (&self (o));

        // A folder can hold a small text file of this name whose content is the path of the folder
        // to use in its place.
        const auto link = file.getChildFile ("LinkWindows");

        if (link.existsAsFile())
        {
            // Trimming matters because a trailing line break would otherwise become part of the
            // path and the folder would not be found.
            const auto targetPath = readText (self (o), link, "getRedirectedFolder").trim();

            // A link is followed when it names an existing folder by absolute path and that folder
            // is not this one; in other cases the object itself is returned. One step is taken: a
            // link file inside the target is not read here.
            if (juce::File::isAbsolutePath (targetPath))
                if (const juce::File target (targetPath); target.isDirectory() && target != file)
                    return self (o).make (target);
        }

        return juce::var (&self (o));
    }
};

// The 4 given to the base matches the four constants added below; keep the two in step when a
// format is added. Each name passed to addFunction is what scripts call, so renaming one breaks
// existing scripts.
ScriptFile::ScriptFile (JavascriptProcessor* p, const juce::File& f) : ConstScriptingObject (p, 4), file (f)
{
    using M = ScriptFileMethods;
    using V = const juce::var&;

    // Scripts pass these constants to toString, which switches on the same enum values.
    addConstant ("FullPath", (int) FullPath);
    addConstant ("NoExtension", (int) NoExtension);
    addConstant ("Extension", (int) Extension);
    addConstant ("Filename", (int) Filename);

    // No argument.
    addFunction0 ("getParentDirectory", [] (ApiClass* o) { return M::self (o).make (M::f (o).getParentDirectory()); });
    // A folder or a missing path has size 0.
    addFunction0 ("getSize", [] (ApiClass* o) { return juce::var (M::f (o).existsAsFile() ? M::f (o).getSize() : 0); });
    addFunction0 ("getHash", M::getHash);
    addFunction0 ("isFile", [] (ApiClass* o) { return juce::var (M::f (o).existsAsFile()); });
    addFunction0 ("getBytesFreeOnVolume", [] (ApiClass* o) { return juce::var (M::f (o).getBytesFreeOnVolume()); });
    addFunction0 ("isDirectory", [] (ApiClass* o) { return juce::var (M::f (o).isDirectory()); });
    // JUCE reports success when it deletes something that is not there, hence the exists test:
    // deleting a missing path answers false. A folder goes with everything in it.
    addFunction0 ("deleteFileOrDirectory",
                  [] (ApiClass* o) { return juce::var (M::f (o).exists() && M::f (o).deleteRecursively()); });
    addFunction0 ("hasWriteAccess", M::hasWriteAccess);
    addFunction0 ("loadAsString",
                  [] (ApiClass* o) { return juce::var (M::readText (M::self (o), M::f (o), "loadAsString")); });
    addFunction0 ("loadAsObject", M::loadAsObject);
    // The text must match a branch of addContentMethod letter for letter, and that branch decides
    // the number of arguments. A name without a branch registers nothing and asserts in debug
    // builds.
    addContentMethod ("loadAsAudioFile");
    addContentMethod ("loadMidiMetadata");
    addContentMethod ("loadAudioMetadata");
    addFunction0 ("loadAsBase64String", M::loadAsBase64String);
    addFunction0 ("show",
                  [] (ApiClass* o)
                  {
                      // The path is copied into the call, because the script may have dropped this
                      // object by the time the message thread gets to it. The script has its
                      // answer by then, so a failure can only go to the log.
                      juce::MessageManager::callAsync (
                          [file = M::f (o)]
                          {
                              if (const auto r = DesktopOpener::revealFile (file); r.failed())
                                  juce::Logger::writeToLog (r.getErrorMessage());
                          });
                      return juce::var::undefined();
                  });
    // A free path returns this same object. A taken one gets a number without brackets, so
    // "kick.wav" leads to "kick2.wav" if that is free. Nothing is created, so the name is not
    // reserved.
    addFunction0 ("getNonExistentSibling",
                  [] (ApiClass* o)
                  {
                      if (!M::f (o).exists())
                          return juce::var (&M::self (o));

                      return M::self (o).make (M::f (o).getNonexistentSibling (false));
                  });
    addContentMethod ("getNumZippedItems");
    addFunction0 ("loadFromXmlFile",
                  [] (ApiClass* o)
                  {
                      // The parser gets the raw bytes and not a decoded string. A file that was
                      // refused or could not be read arrives as an empty block and ends in the
                      // null check.
                      const auto xml = parseXmlData (M::readData (M::self (o), M::f (o), "loadFromXmlFile"));

                      if (xml == nullptr)
                          return juce::var();

                      return ValueTreeConverters::convertValueTreeToDynamicObject (juce::ValueTree::fromXml (*xml));
                  });

    addFunction0 ("getRedirectedFolder", M::getRedirectedFolder);

    // One argument.
    addFunction1 ("getChildFile",
                  [] (ApiClass* o, V name) { return M::self (o).make (M::f (o).getChildFile (name.toString())); });
    addFunction1 ("createDirectory",
                  [] (ApiClass* o, V name)
                  {
                      const auto child = M::f (o).getChildFile (name.toString());

                      if (!child.isDirectory())
                          child.createDirectory();

                      // The object is returned whether or not the folder could be made, so a
                      // script asks isDirectory on the result to find out.
                      return M::self (o).make (child);
                  });
    addFunction1 ("toString", M::toString);
    // Scripts never change a file's mode bits; the call only reads its argument.
    addFunction1 ("setExecutePermission",
                  [] (ApiClass*, V executable)
                  {
                      juce::ignoreUnused ((bool) executable);
                      return juce::var (false);
                  });
    addFunction1 ("startAsProcess",
                  [] (ApiClass* o, V parameters)
                  {
                      const auto& file = M::f (o);

                      // The empty path is what a default File holds; it names nothing that could
                      // be started.
                      if (file == juce::File() || !file.exists())
                          return juce::var (false);

                      // A program gets the parameters as its arguments, a document goes to its
                      // program: neither through a shell, which would run what the text holds.
                      if (file.existsAsFile() && ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0)
                      {
                          // The parameter text is split into separate arguments, and the program's
                          // own path is put in front of them as argument zero.
                          auto arguments = PipedProcess::splitCommandLine (parameters.toString());
                          arguments.insert (0, file.getFullPathName());
                          return juce::var (PipedProcess::startDetached (arguments));
                      }

                      return juce::var (DesktopOpener::openFile (file).wasOk());
                  });
    addFunction1 ("writeObject",
                  [] (ApiClass* o, V data)
                  {
                      // Without text the && stops before writeText, so a value that cannot be
                      // written leaves the existing file as it was.
                      const auto text = M::toJSON (M::self (o), data, false, "writeObject");
                      return juce::var (text.has_value() && M::writeText (M::f (o), *text));
                  });
    addFunction1 ("writeString",
                  [] (ApiClass* o, V text) { return juce::var (M::writeText (M::f (o), text.toString())); });
    addFunction1 ("loadEncryptedObject",
                  [] (ApiClass* o, V key) { return M::self (o).loadEncrypted (key.toString()); });
    addFunction1 ("rename", M::rename);
    addFunction1 ("move", [] (ApiClass* o, V target) { return M::moveOrCopy (o, target, true); });
    addFunction1 ("copy", [] (ApiClass* o, V target) { return M::moveOrCopy (o, target, false); });
    addFunction1 ("copyDirectory", M::copyDirectory);
    addFunction1 ("isSameFileAs",
                  [] (ApiClass* o, V other)
                  {
                      // Case-sensitive: ignoring case would call two different files of this
                      // system's file names the same one.
                      auto* t = fromVar (other);
                      return juce::var (t != nullptr && t->file.getFullPathName() == M::f (o).getFullPathName());
                  });
    addFunction1 ("toReferenceString", M::toReferenceString);
    addFunction1 ("getRelativePathFrom", M::getRelativePathFrom);
    addContentMethod ("loadAsMidiFile");

    // Two arguments.
    addFunction2 ("writeEncryptedObject", [] (ApiClass* o, V data, V key)
                  { return juce::var (M::self (o).writeEncrypted (data, key.toString())); });
    addFunction2 ("isChildOf", M::isChildOf);
    addFunction2 ("setReadOnly",
                  [] (ApiClass* o, V readOnly, V recursively)
                  {
                      M::f (o).setReadOnly ((bool) readOnly, (bool) recursively);
                      return juce::var::undefined();
                  });

    addFunction2 ("writeAsXmlFile",
                  [] (ApiClass* o, V data, V tagName)
                  {
                      const auto tag = tagName.toString();

                      // Such a tag gives a document no XML reader takes back: refuse it before the
                      // old file is overwritten.
                      if (!juce::XmlElement::isValidXmlName (tag))
                          return juce::var (false);

                      const auto tree = ValueTreeConverters::convertVarToValueTree (data, tag);
                      const auto xml = tree.createXml();

                      // An invalid tree has no XML and gives null here. The check stands before
                      // the write, so the old file survives a value that did not convert.
                      if (xml == nullptr)
                          return juce::var (false);

                      return juce::var (M::writeText (M::f (o), xml->toString()));
                  });
    addContentMethod ("writeMidiFile");

    // Three arguments.
    addContentMethod ("writeAudioFile");
    addContentMethod ("extractZipFile");
}

ScriptFile::~ScriptFile()
{
    // Weak references to this object read as null from here on, before its members are destroyed.
    masterReference.clear();
}

void ScriptFile::performDebugAction (const juce::MouseEvent&, juce::Component*)
{
    // Through the opener, as "show" does: the file's own reveal hands the path to a shell, and a
    // backtick in a folder name would run.
    if (const auto r = DesktopOpener::revealFile (file); r.failed())
        juce::Logger::writeToLog (r.getErrorMessage());
}

void ScriptFile::reportScriptError (const juce::String& message) const
{
    ScriptReports::report (getScriptProcessor(), message);
}

juce::var ScriptFile::make (const juce::File& f) const
{
    // The var takes the reference to the new object, so the script's last use of it frees it. The
    // processor is passed on so that the new object can report errors too.
    return new ScriptFile (getScriptProcessor(), f);
}

const ScriptFile* ScriptFile::fromVar (const juce::var& value)
{
    // A null object pointer passes through dynamic_cast as null, so numbers, strings and other
    // object types all give null. The result is borrowed from the value and must not outlive it.
    return dynamic_cast<const ScriptFile*> (value.getObject());
}

// A string is handed back unchanged, even when it is relative or no path at all; checking it is up
// to the caller.
juce::String ScriptFile::getPathFromVar (const juce::var& value)
{
    if (value.isString())
        return value.toString();

    if (auto* f = fromVar (value))
        return f->file.getFullPathName();

    return {};
}

bool ScriptFile::writeEncrypted (const juce::var& data, const juce::String& key) const
{
    const auto text = ScriptFileMethods::toJSON (*this, data, true, "writeEncryptedObject");
    juce::String encoded;

    // The test for a value stands first because *text may not be read without one. Nothing has
    // been written at this point, so both failures leave the file untouched.
    if (!text.has_value() || builtins::StringEncryption::encrypt (*text, key, encoded).failed())
        return false;

    return ScriptFileMethods::writeText (file, encoded);
}

juce::var ScriptFile::loadEncrypted (const juce::String& key) const
{
    juce::String text;

    // The steps of writeEncrypted are undone in reverse: read the text, decrypt it, parse the
    // JSON. The parser sees nothing unless decryption succeeded.
    if (!file.existsAsFile() || builtins::StringEncryption::decrypt (
                                    ScriptFileMethods::readText (*this, file, "loadEncryptedObject"), key, text)
                                    .failed())
        return {};

    return ScriptFileMethods::parseJSON (*this, text, "loadEncryptedObject");
}

int ScriptFile::getReferenceKind (const juce::String& folderType)
{
    // The position in this list is the kind that toReferenceString hands to PoolEntryReference, so
    // reordering the names or inserting one in the middle changes what the numbers mean.
    static const char* const names[] = {
        "AudioFiles/", "Images/",   "SampleMaps/", "MidiFiles/",        "UserPresets/",          "Samples/",
        "Scripts/",    "Binaries/", "Presets/",    "XmlPresetBackups/", "AdditionalSourceCode/", "Documentation/"
    }; // DspNetworks is never a reference folder

    // "Images" becomes "Images/" and matches at index 1, as "Images/" does. Letter case counts, so
    // "images" gives -1, and an empty text becomes "/", which matches nothing.
    const auto name = folderType.endsWith ("/") ? folderType : folderType + "/";

    for (int i = 0; i < (int) std::size (names); ++i)
        if (name == names[i])
            return i;

    return -1;
}

} // namespace vezu::ScriptingObjects
