// A small fixed set of slot numbers, stored as bits, with an "empty" marker so that an
// untouched set is recognised without scanning it.

#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

namespace vezu
{

// NumBits slots held in ElementType words. With CheckBounds an index at or above NumBits
// throws std::out_of_range("out of bounds") instead of being ignored.
template <int NumBits, typename ElementType = uint32_t, bool CheckBounds = true> class VoiceBitMap
{
    static constexpr int bitsPerElement = static_cast<int> (sizeof (ElementType) * 8);
    static constexpr int numElements = (NumBits + bitsPerElement - 1) / bitsPerElement;

public:
    static constexpr int numBits = NumBits;

    VoiceBitMap() noexcept { clear(); }

    // False for an empty set without looking at the index.
    bool isSet (int index) const
    {
        if (isEmpty())
            return false;

        if (!checkIndex (index))
            return false;

        return (data[static_cast<size_t> (index / bitsPerElement)] >> (index % bitsPerElement)) & 1;
    }

    void setBit (int index, bool value = true)
    {
        if (!checkIndex (index))
            return;

        auto& e = data[static_cast<size_t> (index / bitsPerElement)];
        const auto mask = static_cast<ElementType> (ElementType (1) << (index % bitsPerElement));

        if (value)
        {
            e = static_cast<ElementType> (e | mask);
            empty = 0;
        }
        else
        {
            e = static_cast<ElementType> (e & ~mask);
        }
    }

    void clear() noexcept
    {
        data.fill (0);
        empty = 1;
    }

    bool isEmpty() const noexcept { return empty != 0; }

    // True when the two sets share at least one slot.
    bool intersects (const VoiceBitMap& other) const noexcept
    {
        for (size_t i = 0; i < data.size(); ++i)
            if ((data[i] & other.data[i]) != 0)
                return true;

        return false;
    }

    // The slots as one word (NumBits must fit into 32 bits).
    uint32_t toMask() const noexcept
    {
        static_assert (NumBits <= 32, "too wide for a mask");
        uint32_t m = 0;

        for (size_t i = 0; i < data.size(); ++i)
            m |= static_cast<uint32_t> (data[i]) << (i * bitsPerElement);

        return m;
    }

    static VoiceBitMap fromMask (uint32_t m) noexcept
    {
        VoiceBitMap b;

        for (int i = 0; i < NumBits && i < 32; ++i)
            if ((m >> i) & 1u)
                b.setBit (i);

        return b;
    }

    bool operator== (const VoiceBitMap& other) const noexcept { return data == other.data && empty == other.empty; }

private:
    static bool checkIndex (int index)
    {
        if (index >= 0 && index < NumBits)
            return true;

        if constexpr (CheckBounds)
            throw std::out_of_range ("out of bounds");

        return false;
    }

    std::array<ElementType, static_cast<size_t> (numElements)> data;
    uint8_t empty = 1;
};

namespace dispatch
{
// The set of changed slots of one slot sender.
using SlotBitMap = VoiceBitMap<32, unsigned char, true>;
} // namespace dispatch

} // namespace vezu
