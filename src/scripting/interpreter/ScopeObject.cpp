/*
 * Adds and removes the properties of script call scopes while keeping a shared tally per name in
 * step with them. A name entering or leaving a property set passes through noteAdded or
 * noteRemoved, which reach one static table keyed by the name's text pointer and fall back to a
 * single overflow counter when it has no slot. Paths that overwrite or drop a "this" held without
 * a count first call ownThis, so the release that follows is matched. Removals that shift or
 * shorten the checked leading names also reset the layout.
 */
#include "scripting/interpreter/ScopeObject.h"

#include "runtime/text/ObjectWithJSONConverter.h"
#include "scripting/interpreter/InterpreterIds.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vezu
{

namespace
{
// Open addressing over the identifiers' pooled text pointers (equal names share one); entries
// are never removed, so a found slot stays that name's.
struct CountTable
{
    // Must stay a power of two: the hash and the probe step wrap with size - 1 as a mask.
    static constexpr size_t size = 16384;

    struct Slot
    {
        std::atomic<const void*> key{ nullptr };
        std::atomic<int> count{ 0 };
    };

    static size_t hashOf (const void* key) noexcept
    {
        auto h = (uint64_t) reinterpret_cast<uintptr_t> (key);
        h ^= h >> 17;
        h *= 0xed5ad4bbu;
        h ^= h >> 11;
        return (size_t) h & (size - 1);
    }

    // Probes linearly from the hashed slot, wrapping from 16383 to 0, and gives null after a full
    // round. Null marks a free slot, so it can't be a key.
    std::atomic<int>* lookUp (const void* key, bool add) noexcept
    {
        if (key == nullptr)
            return nullptr;

        auto index = hashOf (key);

        for (size_t probes = 0; probes < size; ++probes, index = (index + 1) & (size - 1))
        {
            auto& slot = slots[index];
            auto current = slot.key.load (std::memory_order_acquire);

            if (current == key)
                return &slot.count;

            if (current == nullptr)
            {
                // Nothing is ever removed, so a free slot ends the search: the key would have been
                // placed here.
                if (!add)
                    return nullptr;

                // A failed exchange writes the winner's key into current. If another thread just
                // added this same name, its slot is shared; if it added a different one, probing
                // goes on.
                if (slot.key.compare_exchange_strong (current, key, std::memory_order_acq_rel) || current == key)
                    return &slot.count;
            }
        }

        return nullptr;
    }

    std::array<Slot, size> slots;
};

CountTable& table() noexcept
{
    static CountTable t;
    return t;
}

const void* scopeObjectKeyOf (const juce::Identifier& name) noexcept
{
    return name.getCharPointer().getAddress();
}

// The number of used slots of a property set, where the framework keeps it (after the element
// pointer and the allocated count). Its own removal gives the storage back when less than
// half stays used, and the next call's locals allocate it again: removing the last property
// by lowering the count keeps it. The layout is learnt from sample sets and checked; when it
// differs, the framework's removal is used.
class PropertyStorage
{
public:
    static const PropertyStorage& get()
    {
        static const PropertyStorage instance;
        return instance;
    }

    int* usedCountOf (juce::NamedValueSet& set) const noexcept
    {
        return valid ? reinterpret_cast<int*> (reinterpret_cast<char*> (&set) + usedOffset) : nullptr;
    }

private:
    // With 8-byte pointers and 4-byte ints the used count is at byte 12 of a 16-byte set.
    static constexpr size_t usedOffset = sizeof (void*) + sizeof (int);

    PropertyStorage()
    {
        if constexpr (sizeof (juce::NamedValueSet) == sizeof (void*) + 2 * sizeof (int))
        {
            juce::NamedValueSet three, one;
            three.set ("scopeStorageA", 1);
            three.set ("scopeStorageB", 2);
            three.set ("scopeStorageC", 3);
            one.set ("scopeStorageA", 1);

            auto read = [] (const juce::NamedValueSet& set, size_t offset)
            {
                int value = 0;
                std::memcpy (&value, reinterpret_cast<const char*> (&set) + offset, sizeof (value));
                return value;
            };

            const void* elements = nullptr;
            std::memcpy (&elements, reinterpret_cast<const char*> (&three), sizeof (elements));

            // Two sets of different sizes must read back 3 and 1, so a constant or unrelated field
            // can't pass as the count.
            valid = elements == three.begin() && read (three, usedOffset) == 3 && read (one, usedOffset) == 1 &&
                    read (three, sizeof (void*)) >= 3 && read (one, sizeof (void*)) >= 1;
        }
    }

    bool valid = false;
};
} // namespace

// May claim a slot whose count is still 0. The pointer stays good for the table's lifetime, since
// slots neither move nor change their key.
std::atomic<int>* ScopeNameCounts::get (const juce::Identifier& name) noexcept
{
    return table().lookUp (scopeObjectKeyOf (name), true);
}

// Null doesn't prove the name unheld, as it may be counted in uncounted(); noScopeHolds therefore
// answers false for null.
std::atomic<int>* ScopeNameCounts::find (const juce::Identifier& name) noexcept
{
    return table().lookUp (scopeObjectKeyOf (name), false);
}

//==============================================================================
ScopeObject::~ScopeObject()
{
    // The base class releases the values afterwards, which would drop a count that a borrowed
    // "this" never took.
    ownThis();

    for (const auto& p : getProperties())
        noteRemoved (p.name);
}

void ScopeObject::ownBorrowedChain() noexcept
{
    // If C borrows B and B borrows A, owning C's "this" counts B, then A. The walk ends at an
    // object that is no scope object or already owns its "this". A set flag requires a first
    // property to read.
    for (auto* s = this; s != nullptr && s->borrowedThis;)
    {
        s->borrowedThis = false;
        auto* o = s->getProperties().begin()->value.getObject();

        if (o == nullptr)
            return;

        o->incReferenceCount();
        s = dynamic_cast<ScopeObject*> (o);
    }
}

void ScopeObject::beforeThisLeaves() noexcept
{
    ownThis();

    ownThisOfRunningCalls();
}

void ScopeObject::removeThisOfEndedCall()
{
    ownThis();

    if (getProperties().remove (InterpreterIds::thisObject))
    {
        // The names after "this" move down one place, so the checked positions no longer hold.
        layout = 0;
        noteRemoved (InterpreterIds::thisObject);
    }
}

void ScopeObject::setProperty (const juce::Identifier& name, const juce::var& newValue)
{
    auto& properties = getProperties();

    if (name == InterpreterIds::thisObject)
        ownThis();

    // Overwriting keeps the name's position and its tally, so neither the layout nor the count
    // changes.
    if (auto* v = properties.getVarPointer (name))
    {
        *v = newValue;
        return;
    }

    // Counted before it is stored, and in removals uncounted only afterwards, so this thread
    // doesn't see a zero count for a name still held.
    noteAdded (name);
    properties.set (name, newValue);
}

void ScopeObject::setPropertyMoved (const juce::Identifier& name, juce::var&& newValue)
{
    auto& properties = getProperties();

    if (name == InterpreterIds::thisObject)
        ownThis();

    if (auto* v = properties.getVarPointer (name))
    {
        *v = std::move (newValue);
        return;
    }

    noteAdded (name);
    properties.set (name, std::move (newValue));
}

void ScopeObject::removeProperty (const juce::Identifier& name)
{
    if (name == InterpreterIds::thisObject)
        beforeThisLeaves();

    if (getProperties().remove (name))
    {
        layout = 0;
        noteRemoved (name);
    }
}

void ScopeObject::removeLast()
{
    auto& properties = getProperties();

    if (properties.isEmpty())
        return;

    // With 3 names laid out, removing the fifth property keeps the layout, while removing the
    // third forgets it.
    if (properties.end() - properties.begin() <= numLaidOut)
        layout = 0;

    // The last property is "this" itself when it is the only one left.
    ownThis();

    if (auto* used = PropertyStorage::get().usedCountOf (properties))
    {
        // The set is whole again before the removed value lets anything go.
        auto* last = const_cast<juce::NamedValueSet::NamedValue*> (properties.end() - 1);
        // Lives until the return, so the value is released after the used count and the name's
        // tally are both updated.
        const juce::NamedValueSet::NamedValue removed (std::move (*last));
        last->~NamedValue();
        --*used;
        noteRemoved (removed.name);
        return;
    }

    // Copied, because remove destroys the entry that holds the name.
    const auto name = (properties.end() - 1)->name;
    properties.remove (name);
    noteRemoved (name);
}

void ScopeObject::writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces)
{
    juce::DynamicObject::Ptr plain (new juce::DynamicObject());
    // The copy goes into an ordinary object, so its names stay out of the tally, and it takes and
    // drops its own count on a borrowed "this".
    plain->getProperties() = getProperties();
    ObjectWithJSONConverter::writeJSON (out, juce::var (plain.get()), indentLevel, allOnOneLine, maximumDecimalPlaces);
}

void ScopeObject::noteAdded (const juce::Identifier& name) noexcept
{
    if (auto* c = ScopeNameCounts::get (name))
        c->fetch_add (1, std::memory_order_relaxed);
    else
        ScopeNameCounts::uncounted().fetch_add (1, std::memory_order_relaxed);
}

void ScopeObject::noteRemoved (const juce::Identifier& name) noexcept
{
    // Finds the same counter noteAdded used: a name refused by a full table can't gain a slot
    // later, so its removal also goes to uncounted().
    if (auto* c = ScopeNameCounts::find (name))
        c->fetch_sub (1, std::memory_order_relaxed);
    else
        ScopeNameCounts::uncounted().fetch_sub (1, std::memory_order_relaxed);
}

} // namespace vezu
