/*
 * Connects a node to one ring buffer and writes values into it. setExternalData claims the buffer
 * as its writer and publishes a raw pointer next to the counted reference, and prepare shapes the
 * buffer. Both updateBuffer overloads go through writeGuarded, which reads the published pointer
 * and not the reference.
 */
#include "radedodade/data/DisplayBufferBase.h"

namespace radedodade::data
{

display_buffer_base<1>::display_buffer_base() = default;

display_buffer_base<1>::~display_buffer_base()
{
    // Overrides in derived classes are already gone here, so the call names this class's version.
    display_buffer_base<1>::setExternalData ({}, 0);
}

void display_buffer_base<1>::setExternalData (const diza::ExternalData& d, int)
{
    // A buffer that another writer has claimed since then keeps that writer.
    if (rb != nullptr && rb->getCurrentWriter() == this)
        rb->setCurrentWriter (nullptr);

    externalData = d;

    auto* newBuffer = dynamic_cast<vezu::SimpleRingBuffer*> (d.obj);

    if (newBuffer != rb.get())
    {
        // Published before rb drops its reference to the old buffer, so the atomic does not go on
        // naming an object that this reference kept alive.
        audioBuffer.store (newBuffer, std::memory_order_release);
        rb = newBuffer;
    }

    if (rb != nullptr)
    {
        rb->setCurrentWriter (this);
        setRingBufferType (*rb);

        if (lastSpecs.sampleRate > 0.0)
            prepare (lastSpecs);
    }
}

void display_buffer_base<1>::prepare (PrepareSpecs specs)
{
    prepareRingBuffer (specs);
}

void display_buffer_base<1>::prepareRingBuffer (const PrepareSpecs& specs)
{
    // Kept even without a buffer, so that setExternalData can apply them to one connected later.
    lastSpecs = specs;

    if (rb != nullptr)
    {
        rb->setRingBufferSize (specs.numChannels, rb->getNumSamples());
        rb->setSamplerate (specs.sampleRate);
    }
}

void display_buffer_base<1>::setRingBufferType (vezu::SimpleRingBuffer& b)
{
    b.setPropertyTypeId (defaultRingBufferType);
}

template <typename F> bool display_buffer_base<1>::writeGuarded (int numSamples, F&& write) noexcept
{
    auto* b = getRingBuffer();

    if (b == nullptr || numSamples <= 0)
        return false;

    // A failed read lock is not final: a disabled lock, or a write lock this thread already holds,
    // also lets the write go on.
    auto& lock = b->getDataLock();
    const vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A failed try means the shape is being changed: skip this block rather than race it.
    if (!(sl.holdsLock() || !lock.isEnabled() || lock.writeAccessIsLockedByCurrentThread()))
        return false;

    if (!b->isActive() && b->getCurrentWriter() != this)
        return false;

    write (*b);
    return true;
}

bool display_buffer_base<1>::updateBuffer (double value, int numSamples) noexcept
{
    return writeGuarded (numSamples, [&] (vezu::SimpleRingBuffer& b) { b.write (value, numSamples); });
}

bool display_buffer_base<1>::updateBuffer (const float* values, int numSamples) noexcept
{
    if (values == nullptr)
        return false;

    return writeGuarded (numSamples,
                         [&] (vezu::SimpleRingBuffer& b)
                         {
                             // The multichannel write takes an array of channel pointers, so the
                             // values are wrapped as one channel.
                             const float* channels[1] = { values };
                             b.write (channels, 1, numSamples);
                         });
}

} // namespace radedodade::data
