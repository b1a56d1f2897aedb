// A file-based expansion: an add-on content pack in a folder below the expansions folder, with
// its own pools and an "expansion_info.xml" that names it.
#pragma once

#include "control/ControlledObject.h"
#include "pools/files/FileHandlerBase.h"
#include "pools/references/PoolEntryReference.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace vezu
{

class Expansion : public FileHandlerBase, public ControlledObject
{
public:
    /** The info of an expansion: a tree whose missing properties get their defaults. */
    class Data
    {
    public:
        Data (const juce::File& rootFolder, const juce::ValueTree& info);
        virtual ~Data() = default;

        juce::ValueTree v;
        juce::CachedValue<juce::String> name, version, projectName, projectVersion, tags;
    };

    enum ExpansionType
    {
        FileBased = 0
    };

    Expansion (MainController* mc, const juce::File& expansionRoot);
    ~Expansion() override;

    juce::ValueTree getEmbeddedNetworkTree (const juce::String& networkId) override;
    juce::File getRootFolder() const override { return root; }
    juce::Array<int> getSubDirectoryIds() const override;
    const PoolReferenceResolver* getReferenceResolver() const override;
    void writeToDebugLog (const juce::String& message) override;
    juce::File getGlobalSampleFolder() const override;

    /** Reads (and writes back) the info file, creates the sub-folders and loads the sample maps
        and MIDI files; an empty text on success, else the error. Message or scripting thread. */
    virtual juce::String initialise();

    virtual int getExpansionType() const { return FileBased; }

    PoolEntryReference createReferenceForFile (const juce::String& relativePath, int kind) const;

    void createSubDirectory (int kind);
    void saveExpansionInfoFile();

    juce::var getProperty (const juce::Identifier& id) const;
    juce::ValueTree getPropertyTree() const;
    juce::String getName() const { return getProperty ("Name").toString(); }

    /** "{EXP::" + name + "}". */
    juce::String getWildcard() const;

    static int compareByName (const Expansion* a, const Expansion* b);

    /** How much of the project uses this expansion; a preset saved while it is not 0 names the
        expansion as one it needs. 0 at creation. */
    int getUsageCount() const noexcept { return usageCount.load(); }
    void setUsageCount (int n) noexcept { usageCount.store (n); }

    struct Helpers
    {
        /** True when the file's first byte is "<" (a missing or empty file is not XML). */
        static bool isXmlFile (const juce::File& file);

        /** The folder's "expansion_info.xml" as a tree; an empty "ExpansionInfo" tree when there
            is no such file or it does not parse. */
        static juce::ValueTree loadInfoTree (const juce::File& folder);
    };

    static juce::Result writeInfoFile (const juce::File& infoFile, const juce::ValueTree& info);

    /** The basic formats and the engine's lossless format, as the audio-file pools have them. */
    const juce::AudioFormatManager& getAudioFormatManager() const noexcept { return formats; }

private:
    const juce::File root;
    std::unique_ptr<Data> data;
    juce::AudioFormatManager formats;
    std::atomic<int> usageCount{ 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Expansion)
    JUCE_DECLARE_NON_COPYABLE (Expansion)
};

} // namespace vezu
