// A pool that holds what the packer read from a project folder, in the order it was added, so
// that the data provider can write it as a pool resource file.

#pragma once

#include "pools/pools/PoolDataProvider.h"
#include "pools/pools/PoolItemMetadata.h"

#include <vector>

namespace orvallis::pack
{

// Holds packed items in insertion order behind the PoolBase interface, through which the data
// provider can fetch them by index or by reference. The packer creates a reference against the
// pool, loads the item, adds the entry and finally asks the pool's data provider to write
// everything.
template <typename ItemType> class PackPool final : public vezu::PoolBase
{
public:
    struct Entry
    {
        vezu::PoolEntryReference reference;
        ItemType data;
        juce::var metadata;
        juce::File source;
    };

    // The kind follows from the item type alone; getTypeIdentifier later derives the folder name
    // from it.
    PackPool() { type = vezu::getPoolSubDirectoryKind<ItemType>(); }

    void add (Entry entry) { entries.push_back (std::move (entry)); }
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    int getNumLoadedFiles() const override { return int (entries.size()); }

    // An index that is negative or past the end gives an empty reference.
    vezu::PoolEntryReference getReference (int index) const override
    {
        return juce::isPositiveAndBelow (index, int (entries.size())) ? entries[size_t (index)].reference
                                                                      : vezu::PoolEntryReference();
    }

    void clearData() override { entries.clear(); }

    juce::var getAdditionalData (const vezu::PoolEntryReference& reference) const override
    {
        if (const auto* entry = find (reference))
            return entry->metadata;

        return {};
    }

    // The compressor gets both the loaded data and the source file. A reference that isn't in the
    // pool writes nothing.
    void writeItemToOutput (juce::OutputStream& output, const vezu::PoolEntryReference& reference) override
    {
        if (const auto* entry = find (reference))
            getDataProvider()->getCompressor().write (output, entry->data, entry->source);
    }

    juce::Identifier getTypeIdentifier() const override { return vezu::FileHandlerBase::getSubDirectoryName (type); }

private:
    // Linear search that returns the first match. The pointer holds only until add or clearData
    // changes the vector.
    const Entry* find (const vezu::PoolEntryReference& reference) const
    {
        for (const auto& entry : entries)
            if (entry.reference == reference)
                return &entry;

        return nullptr;
    }

    std::vector<Entry> entries;
};

} // namespace orvallis::pack
