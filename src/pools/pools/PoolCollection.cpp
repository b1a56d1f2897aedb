// The pool table of a file handler.

#include "pools/pools/PoolCollection.h"
#include "pools/pools/PoolItemMetadata.h"
#include "runtime/threading/InstalledFunction.h"

namespace vezu
{
PoolCollection::PoolCollection (FileHandlerBase& owner, bool createTextPool) : handler (owner)
{
    // Read once per collection, so a factory installed later doesn't fill the samples slot of a
    // collection that already exists.
    const auto makeSamplePool = InstalledFunction<PoolCollection, SamplePoolFactory>::get();

    pools[FileHandlerBase::AudioFiles] = std::make_unique<AudioSampleBufferPool> (&owner);
    pools[FileHandlerBase::Images] = std::make_unique<ImagePool> (&owner);
    pools[FileHandlerBase::SampleMaps] = std::make_unique<SampleMapPool> (&owner);
    pools[FileHandlerBase::MidiFiles] = std::make_unique<MidiFilePool> (&owner);

    if (makeSamplePool)
        pools[FileHandlerBase::Samples] = makeSamplePool (owner);

    if (createTextPool)
        pools[FileHandlerBase::AdditionalSourceCode] = std::make_unique<AdditionalDataReferencePool> (&owner);

    pools[FileHandlerBase::Images]->setUseSharedCache (true);
}

PoolCollection::~PoolCollection()
{
    // Resets the slots explicitly because an array would destroy its elements in reverse order.
    // Each slot is already null while its pool's destructor runs.
    for (auto& p : pools)
        p.reset();

    // Comes after the loop, so weak references to the collection stay valid while the pools are
    // destroyed.
    masterReference.clear();
}

// Negative kinds and numSubDirectories itself fall outside the array and give null, just like an
// empty slot.
PoolBase* PoolCollection::getPoolBase (int kind) const
{
    if (juce::isPositiveAndBelow (kind, int (pools.size())))
        return pools[size_t (kind)].get();

    return nullptr;
}

void PoolCollection::setSamplePoolFactory (SamplePoolFactory f)
{
    InstalledFunction<PoolCollection, SamplePoolFactory>::install (std::move (f));
}

} // namespace vezu
