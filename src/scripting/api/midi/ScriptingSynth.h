// The "Synth" API class of a script MIDI processor: the keys held down and the sustain pedal,
// the events a script generates for its owner synth (note-ons with fresh event ids, note-offs,
// fades, controllers, attached notes), the timer of the owner synth or, in deferred mode, of the
// message thread, references to the modules below the owner and a few synth settings.
//
// Threads: the owner's MIDI chain and the event id table belong to the audio thread. A call from
// any other thread (deferred callbacks on the scripting thread, the message-thread timer, onInit)
// only reserves its note-on id there and queues the rest; the audio thread carries it out at the
// start of the owner chain's next block (addQueuedEvents).
#pragma once

#include "scripting/api/core/ScriptReports.h"

#include "runtime/events/VezuEvent.h"
#include "runtime/realtime/LockfreeQueue.h"
#include "runtime/scripting/ConstScriptingObject.h"

#include <atomic>
#include <functional>

namespace vezu
{
class JavascriptMidiProcessor;
class JavascriptProcessor;
class MainController;
class ProcessorWithScriptingContent;
class ScriptBaseMidiProcessor;
class EventIdHandler;
class MidiProcessorChain;
class Processor;
class ModulatorSynth;
class ModulatorChain;
class Chain;
} // namespace vezu

namespace vezu::ScriptingApi
{
class Message;

class Synth final : public ScriptingObject, public ApiClass
{
public:
    /** Fade times count in 14 bits: longer ones are held at this. */
    static constexpr int maxFadeTimeMs = 16383;

    /** Calls from other threads that wait for the audio thread: room for 1023. */
    static constexpr int queueRoom = 1023;

    /** Without a processor every event method does nothing and gives its failure result. */
    explicit Synth (JavascriptMidiProcessor* processor = nullptr);

    /** The Synth object of a compiled MIDI processor: no script engine and no deferred mode. */
    explicit Synth (ScriptBaseMidiProcessor* processor);

    /** The Synth object of a script modulator: module references below the synth that holds it,
        its settings and the interface keyboard; being no MIDI processor, it makes no events and
        runs no timer (those methods give their failure results). */
    Synth (JavascriptProcessor* script, ProcessorWithScriptingContent* content, Processor* module, Message* message);

    juce::Identifier getObjectTypeName() const override;

    /** Audio thread (or the scripting thread in deferred mode): counts an event that is not
        artificial. A note-on marks its key and adds one, a note-off unmarks it and takes one
        (never below 0), an all-notes-off clears everything; controller 64 sets the pedal. */
    void updateKeyState (const VezuEvent& e) noexcept;

    /** All keys up, count 0. */
    void clearPressedKeys() noexcept;

    int getNumPressedKeys() const noexcept { return numPressedKeys.load(); }
    bool isKeyDown (int noteNumber) const noexcept;

    void setSustainPedal (bool isDown) noexcept { sustainState.store (isDown); }
    bool isSustainPedalDown() const noexcept { return sustainState.load(); }

    // Generated events: the thread of the calling callback (the audio thread for MIDI
    // callbacks). Each gives -1 (ids), false or nothing when a check fails.

    int addNoteOn (int channel, int noteNumber, int velocity, int timeStampSamples, int startOffset = 0);
    void addNoteOff (int channel, int noteNumber, int timeStampSamples);
    void noteOffDelayedByEventId (int eventId, int timestamp);
    void addVolumeFade (int eventId, int fadeTimeMilliseconds, int targetVolume);
    void addPitchFade (int eventId, int fadeTimeMilliseconds, int coarse, int fine);
    void addController (int channel, int number, int value, int timeStampSamples);
    bool attachNote (int originalNoteId, int artificialNoteId);
    void setFixNoteOnAfterNoteOff (bool shouldBeFixed);
    bool isArtificialEventActive (int eventId) const;

    /** Adds a copy of a message holder's event, flagged artificial, at the timestamp it holds. A
        note-on gets a new id (returned); a note-off without id takes the last artificial note-on
        of its channel and note, and gives its timestamp; other events give 0, as every failure. */
    int addMessageFromHolder (const juce::var& holder);

    /** Like addController on channel 1 at the current timestamp, not flagged artificial. */
    void sendController (int number, int value);

    /** The on-screen keyboard's input: channel held at 1 ... 16, velocity at 127 (any thread). */
    void playNoteFromUI (int channel, int noteNumber, int velocity);
    void noteOffFromUI (int channel, int noteNumber);

    /** Audio thread, at the start of each block of the owner's MIDI chain: carries out the calls
        that other threads queued, in their order. */
    void addQueuedEvents() noexcept;

    /** Calls from other threads that found the queue full (and were dropped). */
    int getNumDroppedCalls() const noexcept { return droppedCalls.load(); }

    // Module references: the owner synth's subtree, root first and depth first.

    /** The first module of the subtree with that id that the test accepts; null when none or,
        for onInit-only getters, when called after onInit (reported with the getter's name). */
    Processor* findModule (const juce::String& id, const std::function<bool (Processor*)>& isKind,
                           const char* onInitOnlyName, bool reportMissing = true) const;

    /** The first module of the whole tree with that id when it passes the test; otherwise null,
        reported as not found or with wrongTypeText. */
    Processor* findInWholeTree (const juce::String& id, const std::function<bool (Processor*)>& isKind,
                                const juce::String& wrongTypeText) const;

    /** The ids of the subtree's modules (the calling one left out) of that display name. */
    juce::var getIdList (const juce::String& typeName) const;

    /** The effects below the owner, or the modulators of the whole tree, whose id contains a
        match of the pattern (an invalid one matches nothing), in search order. */
    juce::Array<Processor*> findAllMatching (const juce::String& pattern, bool effectsBelowOwner) const;

    /** The owner's child synths when it is a chain; -1 (reported) otherwise. */
    int getNumChildSynths() const;
    Processor* getChildSynthByIndex (int index) const;

    /** The module tree helper's insertion and removal on behalf of this script. */
    Processor* addModule (Chain* chain, const juce::String& type, const juce::String& id, int index);
    bool removeModule (Processor* module);

    /** 1: the owner's gain modulation chain, 2: its pitch modulation chain; reports other ids. */
    ModulatorChain* getModulatorChain (int chainId) const;

    /** Attribute -12 is the intensity (semitones on the pitch chain), -13 the bypass state. */
    void setModulatorAttribute (int chainId, int modulatorIndex, int attributeIndex, float value);
    int getModulatorIndex (int chainId, const juce::String& id) const;

    /** Macro 1 ... 8 of the owner when it is the main chain. */
    void setMacroControl (int macroIndex, float value);

    /** An index below 0 is voice 0; one past the voices does nothing. */
    void setVoiceValue (int voiceIndex, double value, bool isPitch);

    /** A failed check hands its text here, in parts. The report neither stops the call nor
        shows in the plug-in; the text is built only for a development reader (never on the
        audio thread). */
    template <typename... Parts> void reportScriptError (const Parts&... parts) const
    {
        ScriptReports::report (getScriptProcessor(), parts...);
    }

    // Timer: the owner synth's slot, or the message-thread timer once callbacks are deferred.
    void startTimer (double seconds);
    void stopTimer();
    bool isTimerRunning() const;
    double getTimerInterval() const;

    /** Sets the owner's attribute (change notification); nothing without an owner. */
    void setOwnerAttribute (int index, float value);
    float getOwnerAttribute (int index) const;

    /** 0, 1, 2, 4, 8, 16 or 32 clock ticks per four quarter notes (0 = off); other values report. */
    void setClockSpeed (int clockSpeed);

    /** Whether the script runs its onInit now (the onInit-only getters work only then). */
    bool isInOnInit() const;

    /** The owner as a ModulatorSynth; null without one. */
    ModulatorSynth* getOwner() const;

    /** (Re)starts the 30 ms timer that delivers the interface's component updates; from another
        thread it is restarted on the message thread. */
    void restartUpdateDispatcher() const;
    JavascriptMidiProcessor* getProcessor() const noexcept { return scriptProcessor; }

    /** The Message object of the same processor: the note-ons made here are its notes' artificial
        note-ons too. */
    void setMessageObject (Message* m) noexcept { messageObject = m; }

private:
    void registerMethods();

    struct QueuedCall
    {
        enum class Kind : juce::uint8
        {
            add,            // through the chain's note-off check
            addUnchecked,   // straight into the list (pitch fades)
            storeNoteOn,    // a note-on whose id was reserved
            noteOffForNote, // takes the id of the note's last artificial note-on
            noteOffForId,   // delay: the note-off's delay in samples
            endAfterFade,   // the note-off of a fade to -100 dB, at the event's timestamp
            attach          // event id: the leading note, delay: the attached one
        };

        Kind kind = Kind::add;
        VezuEvent e;
        int delay = 0;
    };

    /** The event goes to the audio thread: at once on it, queued from anywhere else; false
        when the queue was full and the call is dropped. */
    bool post (QueuedCall::Kind kind, const VezuEvent& e, int delay = 0);
    void run (const QueuedCall& c) noexcept;
    void noteOffForId (juce::uint16 id, int timestamp, int base) noexcept;
    void endNoteAfterFade (juce::uint16 id, int timestamp) noexcept;

    MidiProcessorChain* getChain() const;
    EventIdHandler* getIdHandler() const;

    /** The timestamp of the event whose callback runs now, 0 outside one. */
    int getCurrentTimestamp() const;
    bool isOnAudioThread() const;
    void queue (const VezuEvent& e);

    /** Gives an artificial note-on its id, sends it and tells the Message object; the id. */
    int sendArtificialNoteOn (VezuEvent& e, EventIdHandler& handler, bool onAudioThread);

    /** Reports the first bad argument of a fade call; false when there is one. */
    bool checkFadeArguments (int eventId, int fadeTimeMilliseconds);

    /** The module's main controller; null without a module. */
    MainController* getModuleMainController() const;

    ScriptBaseMidiProcessor* const midiProcessor;   // null for a modulator
    JavascriptMidiProcessor* const scriptProcessor; // null for a compiled processor and a modulator
    Processor* const module;                        // the module as a Processor, whatever its kind
    ProcessorWithScriptingContent* const contentModule;
    JavascriptProcessor* const scriptModule; // the module's script engine holder, when it has one
    juce::WeakReference<Message> messageObject;
    std::atomic<int> numPressedKeys{ 0 };
    std::atomic<bool> sustainState{ false };
    std::atomic<bool> keysDown[128] = {};

    // Producers (any thread but the audio thread) take turns; the audio thread never waits.
    juce::SpinLock producerLock;
    LockfreeQueue<QueuedCall> calls{ (queueRoom + 1) / 2 }; // holds queueRoom
    std::atomic<int> droppedCalls{ 0 };
};

} // namespace vezu::ScriptingApi
