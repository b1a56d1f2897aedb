// Folder kinds, file lists, pool ownership and the "LinkWindows" redirect files.

#include "pools/files/FileHandlerBase.h"
#include "pools/pools/AudioFormatRegistry.h"
#include "pools/pools/PoolCollection.h"
#include "pools/references/PoolEntryReference.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{
namespace
{

// Looked for only after readLinkTarget has refused the content. A link file holding just this
// marker is not an absolute path, so it gets that far. The test is a "contains", so text or line
// breaks around the marker do no harm.
const juce::String globalSampleFolderMarker ("{GLOBAL_SAMPLE_FOLDER}");

// Uses the instance that exists and creates none, because a message manager takes the thread that
// creates it as the message thread. A process without one gets false, so nothing is asked there.
bool onMessageThreadOrLocked()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

juce::Result writeWholeFile (const juce::File& f, const juce::String& text)
{
    // Comes first because the temporary file is made beside the target and needs the folder. For a
    // link file this also creates the default folder that is being redirected. An existing folder
    // counts as success.
    if (!f.getParentDirectory().createDirectory())
        return juce::Result::fail ("Can't create the folder " + f.getParentDirectory().getFullPathName());

    // Through a temporary file, so a reader never sees half a path.
    juce::TemporaryFile temp (f);

    // UTF-8 without a byte order mark. The file then holds the path and nothing else, which the
    // exact comparison in createLinkFile relies on.
    if (!temp.getFile().replaceWithText (text, false, false, "\n"))
        return juce::Result::fail ("Can't write " + f.getFullPathName());

    if (!temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Can't replace " + f.getFullPathName());

    return juce::Result::ok();
}

} // namespace

// The pools receive a handler that is still being built, so a virtual call made at this point
// would not reach a derived class, and getRootFolder has no version here at all. The folder table
// stays empty until updateSubDirectories is called.
FileHandlerBase::FileHandlerBase (bool createTextPool)
    : pools (std::make_unique<PoolCollection> (*this, createTextPool))
{
}

FileHandlerBase::~FileHandlerBase()
{
    // The pools refer back to this handler, so they go while its table and question function still
    // exist. The derived part is already gone by now, so virtual calls reach the versions of this
    // class.
    pools.reset();
}

juce::File FileHandlerBase::getSubDirectory (int kind) const
{
    // Answers from the table and not from the disk: a folder created or redirected since the last
    // updateSubDirectories is not seen. A kind without an entry gives an empty path, which
    // getFileList turns into an empty list.
    for (const auto& d : subDirectories)
        if (d.kind == kind)
            return d.folder;

    return {};
}

juce::ValueTree FileHandlerBase::getEmbeddedNetworkTree (const juce::String&)
{
    return {};
}

void FileHandlerBase::updateSubDirectories()
{
    // Cleared before the root is checked, so a root that has vanished leaves an empty table and no
    // stale folders.
    subDirectories.clear();

    if (!getRootFolder().isDirectory())
        return;

    for (int kind : getSubDirectoryIds())
    {
        const auto folder = getRootFolder().getChildFile (getSubDirectoryName (kind));
        // The entries of the braces are evaluated from left to right, so the flag tells whether a
        // link file existed before getFolderOrRedirect ran. That call may show a question and a
        // folder chooser when this runs on the message thread.
        subDirectories.add ({ kind, getLinkFile (folder).existsAsFile(), getFolderOrRedirect (kind) });
    }
}

juce::Result FileHandlerBase::createSampleFolderLink (const juce::File& target)
{
    // Refused before the writing, which would take a missing target for "no redirect" and delete
    // the link there.
    if (!target.isDirectory())
        return juce::Result::fail (target.getFullPathName() + " is not an existing directory");

    // Changes only the file on disk; getSubDirectory gives the old folder until
    // updateSubDirectories runs. A Cancel to the replace question also returns ok, so ok does not
    // prove that the link names the target.
    return createLinkFile (getRootFolder().getChildFile (getSubDirectoryName (Samples)), target, askQuestion);
}

juce::Array<int> FileHandlerBase::getSubDirectoryIds() const
{
    juce::Array<int> ids;

    // Gives 0 (AudioFiles) to 12 (DspNetworks) in enum order. These numbers are stored and also
    // pick the pool slot, so a new kind belongs directly before numSubDirectories.
    for (int i = 0; i < numSubDirectories; ++i)
        ids.add (i);

    return ids;
}

void FileHandlerBase::writeToDebugLog (const juce::String& message)
{
    // DBG compiles to nothing in release builds, where the parameter would otherwise raise an
    // unused warning.
    DBG (message);
    juce::ignoreUnused (message);
}

juce::Array<juce::File> FileHandlerBase::getFileList (int kind) const
{
    const auto folder = getSubDirectory (kind);

    if (!folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, true, getWildcardForFiles (kind));

    // Runs backwards because a removal moves the later entries down, and those are already
    // checked. With "a.js", ".b.js", "c.js" it removes index 1 and goes on with index 0. Only the
    // file's own name counts, so "x.js" inside a folder ".old" stays.
    for (int i = files.size(); --i >= 0;)
        if (files.getReference (i).getFileName().startsWithChar ('.'))
            files.remove (i);

    return files;
}

juce::File FileHandlerBase::getFolderOrRedirect (int kind) const
{
    const auto folder = getRootFolder().getChildFile (getSubDirectoryName (kind));
    const auto link = getLinkFile (folder);

    // The first answer wins: the path in the link file, its global marker, a symbolic link, the
    // plain folder. A link file with other content is passed over and the folder itself is used.
    if (link.existsAsFile())
    {
        const auto content = link.loadFileAsString();

        if (auto target = readLinkTarget (link))
        {
            // Without a question function, or on another thread, a missing target is not asked
            // about.
            if (!target->isDirectory() && onMessageThreadOrLocked() && askQuestion &&
                askQuestion ("Missing Sample Folder",
                             "The sample relocation folder does not exist. Press OK to choose "
                             "a new location or Cancel to ignore this.",
                             1))
            {
                juce::FileChooser chooser ("Redirect sample folder to the following location", getRootFolder());

                if (chooser.browseForDirectory() && chooser.getResult().isDirectory())
                {
                    const auto chosen = chooser.getResult();
                    createLinkFile (getRootFolder().getChildFile (getSubDirectoryName (Samples)), chosen, askQuestion);
                    return chosen;
                }
            }

            // Also reached when the target does not exist and the user cancelled or nobody could
            // be asked. The result may therefore be a path to nothing, and getFileList tests
            // isDirectory before searching.
            return *target;
        }

        if (content.contains (globalSampleFolderMarker))
            return getGlobalSampleFolder();
    }

    // A symbolic link counts as a directory here, so it is looked at first: the answer is the
    // folder it leads to.
    if (folder.isSymbolicLink())
    {
        const auto target = folder.getNativeLinkedTarget();

        // A symbolic link may hold a relative target such as "../Shared", which juce::File cannot
        // be built from. In that case the link's own path is returned and the system resolves it.
        if (target.isNotEmpty() && juce::File::isAbsolutePath (target))
            return juce::File (target);

        return folder;
    }

    if (folder.isDirectory())
        return folder;

    return {};
}

juce::String FileHandlerBase::getSubDirectoryName (int kind)
{
    switch (kind)
    {
    case AudioFiles:
        return "AudioFiles/";
    case Images:
        return "Images/";
    case SampleMaps:
        return "SampleMaps/";
    case MidiFiles:
        return "MidiFiles/";
    case UserPresets:
        return "UserPresets/";
    case Samples:
        return "Samples/";
    case Scripts:
        return "Scripts/";
    case Binaries:
        return "Binaries/";
    case Presets:
        return "Presets/";
    case XmlPresetBackups:
        return "XmlPresetBackups/";
    case AdditionalSourceCode:
        return "AdditionalSourceCode/";
    case Documentation:
        return "Documentation/";
    // The one name without a closing "/". getChildFile gives the same folder either way, but code
    // that joins the names as text has to allow for it.
    case DspNetworks:
        return "DspNetworks";
    default:
        return {};
    }
}

juce::String FileHandlerBase::getWildcardForFiles (int kind)
{
    // Both spellings are listed because JUCE matches wildcards by case where file names are
    // case-sensitive. On such a system "a.WAV" is found and "a.Wav" is not.
    static const juce::String audio ("*.wav;*.aif;*.aiff;*.zevu;*.flac;*.WAV;*.AIF;*.AIFF;*.ZEVU;*.FLAC");

    switch (kind)
    {
    case AudioFiles:
    case Samples:
        return audio;
    case Images:
        return "*.jpg;*.png;*.PNG;*.JPG";
    case SampleMaps:
    case XmlPresetBackups:
    case DspNetworks:
        return "*.xml";
    case MidiFiles:
        return "*.mid;*.MID";
    case UserPresets:
        return "*.preset";
    case Scripts:
        return "*.js";
    case Presets:
        return "*.hip";
    // Binaries, AdditionalSourceCode and Documentation end up here too, along with numbers outside
    // the list.
    default:
        return "*.*";
    }
}

juce::File FileHandlerBase::getLinkFile (const juce::File& folder)
{
    return folder.getChildFile ("LinkWindows");
}

std::optional<juce::File> FileHandlerBase::readLinkTarget (const juce::File& linkFile)
{
    if (!linkFile.existsAsFile())
        return std::nullopt;

    // Hand-edited files may end with a line break; nothing else is forgiven.
    auto content = linkFile.loadFileAsString();
    while (content.endsWithChar ('\n') || content.endsWithChar ('\r'))
        content = content.dropLastCharacters (1);

    // Two tests have to agree that the path is absolute. A space at the end is not trimmed above
    // and stays part of the name.
    if (content.isEmpty() || !isAbsolutePathString (content) || !juce::File::isAbsolutePath (content))
        return std::nullopt;

    // A line break inside the text is caught here, so two paths on two lines are refused as a
    // whole instead of the first being taken.
    for (auto p = content.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20)
            return std::nullopt;

    // Split at both separators and compared part by part: "/a/../b" is refused, while "/a/b..c"
    // passes because no part is exactly "..".
    juce::StringArray parts;
    parts.addTokens (content, "/\\", "");

    if (parts.contains (".."))
        return std::nullopt;

    return juce::File (content);
}

juce::Result FileHandlerBase::writeLinkFile (const juce::File& folder, const juce::File& target)
{
    // Neither asks nor checks that the target exists, unlike createLinkFile.
    return writeWholeFile (getLinkFile (folder), target.getFullPathName());
}

juce::File FileHandlerBase::getLinkedFolder (const juce::File& folder)
{
    // Never asks, and knows neither the global marker nor symbolic links, so it suits any folder
    // and not just those of a kind.
    if (auto target = readLinkTarget (getLinkFile (folder)))
        if (target->isDirectory())
            return *target;

    return folder;
}

juce::Result FileHandlerBase::createLinkFile (const juce::File& folder, const juce::File& target,
                                              const QuestionFunction& ask)
{
    const auto link = getLinkFile (folder);
    const auto path = target.getFullPathName();
    // Decides what is done to the link below: an existing folder is written into it, anything else
    // can only remove it.
    const bool named = target.isDirectory();

    if (!link.existsAsFile())
    {
        if (named)
            return writeWholeFile (link, path);

        return juce::Result::ok();
    }

    // Compares the raw text. A link edited by hand to end with a line break names the same folder
    // but counts as different, so it is asked about and rewritten.
    if (link.loadFileAsString() == path)
        return juce::Result::ok();

    if (!named)
    {
        if (!link.deleteFile())
            return juce::Result::fail ("Can't delete " + link.getFullPathName());

        return juce::Result::ok();
    }

    // Only the message thread can ask; elsewhere the caller's target is taken.
    if (ask && onMessageThreadOrLocked() &&
        !ask ("Already there", "Link redirect file exists. Do you want to replace it?", 2))
        return juce::Result::ok();

    return writeWholeFile (link, path);
}

juce::String FileHandlerBase::getFileNameFromReference (const juce::String& referenceText)
{
    if (referenceText.startsWithChar ('\\') || referenceText[1] == ':')
    {
        // A path of another system: its folder never exists here, so the name is measured
        // from the folder above it.
        juce::StringArray parts;
        parts.addTokens (referenceText.replaceCharacter ('\\', '/'), "/", "");
        // Drops the empty parts that a leading or doubled separator leaves. "C:\Kit\Snare\a.wav"
        // gives "Snare/a.wav", and "C:\a.wav" gives "C:/a.wav".
        parts.removeEmptyStrings();

        if (parts.size() >= 2)
            return parts[parts.size() - 2] + "/" + parts[parts.size() - 1];

        return parts.isEmpty() ? juce::String() : parts[0];
    }

    if (referenceText.startsWithChar ('/'))
    {
        juce::StringArray parts;
        // The empty text before the leading "/" counts as a part: "/Samples/a.wav" has three.
        parts.addTokens (referenceText.replaceCharacter ('\\', '/'), "/", "");

        // "/a.wav" splits into only two parts, the empty one and the name, so it has no folder to
        // show and keeps its leading "/".
        if (parts.size() > 2)
            return parts[parts.size() - 2] + "/" + parts[parts.size() - 1];

        return referenceText.replaceCharacter ('\\', '/');
    }

    // Everything after the first "}" is kept, sub-folders included: "{X}a/b/c.wav" becomes
    // "a/b/c.wav", where an absolute path would keep only its last two parts.
    if (referenceText.startsWithChar ('{') && referenceText.containsChar ('}'))
        return referenceText.fromFirstOccurrenceOf ("}", false, false);

    return referenceText;
}

std::unique_ptr<juce::AudioFormatReader>
FileHandlerBase::createReaderForStream (std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return {};

    // A manager for each call, so callers share no state here and formats added to the registry
    // later are picked up by the next call.
    juce::AudioFormatManager formats;
    AudioFormatRegistry::registerFormats (formats);
    // The stream is handed over for good, and is deleted even when no format accepts it. The
    // formats try it one after another, so it must be able to seek back to where it started.
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::move (stream)));
}

juce::Array<juce::File> getFilesWithSameBaseName (const juce::File& file)
{
    juce::Array<juce::File> result;
    const auto folder = file.getParentDirectory();

    if (file == juce::File() || !folder.isDirectory())
        return result;

    // Compared by name, not by wildcard: a base name may hold "*", "?" or "[".
    const auto prefix = file.getFileNameWithoutExtension() + ".";

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();

        // For "a.hr1" the prefix is "a.": "a.hr2" matches, "ab.hr1" lacks the dot, and "a.b.hr1"
        // leaves "b.hr1", whose dot marks another base name.
        if (name.startsWith (prefix) && !name.substring (prefix.length()).containsChar ('.'))
            result.add (entry.getFile());
    }

    // The directory search promises no order. The sorting is by text, so "a.hr10" comes before
    // "a.hr2".
    result.sort();
    return result;
}

} // namespace vezu
