// The pools of one file handler, one slot per sub-directory kind (null where the kind has no
// pool). The collection owns its pools and deletes them in slot order.

#pragma once

#include "pools/pools/PoolItemMetadata.h"
#include "pools/pools/SharedPool.h"

#include <array>
#include <functional>

namespace vezu
{

class PoolCollection
{
public:
    /** Makes the pool of the samples slot (the sampler's sound pool), which lives above the
        pools; installed once by the sampler's code. Null: the slot stays empty. */
    using SamplePoolFactory = std::function<std::unique_ptr<PoolBase> (FileHandlerBase&)>;

    /** Built by the file handler's constructor only. */
    PoolCollection (FileHandlerBase& owner, bool createTextPool);
    ~PoolCollection();

    /** The pool of a sub-directory kind, or null. */
    PoolBase* getPoolBase (int kind) const;

    /** The typed pool of an element type, or null where the collection has none. */
    template <typename DataType> SharedPoolBase<DataType>* getPool() const
    {
        return dynamic_cast<SharedPoolBase<DataType>*> (getPoolBase (getPoolSubDirectoryKind<DataType>()));
    }

    AudioSampleBufferPool* getAudioSampleBufferPool() const { return getPool<juce::AudioBuffer<float>>(); }
    ImagePool* getImagePool() const { return getPool<juce::Image>(); }
    SampleMapPool* getSampleMapPool() const { return getPool<juce::ValueTree>(); }
    MidiFilePool* getMidiFilePool() const { return getPool<SharedFileReference<juce::MidiFile>>(); }
    AdditionalDataReferencePool* getAdditionalDataPool() const { return getPool<SharedFileReference<juce::String>>(); }

    FileHandlerBase& getFileHandler() const noexcept { return handler; }

    /** Any thread, before the handlers are built. */
    static void setSamplePoolFactory (SamplePoolFactory f);

private:
    FileHandlerBase& handler;
    std::array<std::unique_ptr<PoolBase>, FileHandlerBase::numSubDirectories> pools;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PoolCollection)
    JUCE_DECLARE_NON_COPYABLE (PoolCollection)
};

} // namespace vezu
