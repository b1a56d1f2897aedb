// Runtime targets: objects of one instance that modules connect to while they run (global
// cables, global modulators, neural networks). Their owners offer connection records to a
// callback; modules that hold such connections rebuild them after a full recompilation.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vezu
{

class Processor;

/** What a source offers: its kind, its id and the object itself (not owned). */
struct RuntimeTargetConnection
{
    int typeId = 0;
    juce::String id;
    void* target = nullptr;
};

/** Called with the connect flag (false: disconnect) and one record. */
using RuntimeTargetCallback = std::function<void (bool, const RuntimeTargetConnection&)>;

/** A callback that names its owner, so that a source can keep it as a listener and tell it when
    the source goes (a plain callback is told once and not kept). */
struct KeyedRuntimeTargetCallback
{
    const void* owner = nullptr;
    std::function<void (bool, const RuntimeTargetConnection&)> function;

    void operator() (bool connect, const RuntimeTargetConnection& c) const
    {
        if (function)
            function (connect, c);
    }
};

/** An owner of runtime targets, registered with the main controller. */
class RuntimeTargetSource
{
public:
    virtual ~RuntimeTargetSource() { masterReference.clear(); }
    virtual void offerRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (RuntimeTargetSource)
};

/** A module holding connections to runtime targets; both operations get the module itself. */
class RuntimeTargetHolder
{
public:
    virtual ~RuntimeTargetHolder() = default;
    virtual void disconnectAllRuntimeTargets (Processor* owner) = 0;
    virtual void connectToRuntimeTargets (Processor* owner) = 0;
};

} // namespace vezu
