// File-based expansions: info file, sub-folders and their pools.

#include "engine/expansions/Expansion.h"
#include "pools/pools/AudioFormatRegistry.h"
#include "runtime/text/XmlFiles.h"
#include "pools/ids/SharedIdentifiers.h"
#include "control/ModuleHost.h"
#include "engine/MainController.h"
#include "engine/debug/DebugLogger.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/files/FrontendHandler.h"
#include "pools/pools/PoolCollection.h"

namespace vezu
{
namespace
{

// The folder name up to its last point ("My.Pack" -> "My").
juce::String defaultName (const juce::File& root)
{
    // Backslashes turn into slashes first, so one search handles both path styles. Only the last
    // point cuts: "Pack.1.2" becomes "Pack.1".
    const auto last = root.getFullPathName().replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    return last.containsChar ('.') ? last.upToLastOccurrenceOf (".", false, false) : last;
}

bool expansionsEnabled (MainController* mc)
{
    // A null controller or a missing handler counts as disabled. The constructor passes this
    // answer to the base class as a plain bool, read at that moment.
    auto* h = mc != nullptr ? hostOf (mc)->getExpansionHandler() : nullptr;
    return h != nullptr && h->isEnabled();
}

} // namespace

Expansion::Data::Data (const juce::File& rootFolder, const juce::ValueTree& info) : v (info)
{
    name.referTo (v, ExpansionIds::Name, nullptr, defaultName (rootFolder));
    version.referTo (v, ExpansionIds::Version, nullptr, "1.0.0");
    projectName.referTo (v, ExpansionIds::ProjectName, nullptr, "Orvallis");
    projectVersion.referTo (v, ExpansionIds::ProjectVersion, nullptr, "1.0.1");
    tags.referTo (v, ExpansionIds::Tags, nullptr, "");

    // A CachedValue returns its default without storing it in the tree, so missing properties are
    // written here. Otherwise getProperty and the saved file would lack them. A tree that holds
    // only a Name keeps it and gains Version "1.0.0" and the rest.
    for (auto* c : { &name, &version, &projectName, &projectVersion, &tags })
        if (!v.hasProperty (c->getPropertyID()))
            v.setProperty (c->getPropertyID(), c->getDefault(), nullptr);
}

Expansion::Expansion (MainController* mc, const juce::File& expansionRoot)
    : FileHandlerBase (expansionsEnabled (mc)), ControlledObject (mc), root (expansionRoot)
{
    setQuestionFunction (askThroughModuleHost (*this));
    AudioFormatRegistry::registerFormats (formats);
}

Expansion::~Expansion()
{
    // Property changes survive: the info file is written again.
    if (root.isDirectory() && root.getChildFile ("expansion_info.xml").existsAsFile())
        saveExpansionInfoFile();

    // Weak references to this expansion become null before its data goes.
    masterReference.clear();
    data = nullptr;
}

juce::ValueTree Expansion::getEmbeddedNetworkTree (const juce::String& networkId)
{
    if (auto* h = getModuleHost()->getFrontendHandler())
        return h->getEmbeddedNetworkTree (networkId);

    return {};
}

juce::Array<int> Expansion::getSubDirectoryIds() const
{
    // The same seven kinds for which initialise creates folders.
    return { AdditionalSourceCode, Images, AudioFiles, SampleMaps, MidiFiles, Samples, UserPresets };
}

const PoolReferenceResolver* Expansion::getReferenceResolver() const
{
    return getModuleHost()->getFrontendHandler();
}

void Expansion::writeToDebugLog (const juce::String& message)
{
    // The logger takes a lock for text messages, so this is not for the audio thread. Text sent
    // while logging is off waits for the first flush after a start.
    if (auto* mc = getMainController())
        mc->getDebugLogger().logMessage (message);
}

juce::File Expansion::getGlobalSampleFolder() const
{
    if (auto* h = getModuleHost()->getFrontendHandler())
        return h->getSampleLocation();

    return {};
}

juce::ValueTree Expansion::Helpers::loadInfoTree (const juce::File& folder)
{
    const auto infoFile = folder.getChildFile ("expansion_info.xml");

    // A missing file and one that yields no XML both end in an empty ExpansionInfo tree, which
    // Data then fills with defaults.
    if (infoFile.existsAsFile())
        if (auto xml = parseXmlFile (infoFile))
            return juce::ValueTree::fromXml (*xml);

    return juce::ValueTree (ExpansionIds::ExpansionInfo);
}

bool Expansion::Helpers::isXmlFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    // Only the first byte counts: an empty file reads as 0 and gives false, and so does leading
    // white space before the tag.
    return in.openedOk() && in.readByte() == '<';
}

juce::Result Expansion::writeInfoFile (const juce::File& infoFile, const juce::ValueTree& info)
{
    auto xml = info.createXml();

    // An invalid tree has no XML form.
    if (xml == nullptr)
        return juce::Result::fail ("The expansion info can't be written as XML");

    auto format = juce::XmlElement::TextFormat();
    format.lineWrapLength = 60;
    format.newLineChars = "\n";
    const auto text = xml->toString (format);

    // The text goes to a temporary file that replaces the target only once it is completely
    // written, so a failed write leaves the previous info file as it was.
    juce::TemporaryFile temp (infoFile);

    if (!temp.getFile().replaceWithText (text, false, false, "\n") || !temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Can't write " + infoFile.getFullPathName());

    return juce::Result::ok();
}

juce::String Expansion::initialise()
{
    // Data has to exist before the save, which does nothing without it. Saving at once gives a new
    // folder its info file, and the destructor saves again only if that file is still there.
    data = std::make_unique<Data> (root, Helpers::loadInfoTree (root));
    saveExpansionInfoFile();

    createSubDirectory (Samples);

    for (int kind : { AdditionalSourceCode, AudioFiles, Images, SampleMaps, MidiFiles, UserPresets })
        createSubDirectory (kind);

    updateSubDirectories();

    // The pools load from the sub-folders, so this comes after these are created and registered.
    if (auto* maps = getPoolCollection()->getSampleMapPool())
        maps->loadAllFromSubDirectory();

    if (auto* midi = getPoolCollection()->getMidiFilePool())
        midi->loadAllFromSubDirectory();

    return {};
}

PoolEntryReference Expansion::createReferenceForFile (const juce::String& relativePath, int kind) const
{
    // A relative path that would leave the sub-folder is refused like any other outside input.
    juce::StringArray parts;
    parts.addTokens (relativePath, "/\\", "");

    // Only a whole ".." part is refused: "a/../b" gives an empty reference, "a..b/c" passes.
    // Absolute paths need their own test because getChildFile would return them unchanged and
    // ignore the sub-folder.
    if (parts.contains ("..") || juce::File::isAbsolutePath (relativePath))
        return {};

    const auto f = getSubDirectory (kind).getChildFile (relativePath);
    return PoolEntryReference (getReferenceResolver(), f.getFullPathName(), kind);
}

void Expansion::createSubDirectory (int kind)
{
    const auto folder = root.getChildFile (getSubDirectoryName (kind));
    // Appends without looking for an entry of the same kind, so each kind should come here once.
    subDirectories.add ({ kind, false, folder });

    if (!folder.isDirectory())
        folder.createDirectory();
}

void Expansion::saveExpansionInfoFile()
{
    if (data != nullptr && root.isDirectory())
        writeInfoFile (root.getChildFile ("expansion_info.xml"), data->v);
}

juce::var Expansion::getProperty (const juce::Identifier& id) const
{
    return data != nullptr ? data->v.getProperty (id) : juce::var();
}

juce::ValueTree Expansion::getPropertyTree() const
{
    // A ValueTree copy shares its content, so a caller's changes reach this expansion and its next
    // save. Before initialise the result is an invalid tree.
    return data != nullptr ? data->v : juce::ValueTree();
}

juce::String Expansion::getWildcard() const
{
    return "{EXP::" + getName() + "}";
}

int Expansion::compareByName (const Expansion* a, const Expansion* b)
{
    // Case counts, so "Zed" sorts before "alpha". Neither pointer may be null.
    return a->getName().compare (b->getName());
}

} // namespace vezu
