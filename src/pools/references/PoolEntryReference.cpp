// Resolution of reference strings into files and back, and the reference's object form.

#include "pools/references/PoolEntryReference.h"
#include "runtime/text/XmlFiles.h"
#include "pools/pools/PoolBase.h"
#include "pools/pools/PoolDataProvider.h"

namespace vezu
{
namespace
{

const juce::String projectWildcard ("{PROJECT_FOLDER}");
const juce::String sampleWildcard ("{SAMPLE_FOLDER}");
const juce::String audioFilesWildcard ("{AUDIO_FILES}");
// Left open on purpose: the expansion's name and the closing brace follow it, so code that skips
// this prefix must add the name's length plus one.
const juce::String expansionWildcard ("{EXP::");

// A text such as "C:\a.wav" counts as a full path in isAbsolutePathString on every platform, but
// juce::File accepts it as absolute only on Windows. Elsewhere the text is stored unchecked
// instead of being parsed as an absolute path.
juce::File fileAt (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::createFileWithoutCheckingPath (path);
}

// Reference strings are hashed as text, so one separator style is needed for a file to give the
// same hash code on every platform.
juce::String withForwardSlashes (const juce::String& s)
{
    return s.replaceCharacter ('\\', '/');
}

// The path below the folder, or nothing when the file is not below it. One comparison of the
// texts: juce::File::isAChildOf copies the path once per level it climbs.
std::optional<juce::String> pathBelow (const juce::File& file, const juce::File& folder)
{
    const auto& path = file.getFullPathName();
    // The trailing separator stops a sibling from matching: for the folder /a/b, /a/b/c.wav gives
    // "c.wav" while /a/bc/x.wav gives nothing.
    const auto root = juce::File::addTrailingSeparator (folder.getFullPathName());

    // An empty folder has to be ruled out first, because its root would be a lone separator, which
    // begins every full path on POSIX systems. The length test also excludes the folder itself.
    if (folder == juce::File() || path.length() <= root.length() || !path.startsWith (root))
        return std::nullopt;

    return path.substring (root.length());
}

// The name an expansion folder gives itself when no loaded expansion has it as its root.
juce::String readExpansionName (const juce::File& expansionFolder)
{
    const auto info = expansionFolder.getChildFile ("expansion_info.xml");

    if (!info.existsAsFile())
        return {};

    if (auto xml = parseXmlFile (info))
        return xml->getStringAttribute ("Name");

    return {};
}

// A path below a wildcard folder must stay inside it: no absolute path, no home shortcut, no
// drive letter and no ".." component (reference strings come from presets and scripts).
bool leavesItsFolder (const juce::String& childPath)
{
    if (childPath.startsWithChar ('/') || childPath.startsWithChar ('\\') || childPath.startsWithChar ('~') ||
        childPath[1] == ':')
        return true;

    juce::StringArray parts;
    // Whole components are compared, after splitting at both kinds of slash: "Loops/../a.wav" is
    // refused even though it would end up inside the folder, while "a..b/c.wav" passes.
    parts.addTokens (childPath, "/\\", "");
    return parts.contains ("..");
}

} // namespace

bool isAbsolutePathString (const juce::String& text)
{
    if (text.startsWithChar ('{'))
        return false;

    return text.startsWithChar ('/') || text.startsWithChar ('\\') || (text.length() > 1 && text[1] == ':');
}

juce::String getExpansionIdFromReference (const juce::String& reference)
{
    if (!reference.startsWith (expansionWildcard))
        return {};

    const auto rest = reference.substring (expansionWildcard.length());

    if (!rest.containsChar ('}'))
        return {};

    // With "{EXP::A}b}c.wav" the name is "A}b", since the last brace closes it.
    return rest.upToLastOccurrenceOf ("}", false, false);
}

// Returns true when the reference was refused, and the caller must then stop resolving. The
// emptied string hashes to 0, so a refused reference compares equal to a default-constructed one
// and only the error text tells them apart.
bool PoolEntryReference::refuseIfOutside (const juce::String& s, const juce::String& childPath)
{
    if (!leavesItsFolder (childPath))
        return false;

    mode = Invalid;
    reference = {};
    file = juce::File();
    error = "The reference " + s.quoted() + " leaves its folder and was refused";
    return true;
}

PoolEntryReference::PoolEntryReference (const PoolReferenceResolver* resolver, const juce::String& referenceString,
                                        int subDirectoryType)
    : type (subDirectoryType)
{
    resolve (resolver, referenceString);
    // Hashed only after resolving, which may rewrite the string: a full path inside the samples
    // folder becomes a "{SAMPLE_FOLDER}" reference and so gets the same hash code as that
    // spelling.
    hashCode = hashOf (reference);
}

// Takes the string as it is, without resolving it, and leaves the file empty. The pool is held as
// a plain pointer, so it must still exist when a stream is opened.
PoolEntryReference::PoolEntryReference (PoolBase* owningPool, const juce::String& referenceString, int subDirectoryType)
    : reference (referenceString), mode (EmbeddedResource), hashCode (hashOf (referenceString)), pool (owningPool),
      type (subDirectoryType)
{
}

PoolEntryReference::PoolEntryReference (const juce::var& objectForm)
{
    auto* object = objectForm.getDynamicObject();

    if (object == nullptr)
        return;

    reference = object->getProperty ("Reference").toString();
    // Limited before the cast so that a stored number always lands on an enumerator: 9 becomes
    // EmbeddedResource (4), -1 becomes Invalid (0). A missing property reads as 0.
    mode = Mode (juce::jlimit (int (Invalid), int (EmbeddedResource), int (object->getProperty ("Mode"))));
    type = int (object->getProperty ("Type"));

    const auto path = object->getProperty ("File").toString();
    if (path.isNotEmpty())
        file = fileAt (path);

    // Recomputed, so the hash always belongs to the string.
    hashCode = hashOf (reference);
}

juce::var PoolEntryReference::createObjectForm() const
{
    // The returned var takes shared ownership of the object. The pool is not part of the form, so
    // an embedded reference rebuilt from it cannot open a stream by itself.
    auto object = new juce::DynamicObject();
    object->setProperty ("HashCode", hashCode);
    object->setProperty ("Mode", int (mode));
    object->setProperty ("Reference", reference);
    object->setProperty ("Type", type);
    object->setProperty ("File", file.getFullPathName());
    return juce::var (object);
}

juce::int64 PoolEntryReference::hashOf (const juce::String& referenceString) noexcept
{
    return referenceString.hashCode64();
}

bool PoolEntryReference::isValid() const
{
    switch (mode)
    {
    case Invalid:
        return false;
    case AbsolutePath:
        return file.getFullPathName().isNotEmpty() && file.existsAsFile();
    default:
        // A project or expansion file that is missing still counts as valid here;
        // createInputStream returning null is what reveals it.
        return true;
    }
}

std::unique_ptr<juce::InputStream> PoolEntryReference::createInputStream() const
{
    switch (mode)
    {
    case AbsolutePath:
    case ExpansionPath:
    case ProjectPath:
    {
        auto stream = std::make_unique<juce::FileInputStream> (file);
        // The stream's constructor reports no failure itself, so the status has to be checked
        // before the stream is handed out.
        if (stream->openedOk())
            return stream;

        return nullptr;
    }
    case EmbeddedResource:
        // Only the constructor that takes a pool sets this pointer. Embedded references resolved
        // from a string have none and get null here.
        if (pool != nullptr && pool->getDataProvider() != nullptr)
            return pool->getDataProvider()->createInputStream (reference);

        return nullptr;
    case Invalid:
    default:
        return nullptr;
    }
}

// The rules are tried in order and the first match wins. A string that matches none, such as
// "kick.wav" for an audio file, leaves the reference Invalid with an empty string.
void PoolEntryReference::resolve (const PoolReferenceResolver* resolver, const juce::String& s)
{
    if (s.isEmpty())
        return;

    if (type == FileHandlerBase::AudioFiles && s.startsWith (audioFilesWildcard))
    {
        const auto childPath = s.fromFirstOccurrenceOf (audioFilesWildcard, false, false);
        if (refuseIfOutside (s, childPath))
            return;

        mode = AbsolutePath;
        reference = s;
        // Without a resolver the file stays empty, so isValid returns false although the mode and
        // string are set.
        if (resolver != nullptr)
            file = resolver->getAudioFilesFolder().getChildFile (childPath);
        return;
    }

    if (isAbsolutePathString (s))
    {
        resolveFullPath (resolver, s);
        return;
    }

    // Must come before the last rule, which takes any remaining sample map string as embedded and
    // would swallow "{EXP::" references of that type. For "{EXP::Strings}Loops/a.wav" the child
    // path starts at 6 + 7 + 1 = 14, giving "Loops/a.wav".
    if (resolver != nullptr)
    {
        if (auto expansion = resolver->getExpansionForWildcardReference (s))
        {
            // The path starts after the "}" that closes the name the lookup matched (its last
            // "}"): after the first one, a name holding "}" would point into another file than
            // the one its expansion's references were made for.
            const auto childPath =
                s.substring (expansionWildcard.length() + getExpansionIdFromReference (s).length() + 1);
            if (refuseIfOutside (s, childPath))
                return;

            mode = ExpansionPath;
            reference = s;
            file = resolver->getExpansionSubDirectory (*expansion, type).getChildFile (childPath);
            return;
        }
    }

    auto projectSamples = [&]
    { return resolver != nullptr ? resolver->getProjectSubDirectory (FileHandlerBase::Samples) : juce::File(); };

    if (type == FileHandlerBase::AudioFiles && s.startsWith (sampleWildcard))
    {
        const auto childPath = withForwardSlashes (s).replace (sampleWildcard, "");
        if (refuseIfOutside (s, childPath))
            return;

        mode = ProjectPath;
        reference = s;
        file = projectSamples().getChildFile (childPath);
        return;
    }

    // Sample maps need no wildcard: a plain "Piano" is embedded too. The Samples branch is
    // therefore reached only with the project wildcard.
    if (s.startsWith (projectWildcard) || type == FileHandlerBase::SampleMaps)
    {
        if (type == FileHandlerBase::Samples)
        {
            const auto childPath = withForwardSlashes (s).replace (projectWildcard, "");
            if (refuseIfOutside (s, childPath))
                return;

            reference = s;
            mode = ProjectPath;
            file = projectSamples().getChildFile (childPath);
            return;
        }

        // Looked up by its exact string in the embedded pool files, never on disk.
        reference = s;
        mode = EmbeddedResource;
    }
}

void PoolEntryReference::resolveFullPath (const PoolReferenceResolver* resolver, const juce::String& s)
{
    // These values stand as the result when no known folder contains the file. The rules below
    // change only the mode and the string; the file keeps the full path.
    file = fileAt (s);
    reference = s;
    mode = AbsolutePath;

    if (resolver == nullptr)
        return;

    // Asked only when expansions are on: finding the expansion folder creates it.
    const auto expansionRoot = resolver->areExpansionsEnabled() ? resolver->getExpansionFolder() : juce::File();

    if (const auto below = pathBelow (file, expansionRoot))
    {
        const auto relative = withForwardSlashes (*below);
        // The first component below the root is the expansion's own folder: "Strings" for
        // "Strings/Images/a.png".
        const auto folder = expansionRoot.getChildFile (relative.upToFirstOccurrenceOf ("/", false, false));
        const auto loaded = resolver->getExpansionFromRootFile (folder);
        const auto name = loaded ? *loaded : readExpansionName (folder);

        auto pathPart = relative.fromFirstOccurrenceOf (FileHandlerBase::getSubDirectoryName (type), false, false);
        // Sample map references carry no extension, so "Piano.xml" is referred to as "Piano".
        if (type == FileHandlerBase::SampleMaps)
            pathPart = pathPart.upToLastOccurrenceOf (".xml", false, false);

        mode = ExpansionPath;
        reference = expansionWildcard + name + "}" + pathPart;
        return;
    }

    const auto samples = resolver->getProjectSubDirectory (FileHandlerBase::Samples);

    if (type != FileHandlerBase::AudioFiles)
        return;

    // With samples in /p/Samples, /p/Samples/Drums/kick.wav becomes
    // "{SAMPLE_FOLDER}Drums/kick.wav".
    if (const auto below = pathBelow (file, samples))
    {
        mode = ProjectPath;
        reference = sampleWildcard + withForwardSlashes (*below);
    }
}

} // namespace vezu
