#include "ui/codeeditor/BreakpointManager.h"

namespace mcl
{

BreakpointManager::Listener::~Listener()
{
    // From here on weak references to this listener read as null, so sendChange skips it.
    masterReference.clear();
}

BreakpointManager::~BreakpointManager()
{
    masterReference.clear();
    listeners.clear();
}

bool BreakpointManager::addBreakpoint (int line)
{
    if (line < 0 || hasBreakpoint (line))
        return false;

    juce::DefaultElementComparator<int> ascending;
    breakpointLines.addSorted (ascending, line);
    sendChange();
    return true;
}

bool BreakpointManager::removeBreakpoint (int line)
{
    if (!hasBreakpoint (line))
        return false;

    breakpointLines.removeFirstMatchingValue (line);
    sendChange();
    return true;
}

bool BreakpointManager::toggleBreakpoint (int line)
{
    return hasBreakpoint (line) ? removeBreakpoint (line) : addBreakpoint (line);
}

bool BreakpointManager::clear()
{
    if (breakpointLines.isEmpty())
        return false;

    breakpointLines.clear();
    sendChange();
    return true;
}

void BreakpointManager::sendChange()
{
    // A listener may remove itself or go away while it is told.
    const juce::WeakReference<BreakpointManager> self (this);

    // Walks a copy, so a listener can add or remove entries during the call; one added meanwhile
    // first hears of the next change.
    for (auto& l : juce::Array<juce::WeakReference<Listener>> (listeners))
    {
        if (self == nullptr)
            return;

        if (auto* listener = l.get())
            listener->breakpointsChanged (*this);
    }
}

} // namespace mcl
