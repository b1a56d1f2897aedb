// Finds the object a debug view showed again after a recompilation replaced it: by the code
// token the debugger opened the view with.
#pragma once

#include "runtime/scripting/DebugableObjectBase.h"

#include <functional>

namespace vezu
{
class JavascriptProcessor;
class PooledUIUpdater;
class ScriptingObject;

/** The object of the first debug entry (a top-level one or one of its children: values may hold
    themselves, so the tree is not walked deeper) whose code token is the expression and whose
    object the test accepts. Null when there is none, or while a compilation changes the entries
    (the caller tries again later). Message thread. */
DebugableObjectBase* findDebugObjectByExpression (JavascriptProcessor* p, const juce::String& expression,
                                                  const std::function<bool (DebugableObjectBase*)>& accepts);

/** The updater a debug view of the object ticks on: its script processor's main controller's.
    Null for a null object or one without a main controller. */
PooledUIUpdater* findDebugViewUpdater (const ScriptingObject* o);

} // namespace vezu
