/*
 * Runs a script's callbacks for the MIDI events of its module and exposes the script's controls as
 * the module's parameters. In direct mode processEvent calls the script on the spot and the script
 * may change the event; in deferred mode the event is queued, picked up by an asynchronous update
 * and handed to the scripting thread as a read-only copy. Both paths meet in runScriptCallbacks,
 * which makes the event current for the Message object while the callbacks run. The script objects
 * are made anew by registerApiClasses at a compilation, so the event paths first check that they
 * exist.
 */
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "control/ModuleHost.h"

#include "engine/CodeHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/debug/AudioDebugLog.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/synth/ModulatorSynth.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/engine/ScriptingApiColours.h"
#include "scripting/api/files/ScriptingApiFileSystem.h"
#include "scripting/api/engine/ScriptingConsole.h"
#include "scripting/api/engine/ScriptingDate.h"
#include "scripting/api/modules/ScriptingModuleIds.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/api/files/ScriptingServer.h"
#include "scripting/api/engine/ScriptingSettings.h"
#include "scripting/api/engine/ScriptingThreads.h"
#include "scripting/content/ScriptSlider.h"
#include "scripting/content/ScriptedControlAudioParameter.h"

#include <utility>
#include <vector>

namespace vezu
{

namespace
{
// Given to the engine as the limit before the callbacks of an event and again before a timer
// callback, so the allowance is set anew for each run.
constexpr double callbackSeconds = 5.0;
}

// ScriptBaseMidiProcessor ------------------------------------------------------------------------

ScriptBaseMidiProcessor::ScriptBaseMidiProcessor (MainController* mc, const juce::String& id)
    : MidiProcessor (hostOf (mc), id), ProcessorWithScriptingContent (mc)
{
}

ScriptBaseMidiProcessor::~ScriptBaseMidiProcessor()
{
    // Weak references to this module read null from here on, before the base classes are torn
    // down.
    masterReference.clear();
}

// Parameter indexes are component indexes of the content. Without content, or without a component
// at the index, the default is 0.
float ScriptBaseMidiProcessor::getDefaultValue (int index) const
{
    if (auto* content = getContent())
        if (auto* c = content->getComponentByIndex (index))
            return (float) (double) c->getScriptObjectProperty ("defaultValue");

    return 0.0f;
}

// The name follows the control's target: first its matrix target, then the name of the parameter
// it is connected to, and only then the module's own name for the index. The same precedence
// decides where addModulationConnection puts a connection.
juce::String ScriptBaseMidiProcessor::getParameterName (int index) const
{
    if (auto* content = getContent())
    {
        if (auto* c = content->getComponentByIndex (index))
        {
            static const juce::Identifier matrixTarget ("matrixTargetId");

            if (const auto target = c->getScriptObjectProperty (matrixTarget).toString(); target.isNotEmpty())
                return target;

            if (c->hasProcessorConnection())
                return c->connectedProcessor->getParameterName (c->connectedParameterIndex);
        }
    }

    return Processor::getParameterName (index);
}

void ScriptBaseMidiProcessor::forwardParameterCall (int index, float value)
{
    auto* content = getContent();
    auto* c = content != nullptr ? content->getComponentByIndex (index) : nullptr;

    if (c == nullptr)
        return;

    static const juce::Identifier matrixTarget ("matrixTargetId");

    // A control with a matrix target is not forwarded, even when it is connected to a processor as
    // well.
    if (c->getScriptObjectProperty (matrixTarget).toString().isNotEmpty())
        return;

    // Controls can be connected in a ring (a knob to its own module, two modules to each
    // other): a bounded depth keeps such a ring from overflowing the stack.
    static thread_local int depth = 0;

    // The counter belongs to the thread and is shared by all modules of this class, so a ring
    // across two modules is counted as one chain. A knob connected to itself forwards at depths 0
    // to 63; the 65th call finds 64 and ends the chain.
    if (c->hasProcessorConnection() && depth < 64)
    {
        // Puts the old depth back when the call returns, so that controls forwarded one after the
        // other each start from the same depth.
        const juce::ScopedValueSetter<int> nested (depth, depth + 1);
        c->connectedProcessor->forwardParameterCall (c->connectedParameterIndex, value);
    }
}

void ScriptBaseMidiProcessor::addModulationConnection (int index, int sourceIndex)
{
    auto* content = getContent();
    auto* c = content != nullptr ? content->getComponentByIndex (index) : nullptr;

    if (c == nullptr)
        return;

    static const juce::Identifier matrixTarget ("matrixTargetId");

    if (const auto target = c->getScriptObjectProperty (matrixTarget).toString(); target.isNotEmpty())
    {
        auto* host = getModuleHost();

        // Without a valid matrix nothing is connected. The return below still applies, so a
        // control with a matrix target does not fall back to its connected processor.
        if (auto matrix = ModulationMatrixHelpers::getMatrixDataFromGlobalContainer (host); matrix.isValid())
            ModulationMatrixHelpers::getOrCreateConnection (matrix, host, target, sourceIndex);

        return;
    }

    // As with parameter calls, a ring of connected controls ends at a bounded depth.
    static thread_local int depth = 0;

    // This depth is counted apart from the one in forwardParameterCall, since each function has
    // its own static variable.
    if (c->hasProcessorConnection() && depth < 64)
    {
        const juce::ScopedValueSetter<int> nested (depth, depth + 1);
        c->connectedProcessor->addModulationConnection (c->connectedParameterIndex, sourceIndex);
    }
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
ScriptBaseMidiProcessor::getChainOutputQuery (int index) const
{
    return getInterfaceQueryFunction (index);
}

std::optional<juce::Range<double>> ScriptBaseMidiProcessor::getAttributeRange (int index) const
{
    return const_cast<ScriptBaseMidiProcessor*> (this)->getContentParameterHandler().getParameterRange (index);
}

// One parameter for each component, whether or not it can be automated: leaving some out would
// shift the indexes that the other methods pass to getComponentByIndex.
int ScriptBaseMidiProcessor::getNumParameters() const
{
    auto* content = getContent();
    return content != nullptr ? content->getNumComponents() : 0;
}

// JavascriptMidiProcessor ------------------------------------------------------------------------

JavascriptMidiProcessor::JavascriptMidiProcessor (MainController* mc, const juce::String& id)
    : ScriptBaseMidiProcessor (mc, id), JavascriptProcessor (mc)
{
    // Has to come before the first compilation, because registerApiClasses and compileInternal use
    // the content without asking whether it is there.
    createContent();

    // The creation order differs from the index order: the index is what the engine and the
    // snippet list use.
    snippets.ensureStorageAllocated (numCallbacks);

    // OwnedArray::set appends when the index lies past the end. Without these empty slots, a
    // document made out of index order would land in the wrong place.
    for (int i = 0; i < numCallbacks; ++i)
        snippets.add (nullptr);

    auto make = [this] (int index, const char* name, const char* parameters)
    { snippets.set (index, new SnippetDocument (name, parameters)); };

    make (onInit, "onInit", "");
    make (onNoteOn, "onNoteOn", "");
    make (onNoteOff, "onNoteOff", "");
    make (onController, "onController", "");
    make (onControl, "onControl", "number value");
    make (onTimer, "onTimer", "");

    for (const auto* state : { "contentShown", "onInitOpen", "onNoteOnOpen", "onNoteOffOpen", "onControllerOpen",
                               "onTimerOpen", "onControlOpen", "externalPopupShown" })
        editorStateIdentifiers.add (state);

    setEditorState ("contentShown", true);
    setEditorState ("onInitOpen", true);

    // Callbacks still queued for the content's components die with the engine that owns them.
    getAbortBroadcaster().addListener (
        this,
        [] (JavascriptMidiProcessor& m, bool)
        {
            if (auto* content = m.getContent())
                content->cancelPendingCallbacks();
        },
        false);
}

JavascriptMidiProcessor::~JavascriptMidiProcessor()
{
    // The timer and the queued update go first, as both lead back to this module and would
    // otherwise start script work while the objects below are released.
    stopTimer();
    executioner.cancelPendingUpdate();
    getAbortBroadcaster().removeListener (this);
    releaseScriptResources();
    serverObject = nullptr;
    snippets.clear();
    synthObject = nullptr;
    messageObject = nullptr;
    masterReference.clear();
}

bool JavascriptMidiProcessor::makeFrontInterfaceOfContent()
{
    setFrontInterface (true);
    return true;
}

// Setting the flag also starts the content's update dispatcher. Clearing it changes only the flag;
// the dispatcher is not touched here.
void JavascriptMidiProcessor::setFrontInterface (bool shouldBe)
{
    frontInterface = shouldBe;

    if (auto* content = shouldBe ? getContent() : nullptr)
        content->startUpdateDispatcher();
}

juce::ValueTree JavascriptMidiProcessor::exportInterfaceState() const
{
    auto* content = getContent();

    if (content == nullptr)
        return juce::ValueTree ("Content");

    // A host value from the audio thread reaches its control on a later tick, but the host reads
    // it at once: the state holds it, or a restore of this state brings back an older value.
    // Read before the controls: a value applied meanwhile is then in the control's value.
    std::vector<std::pair<juce::String, float>> waiting;

    if (hostParameterOwner != nullptr)
    {
        // The plugin's list may hold parameters of other kinds or of other modules, so only those
        // that are controls of this module are considered.
        for (auto* parameter : hostParameterOwner->getParameters())
        {
            auto* s = dynamic_cast<ScriptedControlAudioParameter*> (parameter);
            auto* c = s != nullptr && s->isControlOf (*this) ? content->getComponentByIndex (s->getComponentIndex())
                                                             : nullptr;

            if (float value = 0.0f; c != nullptr && s->getPendingHostValue (value))
                waiting.emplace_back (c->getName().toString(), value);
        }
    }

    auto state = content->exportAsValueTree();

    // Overwrites the exported value only, not the control's. With a control at 0.2 and a host
    // value of 0.7 waiting, the state says 0.7 while the control stays at 0.2 until its tick. The
    // search covers direct children of the state; a control not found there is skipped.
    for (const auto& [id, value] : waiting)
        if (auto control = state.getChildWithProperty ("id", id); control.isValid())
            control.setProperty ("value", (double) value, nullptr);

    return state;
}

juce::ValueTree JavascriptMidiProcessor::getComponentProperties() const
{
    auto* content = getContent();
    return content != nullptr ? content->getComponentTree() : juce::ValueTree();
}

void JavascriptMidiProcessor::createHostParameters (juce::AudioProcessor& plugin,
                                                    std::vector<std::unique_ptr<juce::AudioProcessorParameter>>& list)
{
    auto* content = getContent();

    // Only the front interface offers parameters to the host, so the script must have claimed that
    // role before this is called.
    if (!frontInterface || content == nullptr)
        return;

    // Remembered so that exportInterfaceState can find the host values still waiting in this
    // plugin's parameters.
    hostParameterOwner = &plugin;

    for (int i = 0; i < content->getNumComponents(); ++i)
    {
        auto* c = content->getComponentByIndex (i);

        // The two indexes differ as soon as a control is passed over. With an empty list and
        // components 0 and 2 qualifying, the parameters get positions 0 and 1 but component
        // indexes 0 and 2. Entries already in the list push the positions further.
        if ((bool) c->getPropertyValue ("isPluginParameter") && c->isAutomatable())
            list.push_back (std::make_unique<ScriptedControlAudioParameter> (*c, &plugin, this, (int) list.size(), i));
    }
}

void JavascriptMidiProcessor::restoreInterfaceState (const juce::ValueTree& v)
{
    // Kept as the values a recompilation brings back.
    setRestoredValues (v.createCopy());

    restoreAllControlsFromPreset (v);
}

void JavascriptMidiProcessor::registerApiClasses()
{
    // Each registration starts without the role, so a script that no longer claims the front
    // interface loses it. Until it is claimed again, createHostParameters adds nothing and
    // usesCustomDataModel says no.
    frontInterface = false;

    auto* engine = getScriptEngine();
    auto* content = getContent();
    // Opens the content's definition before the script can reach it; compileInternal closes it
    // again.
    content->beginInitialization();

    // The debug listing shows the objects in registration order (after the built-in Math).
    messageObject = new ScriptingApi::Message (this);
    // The counted pointer keeps the object alive between its creation here and its registration
    // further down, which lets the creation order differ from the registration order.
    const ApiClass::Ptr engineObject (new ScriptingApi::Engine (this));
    synthObject = new ScriptingApi::Synth (this);
    // Links this compilation's Message to this compilation's Synth. Both are replaced together, so
    // neither refers to the other's predecessor.
    synthObject->setMessageObject (messageObject.get());
    engine->registerApiClass (new ScriptingApi::ModuleIds (synthObject->getOwner()));
    const ApiClass::Ptr sampler (new ScriptingApi::Sampler (this, synthObject->getOwner()));

    engine->registerNativeObject ("Content", juce::var (content));
    engine->registerApiClass (messageObject.get());
    engine->registerApiClass (engineObject.get());

    engine->registerApiClass (new ScriptingApi::Settings (this));
    engine->registerApiClass (new ScriptingApi::FileSystem (this));
    engine->registerApiClass (new ScriptingApi::Threads (this));
    engine->registerApiClass (new ScriptingApi::Date (this));
    auto* server = new ScriptingApi::Server (this);
    serverObject = server;
    engine->registerApiClass (server);
    engine->registerApiClass (ScriptingConsole::createForModule (*this, *this));
    engine->registerApiClass (new ScriptingApi::Colours());

    engine->registerApiClass (synthObject.get());
    engine->registerApiClass (sampler.get());
    registerLibraryLoader();
    engine->registerNativeObject ("Buffer", juce::var (new VariantBuffer::Factory()));
}

bool JavascriptMidiProcessor::usesCustomDataModel() const
{
    auto* mc = getMainControllerOfContent();
    return frontInterface && mc != nullptr && hostOf (mc)->getUserPresetHandler().isUsingCustomDataModel();
}

JavascriptProcessor::SnippetResult JavascriptMidiProcessor::compileInternal()
{
    auto r = JavascriptProcessor::compileInternal();
    // The result is not looked at first: the definition is closed after a failed compilation too.
    getContent()->endInitialization();
    return r;
}

// Events -----------------------------------------------------------------------------------------

void JavascriptMidiProcessor::processEvent (VezuEvent& e)
{
    // A deferred script sees the event later and cannot change it, so the event goes on through
    // the chain as it came.
    if (deferred)
    {
        if (!executioner.push (e))
            droppedEvents.fetch_add (1, std::memory_order_relaxed);

        // Triggered even when the queue was full, because the update is also what reports the
        // dropped events.
        executioner.triggerAsyncUpdate();
        return;
    }

    const AudioDebugLog::ScopedPerformanceCheck check (AudioDebugLog::ScriptMidiEventCallback, this);

    // Nothing runs before the first compilation made the script objects.
    if (synthObject == nullptr)
        return;

    // Passing the event a second time as the writable one lets the script change it in place.
    runScriptCallbacks (e, &e);
}

void JavascriptMidiProcessor::runCallback (int index)
{
    if (!snippets[index]->isSnippetActive())
        return;

    if (auto* engine = getScriptEngine())
    {
        // The engine writes the outcome into this copy, and storing it back makes a failure
        // visible to lastResultWasOk, which holds back later timer callbacks.
        auto r = getLastResult();
        engine->executeCallback (index, &r);
        setLastResult (r);
    }
}

void JavascriptMidiProcessor::runScriptCallbacks (VezuEvent& e, VezuEvent* writable)
{
    // The event is current only while its callbacks run; outside them Message reads nothing.
    auto* previous = currentEvent;
    // Message's two pointers are saved apart from currentEvent, as a deferred event is readable
    // but has no writable side. The previous values are put back rather than null, so a run nested
    // in another callback leaves the outer event current.
    auto* previousWritable = messageObject != nullptr ? messageObject->getWritableEvent() : nullptr;
    auto* previousReadable = messageObject != nullptr ? messageObject->getReadableEvent() : nullptr;
    currentEvent = &e;

    if (messageObject != nullptr)
        messageObject->setMessage (writable, &e);

    runCallbacksForEvent (e);

    if (messageObject != nullptr)
        messageObject->setMessage (previousWritable, previousReadable);

    currentEvent = previous;
}

// Needs synthObject to exist; processEvent and the deferred job both check it before they come
// here.
void JavascriptMidiProcessor::runCallbacksForEvent (VezuEvent& e)
{
    if (e.isAllNotesOff())
    {
        // All notes off runs no script callback. It only updates the key state and tells Message.
        synthObject->updateKeyState (e);

        if (messageObject != nullptr)
            messageObject->onAllNotesOff();

        return;
    }

    if (auto* engine = getScriptEngine())
        engine->setCallbackTimeLimit (callbackSeconds);

    // Comes before the callback, so a script that asks for the held keys in onNoteOn or onNoteOff
    // finds this event already counted.
    synthObject->updateKeyState (e);

    switch (e.getType())
    {
    case VezuEvent::Type::NoteOn:
        runCallback (onNoteOn);
        break;
    case VezuEvent::Type::NoteOff:
        runCallback (onNoteOff);
        break;
    case VezuEvent::Type::Controller:
        // Controller 64 is the sustain pedal in MIDI. Its state is set before onController runs,
        // so the script reads the new one.
        if (e.getControllerNumber() == 64)
            synthObject->setSustainPedal (e.getValue() > 64);

        runCallback (onController);
        break;
    case VezuEvent::Type::PitchBend:
    case VezuEvent::Type::Aftertouch:
    case VezuEvent::Type::ProgramChange:
        // These types have no callbacks of their own and share onController with the controller
        // events.
        runCallback (onController);
        break;
    case VezuEvent::Type::TimerEvent:
        // A timer event carries the index of its module in the channel field: one with channel 2
        // runs onTimer only in the module whose index is 2. Marking it ignored afterwards keeps it
        // from being handled a second time.
        if (!e.isIgnored() && e.getChannel() == getIndex())
        {
            runTimerCallback();
            e.setIgnored (true);
        }
        break;
    default:
        break;
    }
}

void JavascriptMidiProcessor::runTimerCallback()
{
    // The compiled callback decides, not the editor's text: a script run straight into the
    // engine (as the script runner does) defines onTimer without any snippet.
    auto* engine = getScriptEngine();

    // Unlike the event callbacks, the timer stays quiet after any failure until a later result is
    // good again.
    if (isBypassed() || engine == nullptr || !engine->isCallbackDefined (onTimer) || !lastResultWasOk())
        return;

    // Set here as well because timerCallback arrives without passing through runCallbacksForEvent.
    engine->setCallbackTimeLimit (callbackSeconds);
    auto r = getLastResult();
    engine->executeCallback (onTimer, &r);
    setLastResult (r);
}

// Deferred mode ----------------------------------------------------------------------------------

void JavascriptMidiProcessor::setDeferred (bool shouldBeDeferred)
{
    // The flag changes first, so later events already take the new path. Then the timer of the
    // mode being left is stopped: the synth's when deferring, the module's own when going back.
    // The other timer is not started here.
    deferred = shouldBeDeferred;

    if (shouldBeDeferred)
    {
        // A module without an owner synth or with a negative index has no synth timer to stop.
        if (auto* synth = getOwnerSynth(); synth != nullptr && getIndex() >= 0)
            synth->stopSynthTimer (getIndex());
    }
    else
    {
        stopTimer();
    }
}

bool JavascriptMidiProcessor::DeferredExecutioner::push (const VezuEvent& e) noexcept
{
    // False means the queue had no room; processEvent then counts the event as dropped.
    return events.push (e);
}

void JavascriptMidiProcessor::DeferredExecutioner::handleAsyncUpdate()
{
    VezuEvent e;

    // Several triggers can merge into one update, so the queue is emptied completely. Ignored and
    // artificial events are taken out without reaching the script. The drop count is then read and
    // zeroed in one atomic step, so a drop that happens in between shows up in the next report
    // instead of being lost.
    while (events.pop (e))
        if (!e.isIgnored() && !e.isArtificial())
            owner.runDeferredEvent (e);

    // Events beyond the room were lost on the audio thread: say how many. Dropped without a word,
    // notes and controller moves would vanish from the script with nothing to tell why.
    if (const auto dropped = owner.droppedEvents.exchange (0); dropped > 0)
        hostOf (owner.getScriptMainController())
            ->writeToConsole (juce::String (dropped) + " deferred MIDI events were dropped: more than " +
                                  juce::String (deferredQueueRoom) + " arrived between two updates",
                              CodeHandler::Error, &owner);
}

void JavascriptMidiProcessor::runDeferredEvent (const VezuEvent& e)
{
    // The job holds the event by value, since the caller's variable is overwritten by the next
    // event before the job need have run.
    hostOf (getScriptMainController())
        ->getJavascriptThreadPool()
        .addJob (JavascriptThreadPool::Task::HighPriorityCallback, this,
                 [e] (JavascriptProcessor* p)
                 {
                     // The cast holds because the job was added with this module as its processor.
                     // The script objects are checked when the job runs, not when it is queued.
                     auto* m = static_cast<JavascriptMidiProcessor*> (p);

                     if (m->synthObject != nullptr)
                     {
                         // Read-only: the event has left the audio
                         // thread's buffer already.
                         auto copy = e;
                         m->runScriptCallbacks (copy, nullptr);
                     }

                     return m->getLastResult();
                 });
}

// A job of the scripting thread rather than the call on the message thread that the module's
// description gives: run from the timer, the script would run beside the scripting thread
// without the "ScriptLock" that the thread's jobs hold, two threads in one engine.
void JavascriptMidiProcessor::timerCallback()
{
    hostOf (getScriptMainController())
        ->getJavascriptThreadPool()
        .addJob (JavascriptThreadPool::Task::HighPriorityCallback, this,
                 [] (JavascriptProcessor* p)
                 {
                     auto* m = static_cast<JavascriptMidiProcessor*> (p);

                     // A failure the timer did not cause is not reported again at every tick.
                     if (!m->lastResultWasOk())
                         return juce::Result::ok();

                     // Bypass and the presence of onTimer are checked inside, at the time the job
                     // runs, so a module bypassed after the tick does not call its script.
                     m->runTimerCallback();
                     return m->getLastResult();
                 });
}

void JavascriptMidiProcessor::suspendStateChanged (bool shouldBeSuspended)
{
    ProcessorWithScriptingContent::suspendStateChanged (shouldBeSuspended);
    // The executioner holds the timer of the deferred mode, which the content's own suspension
    // does not cover, so it is suspended and resumed here.
    executioner.getTimer().suspendTimer (shouldBeSuspended);
}

// State ------------------------------------------------------------------------------------------

juce::ValueTree JavascriptMidiProcessor::exportAsValueTree() const
{
    // The base class creates the tree; the content and the script state are then added to it in
    // this order.
    auto v = MidiProcessor::exportAsValueTree();
    saveContent (v);
    saveScriptState (v);
    return v;
}

void JavascriptMidiProcessor::restoreFromValueTree (const juce::ValueTree& v)
{
    // The script state comes before the module's own state, and the content comes last so that its
    // values are applied over what the two earlier steps set.
    restoreScriptState (v);
    MidiProcessor::restoreFromValueTree (v);
    restoreContent (v);
}

} // namespace vezu
