/*
 * Keeps the list of source managers and passes state changes down to them. The list holds plain
 * pointers under a read-write lock: adding and removing take it for writing, counting and passing
 * on a state for reading. The root's own state is a separate atomic, which the suspender sets
 * besides calling setState.
 */
#include "runtime/dispatch/RootObject.h"
#include "runtime/dispatch/Source.h"

namespace vezu::dispatch
{

RootObject::RootObject (PooledUIUpdater* u) : updater (u)
{
    managers.ensureStorageAllocated (200);
}

RootObject::~RootObject()
{
    setRootState (Shutdown);
    const juce::ScopedWriteLock sl (managerLock);
    managers.clear();
}

void RootObject::addChild (Child* c)
{
    if (auto* m = dynamic_cast<SourceManager*> (c))
    {
        const juce::ScopedWriteLock sl (managerLock);
        managers.addIfNotAlreadyThere (m);
    }
}

void RootObject::removeChild (Child* c)
{
    if (auto* m = dynamic_cast<SourceManager*> (c))
    {
        const juce::ScopedWriteLock sl (managerLock);
        managers.removeAllInstancesOf (m);
    }
}

int RootObject::getNumSourceManagers() const
{
    const juce::ScopedReadLock sl (managerLock);
    return managers.size();
}

void RootObject::setState (const DispatchPath& path, State newState)
{
    // Set before the managers are told, so getState already says shutdown while they react. Other
    // states leave the root's own untouched here.
    if (newState == Shutdown)
        setRootState (Shutdown);

    const juce::ScopedReadLock sl (managerLock);

    for (auto* m : managers)
        m->setState (path, newState);
}

void RootObject::setStateForAllSources (const HashedCharPtr&, State newState)
{
    setState (DispatchPath(), newState);
}

//==============================================================================
ScopedGlobalSuspender::ScopedGlobalSuspender (RootObject& r, const HashedCharPtr&)
    : root (r), previousState (r.getState())
{
    // A nested suspender finds the root suspended and leaves changedState false, so its end
    // resumes nothing.
    if (previousState != Suspended)
    {
        root.setState (DispatchPath(), Suspended);
        root.setRootState (Suspended);
        changedState = true;
    }
}

ScopedGlobalSuspender::~ScopedGlobalSuspender()
{
    if (changedState)
    {
        root.setState (DispatchPath(), previousState);
        root.setRootState (previousState);
    }
}

} // namespace vezu::dispatch
