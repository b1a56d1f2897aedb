// The script's handle on the plug-in's blocking states ("ErrorHandler"): it listens to the
// overlay messages, keeps which states are active and a text per state, and tells a script
// function the most urgent one (the lowest state number) with its text.
#pragma once

#include "engine/OverlayMessageBroadcaster.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace vezu
{
class MainController;
}

namespace vezu::ScriptingObjects
{

class ScriptErrorHandler final : public ConstScriptingObject,
                                 public OverlayMessageBroadcaster::Listener,
                                 private juce::AsyncUpdater
{
public:
    /** States from here on are refused: far above every state the engine sends, and a bound on
        what a script can make this object keep. */
    static constexpr int numStates = 1024;

    explicit ScriptErrorHandler (JavascriptProcessor* p);
    ~ScriptErrorHandler() override;
    VEZU_SCRIPT_OBJECT_TYPE (ScriptErrorHandler)

    bool objectExists() const override { return mc != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** A value that is no function changes nothing. */
    void setErrorCallback (const juce::var& f);
    void setCustomMessageToShow (int state, const juce::String& message);

    /** When another state stays active, the callback is told the most urgent one. */
    void clearErrorLevel (int state);
    void clearAllErrors();

    /** The text of the current level; empty when no state is active. */
    juce::String getErrorMessage() const;
    int getNumActiveErrors() const;

    /** The lowest active state, -1 when none. */
    int getCurrentErrorLevel() const;

    /** Posts the state through the broadcaster as the engine would. */
    void simulateErrorEvent (int state);

    /** Message thread. */
    void overlayMessageSent (int state, const juce::String& message) override;

private:
    void handleAsyncUpdate() override;
    juce::String getMessageForState (int state) const;
    void sendErrorCallback();
    void report (const juce::String& message) const;

    MainController* mc = nullptr;

    // Written on the message thread (overlay messages) and the scripting thread (methods).
    juce::CriticalSection lock;
    juce::BigInteger activeStates;
    juce::StringArray customMessages;
    std::unique_ptr<WeakCallbackHolder> errorCallback;
};

} // namespace vezu::ScriptingObjects
