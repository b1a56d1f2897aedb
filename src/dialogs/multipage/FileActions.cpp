/*
 * Does the file work of dialog actions: testing, deleting, copying, moving, loading and writing
 * files, finding system or project folders, and storing a link file in the project's folder. Each
 * onAction reads its settings from the element's description, hands what it found to the dialog's
 * state and reports failure through its juce::Result. An empty juce::File stands for "no file":
 * unusable paths and names turn into it, and the later steps test for it. The project folder is
 * built in one place from two dialog properties and shared by the loader and the link file writer.
 */
#include "dialogs/multipage/FileActions.h"

#include "dialogs/multipage/Dialog.h"
#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/JSONReader.h"

#include <filesystem>

namespace vezu::multipage
{

using namespace DialogPropertyIds;

namespace
{
// Follows links in the part of the path that exists and tidies the rest, so it also works for a
// file that is not there yet. On an error it only tidies the text: "/a/../b" becomes "/b".
std::filesystem::path resolvedPathOf (const juce::File& f)
{
    const std::filesystem::path p (f.getFullPathName().toStdString());
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical (p, ec);
    return ec ? p.lexically_normal() : resolved;
}

// True when the folder is the other path or holds it.
bool isSameOrAncestor (const std::filesystem::path& folder, const std::filesystem::path& other)
{
    if (folder.empty() || other.empty())
        return false;

    // Looks at the first step from folder to other. From "/home/u" to "/home/u/Docs" it is "Docs",
    // to itself ".", both true; from "/home/u/x" to "/home/u" it is "..", so false. Steps are
    // whole names, so "/home/u" is not taken to hold "/home/user". An empty result means the paths
    // have no common root.
    const auto relative = other.lexically_relative (folder);
    return !relative.empty() && *relative.begin() != "..";
}

void setStateProperty (const juce::var& globalState, const juce::String& key, const juce::var& value)
{
    // Does nothing when the state is no object or the key is empty. The object is shared by
    // reference, so the value arrives in the state although the parameter is const.
    if (auto* obj = globalState.getDynamicObject(); obj != nullptr && key.isNotEmpty())
        obj->setProperty (juce::Identifier (key), value);
}
} // namespace

bool isPlainFileName (const juce::String& name)
{
    // The name must stay a single folder level below its parent. Any ".." is refused, even inside
    // a name such as "a..b", and the last test catches absolute forms without a slash, such as "~"
    // on Unix-like systems or "C:" on Windows.
    return name.isNotEmpty() && !name.containsAnyOf ("/\\") && !name.contains ("..") &&
           !juce::File::isAbsolutePath (name);
}

// Gives an empty file when either property is missing or is not a plain name, so callers must test
// the result. It creates no folder.
juce::File getProjectFolder (const Dialog& dialog)
{
    const auto& properties = dialog.getProperties();
    const auto company = properties[Company].toString();
    const auto project = properties[ProjectName].toString();

    if (!isPlainFileName (company) || !isPlainFileName (project))
        return {};

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (company)
        .getChildFile (project);
}

// juce::File would take a relative path as relative to the working directory; here it gives no
// file instead.
juce::File absoluteFileOrNone (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

namespace factory
{

namespace
{
// The positions in the lists of operations and locations.
enum class FileActionOperation
{
    checkIfExists = 0,
    deleteFile,
    copyFile,
    moveFile,
    loadAsString,
    loadAsObject,
    writeString,
    writeObject
};

// These two positions follow the 16 system locations, 0 to 15, in getLocationNames. Adding or
// moving a name there means changing them too.
constexpr int parentDirectoryLocation = 16;
constexpr int projectAppDataLocation = 17;
} // namespace

// FileAction ------------------------------------------------------------------------------

juce::StringArray FileAction::getActionTypes()
{
    // The position of a name is cast to FileActionOperation, so both lists must keep the same
    // order: "CopyFile" is at 2, which is copyFile.
    return { "CheckIfExists", "DeleteFile",   "CopyFile",    "MoveFile",
             "LoadAsString",  "LoadAsObject", "WriteString", "WriteObject" };
}

// Protects the root, each listed folder and whatever holds one of them, comparing resolved paths
// so that links and ".." make no difference. If the home folder is "/home/u", then "/home" and
// "/home/u" are refused, while an ordinary folder inside it may be deleted.
bool FileAction::isProtectedFromDeletion (const juce::File& f)
{
    // A relative or empty path arrives here as the empty file and is refused.
    if (f == juce::File())
        return true;

    const auto target = resolvedPathOf (f);

    if (target == target.root_path() || target.parent_path() == target)
        return true;

    using L = juce::File::SpecialLocationType;

    // The invoked executable is left out: it is the current one, named as it was typed.
    for (const auto location :
         { L::userHomeDirectory, L::userDocumentsDirectory, L::userDesktopDirectory, L::userMusicDirectory,
           L::userMoviesDirectory, L::userPicturesDirectory, L::userApplicationDataDirectory,
           L::commonApplicationDataDirectory, L::commonDocumentsDirectory, L::tempDirectory, L::currentExecutableFile,
           L::currentApplicationFile, L::hostApplicationPath, L::globalApplicationsDirectory })
    {
        const auto special = juce::File::getSpecialLocation (location);

        // The order of the arguments matters: it asks whether the target holds the special folder.
        // The other way round, everything inside the home folder would be refused.
        if (special != juce::File() && isSameOrAncestor (target, resolvedPathOf (special)))
            return true;
    }

    return false;
}

// Works in two passes: the first switch reads and builds a message, which is logged, and the
// second changes files or the state. A simulation stops between them, so it logs the same details
// without a change.
juce::Result FileAction::onAction()
{
    const auto actionType = infoObject[ActionType].toString();
    const auto index = getActionTypes().indexOf (actionType);

    // An unknown type does nothing and counts as success.
    if (index < 0)
        return juce::Result::ok();

    const auto operation = (FileActionOperation) index;

    const auto simulate = (bool) infoObject[SimulateFileAction];
    // What the two texts mean depends on the operation. Target is a path for deleting, copying,
    // moving and writing, but a key of the state for checking and loading. Source is a path except
    // when writing, where it is the content itself.
    const auto target = getPropertyString (Target);
    const auto source = getPropertyString (Source);
    const auto performing = !simulate;

    // Because either text may be a key or content, a value that is no absolute path becomes the
    // empty file here without an error.
    const auto sourceFile = absoluteFileOrNone (source);
    const auto targetFile = absoluteFileOrNone (target);
    auto globalState = getDialogState();

    juce::String message;
    juce::var loadedObject;

    // Devices and huge files read no further than the limit.
    const auto readSource = [&sourceFile]
    {
        juce::String text;
        BoundedFileRead::readText (sourceFile, text);
        return text;
    };

    switch (operation)
    {
    case FileActionOperation::checkIfExists:
        message = sourceFile.exists() ? "File exists" : "File doesn't exist";
        break;
    case FileActionOperation::deleteFile:
        message = "File to delete: " + targetFile.getFullPathName();
        break;
    case FileActionOperation::loadAsString:
        message = readSource();
        break;
    case FileActionOperation::loadAsObject:
        JSONReader::parseAnyValue (readSource(), loadedObject);
        // This text, on one line, is for the log; the state gets the parsed object itself.
        message = juce::JSON::toString (loadedObject, true, 15);
        break;
    default:
        break;
    }

    auto line = juce::String (simulate ? "SIMULATE " : "PERFORM ") + "File Action: " + actionType;

    if (source.isNotEmpty())
        line << ", Source: " << source;

    if (target.isNotEmpty())
        line << ", Target: " << target;

    if (message.isNotEmpty())
        line << " - " << message;

    // Logged before anything is changed, so a failing action leaves its line too, for example
    // "PERFORM File Action: CopyFile, Source: /a, Target: /b".
    logAction (line);

    if (!performing)
        return juce::Result::ok();

    switch (operation)
    {
    case FileActionOperation::checkIfExists:
        if (target.isNotEmpty())
            setStateProperty (globalState, target, sourceFile.exists());
        break;

    case FileActionOperation::deleteFile:
        if (target.isNotEmpty())
        {
            // The path comes from typed values: a slip must never reach a folder the user or the
            // system lives in.
            if (isProtectedFromDeletion (targetFile))
                return juce::Result::fail ("Can't delete " + target);

            // deleteFile doesn't remove a folder with content, so folders need the recursive call.
            if (targetFile.isDirectory())
                targetFile.deleteRecursively();
            else
                targetFile.deleteFile();
        }
        break;

    case FileActionOperation::copyFile:
        if (source.isNotEmpty() && target.isNotEmpty())
        {
            if (sourceFile == juce::File() || targetFile == juce::File())
                return juce::Result::fail ("Couldn't copy file");

            // Copying a file onto itself counts as done. Without this test the delete below would
            // remove the source.
            if (sourceFile != targetFile)
            {
                // Tested before the target is deleted, so a missing source doesn't cost the user
                // the existing target.
                if (!sourceFile.exists())
                    return juce::Result::fail ("Couldn't copy file");

                if (targetFile.existsAsFile())
                    targetFile.deleteFile();

                if (!sourceFile.copyFileTo (targetFile))
                    return juce::Result::fail ("Couldn't copy file");
            }
        }
        break;

    case FileActionOperation::moveFile:
        // No delete is needed first as for copying: moveFileTo replaces an existing target file
        // itself, and it fails when the source is missing.
        if (source.isNotEmpty() && target.isNotEmpty())
            if (sourceFile == juce::File() || targetFile == juce::File() || !sourceFile.moveFileTo (targetFile))
                return juce::Result::fail ("Couldn't copy file");
        break;

    case FileActionOperation::loadAsString:
        // The message still holds the text read in the first switch, so the file is not read
        // twice.
        if (target.isNotEmpty())
            setStateProperty (globalState, target, message);
        break;

    case FileActionOperation::loadAsObject:
        if (target.isNotEmpty())
            setStateProperty (globalState, target, loadedObject);
        break;

    case FileActionOperation::writeString:
    case FileActionOperation::writeObject:
        // An empty source writes nothing, so an existing file keeps its content instead of being
        // emptied.
        if (source.isNotEmpty())
        {
            const auto text = operation == FileActionOperation::writeString
                                  ? source
                                  : juce::JSON::toString (juce::var (source), false, 15);

            // A relative target fails here, because it became the empty file above. The text is
            // written as UTF-8 without a byte order mark and with "\n" line ends.
            if (targetFile == juce::File() || !targetFile.replaceWithText (text, false, false, "\n"))
                return juce::Result::fail ("Couldn't write file");
        }
        break;

    default:
        break;
    }

    return juce::Result::ok();
}

// RelativeFileLoader ----------------------------------------------------------------------

juce::StringArray RelativeFileLoader::getLocationNames()
{
    // The position is what counts: onAction passes 0 to 15 on as the value of a system location
    // and treats the last two names itself.
    return { "userHomeDirectory",
             "userDocumentsDirectory",
             "userDesktopDirectory",
             "userMusicDirectory",
             "userMoviesDirectory",
             "userPicturesDirectory",
             "userApplicationDataDirectory",
             "commonApplicationDataDirectory",
             "commonDocumentsDirectory",
             "tempDirectory",
             "currentExecutableFile",
             "currentApplicationFile",
             "invokedExecutableFile",
             "hostApplicationPath",
             "windowsSystemDirectory",
             "globalApplicationsDirectory",
             "parentDirectory",
             "projectAppDataDirectory" };
}

// Joins a base folder and an optional relative path and stores the full path in the state. A value
// that is already there is kept, so a path chosen earlier is not overwritten.
juce::Result RelativeFileLoader::onAction()
{
    const auto location = getLocationNames().indexOf (infoObject[SpecialLocation].toString());

    // Unlike an unknown file action, an unknown or missing location is an error.
    if (location < 0)
        return juce::Result::fail ("Can't parse location type");

    juce::File root;

    // The project folder may come back empty when its names are unusable; "parentDirectory" means
    // the folder that holds the running executable.
    if (location == projectAppDataLocation)
        root = getProjectFolder (rootDialog);
    else if (location == parentDirectoryLocation)
        root = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    else
        root = getFileFromValue (location);

    const auto relativePath = getPropertyString (RelativePath);
    auto file = root;

    // The relative path is added to a real base only, so an unavailable location stays "no file".
    if (root != juce::File() && relativePath.isNotEmpty())
        file = root.getChildFile (relativePath);

    // Without Required a missing file is no error and its path is still stored. With no base
    // folder there is no full path to show, so the message names the relative path.
    if ((bool) infoObject[Required] && (file == juce::File() || !file.exists()))
        return juce::Result::fail ("Can't find " + (file == juce::File() ? relativePath : file.getFullPathName()));

    // A location this system lacks gives no path to store.
    if (file != juce::File() && getValueFromGlobalState ("").toString().isEmpty())
        writeState (file.getFullPathName());

    return juce::Result::ok();
}

// AppDataFileWriter -----------------------------------------------------------------------

AppDataFileWriter::AppDataFileWriter (Dialog& dialog, int width, const juce::var& description)
    : ImmediateAction (dialog, width, description)
{
    // The link file is set for the target "LinkFile" with a usable project folder. Otherwise it
    // stays empty, and onAction ends without writing.
    if (const auto folder = getProjectFolder (dialog);
        infoObject[Target].toString() == "LinkFile" && folder != juce::File())
        linkFile = folder.getChildFile ("LinkWindows");
}

juce::String AppDataFileWriter::getDescription() const
{
    return "writeAppDataFile(" + infoObject[ID].toString() + ")";
}

// Takes the text from the state, resolves assets and variables, and writes it through a temporary
// file. An empty value fails even when there is no link file to write.
juce::Result AppDataFileWriter::onAction()
{
    auto text = getValueFromGlobalState ("").toString();

    if (text.isEmpty())
        return juce::Result::fail ("No link file target");

    if (auto* s = rootDialog.getState())
    {
        // The asset is loaded before the variables are filled in, so a "$name" inside the loaded
        // text is replaced as well.
        if (text.startsWith ("${") || text == "None")
            text = s->loadText (text, true);

        text = expandStateVariables (text, *s);

        // Must run before the write: afterwards the file exists and could no longer be recognised
        // as new.
        if (linkFile != juce::File() && !linkFile.existsAsFile())
            s->addCreatedFile (linkFile, true);
    }

    if (linkFile == juce::File())
        return juce::Result::ok();

    // The temporary file is made beside the target, so the folder has to exist before it.
    if (!linkFile.getParentDirectory().isDirectory())
        linkFile.getParentDirectory().createDirectory();

    // The temporary file deletes itself, trying a few times, when it goes.
    juce::TemporaryFile temp (linkFile, juce::TemporaryFile::useHiddenFile);

    {
        // The inner block closes the stream, and so flushes it, before the temporary file takes
        // the target's place.
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (out.openedOk())
        {
            const auto utf8 = text.toUTF8();

            // Drops each "\r", so "a\r\nb" is stored as "a\nb".
            for (auto* p = utf8.getAddress(); *p != 0; ++p)
                if (*p != '\r' && !out.writeByte (*p))
                    break;
        }
    }

    // The target keeps its old content up to this step.
    temp.overwriteTargetFileWithTemporary();
    return juce::Result::ok();
}

void AppDataFileWriter::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().reduced (3);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0D));
    g.fillRoundedRectangle (area.toFloat(), 5.0f);

    g.setColour (Dialog::getDefaultFont (*this).second.withAlpha ((juce::uint8) 0x80));
    g.setFont (juce::Font ("Consolas", 14.0f, juce::Font::plain));

    auto value = getValueFromGlobalState ("").toString();

    // With no value in the state the element's id is shown, which tells the reader which entry is
    // still to be filled.
    if (value.isEmpty())
        value = "unspecified (" + id.toString() + ")";

    g.drawText (linkFile.getFullPathName() + ":", area, juce::Justification::centredTop, true);
    g.drawText ("\n" + value, area, juce::Justification::centredBottom, true);
}

} // namespace factory
} // namespace vezu::multipage
