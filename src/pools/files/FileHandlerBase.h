// A file handler maps the kinds of project resources to folders and owns the pools of one
// content source (the plug-in's own handler, or an expansion's). The number of a kind is stored
// and exchanged as a plain int and is the slot of its pool in the pool collection.
//
// Folders may be redirected by a plain-text "LinkWindows" file whose whole content is the
// absolute path of the folder to use instead. Its content is outside input: anything but a
// single absolute path without ".." parts is ignored.

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>

namespace juce
{
class AudioFormatReader;
class InputStream;
} // namespace juce

namespace vezu
{

/** Every file (hidden ones too, no folders) in the file's folder named as the file without its
    extension, a "." and one extension: the parts of a multi-part file ("a.hr1", "a.hr2" ...). The
    file itself is among them when it exists. Sorted by name. The file services' own description
    names it so; the dialogs' summary calls it getArchiveParts, the sampler's listArchiveParts. */
juce::Array<juce::File> getFilesWithSameBaseName (const juce::File& file);

class PoolCollection;
class PoolReferenceResolver;

class FileHandlerBase
{
public:
    enum SubDirectories
    {
        AudioFiles = 0,
        Images,
        SampleMaps,
        MidiFiles,
        UserPresets,
        Samples,
        Scripts,
        Binaries,
        Presets,
        XmlPresetBackups,
        AdditionalSourceCode,
        Documentation,
        DspNetworks,
        numSubDirectories
    };

    struct SubDirectory
    {
        int kind = numSubDirectories;
        bool redirected = false;
        juce::File folder;
    };

    /** Answers an OK/Cancel question (title, message, icon kind of the engine's message window:
        1 warning, 2 question): true for OK. */
    using QuestionFunction = std::function<bool (const juce::String&, const juce::String&, int)>;

    /** Creates the pool collection; the text pool only when asked for (expansions enabled). */
    explicit FileHandlerBase (bool createTextPool);
    virtual ~FileHandlerBase();

    /** The folder of the first sub-directory entry of the kind, or an empty path. */
    virtual juce::File getSubDirectory (int kind) const;

    /** Rebuilds the sub-directory table: one entry per kind in use, in order, with the folder in
        use (the default or its redirect) and whether a "LinkWindows" file redirects it. Empty
        when the root folder does not exist. The dialogs' description names it so; the user
        presets' summary calls it Expansion::refreshSubDirectories. */
    void updateSubDirectories();

    /** Points the default sample folder (root + "Samples/") at the target through its link file;
        see createLinkFile. A target that is not an existing folder fails and changes nothing. */
    juce::Result createSampleFolderLink (const juce::File& target);

    /** A DSP network tree by id; the base has none (an invalid tree). */
    virtual juce::ValueTree getEmbeddedNetworkTree (const juce::String& networkId);

    virtual juce::File getRootFolder() const = 0;

    /** The kinds this handler uses, in order: all thirteen by default. */
    virtual juce::Array<int> getSubDirectoryIds() const;

    /** The default user preset as a path relative to the user-preset folder; empty for none. */
    virtual juce::String getDefaultUserPreset() const { return {}; }

    /** What references built by this handler's pools resolve folders and expansions with. */
    virtual const PoolReferenceResolver* getReferenceResolver() const { return nullptr; }

    /** Any thread. Where the pools report a resource that was not found. */
    virtual void writeToDebugLog (const juce::String& message);

    /** The plug-in's sample location that "{GLOBAL_SAMPLE_FOLDER}" stands for; none here. */
    virtual juce::File getGlobalSampleFolder() const { return {}; }

    PoolCollection* getPoolCollection() const noexcept { return pools.get(); }

    /** Every file below the kind's folder matching its wildcard, recursively, without hidden
        files (names beginning with "."). */
    juce::Array<juce::File> getFileList (int kind) const;

    /** The kind's folder below the root, following its link file or a symbolic link; an empty
        path when there is none. A missing redirect target is asked about (message thread only). */
    juce::File getFolderOrRedirect (int kind) const;

    /** The question asked on the message thread; without one nothing is asked. */
    void setQuestionFunction (QuestionFunction f) { askQuestion = std::move (f); }

    /** The folder name of a kind relative to the handler's root, e.g. "AudioFiles/"; empty for
        values outside the list. */
    static juce::String getSubDirectoryName (int kind);

    /** The wildcard of the files of a kind; "*.*" for values outside the list. */
    // The pools' own description names it so; the settings' summary calls it getFilePatternForKind.
    static juce::String getWildcardForFiles (int kind);

    /** The folder's child "LinkWindows". */
    static juce::File getLinkFile (const juce::File& folder);

    /** The target of the folder's link file when it names an existing folder, else the folder. */
    static juce::File getLinkedFolder (const juce::File& folder);

    /** The absolute path a link file names, or none when the file is missing or its content is
        not one clean absolute path. */
    static std::optional<juce::File> readLinkTarget (const juce::File& linkFile);

    /** Writes (through a temporary file) or removes the folder's link file so that it names the
        target. An existing different link is replaced unless `ask`, asked on the message thread
        (or with its lock held), answers Cancel; on any other thread, or without `ask`, the answer
        is OK. A target that is not an existing folder removes the link. Fails when writing fails. */
    static juce::Result createLinkFile (const juce::File& folder, const juce::File& target,
                                        const QuestionFunction& ask = {});

    /** Replaces the folder's link file with one naming the target, through a temporary file. */
    static juce::Result writeLinkFile (const juce::File& folder, const juce::File& target);

    /** A reader for the stream from the basic audio formats and those added to the format
        registry (the lossless sample format in the plug-in); none when no format reads it. */
    static std::unique_ptr<juce::AudioFormatReader> createReaderForStream (std::unique_ptr<juce::InputStream> stream);

    /** The short name under which a sampler sound shows a sample reference. */
    static juce::String getFileNameFromReference (const juce::String& referenceText);

    /** The sample-relative form of a path: an absolute one becomes its last folder and file name
        joined with "/", a wildcard reference loses its "{...}" prefix, other texts stay. */
    static juce::String toSampleRelativePath (const juce::String& path) { return getFileNameFromReference (path); }

protected:
    juce::Array<SubDirectory> subDirectories;
    QuestionFunction askQuestion;

private:
    std::unique_ptr<PoolCollection> pools;

    JUCE_DECLARE_NON_COPYABLE (FileHandlerBase)
};

} // namespace vezu
