// The part of a node that feeds a display ring buffer: it registers as the buffer's writer,
// tells the buffer which property object it wants, keeps the buffer's shape in step with the
// node's prepare, and writes values into it from the audio thread without waiting.
#pragma once

#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DataBase.h"
#include "runtime/containers/SimpleRingBuffer.h"

#include <atomic>

namespace radedodade::data
{

template <int NumBuffers> class display_buffer_base;

/** A holder of one display buffer.

    Threads: setExternalData runs where the slot hands the object over (under its write lock),
    prepare under the network's lock; updateBuffer on the audio thread, where it never waits. */
template <> class display_buffer_base<1> : public base, public vezu::SimpleRingBuffer::WriterBase
{
public:
    /** The modulation plotter's property object. */
    static constexpr int defaultRingBufferType = 1000;

    display_buffer_base();
    ~display_buffer_base() override;

    /** Leaves the old buffer as its writer, keeps the record and, when it is a ring buffer,
        becomes its writer, sets its type and gives it the stored specs again. */
    void setExternalData (const diza::ExternalData& d, int index) override;

    /** Stores the specs; a connected buffer takes their channel count (keeping its length) and
        sample rate. */
    virtual void prepare (PrepareSpecs specs);

    /** Writes the holder's type id into the buffer (defaultRingBufferType here). */
    virtual void setRingBufferType (vezu::SimpleRingBuffer& rb);

    /** Audio thread: the value numSamples times, when the buffer is active or this holder is its
        writer, and only while the data lock is held for reading (or by this thread as its
        writer), so that a resize is never written into. True when written. */
    bool updateBuffer (double value, int numSamples) noexcept;

    /** Audio thread: numSamples consecutive values into the buffer's first channel, by the same
        rules. */
    bool updateBuffer (const float* values, int numSamples) noexcept;

    vezu::SimpleRingBuffer* getRingBuffer() const noexcept { return audioBuffer.load (std::memory_order_acquire); }
    const diza::ExternalData& getExternalData() const noexcept { return externalData; }
    const PrepareSpecs& getLastSpecs() const noexcept { return lastSpecs; }

protected:
    /** The shape part of prepare: channels, length kept, sample rate. */
    void prepareRingBuffer (const PrepareSpecs& specs);

    diza::ExternalData externalData;
    vezu::SimpleRingBuffer::Ptr rb;
    PrepareSpecs lastSpecs;

private:
    template <typename F> bool writeGuarded (int numSamples, F&& write) noexcept;

    // What the audio thread reads; swapped while the slot holds the objects' write locks.
    std::atomic<vezu::SimpleRingBuffer*> audioBuffer{ nullptr };

    JUCE_DECLARE_NON_COPYABLE (display_buffer_base)
};

} // namespace radedodade::data
