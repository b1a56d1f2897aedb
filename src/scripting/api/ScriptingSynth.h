// The "Synth" API class of a script MIDI processor: the keys held down and the sustain pedal,
// the events a script generates for its owner synth (note-ons with fresh event ids, note-offs,
// fades, controllers, attached notes) and the timer of the owner synth or, in deferred mode,
// of the message thread.
#pragma once

#include "runtime/events/VezuEvent.h"
#include "runtime/scripting/ConstScriptingObject.h"

#include <atomic>
#include <functional>

namespace vezu
{
class JavascriptMidiProcessor;
class EventIdHandler;
class MidiProcessorChain;
class Processor;
} // namespace vezu

namespace vezu::ScriptingApi
{

class Synth final : public ScriptingObject, public ApiClass
{
public:
    /** Fade times count in 14 bits: longer ones are held at this. */
    static constexpr int maxFadeTimeMs = 16383;

    /** Without a processor every event method does nothing and gives its failure result. */
    explicit Synth (JavascriptMidiProcessor* processor = nullptr);

    juce::Identifier getObjectTypeName() const override;

    /** Audio thread (or the scripting thread in deferred mode): counts an event that is not
        artificial. A note-on marks its key and adds one, a note-off unmarks it and takes one
        (never below 0), an all-notes-off clears everything; controller 64 sets the pedal. */
    void handleNoteCounter (const VezuEvent& e) noexcept;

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

    // Module references: the owner synth's subtree, root first and depth first.

    /** The first module of the subtree with that id that the test accepts; null when none or,
        for onInit-only getters, when called after onInit (reported with the getter's name). */
    Processor* findModule (const juce::String& id, const std::function<bool (Processor*)>& isKind,
                           const char* onInitOnlyName) const;

    /** The ids of the subtree's modules (the calling one left out) of that display name. */
    juce::var getIdList (const juce::String& typeName) const;

    /** Console error text, tagged with the module. */
    void reportScriptError (const juce::String& message) const;

    // Timer: the owner synth's slot, or the message-thread timer once callbacks are deferred.
    void startTimer (double seconds);
    void stopTimer();
    bool isTimerRunning() const;
    double getTimerInterval() const;

private:
    MidiProcessorChain* getChain() const;
    EventIdHandler* getIdHandler() const;

    /** The timestamp of the event whose callback runs now, 0 outside one. */
    int getCurrentTimestamp() const;
    bool isOnAudioThread() const;
    void queue (const VezuEvent& e);

    JavascriptMidiProcessor* const midiProcessor;
    std::atomic<int> numPressedKeys{ 0 };
    std::atomic<bool> sustainState{ false };
    std::atomic<bool> keysDown[128] = {};
};

} // namespace vezu::ScriptingApi
