// A fixed array of small values whose order is not kept; removal fills the hole with the last.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

namespace vezu
{

/** No lock and no allocation: the owner serialises the calls. */
template <class T, int Capacity = 32> class FixedUnorderedArray
{
public:
    static_assert (std::is_trivially_copyable<T>::value, "values are moved around as plain data");

    /** False when full. */
    bool insert (const T& v) noexcept
    {
        if (count == Capacity)
            return false;

        data[(size_t) count++] = v;
        return true;
    }

    /** Removes every copy of the value; false when it was not there. The value moved into a
        freed slot is looked at too: walking on past it would leave one copy when the second sits
        in the last slot (a thread taken off the list would still count as on it), so whether a
        removal took every copy would hang on where the copies sat. */
    bool removeElement (const T& v) noexcept
    {
        bool found = false;

        for (int i = 0; i < count;)
        {
            if (data[(size_t) i] == v)
            {
                found = true;
                --count;
                data[(size_t) i] = data[(size_t) count];
                data[(size_t) count] = T();
                // The value moved into slot i is looked at next.
            }
            else
            {
                ++i;
            }
        }

        return found;
    }

    /** Removes the element at the index (the last one moves into its place); false when the
        index is not in use. */
    bool removeIndex (int index) noexcept
    {
        if (index < 0 || index >= count)
            return false;

        --count;
        data[(size_t) index] = data[(size_t) count];
        data[(size_t) count] = T();
        return true;
    }

    /** Resets the used elements to their empty value and keeps the count. */
    void clearUsedSlots() noexcept
    {
        for (int i = 0; i < count; ++i)
            data[(size_t) i] = T();
    }

    bool contains (const T& v) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (data[(size_t) i] == v)
                return true;

        return false;
    }

    void clear() noexcept
    {
        data.fill (T());
        count = 0;
    }

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    bool isFull() const noexcept { return count == Capacity; }

    const T& operator[] (int index) const noexcept { return data[(size_t) index]; }
    const T* begin() const noexcept { return data.data(); }
    const T* end() const noexcept { return data.data() + count; }

private:
    std::array<T, Capacity> data{};
    int count = 0;
};

} // namespace vezu
