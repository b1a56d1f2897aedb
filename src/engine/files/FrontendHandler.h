// The plug-in's own file handler. Nearly everything it serves is embedded; the real folders it
// knows all lie below the per-user settings folder (~/.config/Quorvane/Orvallis here): the user
// presets, a folder for audio files, the sample location named by the settings folder's
// "LinkWindows" file, and the expansions. Folder answers are computed on every call, so an
// edited link file takes effect at the next query; folder queries may come from any thread.
#pragma once

#include "control/ControlledObject.h"
#include "pools/files/FileHandlerBase.h"
#include "pools/files/ProjectHandler.h"
#include "pools/references/PoolReferenceResolver.h"

namespace vezu
{

/** A handler's questions go to the engine's message windows (OK without a host). */
FileHandlerBase::QuestionFunction askThroughModuleHost (ControlledObject& owner);

class FrontendHandler final : public FileHandlerBase, public ControlledObject, public PoolReferenceResolver
{
public:
    /** Answers with the name of a missing sample of one sample map, or an empty text when the
        map's samples are all among the files (map, sample folder, files of the sample folder). */
    using SampleReferenceChecker =
        std::function<juce::String (const juce::ValueTree&, const juce::File&, const juce::Array<juce::File>&)>;

    explicit FrontendHandler (MainController* mc);
    ~FrontendHandler() override;

    // FileHandlerBase ---------------------------------------------------------------------------

    /** AudioFiles, UserPresets and Samples have folders; every embedded kind answers empty. */
    juce::File getSubDirectory (int kind) const override;
    juce::ValueTree getEmbeddedNetworkTree (const juce::String& networkId) override;
    juce::File getRootFolder() const override { return ProjectHandler::getAppDataDirectory(); }
    juce::String getDefaultUserPreset() const override { return "FACTORY/FACTORY"; }
    const PoolReferenceResolver* getReferenceResolver() const override { return this; }
    void writeToDebugLog (const juce::String& message) override;
    juce::File getGlobalSampleFolder() const override { return getSampleLocation(); }

    // PoolReferenceResolver -----------------------------------------------------------------------

    juce::File getProjectSubDirectory (int kind) const override { return getSubDirectory (kind); }
    juce::File getAudioFilesFolder() const override;
    bool areExpansionsEnabled() const override;
    juce::File getExpansionFolder() const override;
    std::optional<juce::String> getExpansionForWildcardReference (const juce::String& reference) const override;
    juce::File getExpansionSubDirectory (const juce::String& expansionName, int kind) const override;
    std::optional<juce::String> getExpansionFromRootFile (const juce::File& expansionRoot) const override;

    // Folders -----------------------------------------------------------------------------------

    /** Whether the settings folder holds a "LinkWindows" file (a folder of that name is none). */
    static bool hasAppDataLinkFile();

    /** The per-user application-data folder; an empty path when the system gives none. The
        pools' own description names it so; the user presets' summary calls it
        FileHandlerBase::getRoamingAppDataFolder. */
    static juce::File getUserAppDataFolder();

    /** The engine's own tools folder, created when missing. The file handler's own description
        names it so; the network editor's summary calls it getFrameworkSettingsFolder. */
    static juce::File getVezuAppDataFolder();

    /** "User Presets" in the settings folder, or the folder its link file names when that exists. */
    juce::File getPresetRootFolder() const;

    juce::File getAppDataLinkFile() const;

    /** The folder the settings folder's link file names, created when missing; an empty path
        without a usable link file. The pools' own description names this pair so; the
        settings' summary calls them readSampleFolderLink and writeSampleFolderLink. */
    juce::File getSampleLocation() const;

    /** Writes the settings folder's link file (no question is asked: the user chose the folder). */
    juce::Result setSampleLocation (const juce::File& newLocation);

    // Samples -----------------------------------------------------------------------------------

    /** Any thread but the audio thread (the pools lock themselves). Sets the flag; a missing
        sample is posted as an overlay message. */
    void checkAllSamplesFound();

    /** Empty when at least one sample map is complete (the sample folder is the right one);
        otherwise the missing sample the last map names (empty without sample maps). The
        handler's own description names it getFirstMissingSample and gives this rule; the
        sampler's summary calls it checkAllSampleMaps and reports the first map's problem. */
    juce::String getFirstMissingSample();

    bool areAllSamplesFound() const noexcept { return allSamplesFound.load(); }

    /** Takes a known result without checking (the settings file says every sample was found). */
    void setAllSamplesFound (bool b) noexcept { allSamplesFound.store (b); }

    /** Right after the start-up sample check. With the flag set, the plug-in's audio resumes
        and the preload refreshes deferred while the module tree was built run; without it the
        audio is suspended until the samples are found. The controller's own description names
        it so; the settings' summary calls it resumeIfSamplesFound. */
    void resumeAfterSampleCheck();

    /** Message thread, once the samples are in place (or gone). Hands the flag to the global
        settings and resumes or suspends the audio as resumeAfterSampleCheck does; with the flag
        set every sampler then loads its sample data again. */
    void applySampleAvailability();

    /** Replaces the sampler's check of one sample map. */
    void setSampleReferenceChecker (SampleReferenceChecker f) { checker = std::move (f); }

    /** The default check: every "FileName" of the map's children below the sample folder. */
    static juce::String checkSampleReferences (const juce::ValueTree& sampleMap, const juce::File& sampleFolder,
                                               const juce::Array<juce::File>& files);

    // Embedded project ----------------------------------------------------------------------------

    /** The "Networks" child of the embedded external files. Message thread, at construction. */
    void setNetworkData (const juce::ValueTree& networks) { networkData = networks; }

    /** The ids of the networks compiled into the plug-in. */
    void setCompiledNetworkIds (const juce::StringArray& ids) { compiledNetworkIds = ids; }

private:
    juce::ValueTree networkData;
    juce::StringArray compiledNetworkIds;
    std::atomic<bool> allSamplesFound{ true };
    SampleReferenceChecker checker;

    JUCE_DECLARE_NON_COPYABLE (FrontendHandler)
};

} // namespace vezu
