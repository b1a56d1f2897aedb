/*
 * Filters value tree callbacks down to one notice without arguments. Structural callbacks and
 * changes of two properties meet in sendPendingUpdate, where the flags set by the scoped helpers
 * decide whether a notice is dropped, held back or sent. The helpers and the watcher hold weak
 * references, so either side may go first.
 */
#include "scripting/content/ValueTreeUpdateWatcher.h"

namespace vezu
{

ValueTreeUpdateWatcher::Listener::~Listener()
{
    masterReference.clear();
}

ValueTreeUpdateWatcher::ValueTreeUpdateWatcher (juce::ValueTree t, Listener* l) : tree (std::move (t)), listener (l)
{
    // JUCE ties a listener to the ValueTree object it was added to, so the watcher registers on
    // its own member, which lives as long as it does.
    tree.addListener (this);
}

ValueTreeUpdateWatcher::~ValueTreeUpdateWatcher()
{
    tree.removeListener (this);
    masterReference.clear();
}

void ValueTreeUpdateWatcher::sendPendingUpdate()
{
    // Tested before delayed, so a change made while suspended leaves no pending mark either.
    if (suspended)
        return;

    if (delayed)
    {
        pending = true;
        return;
    }

    // Changes the listener makes itself are not reported back to it.
    if (notifying)
        return;

    notifying = true;

    if (auto* l = listener.get())
        l->valueTreeNeedsUpdate();

    notifying = false;
}

void ValueTreeUpdateWatcher::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    static const juce::Identifier idId ("id"), parentId ("parentComponent");

    // Testing notifying here as well matters during a delay: sendPendingUpdate tests delayed first
    // and would mark the listener's own property change as pending.
    if (!notifying && (id == idId || id == parentId))
        sendPendingUpdate();
}

ValueTreeUpdateWatcher::ScopedDelayer::ScopedDelayer (ValueTreeUpdateWatcher* w) : watcher (w)
{
    if (w != nullptr)
        w->delayed = true;
}

ValueTreeUpdateWatcher::ScopedDelayer::~ScopedDelayer()
{
    if (auto* w = watcher.get())
    {
        // Must be cleared first, or sendPendingUpdate would only set the pending mark again.
        w->delayed = false;

        if (w->pending)
            w->sendPendingUpdate();
    }
}

ValueTreeUpdateWatcher::ScopedSuspender::ScopedSuspender (ValueTreeUpdateWatcher* w) : watcher (w)
{
    if (w != nullptr)
        w->suspended = true;
}

ValueTreeUpdateWatcher::ScopedSuspender::~ScopedSuspender()
{
    if (auto* w = watcher.get())
        w->suspended = false;
}

} // namespace vezu
