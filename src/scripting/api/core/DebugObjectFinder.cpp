#include "scripting/api/core/DebugObjectFinder.h"

#include "control/ModuleHost.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu
{

DebugableObjectBase* findDebugObjectByExpression (JavascriptProcessor* p, const juce::String& expression,
                                                  const std::function<bool (DebugableObjectBase*)>& accepts)
{
    if (p == nullptr || expression.isEmpty() || p->isDebugWriteLockHeld())
        return nullptr;

    // The script lock, tried, not the debug read lock: the entries are rebuilt under the script
    // lock, so under the debug lock alone a view could bind to an object of a half-built engine.
    // A busy engine gives nothing now and the view searches again at its next refresh.
    const juce::ScopedTryLock sl (p->getScriptLock());

    if (!sl.isLocked())
        return nullptr;

    DebugableObjectBase* found = nullptr;

    auto matches = [&] (DebugInformationBase& d)
    {
        // A compilation waits for the debug lock: stop at once and bind nothing.
        if (p->isDebugWriteLockHeld())
            return true;

        if (d.getCodeToken() != expression)
            return false;

        // A view shows only objects of its own class. After a recompile the same expression may
        // name an object of another class: bound, it would keep the view empty for as long as it
        // lives (a live object is never searched again), so it is passed over.
        auto* o = d.getValueObject();

        if (o == nullptr || !accepts (o))
            return false;

        found = o;
        return true;
    };

    // An object deep in a tree (a member of a member) is found again at any depth.
    for (int i = 0; i < p->getNumDebugObjects() && found == nullptr; ++i)
        if (auto entry = p->getDebugInformation (i))
            if (entry->visitRecursive (matches))
                break;

    return found;
}

PooledUIUpdater* findDebugViewUpdater (const ScriptingObject* o)
{
    auto* p = o != nullptr ? o->getScriptProcessor() : nullptr;
    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;
    return mc != nullptr ? hostOf (mc)->getGlobalUIUpdater() : nullptr;
}

} // namespace vezu
