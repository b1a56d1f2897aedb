/*
 * Lets a script show the engine's overlay errors itself. Each state the overlay broadcaster sends
 * sets a bit in a set of active states, and an asynchronous update then calls the script's error
 * callback with the lowest active state and its text. A bit stays set until the script clears it;
 * clearing one state while others remain reports the next one. The lock guards the active states,
 * the custom texts and the callback, and it is released before the script is called.
 */
#include "scripting/api/content/ScriptErrorHandler.h"

#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "engine/OverlayMessageBroadcaster.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

namespace
{
// For these three states the text arrives with the message and is stored by overlayMessageSent.
// For the others the message's text is ignored, and the script's own text or the broadcaster's
// standard one is shown.
bool carriesItsOwnText (int state)
{
    return state == OverlayMessageBroadcaster::CriticalCustomErrorMessage ||
           state == OverlayMessageBroadcaster::CustomErrorMessage ||
           state == OverlayMessageBroadcaster::CustomInformation;
}
} // namespace

ScriptErrorHandler::ScriptErrorHandler (JavascriptProcessor* p)
    : ConstScriptingObject (p, 7), mc (p != nullptr ? p->getScriptMainController() : nullptr)
{
    using B = OverlayMessageBroadcaster;

    // The base class is given the number of constants, 7; keep it in step when adding one here.
    addConstant ("AppDataDirectoryNotFound", (int) B::AppDataDirectoryNotFound);
    addConstant ("CriticalCustomErrorMessage", (int) B::CriticalCustomErrorMessage);
    addConstant ("SamplesNotInstalled", (int) B::SamplesNotInstalled);
    addConstant ("SamplesNotFound", (int) B::SamplesNotFound);
    addConstant ("IllegalBufferSize", (int) B::IllegalBufferSize);
    addConstant ("CustomErrorMessage", (int) B::CustomErrorMessage);
    addConstant ("CustomInformation", (int) B::CustomInformation);

    addFunction1 ("setErrorCallback",
                  [] (ApiClass* o, const juce::var& f)
                  {
                      ApiClass::as<ScriptErrorHandler> (o).setErrorCallback (f);
                      return juce::var::undefined();
                  });
    addFunction2 ("setCustomMessageToShow",
                  [] (ApiClass* o, const juce::var& state, const juce::var& message)
                  {
                      ApiClass::as<ScriptErrorHandler> (o).setCustomMessageToShow ((int) state, message.toString());
                      return juce::var::undefined();
                  });
    addFunction1 ("clearErrorLevel",
                  [] (ApiClass* o, const juce::var& state)
                  {
                      ApiClass::as<ScriptErrorHandler> (o).clearErrorLevel ((int) state);
                      return juce::var::undefined();
                  });
    addFunction0 ("clearAllErrors",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptErrorHandler> (o).clearAllErrors();
                      return juce::var::undefined();
                  });
    addFunction0 ("getErrorMessage",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptErrorHandler> (o).getErrorMessage()); });
    addFunction0 ("getNumActiveErrors",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptErrorHandler> (o).getNumActiveErrors()); });
    addFunction0 ("getCurrentErrorLevel",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptErrorHandler> (o).getCurrentErrorLevel()); });
    addFunction1 ("simulateErrorEvent",
                  [] (ApiClass* o, const juce::var& state)
                  {
                      ApiClass::as<ScriptErrorHandler> (o).simulateErrorEvent ((int) state);
                      return juce::var::undefined();
                  });

    if (mc != nullptr)
    {
        hostOf (mc)->getOverlayMessageBroadcaster().addOverlayListener (this);

        // The script shows the states itself.
        hostOf (mc)->getOverlayMessageBroadcaster().setUseDefaultOverlay (false);
    }
}

ScriptErrorHandler::~ScriptErrorHandler()
{
    // Waits for a delivery in progress: the broadcaster tells its listeners under its lock.
    if (mc != nullptr)
        hostOf (mc)->getOverlayMessageBroadcaster().removeOverlayListener (this);

    // Only after the listener is removed: a delivery arriving between the two steps could
    // otherwise trigger a new update on an object that is being destroyed.
    cancelPendingUpdate();

    const juce::ScopedLock sl (lock);
    errorCallback = nullptr;
}

void ScriptErrorHandler::setErrorCallback (const juce::var& f)
{
    auto* p = getScriptProcessor();

    // A throwaway holder tests the function first, so an invalid value leaves the present callback
    // in place rather than clearing it.
    if (!WeakCallbackHolder (p, nullptr, f, 2).isValid())
        return;

    auto c = std::make_unique<WeakCallbackHolder> (p, this, f, 2);
    c->incRefCount();
    c->addAsSource (this, "onErrorCallback");
    c->setThisObject (this);
    c->setHighPriority (true);

    const juce::ScopedLock sl (lock);
    // After the swap c owns the former callback. It was declared before the lock, so it is
    // destroyed after the lock is released.
    std::swap (errorCallback, c);
}

void ScriptErrorHandler::setCustomMessageToShow (int state, const juce::String& message)
{
    // Negative states are ignored silently, while those too high are reported on the console.
    if (state < 0)
        return;

    if (state >= numStates)
    {
        report ("setCustomMessageToShow: the state must be below " + juce::String (numStates));
        return;
    }

    const juce::ScopedLock sl (lock);

    // JUCE's set() appends when the index lies past the end, so the gap is filled first. With 2
    // entries and state 5 the loop adds four, and the text lands at index 5 instead of 2.
    while (customMessages.size() <= state)
        customMessages.add ({});

    customMessages.set (state, message);
}

void ScriptErrorHandler::clearErrorLevel (int state)
{
    bool othersActive = false;

    if (juce::isPositiveAndBelow (state, numStates))
    {
        const juce::ScopedLock sl (lock);
        activeStates.clearBit (state);
        othersActive = !activeStates.isZero();
    }

    // With states 1 and 4 active, clearing 1 calls back with 4. Clearing the last one sends
    // nothing, so the script gets no call saying that all is well. Clearing a state that wasn't
    // active still repeats the lowest active one.
    if (othersActive)
        sendErrorCallback();
}

void ScriptErrorHandler::clearAllErrors()
{
    const juce::ScopedLock sl (lock);
    // The custom texts are kept for the next time a state occurs. An update already queued finds
    // no active state and ends without calling the script.
    activeStates.clear();
}

juce::String ScriptErrorHandler::getErrorMessage() const
{
    const juce::ScopedLock sl (lock);
    // With no active state the search gives -1, for which getMessageForState returns an empty
    // text.
    return getMessageForState (activeStates.findNextSetBit (0));
}

int ScriptErrorHandler::getNumActiveErrors() const
{
    const juce::ScopedLock sl (lock);
    return activeStates.countNumberOfSetBits();
}

int ScriptErrorHandler::getCurrentErrorLevel() const
{
    const juce::ScopedLock sl (lock);
    // The lowest number wins, whatever the order of arrival: if 5 came first and 2 later, this
    // gives 2. It is -1 when nothing is active.
    return activeStates.findNextSetBit (0);
}

void ScriptErrorHandler::simulateErrorEvent (int state)
{
    if (state >= numStates)
    {
        report ("simulateErrorEvent: the state must be below " + juce::String (numStates));
        return;
    }

    // The state isn't marked active here; that happens in overlayMessageSent when the broadcaster
    // delivers it, as for a real error.
    if (mc != nullptr)
        hostOf (mc)->getOverlayMessageBroadcaster().postOverlayMessage (state, {});
}

void ScriptErrorHandler::overlayMessageSent (int state, const juce::String& message)
{
    // Nothing the engine sends lies outside; a bit per state number would be kept otherwise.
    if (!juce::isPositiveAndBelow (state, numStates))
        return;

    {
        const juce::ScopedLock sl (lock);
        activeStates.setBit (state);

        // This replaces a text the script set for the same state with setCustomMessageToShow.
        if (carriesItsOwnText (state))
        {
            while (customMessages.size() <= state)
                customMessages.add ({});

            customMessages.set (state, message);
        }
    }

    // The broadcaster holds its listener lock here, and the callback may run at once on this
    // thread under the script lock, which a script adding a handler holds while it waits for
    // the listener lock: the call goes out from the next message.
    triggerAsyncUpdate();
}

// Triggers that arrive before this runs are merged into one, so several errors in quick succession
// may give a single callback, with the lowest state. The script can ask getNumActiveErrors for the
// rest.
void ScriptErrorHandler::handleAsyncUpdate()
{
    sendErrorCallback();
}

// Call with the lock held, since it reads customMessages.
juce::String ScriptErrorHandler::getMessageForState (int state) const
{
    if (state < 0)
        return {};

    // States beyond the end of the list read as empty in JUCE's containers, so the list needs no
    // entry for a state without a custom text.
    if (const auto& custom = customMessages[state]; custom.isNotEmpty())
        return custom;

    return OverlayMessageBroadcaster::getOverlayTextMessage (state);
}

void ScriptErrorHandler::sendErrorCallback()
{
    std::unique_ptr<WeakCallbackHolder> call;
    juce::var callbackArgs[2];

    {
        const juce::ScopedLock sl (lock);
        const int level = activeStates.findNextSetBit (0);

        if (level < 0 || errorCallback == nullptr || !errorCallback->isValid())
            return;

        // Works on a copy, since setErrorCallback may replace and destroy the member as soon as
        // the lock is released. State and text are taken under the same lock, so they belong
        // together.
        call = std::make_unique<WeakCallbackHolder> (*errorCallback);
        callbackArgs[0] = level;
        callbackArgs[1] = getMessageForState (level);
    }

    // Queued as a job: outside the lock, so that the callback may call this object.
    call->callWithArgs (callbackArgs, 2);
}

void ScriptErrorHandler::report (const juce::String& message) const
{
    // A handler created without a processor has no controller, and its messages are dropped.
    if (mc != nullptr)
        hostOf (mc)->writeToConsole (message, CodeHandler::Error,
                                     getScriptProcessor() != nullptr ? getScriptProcessor()->getScriptModule()
                                                                     : nullptr);
}

} // namespace vezu::ScriptingObjects
