// A byte buffer that keeps up to 63 bytes inline and larger contents on the heap, for small
// blobs that are mostly tiny: the text of a dispatch path that travels with a state change is
// one. The dispatch library's change events carry no bytes: they are fixed records.
#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace vezu
{

/** Not thread-safe: the owner serialises access. */
class SmallBufferStorage
{
public:
    static constexpr size_t inlineSize = 64;

    SmallBufferStorage() = default;
    SmallBufferStorage (const SmallBufferStorage&) = delete;
    SmallBufferStorage& operator= (const SmallBufferStorage&) = delete;

    /** With keepContent the first min (old, new) bytes stay; new heap bytes are zeroed without it.
        Sizes below inlineSize live inline. */
    void setSize (size_t newSize, bool keepContent)
    {
        if (newSize == size)
            return;

        if (newSize >= inlineSize)
        {
            juce::HeapBlock<uint8_t> block (newSize, !keepContent);

            if (keepContent)
                std::memcpy (block.get(), getData(), juce::jmin (size, newSize));

            heap.swapWith (block);
        }
        else
        {
            if (keepContent && size >= inlineSize)
                std::memcpy (inlineData, heap.get(), newSize);

            heap.free();
        }

        size = newSize;
    }

    uint8_t* getData() noexcept { return size >= inlineSize ? heap.get() : inlineData; }
    const uint8_t* getData() const noexcept { return size >= inlineSize ? heap.get() : inlineData; }
    size_t getSize() const noexcept { return size; }
    bool isUsingHeap() const noexcept { return heap != nullptr; }

private:
    size_t size = 0;
    uint8_t inlineData[inlineSize] = {};
    juce::HeapBlock<uint8_t> heap;
};

} // namespace vezu
