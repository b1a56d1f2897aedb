// A loaded monolith: the entries of its sample map (each sample a frame range of one monolith
// file) and one memory-mapped 16-bit reader per file, shared by every sound of the map.
#pragma once

#include "streaming/codec/VezuLosslessAudioFormat.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace vezu
{

struct MonolithEntry
{
    double sampleRate = 44100.0;
    juce::int64 length = 0;
    juce::int64 offset = 0;
    int splitIndex = 0;
    juce::StringArray fileNames; // one per microphone position
};

// Filled once on the loading thread, then only read.
class ZevuMonolithInfo : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ZevuMonolithInfo>;

    explicit ZevuMonolithInfo (const juce::Array<juce::File>& monolithFiles);
    ~ZevuMonolithInfo() override;

    // Reads the entries and maps every file; throws StreamingSamplerSound::LoadingError.
    void loadEntries (const juce::ValueTree& sampleMap);

    const juce::Identifier& getSampleMapId() const noexcept { return sampleMapId; }

    // "Piano/Main" and "Piano_Main" both match.
    bool matchesSampleMap (const juce::Identifier& id) const;

    // Null outside the file list.
    zevu::ZevuMemoryMappedAudioFormatReader* getReader (int fileIndex) const noexcept;

    int getFileIndex (int channel, int sample) const noexcept;
    juce::String getMonolithFileName (int channel, int sample) const;
    juce::String getSampleFileName (int channel, int sample) const;
    double getSampleRate (int sample) const noexcept;
    juce::int64 getNumSamples (int sample) const noexcept;
    int getNumEntries() const noexcept { return static_cast<int> (entries.size()); }

    // A float stream reader over the sample's frames, or null.
    juce::AudioFormatReader* createMonolithicReader (int sample, int channel);

    // The range of the mapped 16-bit reader a streamed sample reads, or null.
    zevu::ZevuSubSectionReader* createZevuSubSectionReader (int sample, int channel);

    // Low key, high key, low velocity, high velocity and root of an entry tree (a missing one 0).
    // The streaming's own description names it so; the tiles' summary calls it readSampleMappingRange.
    static std::array<uint8_t, 5> readKeyRange (const juce::ValueTree& entry);

private:
    const MonolithEntry* getEntry (int sample) const noexcept;

    juce::Identifier sampleMapId;
    std::unique_ptr<zevu::VezuLosslessAudioFormat> format;
    std::vector<MonolithEntry> entries;
    juce::Array<juce::File> files;
    int numChannels = 1;
    int numSplitParts = 0;
    juce::OwnedArray<zevu::ZevuMemoryMappedAudioFormatReader> readers;
};

} // namespace vezu
