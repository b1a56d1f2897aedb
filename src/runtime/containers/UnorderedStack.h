// A fixed set of records held inside its owner: no heap memory, no order among the elements,
// so it may be used on the audio thread.
#pragma once

#include <array>
#include <cstddef>

namespace vezu
{

// The one fixed-capacity stack of the engine. The shared engine templates' list calls its
// pointer and record forms FixedPointerStack and FixedSlotTable256 (with remove and clearSlots);
// the containers' own description names the class UnorderedStack with remove, removeElement and
// clearUsedSlots, and that holds: one kind of stack, not a second copy under other names.

/** Holds at most N - 1 elements (the capacity of the slot array minus one, as the owners size
    their records by it). Unused slots hold T(). No lock: the owner serialises the calls. */
template <class T, int N> class UnorderedStack
{
public:
    static_assert (N >= 2, "a stack keeps at most N - 1 elements");

    static constexpr int maxElements = N - 1;

    UnorderedStack() { slots.fill (T()); }

    /** Resets the used slots first, so that what they hold (weak references, say) is released
        before the slots go. */
    ~UnorderedStack()
    {
        for (int i = 0; i < count; ++i)
            slots[(size_t) i] = T();
    }

    /** Adds the element unless an equal one is there. False when it is there already, or when the
        stack is full: the element is then not kept (a success for an element that is not counted
        and that the next insertion overwrites would be a lost element reported as kept). */
    bool insert (const T& element)
    {
        if (contains (element) || count == maxElements)
            return false;

        slots[(size_t) count++] = element;
        return true;
    }

    /** Removes the element at the index; the last element moves into its place. False for an
        index that is not in use (negative ones included). */
    bool removeElement (int index)
    {
        if (index < 0 || index >= count)
            return false;

        --count;
        slots[(size_t) index] = slots[(size_t) count];
        slots[(size_t) count] = T();
        return true;
    }

    /** Removes the element equal to this one; false when there is none. */
    bool remove (const T& element) { return removeElement (indexOf (element)); }

    int indexOf (const T& element) const
    {
        for (int i = 0; i < count; ++i)
            if (slots[(size_t) i] == element)
                return i;

        return -1;
    }

    bool contains (const T& element) const { return indexOf (element) != -1; }

    void clear()
    {
        for (int i = 0; i < count; ++i)
            slots[(size_t) i] = T();

        count = 0;
    }

    /** Resets the used slots to T() and keeps the count: the owner fills them again in place. */
    void clearUsedSlots()
    {
        for (int i = 0; i < count; ++i)
            slots[(size_t) i] = T();
    }

    /** Forgets the elements but leaves the slots as they are (a full view still reads them). */
    void clearQuick() noexcept { count = 0; }

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    bool isFull() const noexcept { return count == maxElements; }

    /** The owners update their records in place (a touch's position, a group state's mask). */
    T& operator[] (int index) noexcept { return slots[(size_t) index]; }
    const T& operator[] (int index) const noexcept { return slots[(size_t) index]; }

    T* begin() noexcept { return slots.data(); }
    T* end() noexcept { return slots.data() + count; }
    const T* begin() const noexcept { return slots.data(); }
    const T* end() const noexcept { return slots.data() + count; }

private:
    std::array<T, (size_t) N> slots;
    int count = 0;
};

} // namespace vezu
