// The code editor's shared record of breakpoint lines, and the listeners told when it changes.
// Message thread only.
#pragma once

#include <juce_core/juce_core.h>

namespace mcl
{

class BreakpointManager
{
public:
    struct Listener
    {
        virtual ~Listener();

        /** After a line gained or lost its breakpoint. */
        virtual void breakpointsChanged (BreakpointManager& manager) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    BreakpointManager() = default;
    virtual ~BreakpointManager();

    /** Each returns whether the lines changed; the listeners hear only of changes. */
    bool addBreakpoint (int line);
    bool removeBreakpoint (int line);
    bool toggleBreakpoint (int line);
    bool clear();

    bool hasBreakpoint (int line) const { return breakpointLines.contains (line); }

    /** Ascending, each line once. */
    const juce::Array<int>& getBreakpointLines() const noexcept { return breakpointLines; }

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

private:
    void sendChange();

    juce::Array<int> breakpointLines;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BreakpointManager)
    JUCE_DECLARE_NON_COPYABLE (BreakpointManager)
};

} // namespace mcl
