// The base of every shared pool, as far as the embedded pool data needs it: the pool answers
// what entries it holds and writes one entry's bytes, and it owns the data provider that serves
// its entries from an embedded pool file (PoolDataProvider.h).

#pragma once

#include "pools/references/PoolEntryReference.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class PoolBase
{
public:
    class DataProvider;

    /** Creates the data provider of this pool. */
    PoolBase();
    virtual ~PoolBase();

    virtual int getNumLoadedFiles() const = 0;

    /** The reference of the entry at the index; an invalid reference out of range. */
    virtual PoolEntryReference getReference(int index) const = 0;

    virtual void clearData() = 0;

    /** The metadata of the entry (a dynamic object), or a void value. */
    virtual juce::var getAdditionalData(const PoolEntryReference& reference) const = 0;

    /** Writes the entry's bytes through the data provider's compressor. */
    virtual void writeItemToOutput(juce::OutputStream& output, const PoolEntryReference& reference) = 0;

    /** The pool's folder name as an identifier, e.g. "AudioFiles/". */
    virtual juce::Identifier getTypeIdentifier() const = 0;

    DataProvider* getDataProvider() const noexcept { return dataProvider.get(); }

    /** Replaces and deletes the previous provider. */
    void setDataProvider(std::unique_ptr<DataProvider> newProvider);

    /** The kind stamped on the references the data provider lists; 13 (none) unless a pool sets it. */
    int getSubDirectoryType() const noexcept { return type; }

protected:
    int type = FileHandlerBase::numSubDirectories;

private:
    std::unique_ptr<DataProvider> dataProvider;

    JUCE_DECLARE_NON_COPYABLE(PoolBase)
};

} // namespace vezu
