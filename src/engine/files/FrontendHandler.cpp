// The plug-in's file handler: settings folder, redirects, sample location and the sample check.

#include "engine/files/FrontendHandler.h"
#include "control/ModuleHost.h"
#include "engine/MainController.h"
#include "engine/debug/DebugLogger.h"
#include "engine/OverlayMessageBroadcaster.h"
#include "engine/SampleManager.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/settings/GlobalSettingManager.h"
#include "pools/pools/PoolCollection.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vezu
{

FileHandlerBase::QuestionFunction askThroughModuleHost (ControlledObject& owner)
{
    // Through the engine's message windows, once the plug-in installed them.
    return [&owner] (const juce::String& title, const juce::String& message, int iconKind)
    {
        auto* host = owner.getModuleHost();
        return host == nullptr || host->askOkCancel (title, message, iconKind);
    };
}

FrontendHandler::FrontendHandler (MainController* mc)
    // The expansion handler does not exist yet: the project's collection has no text pool.
    : FileHandlerBase (false), ControlledObject (mc)
{
    setQuestionFunction (askThroughModuleHost (*this));
}

FrontendHandler::~FrontendHandler() = default;

juce::File FrontendHandler::getSubDirectory (int kind) const
{
    switch (kind)
    {
    case AudioFiles:
        return getAudioFilesFolder();
    case UserPresets:
        return getRootFolder().getChildFile ("User Presets");
    case Samples:
        return getSampleLocation();
    default:
        return {};
    }
}

// Embedded networks win over compiled ones of the same id. A match from networkData is the shared
// tree itself, not a copy, because a ValueTree refers to its data: changing the result changes the
// embedded network. An id found in neither place gives an invalid tree.
juce::ValueTree FrontendHandler::getEmbeddedNetworkTree (const juce::String& networkId)
{
    for (const auto& child : networkData)
        if (child.getProperty ("ID").toString() == networkId)
            return child;

    if (compiledNetworkIds.contains (networkId))
    {
        // A compiled network reaches the builder as a chain container with the network's id.
        juce::ValueTree network ("Network");
        // The id goes on both the network and its root node: for "gain" the result is a Network
        // "gain" holding one Node "gain" with the path container.chain. The tree is built anew on
        // each call.
        network.setProperty ("ID", networkId, nullptr);
        juce::ValueTree node ("Node");
        node.setProperty ("FactoryPath", "container.chain", nullptr);
        node.setProperty ("ID", networkId, nullptr);
        network.appendChild (node, nullptr);
        return network;
    }

    return {};
}

bool FrontendHandler::hasAppDataLinkFile()
{
    // Being static, this asks ProjectHandler directly for the folder that getRootFolder returns
    // for an instance.
    return getLinkFile (ProjectHandler::getAppDataDirectory()).existsAsFile();
}

void FrontendHandler::writeToDebugLog (const juce::String& message)
{
    if (auto* mc = getMainController())
        mc->getDebugLogger().logMessage (message);
}

juce::File FrontendHandler::getAudioFilesFolder() const
{
    auto folder = getRootFolder().getChildFile ("AudioFiles");

    // A query that may write to disk: the folder is made on demand, and the path is returned
    // whether or not that succeeded.
    if (!folder.isDirectory())
        folder.createDirectory();

    return folder;
}

bool FrontendHandler::areExpansionsEnabled() const
{
    auto* e = getModuleHost()->getExpansionHandler();
    return e != nullptr && e->isEnabled();
}

juce::File FrontendHandler::getExpansionFolder() const
{
    auto* e = const_cast<ModuleHost*> (getModuleHost())->getExpansionHandler();
    return e != nullptr ? e->getExpansionFolder() : juce::File();
}

std::optional<juce::String> FrontendHandler::getExpansionForWildcardReference (const juce::String& reference) const
{
    if (auto* h = getModuleHost()->getExpansionHandler())
        if (auto* e = h->getExpansionForWildcardReference (reference))
            return e->getName();

    return std::nullopt;
}

juce::File FrontendHandler::getExpansionSubDirectory (const juce::String& expansionName, int kind) const
{
    // Matches by exact name, and the first expansion in list order wins. An unknown name, or no
    // expansion handler at all, gives an empty file.
    if (auto* h = getModuleHost()->getExpansionHandler())
        for (int i = 0; i < h->getNumExpansions(); ++i)
            if (auto* e = h->getExpansion (i); e->getName() == expansionName)
                return e->getSubDirectory (kind);

    return {};
}

std::optional<juce::String> FrontendHandler::getExpansionFromRootFile (const juce::File& expansionRoot) const
{
    if (auto* h = getModuleHost()->getExpansionHandler())
        if (auto* e = h->getExpansionFromRootFile (expansionRoot))
            return e->getName();

    return std::nullopt;
}

juce::File FrontendHandler::getUserAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File FrontendHandler::getVezuAppDataFolder()
{
    const auto base = getUserAppDataFolder();

    // Stops here because a child of an empty path would not lie in any user folder, and the code
    // below would try to create it.
    if (base == juce::File())
        return {};

    auto folder = base.getChildFile ("VEZU");

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::File FrontendHandler::getPresetRootFolder() const
{
    // Follows the link file inside "User Presets", whereas getSubDirectory (UserPresets) returns
    // the plain folder without looking at a link.
    return getLinkedFolder (getRootFolder().getChildFile ("User Presets"));
}

juce::File FrontendHandler::getAppDataLinkFile() const
{
    return getLinkFile (getRootFolder());
}

juce::File FrontendHandler::getSampleLocation() const
{
    // The link file is read again on each call, so callers that need one consistent folder should
    // keep the result, as getFirstMissingSample does.
    const auto target = readLinkTarget (getAppDataLinkFile());

    if (!target)
        return {};

    if (!target->isDirectory())
        target->createDirectory();

    return *target;
}

juce::Result FrontendHandler::setSampleLocation (const juce::File& newLocation)
{
    // An empty File has an empty path and is refused here, before the existing link file is
    // touched. The folder itself need not exist yet, since getSampleLocation creates it on the
    // next query.
    if (!juce::File::isAbsolutePath (newLocation.getFullPathName()))
        return juce::Result::fail ("The sample location must be an absolute path");

    return writeLinkFile (getRootFolder(), newLocation);
}

// Looks only at the direct children of the map and stops at the first sample not in the list. It
// compares paths with the given files instead of asking the disk, so one folder scan serves all
// the maps.
juce::String FrontendHandler::checkSampleReferences (const juce::ValueTree& sampleMap, const juce::File& sampleFolder,
                                                     const juce::Array<juce::File>& files)
{
    for (const auto& sample : sampleMap)
    {
        const auto name = sample.getProperty ("FileName").toString();

        if (name.isEmpty())
            continue;

        // Reduces the reference to a path below the sample folder with forward slashes:
        // "{PROJECT_FOLDER}Piano\C3.wav" becomes "Piano/C3.wav". This shortened form is also what
        // the caller gets as the missing name.
        auto relative =
            name.replace ("{PROJECT_FOLDER}", "").replace ("{SAMPLE_FOLDER}", "").replaceCharacter ('\\', '/');

        // Without a sample folder the first named sample already counts as missing.
        if (sampleFolder == juce::File() || !files.contains (sampleFolder.getChildFile (relative)))
            return relative;
    }

    return {};
}

juce::String FrontendHandler::getFirstMissingSample()
{
    const auto location = getSampleLocation();
    juce::Array<juce::File> files;

    // The scan is recursive because references may name subfolders. Without a folder the list
    // stays empty, and the default check then reports the first sample it meets.
    if (location.isDirectory())
        files = location.findChildFiles (juce::File::findFiles, true, "*");

    auto* maps = getPoolCollection()->getSampleMapPool();

    if (maps == nullptr)
        return {};

    // Must come before the loop, which counts loaded maps only.
    maps->loadAllFromDataProvider();

    const auto check = checker ? checker : SampleReferenceChecker (&checkSampleReferences);

    // One complete map shows that the sample folder is the right one.
    juce::String missing;

    for (int i = 0; i < maps->getNumLoadedFiles(); ++i)
    {
        auto handle = maps->getWeakHandle (maps->getReference (i));

        if (auto* tree = handle.getData())
        {
            // Each incomplete map overwrites the name from the one before. If the first map lacks
            // a.wav and the second b.wav, the result is b.wav; if the second is complete, the
            // result is empty.
            missing = check (*tree, location, files);

            if (missing.isEmpty())
                return {};
        }
    }

    return missing;
}

void FrontendHandler::resumeAfterSampleCheck()
{
    // Uses the stored flag and checks nothing itself, so checkAllSamplesFound or
    // setAllSamplesFound has to run first. The flag is read once, so the audio switch and the
    // preload refresh act on the same answer even if another thread changes it in between.
    const auto found = areAllSamplesFound();
    auto* host = getModuleHost();

    // Only the plug-in's controller is an audio processor; the switch takes its callback lock.
    if (auto* processor = dynamic_cast<juce::AudioProcessor*> (host))
        processor->suspendProcessing (!found);

    if (found)
        host->getSampleManager().refreshPendingPreloads();
}

void FrontendHandler::applySampleAvailability()
{
    const auto found = areAllSamplesFound();
    auto* host = getModuleHost();

    if (auto* settings = host->getGlobalSettings())
        settings->setAllSamplesFound (found);

    // Samples missing at start-up left the deferred preload refreshes waiting: they run here
    // too, or the samplers would keep deferring every later one.
    resumeAfterSampleCheck();

    // Comes last, after the settings know the result and the deferred refreshes have been
    // released.
    if (found)
        host->getSampleManager().reloadAllSampleData();
}

void FrontendHandler::checkAllSamplesFound()
{
    const auto missing = getFirstMissingSample();
    // Stored before the message is posted, so whoever reacts to the message already reads the new
    // flag. Audio is not switched here; that is left to resumeAfterSampleCheck and
    // applySampleAvailability.
    allSamplesFound.store (missing.isEmpty());

    if (missing.isNotEmpty())
        getModuleHost()->getOverlayMessageBroadcaster().postOverlayMessage (
            OverlayMessageBroadcaster::SamplesNotFound, "The sample " + missing + " was not found.");
}

} // namespace vezu
