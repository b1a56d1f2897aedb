/*
 * Turns a list of monolith files and a sample map into readers for single samples. The constructor
 * derives the map's id from the first file name, and loadEntries then stores one MonolithEntry per
 * sample and maps each file. The lookups afterwards go from a sample and channel to a file index,
 * and from there to the mapped reader or a new file stream limited to the entry's frames. A sample
 * index outside the entries yields null, zero or an empty string, so loadEntries has to succeed
 * before the lookups are of use.
 */
#include "streaming/monolith/ZevuMonolithInfo.h"

#include "streaming/monolith/MonolithIds.h"
#include "streaming/sampler/StreamingSamplerSound.h"

namespace vezu
{

ZevuMonolithInfo::ZevuMonolithInfo (const juce::Array<juce::File>& monolithFiles)
    : format (std::make_unique<zevu::VezuLosslessAudioFormat>()), files (monolithFiles)
{
    if (!files.isEmpty())
    {
        // A first file named Piano_Main, whatever its extension, gives the id Piano/Main. An empty
        // file list leaves the id unset.
        const auto name = files.getFirst().getFileNameWithoutExtension().replaceCharacter ('_', '/');

        // JUCE identifiers must not be built from an empty string.
        if (name.isNotEmpty())
            sampleMapId = juce::Identifier (name);
    }
}

ZevuMonolithInfo::~ZevuMonolithInfo()
{
    readers.clear();
}

bool ZevuMonolithInfo::matchesSampleMap (const juce::Identifier& id) const
{
    // Both sides are flattened because the constructor turns each underscore of a file name into a
    // slash. The id My_Piano/Main is stored as My/Piano/Main here, and the two agree only as
    // My_Piano_Main.
    return id.toString().replaceCharacter ('/', '_') == sampleMapId.toString().replaceCharacter ('/', '_');
}

void ZevuMonolithInfo::loadEntries (const juce::ValueTree& sampleMap)
{
    // The first sample sets the channel count for the whole map. No children, or no sample at all,
    // counts as one channel.
    numChannels = std::max (1, sampleMap.getChild (0).getNumChildren());
    numSplitParts = static_cast<int> (sampleMap[MonolithIds::MonolithSplitAmount]);
    entries.reserve (static_cast<size_t> (sampleMap.getNumChildren()));

    for (const auto& sample : sampleMap)
    {
        if (!sample.hasProperty (MonolithIds::MonolithLength) || !sample.hasProperty (MonolithIds::MonolithOffset))
            throw StreamingSamplerSound::LoadingError{ sample[MonolithIds::FileName].toString(),
                                                       "\nhas no monolith metadata (probably an export error)" };

        MonolithEntry e;
        e.sampleRate = static_cast<double> (sample[MonolithIds::SampleRate]);
        e.length = static_cast<juce::int64> (sample[MonolithIds::MonolithLength]);
        e.offset = static_cast<juce::int64> (sample[MonolithIds::MonolithOffset]);
        e.splitIndex = static_cast<int> (sample[MonolithIds::MonolithSplitIndex]);

        // With several channels the names sit in the child trees, and a child's position is its
        // channel index.
        if (numChannels == 1)
            e.fileNames.add (sample[MonolithIds::FileName].toString());
        else
            for (int i = 0; i < numChannels; ++i)
                e.fileNames.add (sample.getChild (i)[MonolithIds::FileName].toString());

        entries.push_back (std::move (e));
    }

    for (const auto& f : files)
    {
        if (!f.existsAsFile() || f.getSize() == 0)
            throw StreamingSamplerSound::LoadingError{ f.getFileName(), "File is corrupt" };

        std::unique_ptr<zevu::ZevuMemoryMappedAudioFormatReader> reader (
            dynamic_cast<zevu::ZevuMemoryMappedAudioFormatReader*> (format->createMemoryMappedReader (f)));

        if (reader == nullptr)
            throw StreamingSamplerSound::LoadingError{ f.getFileName(), "Error at memory mapping" };

        reader->mapSectionOfFile ({ 0, std::max<juce::int64> (0, reader->lengthInSamples) });
        reader->setTargetAudioDataTypeTo16Bit();
        // Taken before release() empties the pointer. The reader is then stored ahead of the
        // check, so the array owns it even when the error is thrown.
        const bool mapped = !reader->getMappedSection().isEmpty();
        readers.add (reader.release());

        if (!mapped)
            throw StreamingSamplerSound::LoadingError{ f.getFileName(), "Error at memory mapping" };
    }
}

const MonolithEntry* ZevuMonolithInfo::getEntry (int sample) const noexcept
{
    // The one range check for sample indices, on which the other lookups rely.
    return sample >= 0 && sample < getNumEntries() ? &entries[static_cast<size_t> (sample)] : nullptr;
}

zevu::ZevuMemoryMappedAudioFormatReader* ZevuMonolithInfo::getReader (int fileIndex) const noexcept
{
    // An OwnedArray returns null for an index outside it.
    return readers[fileIndex];
}

int ZevuMonolithInfo::getFileIndex (int channel, int sample) const noexcept
{
    const auto* e = getEntry (sample);

    // Files are ordered channel by channel, with the split parts of a channel next to each other.
    // With 3 parts, channel 1 and split index 2 give file 1 * 3 + 2 = 5.
    if (numSplitParts != 0)
        return channel * numSplitParts + (e != nullptr ? e->splitIndex : 0);

    return channel;
}

juce::String ZevuMonolithInfo::getMonolithFileName (int channel, int sample) const
{
    const int index = getFileIndex (channel, sample);
    return juce::isPositiveAndBelow (index, files.size()) ? files.getReference (index).getFullPathName()
                                                          : juce::String();
}

juce::String ZevuMonolithInfo::getSampleFileName (int channel, int sample) const
{
    const auto* e = getEntry (sample);
    return e != nullptr ? e->fileNames[channel] : juce::String();
}

double ZevuMonolithInfo::getSampleRate (int sample) const noexcept
{
    const auto* e = getEntry (sample);
    return e != nullptr ? e->sampleRate : 0.0;
}

juce::int64 ZevuMonolithInfo::getNumSamples (int sample) const noexcept
{
    const auto* e = getEntry (sample);
    return e != nullptr ? std::max<juce::int64> (0, e->length) : 0;
}

juce::AudioFormatReader* ZevuMonolithInfo::createMonolithicReader (int sample, int channel)
{
    const auto* e = getEntry (sample);
    const int index = getFileIndex (channel, sample);

    if (e == nullptr || !juce::isPositiveAndBelow (index, files.size()) || !files.getReference (index).existsAsFile())
        return nullptr;

    auto stream = std::make_unique<juce::FileInputStream> (files.getReference (index));

    if (stream->failedToOpen())
        return nullptr;

    auto* reader = new zevu::VezuLosslessAudioFormatReader (stream.release());
    reader->setTargetAudioDataTypeToFloat();
    // Set before the subsection reader is built, because that one copies the rate from its source.
    // Its last argument makes it delete the inner reader, so the caller owns a single object.
    reader->sampleRate = e->sampleRate;
    return new juce::AudioSubsectionReader (reader, std::max<juce::int64> (0, e->offset),
                                            std::max<juce::int64> (0, e->length), true);
}

zevu::ZevuSubSectionReader* ZevuMonolithInfo::createZevuSubSectionReader (int sample, int channel)
{
    const auto* e = getEntry (sample);
    auto* reader = getReader (getFileIndex (channel, sample));

    if (e == nullptr || reader == nullptr)
        return nullptr;

    // The range is clamped to the file: a monolith shorter than its entries say reads nothing past it.
    return new zevu::ZevuSubSectionReader (*reader, e->offset, e->length);
}

std::array<uint8_t, 5> ZevuMonolithInfo::readKeyRange (const juce::ValueTree& entry)
{
    std::array<uint8_t, 5> r{ 255, 255, 255, 255, 255 };
    const juce::Identifier ids[]{ "LoKey", "HiKey", "LoVel", "HiVel", "Root" };

    // A missing property converts to 0. The cast keeps the low eight bits, so values are expected
    // within 0 to 255.
    for (size_t i = 0; i < 5; ++i)
        r[i] = static_cast<uint8_t> (static_cast<int> (entry[ids[i]]));

    return r;
}

} // namespace vezu
