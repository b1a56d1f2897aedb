// A script's own reversible operation on the main controller's undo history: a function that is
// called with false to do (and redo) the change and with true to undo it.
#pragma once

#include "control/ControlledObject.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class JavascriptProcessor;

class ScriptUndoableAction final : public juce::UndoableAction, public ControlledObject
{
public:
    /** The transaction name of script actions: the script layer undoes and redoes these on the
        calling thread instead of posting them to the message thread. */
    static constexpr const char* transactionName = "%SCRIPT_TRANSACTION%";

    ScriptUndoableAction (JavascriptProcessor* processor, const juce::var& thisObject, const juce::var& function);

    /** Call the function with false / true. False when the function or its engine is gone, or when
        a synchronous call failed (its error is written to the script's console); true otherwise,
        also when the call was queued or, on the audio thread, skipped. */
    bool perform() override;
    bool undo() override;

private:
    bool callWith (bool isUndo);

    juce::var thisObject;
    WeakCallbackHolder undoFunction;
    juce::WeakReference<JavascriptProcessor> processor;
};

} // namespace vezu
