// The kinds of resource folders of a project or an expansion. The number of a kind is stored
// and exchanged as a plain int and is the slot of its pool in a pool collection.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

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

    /** The folder name of a kind relative to the handler's root, e.g. "AudioFiles/"; empty for
        values outside the list. */
    static juce::String getSubDirectoryName(int kind);

    /** The wildcard of the files of a kind; "*.*" for values outside the list. */
    static juce::String getWildcardForFiles(int kind);
};

} // namespace vezu
