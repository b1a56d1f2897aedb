// The files a monolithic sample map's audio is packed into: their names ("Piano_Main.ch1", split
// parts "ch1a" ...) and where they are found among the sample folders.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

struct MonolithFileReference
{
    explicit MonolithFileReference (const juce::ValueTree& sampleMap);

    // The file at the cursor. Throws a failed juce::Result when it cannot be found (unless
    // missing files are allowed, which give an empty file).
    juce::File getFile();

    // Every file, position by position and part by part; throws as getFile does.
    juce::Array<juce::File> getAllFiles();

    bool isMonolith() const noexcept { return monolith; }

    // The name at the cursor, without searching.
    juce::String getFileName() const;

    juce::String reference;
    int channelIndex = 0;
    int partIndex = 0;
    bool allowMissing = false;
    juce::Array<juce::File> sampleFolders;
    int numParts = 0;
    int numChannels = 1;
    bool monolith = false;
};

} // namespace vezu
