// The base of views that show a live script object in the development tools: it holds the
// object weakly and finds it again by the code token it was opened with once a recompilation
// replaced it, and it gives the views the script processor's debug lock.
#pragma once

#include "runtime/scripting/DebugableObjectBase.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <functional>

namespace vezu
{

class ComponentForDebugInformation
{
public:
    using Accepts = std::function<bool (DebugableObjectBase*)>;

    /** accepts tells the kind of object a search may find. */
    ComponentForDebugInformation (DebugableObjectBase* object, JavascriptProcessor* p, Accepts accepts);
    virtual ~ComponentForDebugInformation() = default;

    /** The object, found again by its expression when the reference has expired (null while a
        compilation changes the entries, or when nothing matches). Message thread. */
    DebugableObjectBase* search();

    const juce::String& getExpression() const noexcept { return expression; }

    /** "name: expression" while the object lives, else the expression alone. */
    juce::String getTitle() const;

    /** Called when a search found the object again; nothing by default. */
    virtual void objectWasFound (DebugableObjectBase* /*found*/) {}
    JavascriptProcessor* getProcessor() const { return processor.get(); }

    /** Holds the processor's debug lock for reading, or this view's own lock when the processor
        is gone. A try that finds the lock held for writing (a compilation) holds nothing. */
    class ScopedReadLock
    {
    public:
        ScopedReadLock (ComponentForDebugInformation& c, bool tryOnly);
        ~ScopedReadLock();

        bool isLocked() const noexcept { return lock != nullptr; }

    private:
        juce::ReadWriteLock* lock = nullptr;
        JUCE_DECLARE_NON_COPYABLE (ScopedReadLock)
    };

protected:
    juce::WeakReference<DebugableObjectBase> object;

private:
    juce::WeakReference<JavascriptProcessor> processor;
    const juce::String expression;
    const Accepts accepts;
    juce::ReadWriteLock ownLock;
};

} // namespace vezu
