// Turns a project folder into the embedded data blocks of the plug-in:
//
//   AudioFiles/**      -> AudioResources.dat      (pool file, FLAC chunks)
//   Images/**          -> ImageResources.dat      (pool file, PNG or source chunks)
//   SampleMaps/**.xml  -> SampleMapResources.dat  (pool file, dictionary-compressed trees)
//   MidiFiles/**.mid   -> MidiFilesResources.dat  (pool file, format-1 MIDI chunks)
//   ModuleTree.xml     -> ModuleTree.dat          ("Processor", preset dictionary; a script
//                                                  processor without "Script" gets the text of
//                                                  Scripts/<its ID>.js, its callbacks joined)
//   Scripts/**, Fonts/*, DspNetworks/*.xml (or Networks/*.xml), DefaultPreset.xml
//                      -> ExternalFiles.dat       ("ExternalFiles", script dictionary)
//   UserPresets/<bank>[/<category>]/*.preset
//                      -> UserPresets.dat         ("UserPresets", user-preset dictionary)
//
// Pool entries are named "{PROJECT_FOLDER}" + their path inside the kind's folder ("/"
// separated; sample maps without ".xml"). Fonts take their "FontId" from an optional
// Fonts/Fonts.xml: <Fonts><Font File="Lato-Regular.ttf" FontId="regular"/></Fonts>.
// Files are taken in path order, so the output does not depend on the file system. A project
// may be spread over several folders (sources and generated content): they are read as one,
// and a file in a later folder replaces the one at the same path in an earlier folder.

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace orvallis::pack
{

struct PackedBlock
{
    juce::String fileName;
    juce::int64 size = 0;
    juce::int64 unpackedSize = 0; // value-tree blocks only
    int numItems = 0;             // pool files only
};

class ProjectPacker
{
public:
    ProjectPacker (juce::File projectFolder, juce::File outputFolder);
    ProjectPacker (juce::Array<juce::File> projectFolders, juce::File outputFolder);

    /** Writes every block; fails on the first error with a message naming the input. */
    juce::Result packAll();

    juce::Result packAudioPool();
    juce::Result packImagePool();
    juce::Result packSampleMapPool();
    juce::Result packMidiPool();
    juce::Result packModuleTree();
    juce::Result packExternalFiles();
    juce::Result packUserPresets();

    /** The trees that go into the value-tree blocks, as the packer builds them. */
    juce::ValueTree createExternalFilesTree() const;
    juce::ValueTree createUserPresetsTree() const;

    const juce::Array<PackedBlock>& getPackedBlocks() const noexcept { return packed; }

private:
    struct ProjectFile
    {
        juce::File file;
        juce::String path; // inside the kind's folder, "/" separated
    };

    std::vector<ProjectFile> findFiles (const juce::StringArray& folders, const juce::String& wildcard,
                                        bool recursive) const;
    juce::File findProjectFile (const juce::String& path) const;
    static juce::String referenceFor (const ProjectFile& file, bool dropExtension);
    void fillInlineScripts (juce::ValueTree tree) const;
    juce::Result mergeInterfaceData (juce::ValueTree tree) const;

    template <typename Pool> juce::Result writePoolFile (Pool& pool, const juce::String& fileName);

    template <typename Compressor>
    juce::Result writeTreeBlock (const juce::ValueTree& tree, const juce::String& fileName);

    juce::Array<juce::File> projects;
    juce::File output;
    juce::Array<PackedBlock> packed;
};

/** Lists the items of a pool file, one line each: reference, chunk range, metadata. */
juce::Result listPoolFile (const juce::File& poolFile, juce::StringArray& lines);

} // namespace orvallis::pack
