// The script's handles on MIDI learn ("MidiAutomationHandler") and on the macro connections
// ("MacroHandler"): assignments and connections as plain objects, replaced from such objects,
// the options of MIDI learn and the macros' exclusive mode, and a callback told of every change.
#pragma once

#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/synth/MacroControlBroadcaster.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace vezu
{
class MainController;
}

namespace vezu::ScriptingObjects
{

class ScriptedMidiAutomationHandler final : public ConstScriptingObject,
                                            public SafeChangeListener,
                                            public juce::AsyncUpdater
{
public:
    explicit ScriptedMidiAutomationHandler (JavascriptProcessor* p);
    ~ScriptedMidiAutomationHandler() override;

    juce::Identifier getObjectTypeName() const override { return "MidiAutomationHandler"; }
    bool objectExists() const override { return handler != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** One object per "Controller" entry of the exported tree (assignments kept for a missing
        module included, so that handing the list back changes nothing). */
    juce::var getAutomationDataObject() const;

    /** Replaces every assignment, while the audio is held off. */
    void setAutomationDataFromObject (const juce::var& data);

    void setControllerNumbersInPopup (const juce::var& numbers);
    void setControllerNumberNames (const juce::var& label, const juce::var& names);
    void setExclusiveMode (bool shouldBeExclusive);
    void setConsumeAutomatedControllers (bool shouldConsume);

    /** Keeps the function and calls it at once with the assignments; a value that is no function
        changes nothing. */
    void setUpdateCallback (const juce::var& f);

    /** Only posts the call: the broadcaster holds its lock while it tells its listeners, and
        a compile holds the script lock while it adds one. */
    void changeListenerCallback (SafeChangeBroadcaster* b) override;
    void handleAsyncUpdate() override;

private:
    MainController* mc = nullptr;
    MidiControllerAutomationHandler* handler = nullptr;
    std::unique_ptr<WeakCallbackHolder> updateCallback;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptedMidiAutomationHandler)
};

class ScriptedMacroHandler final : public ConstScriptingObject,
                                   public juce::AsyncUpdater,
                                   public MacroControlBroadcaster::MacroConnectionListener
{
public:
    explicit ScriptedMacroHandler (JavascriptProcessor* p);
    ~ScriptedMacroHandler() override;

    juce::Identifier getObjectTypeName() const override { return "MacroHandler"; }
    bool objectExists() const override { return macros != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** One object per connection, macro 0 to 7 in order. */
    juce::var getMacroDataObject() const;

    /** Removes every connection, then adds one per element that names a macro, a module and a
        parameter; elements that do not are skipped, each with a report. */
    void setMacroDataFromObject (const juce::var& data);

    void setUpdateCallback (const juce::var& f);
    void setExclusiveMode (bool shouldBeExclusive);

    void macroConnectionChanged (int macroIndex, Processor* p, int parameterIndex, bool wasAdded) override;
    void handleAsyncUpdate() override;

    /** 0 sends nothing, 2 calls the update callback at once with the macro data, other modes
        queue the call. */
    void sendUpdate (int notificationMode);

    /** Marks an update in progress for its scope; leaving the outermost one sends the update
        with its mode. */
    struct ScopedUpdateFlag
    {
        ScopedUpdateFlag (ScriptedMacroHandler& h, int mode) : handler (h), previous (h.updateInProgress), mode (mode)
        {
            handler.updateInProgress = true;
        }

        ~ScopedUpdateFlag()
        {
            handler.updateInProgress = previous;

            if (!previous)
                handler.sendUpdate (mode);
        }

        ScriptedMacroHandler& handler;
        const bool previous;
        const int mode;

        JUCE_DECLARE_NON_COPYABLE (ScopedUpdateFlag)
    };

    bool isUpdateInProgress() const noexcept { return updateInProgress; }

private:
    void addConnection (const juce::var& element);
    void report (const juce::String& message) const;

    MainController* mc = nullptr;
    juce::WeakReference<MacroControlBroadcaster> macros;
    std::unique_ptr<WeakCallbackHolder> updateCallback;
    bool updateInProgress = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptedMacroHandler)
};

} // namespace vezu::ScriptingObjects
