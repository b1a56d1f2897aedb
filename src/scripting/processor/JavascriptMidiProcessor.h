// The script MIDI processor ("ScriptProcessor"): a module of a synth's MIDI processor chain
// whose behaviour is a script of six callbacks. Its "onInit" builds the interface content;
// the embedded project's front interface ("Interface") is one.
//
// Threads: the event callbacks run on the audio thread while the event passes, unless the
// script defers them: the events then queue (fixed room, no allocation) and their callbacks run
// as high-priority jobs of the scripting thread pool. "onControl" runs where the control
// changes (ProcessorWithScriptingContent).
#pragma once

#include "engine/automation/HostParameterSource.h"
#include "processors/core/AttributeRangeSource.h"
#include "processors/core/ModuleIcons.h"
#include "processors/midi/MidiProcessor.h"
#include "processors/state/ModuleStateTree.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "runtime/realtime/LockfreeQueue.h"
#include "scripting/api/midi/ScriptingMessage.h"
#include "scripting/api/midi/ScriptingSynth.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu
{
namespace ScriptingApi
{
class Server;
}

/** The base of every MIDI processor with a script interface: its attributes are the interface
    components in creation order. */
class ScriptBaseMidiProcessor : public MidiProcessor, public ProcessorWithScriptingContent, public AttributeRangeSource
{
public:
    ScriptBaseMidiProcessor (MainController* mc, const juce::String& id);
    ~ScriptBaseMidiProcessor() override;

    float getAttribute (int index) const override { return getControlValue (index); }

    /** The component's "defaultValue"; 0 without a component at the index. */
    float getDefaultValue (int index) const override;

    /** The display query a script slider at the index carries, or none. */
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    juce::Identifier getIdentifierForParameterIndex (int index) const override { return getControlId (index); }

    /** The control's matrix target id when set, else the name the module it is connected to
        gives the connected parameter, else the control's id. */
    juce::String getParameterName (int index) const override;
    int getParameterIndexForIdentifier (const juce::Identifier& id) const override { return getControlIndex (id); }
    int getNumParameters() const override;

    /** A control with a matrix target id ends the call there (the matrix owns that target);
        one connected to another module's parameter hands the call on to that module. */
    void forwardParameterCall (int index, float value) override;

    /** A matrix connection from the global modulator to the control's matrix target id; a
        control without one that is connected to a module's parameter hands the call on. */
    void addModulationConnection (int index, int sourceIndex) override;

    /** The component's numeric range (a slider's min ... max). */
    std::optional<juce::Range<double>> getAttributeRange (int index) const override;

    /** The event whose callback runs now; null outside an event callback. */
    const VezuEvent* getCurrentEvent() const noexcept { return currentEvent; }

protected:
    void applyAttribute (int index, float value) override { setControlValue (index, value); }

    VezuEvent* currentEvent = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptBaseMidiProcessor)
};

class JavascriptMidiProcessor final : public ScriptBaseMidiProcessor,
                                      public JavascriptProcessor,
                                      public FrontInterfaceSource,
                                      public HostParameterSource,
                                      private juce::Timer
{
public:
    enum Callback
    {
        onInit = 0,
        onNoteOn,
        onNoteOff,
        onController,
        onTimer,
        onControl,
        numCallbacks
    };

    /** The deferred events waiting for the message thread: room for 1023. */
    static constexpr int deferredQueueRoom = 1023;

    JavascriptMidiProcessor (MainController* mc, const juce::String& id);
    ~JavascriptMidiProcessor() override;

    static juce::Identifier getClassType() { return "ScriptProcessor"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Script Processor"; }
    juce::String getDescription() const override { return "MIDI Processor that allows scripting."; }
    juce::Path getSpecialSymbol() const override { return ModuleIcons::script(); }

    /** Audio thread. */
    void processEvent (VezuEvent& e) override;

    /** Audio thread: what the script's calls on other threads queued for the owner's chain. */
    void addEventsQueuedElsewhere() noexcept override
    {
        if (synthObject != nullptr)
            synthObject->addQueuedEvents();
    }

    // JavascriptProcessor
    void registerApiClasses() override;

    SnippetDocument* getSnippet (int index) override { return snippets[index]; }
    const SnippetDocument* getSnippet (int index) const override { return snippets[index]; }
    int getNumSnippets() const override { return numCallbacks; }
    SnippetResult compileInternal() override;

    bool hasInterfaceContent() const override { return hasContentControls(); }
    void saveInterfaceValues() override { saveContentValues(); }
    int getNumRestorableControls() const override { return getNumRestorableContentControls(); }
    void restoreControl (int index) override { restoreContentControl (index); }
    void restoreInterfaceCustomState() override { restoreCustomContentState(); }

    // ProcessorWithScriptingContent
    int getControlCallbackIndex() const override { return onControl; }
    bool makeFrontInterfaceOfContent() override;
    bool usesCustomDataModel() const override;

    // Front interface
    bool isFrontInterface() const override { return frontInterface; }
    bool isFrontInterfaceScript() const override { return frontInterface; }
    juce::ValueTree exportInterfaceState() const override;
    juce::ValueTree getComponentProperties() const override;

    /** The front interface's flagged controls that a host can automate, in content order. */
    void createHostParameters (juce::AudioProcessor& plugin,
                               std::vector<std::unique_ptr<juce::AudioProcessorParameter>>& list) override;
    void restoreInterfaceState (const juce::ValueTree& v) override;
    // The script module's own description names it so; the components' summary calls it markAsFrontInterface.
    // Marking it starts the content's update dispatcher: its components' requests wait until then.
    void setFrontInterface (bool shouldBe);

    /** Deferred callbacks run off the audio thread; the synchronous timer events stop. */
    void setDeferred (bool shouldBeDeferred);
    bool isDeferred() const noexcept { return deferred; }

    /** Deferred events that found the queue full since the last report. */
    int getNumDroppedDeferredEvents() const noexcept { return droppedEvents.load(); }

    /** Message thread: runs the queued deferred events now (what the 30 ms poll does). */
    void flushDeferredEvents() { executioner.handleUpdateNow(); }

    ScriptingApi::Synth* getSynthObject() const noexcept { return synthObject.get(); }

    /** The message-thread timer of deferred mode: runs onTimer every interval (seconds, cut to
        whole milliseconds; the timer itself waits at least one). */
    void startDeferredTimer (double seconds) { startTimer ((int) (seconds * 1000.0)); }
    void stopDeferredTimer() { stopTimer(); }

    /** Seconds; 0 while the timer is stopped. */
    double getDeferredTimerInterval() const { return isTimerRunning() ? getTimerInterval() / 1000.0 : 0.0; }

    /** Runs "onTimer" unless the module is bypassed, the callback is empty or the last result
        failed. */
    void runTimerCallback();

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    void suspendStateChanged (bool shouldBeSuspended) override;

private:
    class DeferredExecutioner : public LockfreeAsyncUpdater
    {
    public:
        explicit DeferredExecutioner (JavascriptMidiProcessor& p) : owner (p) {}

        /** Audio thread; false when the queue is full. */
        bool push (const VezuEvent& e) noexcept;

        void handleAsyncUpdate() override;
        void handleUpdateNow()
        {
            cancelPendingUpdate();
            handleAsyncUpdate();
        }

    private:
        JavascriptMidiProcessor& owner;
        LockfreeQueue<VezuEvent> events{ (deferredQueueRoom + 1) / 2 }; // holds deferredQueueRoom
    };

    /** Hands onTimer to the scripting thread pool, as a deferred event: run straight from the
        message thread it would take no script lock and could meet a compilation that replaces
        the engine, or another callback of this module. */
    void timerCallback() override;

    /** The dispatch of the current event to its callback. */
    /** The callbacks of one event, with it current for Message (writable null when deferred). */
    void runScriptCallbacks (VezuEvent& e, VezuEvent* writable);
    void runCallbacksForEvent (VezuEvent& e);
    void runCallback (int index);
    void runDeferredEvent (const VezuEvent& e);

    juce::OwnedArray<SnippetDocument> snippets;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> synthObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Message> messageObject;
    juce::WeakReference<ScriptingApi::Server> serverObject; // the engine owns it
    bool frontInterface = false;
    juce::AudioProcessor* hostParameterOwner = nullptr; // owns the host parameters; outlives this
    bool deferred = false;
    std::atomic<int> droppedEvents{ 0 };
    DeferredExecutioner executioner{ *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptMidiProcessor)
    JUCE_DECLARE_NON_COPYABLE (JavascriptMidiProcessor)
};

} // namespace vezu
