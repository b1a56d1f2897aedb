// The base of the built-in MIDI processors: modules that behave like a script MIDI processor (an
// interface content, MIDI callbacks, a control callback) whose callbacks are compiled member
// functions. They call the same API objects scripts do (Message, Synth, Engine, Console, Sampler),
// natively.
//
// Threads: the MIDI callbacks run on the audio thread while the event passes through the chain;
// onControl runs on the thread that changes the control (message or loading thread); onInit runs
// where the module is created or restored. No script engine and no scripting thread take part.
#pragma once

#include "processors/data/ProcessorWithExternalData.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/engine/ScriptingConsole.h"
#include "scripting/api/midi/ScriptingMessage.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/api/midi/ScriptingSynth.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace vezu
{

class HardcodedScriptProcessor : public ScriptBaseMidiProcessor, public ProcessorWithDynamicExternalData
{
public:
    HardcodedScriptProcessor (MainController* mc, const juce::String& id, ModulatorSynth* ownerSynth);
    ~HardcodedScriptProcessor() override;

    /** What the factory does after construction: onInit, then the parameter slots. */
    virtual void initialise();

    /** Audio thread: the event goes to the callback of its type. */
    void processEvent (VezuEvent& e) override;

    /** Audio thread: the Synth calls made on other threads reach the chain. */
    void addEventsQueuedElsewhere() noexcept override { synthObject->addQueuedEvents(); }

    /** Runs onControl at once on the calling thread. */
    void controlCallback (ScriptComponent* component, const juce::var& value) override;
    int getControlCallbackIndex() const override { return 5; }

    /** The position in the parameter identifiers (not the component index). */
    int getParameterIndexForIdentifier (const juce::Identifier& id) const override;

    juce::ValueTree exportAsValueTree() const override;

    /** Bypass and children, onInit again (finding its components by name), the control values,
        then every control's value once to onControl. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    ScriptingApi::Message& getMessageObject() noexcept { return *messageObject; }
    ScriptingApi::Synth& getSynthObject() noexcept { return *synthObject; }
    ScriptingApi::Engine& getEngineObject() noexcept { return *engineObject; }

protected:
    /** The parameter identifiers: every component's name, in component order. */
    virtual void updateParameterSlots();

    virtual void onInit() {}
    virtual void onNoteOn() {}
    virtual void onNoteOff() {}

    /** Controllers, pitch bend and aftertouch. */
    virtual void onController() {}

    /** A timer event of this processor's slot; the offset is the event's timestamp. */
    virtual void onTimer (int /*offset*/) {}
    virtual void onControl (ScriptComponent* /*component*/, const juce::var& /*value*/) {}
    virtual void onAllNotesOff() {}

    /** onInit with the content open for components (an existing name is found again). */
    void runOnInit();

    /** Content.addKnob and its kin: the component of that name (found again on a later run), or
        a thrown text when it cannot be made. */
    template <class T = ScriptComponent> T* addComponent (const char* type, const char* name, int x, int y)
    {
        if (auto* c = dynamic_cast<T*> (content->addComponent (type, name, x, y)))
            return c;

        throw juce::String ("cannot create the component ") + name;
    }

    /** Audio thread: Message.ignoreEvent(true). */
    void ignoreEvent() noexcept { messageObject->ignoreEvent (true); }

    /** The MPE settings of the main controller (null without one). */
    MidiControllerAutomationHandler::MPEData* getMPEData() const noexcept;

    /** The event whose callback runs now (null outside one). */
    VezuEvent* getEvent() const noexcept { return currentEvent; }

    ScriptingApi::Content* content = nullptr;

    // Made in this order and released in reverse: the synth object points to the message object.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Message> messageObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> synthObject;
    juce::ReferenceCountedObjectPtr<ScriptingConsole> consoleObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Engine> engineObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Sampler> samplerObject;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HardcodedScriptProcessor)
};

/** Registers the eight built-in MIDI processor types for the MIDI processor factory. Any
    thread, before the first module tree is restored. */
void registerHardcodedScriptTypes();

} // namespace vezu
