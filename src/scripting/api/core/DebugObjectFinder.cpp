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

    const juce::ScopedTryLock sl (p->getScriptLock());

    if (!sl.isLocked())
        return nullptr;

    DebugableObjectBase* found = nullptr;

    auto matches = [&] (DebugInformationBase& d)
    {
        if (d.getCodeToInsert() != expression)
            return false;

        // A constant's entry holds its value's object; others stand for theirs.
        auto* o = d.getValueObject();
        o = o != nullptr ? o : d.getObject();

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
