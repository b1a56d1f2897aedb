#include "scripting/api/engine/ScriptUndoableAction.h"

#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "control/ModuleHost.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu
{

ScriptUndoableAction::ScriptUndoableAction (JavascriptProcessor* p, const juce::var& thisObj, const juce::var& f)
    : ControlledObject (p != nullptr ? p->getScriptMainController() : nullptr), thisObject (thisObj),
      undoFunction (p, nullptr, f, 1), processor (p)
{
    undoFunction.incRefCount();
    undoFunction.setHighPriority (true);
    undoFunction.setThisObjectRefCounted (thisObject);
}

bool ScriptUndoableAction::perform()
{
    return callWith (false);
}

bool ScriptUndoableAction::undo()
{
    return callWith (true);
}

bool ScriptUndoableAction::callWith (bool isUndo)
{
    if (!undoFunction.isValid() || getMainController() == nullptr)
        return false;

    const juce::var argument (isUndo);

    switch (getModuleHost()->getKillStateHandler().getCurrentThread())
    {
    case KillStateTypes::MessageThread:
        undoFunction.callWithArgs (&argument, 1);
        return true;

    case KillStateTypes::SampleLoadingThread:
    case KillStateTypes::ScriptingThread:
    {
        const auto result = undoFunction.callSyncWithArgs (&argument, 1);

        // Thrown, the error would unwind through the undo manager and leave it mid-transaction.
        // Answering false instead keeps the failed step out of the history, as the throw would
        // have: an action whose function failed would otherwise be undone and redone later.
        if (result.failed())
        {
            if (auto* p = processor.get())
                getModuleHost()->writeToConsole (result.getErrorMessage(), CodeHandler::Error, p->getScriptModule());
            return false;
        }

        return true;
    }

    default:
        // The audio thread never runs script code.
        return true;
    }
}

} // namespace vezu
