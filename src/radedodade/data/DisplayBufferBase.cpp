#include "radedodade/data/DisplayBufferBase.h"

namespace radedodade::data
{

display_buffer_base<1>::display_buffer_base() = default;

display_buffer_base<1>::~display_buffer_base()
{
    display_buffer_base<1>::setExternalData ({}, 0);
}

void display_buffer_base<1>::setExternalData (const diza::ExternalData& d, int)
{
    if (rb != nullptr && rb->getCurrentWriter() == this)
        rb->setCurrentWriter (nullptr);

    externalData = d;

    auto* newBuffer = dynamic_cast<vezu::SimpleRingBuffer*> (d.obj);

    if (newBuffer != rb.get())
    {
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

bool display_buffer_base<1>::updateBuffer (double value, int numSamples) noexcept
{
    auto* b = getRingBuffer();

    if (b == nullptr || numSamples <= 0)
        return false;

    auto& lock = b->getDataLock();
    const vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A failed try means the shape is being changed: skip this block rather than race it.
    if (!(sl.holdsLock() || !lock.isEnabled() || lock.writeAccessIsLockedByCurrentThread()))
        return false;

    if (!b->isActive() && b->getCurrentWriter() != this)
        return false;

    b->write (value, numSamples);
    return true;
}

} // namespace radedodade::data
