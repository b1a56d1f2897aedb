// A bounded first-in-first-out queue for one pushing and one popping thread at a time.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vezu
{

/** Neither side locks, waits or allocates once the queue exists, so the audio thread may push.
    A queue made for n elements keeps 2n slots (rounded up to a power of two) of which one stays
    free, so a queue made for 512 holds 1023 elements. T must be default-constructible: a popped
    slot is reset to T() so that it holds no heap-owned parts while it waits. */
template <class T> class LockfreeQueue
{
public:
    /** Throws std::bad_alloc when the storage cannot be allocated. */
    explicit LockfreeQueue (int capacity = 512)
        : fifo (juce::nextPowerOfTwo (juce::jmax (2, capacity * 2))), slots (static_cast<size_t> (fifo.getTotalSize()))
    {
    }

    virtual ~LockfreeQueue() = default;

    /** Producer thread. False when full; the element is then not stored. */
    bool push (const T& element)
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite (1, start1, size1, start2, size2);

        if (size1 + size2 == 0)
            return false;

        slots[static_cast<size_t> (size1 > 0 ? start1 : start2)] = element;
        fifo.finishedWrite (1);
        return true;
    }

    /** Consumer thread. False when empty. */
    bool pop (T& element)
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);

        if (size1 + size2 == 0)
            return false;

        auto& slot = slots[static_cast<size_t> (size1 > 0 ? start1 : start2)];
        element = std::move (slot);
        slot = T();
        fifo.finishedRead (1);
        return true;
    }

    /** Consumer thread. Pops in order; stops after the first element for which f returns false
        (that element is consumed) or when the queue is empty. */
    void callForEach (const std::function<bool (T&)>& f)
    {
        T element;

        while (pop (element))
            if (!f (element))
                return;
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }

private:
    juce::AbstractFifo fifo;
    std::vector<T> slots;

    JUCE_DECLARE_NON_COPYABLE (LockfreeQueue)
};

} // namespace vezu
