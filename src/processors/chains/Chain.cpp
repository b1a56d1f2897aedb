/*
 * Edits and announces the child list of a chain. Listeners sit in two lists of weak references
 * that share the same add, remove and notify helpers, which work under the list's own lock.
 * Emptying a chain takes its subtree off the audio path first, then removes the children one by
 * one and queues them with the module host for deletion.
 */
#include "processors/chains/Chain.h"

#include "control/ModuleHost.h"
#include "control/ScopedModuleListLock.h"
#include "processors/core/Processor.h"

namespace vezu
{

void Chain::setFactoryType (FactoryType* newFactoryType)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the factory and keep a
    // dangling pointer.
    if (newFactoryType != factoryType.get())
        factoryType.reset (newFactoryType);
}

void Chain::Handler::addTo (ListenerArray& a, Listener* l)
{
    const ListenerArray::ScopedLockType sl (a.getLock());

    for (const auto& existing : a)
        if (existing.get() == l)
            return;

    a.add (l);
}

void Chain::Handler::removeFrom (ListenerArray& a, Listener* l)
{
    const ListenerArray::ScopedLockType sl (a.getLock());
    a.removeIf ([l] (const juce::WeakReference<Listener>& w) { return w.get() == l; });
}

void Chain::Handler::notify (ListenerArray& a, EventType t, Processor* p)
{
    const ListenerArray::ScopedLockType sl (a.getLock());

    // The size is read anew on each pass, as the lock is re-entrant and a callback may change this
    // list on the same thread.
    for (int i = 0; i < a.size(); ++i)
    {
        // The copy keeps the shared weak pointer alive for the call.
        auto entry = a.getReference (i);

        if (auto* l = entry.get())
            l->processorChanged (t, p);
    }
}

void Chain::Handler::addListener (Listener* l)
{
    addTo (listeners, l);
}
void Chain::Handler::removeListener (Listener* l)
{
    removeFrom (listeners, l);
}
void Chain::Handler::addPostEventListener (Listener* l)
{
    addTo (postEventListeners, l);
}
void Chain::Handler::removePostEventListener (Listener* l)
{
    removeFrom (postEventListeners, l);
}
void Chain::Handler::notifyListeners (EventType t, Processor* p)
{
    notify (listeners, t, p);
}
void Chain::Handler::notifyPostEventListeners (EventType t, Processor* p)
{
    notify (postEventListeners, t, p);
}

void Chain::Handler::clearAsync (Processor* chainModule)
{
    const int numChildren = getNumProcessors();

    if (chainModule != nullptr)
    {
        auto* mc = chainModule->getModuleHost();
        const bool wasActive = chainModule->isAudioActive();

        // Held for this block only; the removals below run after it is released.
        ScopedModuleListLock listLock (mc, wasActive);

        // The children stay where the audio thread reads them (the guard reported the refusal).
        if (listLock.mustStop())
            return;

        chainModule->setAudioActiveRecursive (false);
    }

    for (int i = 0; i < numChildren; ++i)
    {
        // Index 0 each time, as the next child moves to the front: with three children, indexes 0,
        // 1, 2 would take the first and third, then run past the end.
        auto* child = getProcessor (0);

        if (child == nullptr)
            break;

        remove (child, false);

        // A refused lock left it in the chain: it is not handed over for deletion.
        if (getNumProcessors() > 0 && getProcessor (0) == child)
            break;

        child->getModuleHost()->deferModuleOperation (child, ModuleHost::DeleteModule);
    }
}

} // namespace vezu
