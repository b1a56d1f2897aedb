/*
 * Resolves a debug object on demand from a weak reference, with the expression read once at
 * construction as the fallback key. search() tries the reference, then the lookup, and stores what
 * it finds, so later calls return at once while that object lives. It takes no lock in its own
 * body; callers hold a ScopedReadLock around it where they need one.
 */
#include "ui/debug/ComponentForDebugInformation.h"

#include "scripting/api/core/DebugObjectFinder.h"

namespace vezu
{

ComponentForDebugInformation::ComponentForDebugInformation (DebugableObjectBase* o, JavascriptProcessor* p, Accepts a)
    : object (o), processor (p), expression (o != nullptr ? o->getCurrentExpression() : juce::String()),
      accepts (std::move (a))
{
}

DebugableObjectBase* ComponentForDebugInformation::search()
{
    if (auto* o = object.get())
        return o;

    if (expression.isEmpty())
        return nullptr;

    object = findDebugObjectByExpression (
        processor.get(), expression, [this] (DebugableObjectBase* d) { return accepts == nullptr || accepts (d); });

    if (auto* found = object.get())
        objectWasFound (found);

    return object.get();
}

juce::String ComponentForDebugInformation::getTitle() const
{
    if (auto* o = object.get())
        return o->getDebugName() + ": " + expression;

    return expression;
}

ComponentForDebugInformation::ScopedReadLock::ScopedReadLock (ComponentForDebugInformation& c, bool tryOnly)
{
    auto* p = c.processor.get();
    auto& l = p != nullptr ? p->getDebugLock() : c.ownLock;

    if (tryOnly)
    {
        // A failed try leaves lock null, so isLocked() returns false and the destructor releases
        // nothing.
        if (l.tryEnterRead())
            lock = &l;
    }
    else
    {
        l.enterRead();
        lock = &l;
    }
}

ComponentForDebugInformation::ScopedReadLock::~ScopedReadLock()
{
    if (lock != nullptr)
        lock->exitRead();
}

} // namespace vezu
