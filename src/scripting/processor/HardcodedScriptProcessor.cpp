/*
 * Runs compiled callbacks in the place of a script's. The constructor creates the content and the
 * API objects, and initialise() lets onInit add components before their names become parameters.
 * For each event, processEvent() points the shared message object at it, picks a callback by type
 * and then puts the former event back. A thrown juce::String ends only the callback that threw it.
 */
#include "scripting/processor/HardcodedScriptProcessor.h"

#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "processors/synth/ModulatorSynth.h"

namespace vezu
{

HardcodedScriptProcessor::HardcodedScriptProcessor (MainController* mc, const juce::String& id, ModulatorSynth* owner)
    : ScriptBaseMidiProcessor (mc, id), ProcessorWithDynamicExternalData (hostOf (mc))
{
    createContent();
    content = getContent();

    messageObject = new ScriptingApi::Message (mc);
    synthObject = new ScriptingApi::Synth (static_cast<ScriptBaseMidiProcessor*> (this));
    synthObject->setMessageObject (messageObject.get());

    // The console callback holds only a weak reference, so text that arrives after the processor
    // is gone is dropped.
    juce::WeakReference<Processor> self (this);
    consoleObject = new ScriptingConsole (
        [mc, self] (const juce::String& text)
        {
            if (auto* p = self.get(); p != nullptr && mc != nullptr)
                hostOf (mc)->writeToConsole (text, CodeHandler::Normal, p);
        });

    engineObject = new ScriptingApi::Engine (mc, this);

    // Bound to the owner when it is a sampler, to none otherwise.
    samplerObject = new ScriptingApi::Sampler (nullptr, owner);

    setExecuting (false);
}

HardcodedScriptProcessor::~HardcodedScriptProcessor()
{
    if (content != nullptr)
        content->clearComponents();
}

void HardcodedScriptProcessor::initialise()
{
    // onInit must come first, because the slots are built from the components it adds.
    runOnInit();
    updateParameterSlots();
}

void HardcodedScriptProcessor::runOnInit()
{
    content->beginInitialization();

    try
    {
        onInit();
    }
    catch (const juce::String&)
    {
        // a refused component call ends onInit as it would a script's
    }

    // Reached after a thrown text as well, so the content does not stay open; components added
    // before the throw remain.
    content->endInitialization();
}

void HardcodedScriptProcessor::updateParameterSlots()
{
    // Rebuilt from empty, so a repeated call does not append the names twice.
    parameterNames.clearQuick();

    for (int i = 0; i < content->getNumComponents(); ++i)
        parameterNames.add (content->getComponentByIndex (i)->getName());

    updateNumAttributes (content->getNumComponents());
}

MidiControllerAutomationHandler::MPEData* HardcodedScriptProcessor::getMPEData() const noexcept
{
    auto* mc = getMainControllerOfContent();
    auto* handler = mc != nullptr ? hostOf (mc)->getMidiAutomationHandler() : nullptr;
    return handler != nullptr ? &handler->getMPEData() : nullptr;
}

int HardcodedScriptProcessor::getParameterIndexForIdentifier (const juce::Identifier& id) const
{
    return id.isValid() ? Processor::getParameterIndexForIdentifier (id) : -1;
}

// Events -----------------------------------------------------------------------------------------

void HardcodedScriptProcessor::processEvent (VezuEvent& e)
{
    // Kept for nested calls: an event processed from within a callback hands the outer event back
    // at the end. For an outermost call this is null.
    auto* previous = currentEvent;
    currentEvent = &e;
    messageObject->setMessage (&e, &e);
    messageObject->ignoreEvent (false);
    // Done before the callback, so that the key state already includes this event when onNoteOn or
    // onNoteOff runs.
    synthObject->updateKeyState (e);

    try
    {
        switch (e.getType())
        {
        case VezuEvent::Type::NoteOn:
            onNoteOn();
            break;
        case VezuEvent::Type::NoteOff:
            onNoteOff();
            break;
        case VezuEvent::Type::Controller:
        case VezuEvent::Type::PitchBend:
        case VezuEvent::Type::Aftertouch:
            onController();
            break;
        case VezuEvent::Type::AllNotesOff:
            onAllNotesOff();
            break;
        case VezuEvent::Type::TimerEvent:
            // A timer event carries the slot index in its channel: the processor at index 2 takes
            // channel 2 and leaves channel 3 untouched for others.
            if (e.getChannel() == getIndex())
            {
                // Keeps the low 28 bits, so the offset is never negative as an int: 0x10000005
                // gives 5.
                onTimer ((int) (e.getTimeStamp() & 0x0FFFFFFF));
                e.setIgnored (true);
            }
            break;
        default:
            break;
        }
    }
    catch (const juce::String&)
    {
        // the callback ends; the next event is processed as usual
    }

    messageObject->setMessage (previous, previous);
    currentEvent = previous;
}

void HardcodedScriptProcessor::controlCallback (ScriptComponent* component, const juce::var& value)
{
    if (component == nullptr)
        return;

    try
    {
        onControl (component, value);
    }
    catch (const juce::String&)
    {
        // as a script's control callback that throws
    }
}

// State ------------------------------------------------------------------------------------------

juce::ValueTree HardcodedScriptProcessor::exportAsValueTree() const
{
    auto v = MidiProcessor::exportAsValueTree();
    saveContent (v);
    return v;
}

void HardcodedScriptProcessor::restoreFromValueTree (const juce::ValueTree& v)
{
    MidiProcessor::restoreFromValueTree (v);
    // The components must exist before restoreContent() can give them their saved values.
    runOnInit();
    restoreContent (v);

    for (int i = 0; i < content->getNumComponents(); ++i)
    {
        auto* c = content->getComponentByIndex (i);
        // Members that onControl derives from a control, such as a channel number, would otherwise
        // keep their old values after a restore.
        controlCallback (c, c->getValue());
    }
}

} // namespace vezu
