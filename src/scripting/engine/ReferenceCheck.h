// The check for cyclic references: a walk over every value reachable from an engine's global
// scope that finds a chain of object references leading back to its start and names it, so a
// developer can break cycles that keep script objects alive. Meant to run while scripts are
// idle, on a worker thread; it reads script values without locks.

#pragma once

#include "scripting/interpreter/SpecialData.h"

namespace vezu
{

/** One parent-child reference the walk found. Links are equal when their parents and their
    children are the same values (ids do not count). */
struct ReferenceLink
{
    juce::var parent, child;
    juce::String parentId, childId;

    bool isEmpty() const { return parent.isVoid() && child.isVoid() && parentId.isEmpty() && childId.isEmpty(); }
    juce::String getDescription() const
    {
        return isEmpty() ? juce::String() : "Reference: " + parentId + " -> " + childId;
    }
    bool operator== (const ReferenceLink& other) const;
};

/** The state of one check run. */
struct ReferenceCheckState
{
    /** Values nested deeper than this end the walk with overflow set. */
    static constexpr int maxDepth = 200;

    /** False when a cycle was found, the walk nested too deep, a stop was asked for or an
        object's own collection gave false. */
    bool checkValue (const juce::var& value, const juce::Identifier& id);

    /** False when the new link closes a cycle (cycleText then names it). */
    bool recordReference (const juce::var& parent, const juce::Identifier& parentId, const juce::var& child,
                          const juce::Identifier& childId);

    bool shouldStop() const { return stopRequested != nullptr && stopRequested(); }
    void showStatus (const juce::String& text) const
    {
        if (statusText != nullptr)
            statusText (text);
    }

    /** True for objects and arrays that hold objects or arrays, and for checked objects. */
    static bool needsReferenceCheck (const juce::var& value);

    /** Same object for arrays, else var equality. */
    static bool isSameValue (const juce::var& a, const juce::var& b);

    /** Values printed or written as JSON are walked with this first, since a cycle would make
        the writer recurse until the stack or the memory runs out. Gives the reason a value
        cannot be written: a chain that leads back to an object on its own path ("Reference:
        obj.self -> obj"), nesting beyond maxDepth, or more than maxWrittenValues values
        (shared objects count each time they appear). Empty when it can be written. Linear in
        what the writer would visit. */
    static juce::String findUnwritableReference (const juce::var& value, const juce::String& name);

    static constexpr int maxWrittenValues = 1000000;

    void setProgress (double p) const
    {
        if (progress != nullptr)
            *progress = p;
    }

    // The dialog whose worker thread runs the check belongs to the interface, above the
    // interpreter: the state reaches it through its progress value and these two functions.
    double* progress = nullptr;
    std::function<bool()> stopRequested;
    std::function<void (const juce::String&)> statusText;
    juce::Array<ReferenceLink> links;
    juce::String cycleText;
    int numChecked = 0;
    int depth = 0;
    int linkCounter = 0;
    bool overflow = false;
};

/** Runs a whole check over an engine's root: the special data prepares the namespaces, then
    the root walks its variables, the root namespace and every named namespace. */
struct CyclicReferenceCheck
{
    static bool collectRoot (VezuJavascriptEngine::RootObject& root, ReferenceCheckState& state);
};

} // namespace vezu
