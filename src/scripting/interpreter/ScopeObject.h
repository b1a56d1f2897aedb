// The scope object of a script call, and how many of them hold each name.

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace vezu
{

/** How many live scope objects hold each name. A name no scope object holds can only be in
    the root or in the objects of scopes that are not calls (the root's own code, callbacks,
    evaluation scopes), so its look-up skips the callers' scopes of a deep call chain. Fixed
    storage: counting never allocates, locks or waits. */
class ScopeNameCounts
{
public:
    /** The counter of a name, made on first use; null when the table is full. */
    static std::atomic<int>* get (const juce::Identifier& name) noexcept;

    /** The counter of a name when it has one. */
    static std::atomic<int>* find (const juce::Identifier& name) noexcept;

    /** Names held by scope objects without a counter (the table was full): while any exists,
        no look-up skips a scope. */
    static std::atomic<int>& uncounted() noexcept { return uncountedNames; }

    /** True when no scope object of a call holds the name. */
    static bool noScopeHolds (const std::atomic<int>* counter) noexcept
    {
        return counter != nullptr && counter->load (std::memory_order_relaxed) == 0 &&
               uncounted().load (std::memory_order_relaxed) == 0;
    }

private:
    inline static std::atomic<int> uncountedNames{ 0 };
};

/** A plain object whose names are counted in ScopeNameCounts: names enter through setProperty
    and leave through removeProperty, removeLast or the destructor. Writing its property set
    directly would bypass the count, so nothing does. */
class ScopeObject final : public juce::DynamicObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScopeObject>;

    ScopeObject() = default;
    ~ScopeObject() override;

    void setProperty (const juce::Identifier& name, const juce::var& newValue) override;

    /** setProperty for a value the caller gives up: moved in, without a copy. */
    void setPropertyMoved (const juce::Identifier& name, juce::var&& newValue);
    void removeProperty (const juce::Identifier& name) override;

    /** Removes the last property of the scope object of no running call; keeps the storage. */
    void removeLast();

    /** Removes "this" from the scope object of a call that has ended. */
    void removeThisOfEndedCall();

    /** Written as a plain object (it is one to the script). */
    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) override;

    /** The layout its first names were last checked against (0: none). It is forgotten when
        one of those names goes: by removeProperty, or by removeLast below their count. */
    std::uint64_t getLayout() const noexcept { return layout; }
    void setLayout (std::uint64_t newLayout, int numNames) noexcept
    {
        layout = newLayout;
        numLaidOut = numNames;
    }

    /** True while the first property, "this", holds its object without a count of its own: a
        plain call's this-object, the caller's scope object, which outlives the call. The call
        sets it for a body that never names "this"; the value is then neither written nor
        removed, and the object is given its count (ownThis) before anything else could reach
        the value or the scope could outlive the call. */
    bool holdsBorrowedThis() const noexcept { return borrowedThis; }
    void setBorrowedThis (bool isBorrowed) noexcept { borrowedThis = isBorrowed; }

    /** Gives a borrowed "this" its count, and so on along the scope objects it leads to (a
        borrowed one is the caller's, which may hold a borrowed one too). */
    void ownThis() noexcept
    {
        if (borrowedThis)
            ownBorrowedChain();
    }

    /** ownThis for o when it is a scope object: before o is handed to code that may name its
        "this" or reach its values. */
    static void ownThisOf (juce::DynamicObject* o) noexcept
    {
        if (o != nullptr && typeid (*o) == typeid (ScopeObject))
            static_cast<ScopeObject*> (o)->ownThis();
    }

    /** Called before "this" leaves a scope object by removeProperty: a lookup of the name may
        then go on to an outer scope, whose "this" must be owned. Set by the call code, which
        knows the scope objects of the calls running on the thread. */
    static void ownThisOfRunningCalls() noexcept;

private:
    std::uint64_t layout = 0;
    int numLaidOut = 0;
    bool borrowedThis = false;

    void ownBorrowedChain() noexcept;
    void beforeThisLeaves() noexcept;

    static void noteAdded (const juce::Identifier& name) noexcept;
    static void noteRemoved (const juce::Identifier& name) noexcept;

    JUCE_DECLARE_NON_COPYABLE (ScopeObject)
};

} // namespace vezu
