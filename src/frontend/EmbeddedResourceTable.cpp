#include "frontend/EmbeddedResourceTable.h"

#include "frontend/EmbeddedBlocks.h"

namespace vezu
{

const EmbeddedResourceTable& EmbeddedResourceTable::getProductTable()
{
    static const EmbeddedResourceTable table = []
    {
        EmbeddedResourceTable t;
        auto add = [&t] (int index, embedded::BlockData b) { t.setBlock (index, b.data, b.size); };
        add (AudioFiles, embedded::getAudioResources());
        add (Images, embedded::getImageResources());
        add (SampleMaps, embedded::getSampleMapResources());
        add (MidiFiles, embedded::getMidiFilesResources());
        add (UserPresets, embedded::getUserPresets());
        add (EmbeddedExternalFilesTree, embedded::getExternalFiles());
        add (EmbeddedModuleTree, embedded::getModuleTree());
        return t;
    }();

    return table;
}

void EmbeddedResourceTable::setBlock (int index, const void* data, size_t numBytes)
{
    if (juce::isPositiveAndBelow (index, (int) numIndexes))
        blocks[(size_t) index] = { data, numBytes };
}

std::unique_ptr<juce::MemoryInputStream> EmbeddedResourceTable::createStream (int index) const
{
    if (!juce::isPositiveAndBelow (index, (int) numIndexes) || blocks[(size_t) index].data == nullptr)
        return nullptr;

    const auto& b = blocks[(size_t) index];
    return std::make_unique<juce::MemoryInputStream> (b.data, b.size, false);
}

} // namespace vezu
