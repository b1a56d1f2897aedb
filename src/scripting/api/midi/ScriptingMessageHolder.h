// A script object that owns one event by value, so that a script can keep, edit and copy an
// event outside the callback it arrived in. It sends nothing anywhere: Synth.addMessageFromHolder
// and the containers that store events read it.
#pragma once

#include "runtime/events/VezuEvent.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

namespace vezu::ScriptingObjects
{

/** One thread at a time: the event is a plain copy without any lock. */
class ScriptingMessageHolder final : public ConstScriptingObject
{
public:
    explicit ScriptingMessageHolder (JavascriptProcessor* p);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingMessageHolder)

    bool objectExists() const override { return true; }

    void setMessage (const VezuEvent& e) noexcept { event = e; }
    const VezuEvent& getMessageCopy() const noexcept { return event; }
    VezuEvent& getMessage() noexcept { return event; }

    /** "Type: NoteOn, Channel: 1, Number: 64, Value: 100, EventId: 5, Timestamp: 128, " (pitch
        bends show their 14-bit value and no number or id). */
    juce::String dump() const;
    juce::String getDebugValue() const override { return dump(); }

    /** The last failed check ("Unknown Type: 14"); the script goes on and nothing is shown. */
    const juce::String& getLastErrorMessage() const noexcept { return lastErrorMessage; }
    void reportScriptError (const juce::String& message) { lastErrorMessage = message; }

private:
    VezuEvent event;
    juce::String lastErrorMessage;
};

} // namespace vezu::ScriptingObjects
