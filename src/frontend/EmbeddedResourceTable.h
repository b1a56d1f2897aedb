// The seven data blocks of the embedded project, handed out by index as streams that read the
// constant data in place.
#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace vezu
{

class EmbeddedResourceTable
{
public:
    enum Index
    {
        AudioFiles = 0,
        Images = 1,
        SampleMaps = 2,
        MidiFiles = 3,
        UserPresets = 4,
        EmbeddedExternalFilesTree = 6,
        EmbeddedModuleTree = 8,
        numIndexes = 9
    };

    EmbeddedResourceTable() = default;

    /** The blocks compiled into the library. */
    static const EmbeddedResourceTable& getProductTable();

    /** Any thread. The data must outlive every stream made over it. */
    void setBlock (int index, const void* data, size_t numBytes);

    /** A new stream over the block (no copy), or null for an index without a block. */
    std::unique_ptr<juce::MemoryInputStream> createStream (int index) const;

private:
    struct Block
    {
        const void* data = nullptr;
        size_t size = 0;
    };

    std::array<Block, numIndexes> blocks{};
};

} // namespace vezu
