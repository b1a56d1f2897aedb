#include "scripting/api/midi/ScriptingSynth.h"
#include "control/ModuleHost.h"
#include "scripting/api/midi/ScriptingMessage.h"
#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/synth/ModulatorSynth.h"
#include "runtime/events/EventIdHandler.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace vezu::ScriptingApi
{

Synth::Synth (JavascriptMidiProcessor* processor)
    : ScriptingObject (processor), ApiClass (0), midiProcessor (processor), scriptProcessor (processor),
      module (processor), contentModule (processor), scriptModule (processor)
{
    registerMethods();
}

Synth::Synth (ScriptBaseMidiProcessor* processor)
    : ScriptingObject (nullptr), ApiClass (0), midiProcessor (processor), scriptProcessor (nullptr), module (processor),
      contentModule (processor), scriptModule (nullptr)
{
    registerMethods();
}

Synth::Synth (JavascriptProcessor* script, ProcessorWithScriptingContent* content, Processor* m, Message* message)
    : ScriptingObject (script), ApiClass (0), midiProcessor (nullptr), scriptProcessor (nullptr), module (m),
      contentModule (content), scriptModule (script), messageObject (message)
{
    registerMethods();
}

MainController* Synth::getModuleMainController() const
{
    return contentModule != nullptr ? contentModule->getMainControllerOfContent() : nullptr;
}

juce::Identifier Synth::getObjectTypeName() const
{
    static const juce::Identifier id ("Synth");
    return id;
}

// Key state ---------------------------------------------------------------------------------------

void Synth::handleNoteCounter (const VezuEvent& e) noexcept
{
    // Artificial events count neither: the Synth namespace's own description keeps the key state
    // from non-artificial events; the note counter's summary skips only ignored ones.
    if (e.isIgnored() || e.isArtificial())
        return;

    if (e.isAllNotesOff())
    {
        clearPressedKeys();
        return;
    }

    const auto note = e.getNoteNumber();

    if (e.isNoteOn())
    {
        ++numPressedKeys;

        if (juce::isPositiveAndBelow (note, 128))
            keysDown[note].store (true);
    }
    else if (e.isNoteOff())
    {
        auto n = numPressedKeys.load();

        while (n > 0 && !numPressedKeys.compare_exchange_weak (n, n - 1))
        {
        }

        if (juce::isPositiveAndBelow (note, 128))
            keysDown[note].store (false);
    }
}

void Synth::clearPressedKeys() noexcept
{
    numPressedKeys.store (0);

    for (auto& k : keysDown)
        k.store (false);
}

bool Synth::isKeyDown (int noteNumber) const noexcept
{
    return juce::isPositiveAndBelow (noteNumber, 128) && keysDown[noteNumber].load();
}

// Generated events --------------------------------------------------------------------------------

MidiProcessorChain* Synth::getChain() const
{
    auto* owner = midiProcessor != nullptr ? midiProcessor->getOwnerSynth() : nullptr;
    return owner != nullptr ? owner->getMidiProcessorChain() : nullptr;
}

EventIdHandler* Synth::getIdHandler() const
{
    auto* mc = getModuleMainController();
    return mc != nullptr ? &hostOf (mc)->getEventIdHandler() : nullptr;
}

int Synth::getCurrentTimestamp() const
{
    auto* e = midiProcessor != nullptr ? midiProcessor->getCurrentEvent() : nullptr;
    return e != nullptr ? (int) (e->getTimeStamp() & 0x0FFFFFFF) : 0;
}

bool Synth::isOnAudioThread() const
{
    auto* mc = getModuleMainController();
    return mc != nullptr && hostOf (mc)->getCurrentThread() == KillStateTypes::AudioThread;
}

void Synth::queue (const VezuEvent& e)
{
    post (QueuedCall::Kind::add, e);
}

bool Synth::post (QueuedCall::Kind kind, const VezuEvent& e, int delay)
{
    if (isOnAudioThread())
    {
        run ({ kind, e, delay });
        return true;
    }

    const juce::SpinLock::ScopedLockType sl (producerLock);

    if (calls.push ({ kind, e, delay }))
        return true;

    droppedCalls.fetch_add (1, std::memory_order_relaxed);
    return false;
}

void Synth::addQueuedEvents() noexcept
{
    auto* chain = getChain();

    // Only what was there when the block started, and only while the chain's list has room
    // (each call adds at most one event): the rest waits for the next block.
    QueuedCall c;

    for (auto n = calls.getNumReady(); n > 0; --n)
    {
        if (chain == nullptr || chain->getFutureEvents().isFull() || !calls.pop (c))
            return;

        run (c);
    }
}

void Synth::run (const QueuedCall& c) noexcept
{
    auto* chain = getChain();
    auto* handler = getIdHandler();

    if (chain == nullptr || handler == nullptr)
        return;

    auto e = c.e;

    switch (c.kind)
    {
    case QueuedCall::Kind::add:
        chain->addFutureEvent (e);
        break;
    case QueuedCall::Kind::addUnchecked:
        chain->getFutureEvents().addEvent (e);
        break;
    case QueuedCall::Kind::storeNoteOn:
        handler->storeArtificialEvent (e);
        chain->addFutureEvent (e);
        break;
    case QueuedCall::Kind::noteOffForNote:
        e.setEventId (handler->getEventIdForNoteOff (e));
        chain->addFutureEvent (e);
        break;
    case QueuedCall::Kind::noteOffForId:
        noteOffForId (e.getEventId(), c.delay, (int) (e.getTimeStamp() & 0x0FFFFFFF));
        break;
    case QueuedCall::Kind::endAfterFade:
        endNoteAfterFade (e.getEventId(), (int) e.getTimeStamp());
        break;
    case QueuedCall::Kind::attach:
        chain->attachNote (e.getEventId(), (juce::uint16) c.delay);
        break;
    }
}

int Synth::addNoteOn (int channel, int noteNumber, int velocity, int timeStampSamples, int startOffset)
{
    auto* handler = getIdHandler();

    if (!juce::isPositiveAndBelow (channel - 1, 16))
        return reportScriptError ("Channel must be between 1 and 16."), -1;

    if (!juce::isPositiveAndBelow (noteNumber, 128))
        return reportScriptError ("Note number must be between 0 and 127"), -1;

    if (!juce::isPositiveAndBelow (velocity, 128))
        return reportScriptError ("Velocity must be between 0 and 127"), -1;

    if (timeStampSamples < 0)
        return reportScriptError ("Timestamp must be >= 0"), -1;

    if (getChain() == nullptr || handler == nullptr)
        return reportScriptError ("Only valid in MidiProcessors"), -1;

    VezuEvent e (VezuEvent::Type::NoteOn, (juce::uint8) noteNumber, (juce::uint8) velocity, (juce::uint8) channel);

    // The delay counts from the current event. A callback's events keep the timeline of the
    // piece being rendered (a split host block gives each piece its own), so nothing is taken
    // off: what falls inside the piece plays in it, the rest waits in the chain's future list.
    // Taking the block's length off first would tie the timing to the host's block size and
    // collapse every delay shorter than a block onto the current event, so a note ended a few
    // samples later by id would start and stop on one sample and never sound.
    const bool onAudioThread = isOnAudioThread();
    e.setTimeStamp (VezuEvent::clampedTimeStamp ((double) ((juce::int64) timeStampSamples + getCurrentTimestamp())));
    e.setArtificial();

    if (startOffset > 0xFFFF)
        reportScriptError ("Max start offset is 65536 (2^16)");

    e.setStartOffset ((juce::uint16) (startOffset & 0xFFFF));
    return sendArtificialNoteOn (e, *handler, onAudioThread);
}

int Synth::sendArtificialNoteOn (VezuEvent& e, EventIdHandler& handler, bool onAudioThread)
{
    // Off the audio thread the id is reserved now, so that the script can use it at once.
    if (onAudioThread)
    {
        handler.assignArtificialId (e);
        queue (e);
    }
    else
    {
        e.setEventId (handler.reserveArtificialId());

        if (!post (QueuedCall::Kind::storeNoteOn, e))
            handler.releaseArtificialId (e.getEventId());
    }

    if (auto* m = messageObject.get())
        m->setArtificialNoteId (e.getNoteNumber(), e.getEventId());

    return e.getEventId();
}

int Synth::addMessageFromHolder (const juce::var& holder)
{
    if (midiProcessor == nullptr)
        return reportScriptError ("Only valid in MidiProcessors"), 0;

    auto* h = dynamic_cast<ScriptingObjects::ScriptingMessageHolder*> (holder.getObject());

    if (h == nullptr)
        return reportScriptError ("Not a message holder"), 0;

    auto e = h->getMessageCopy();

    if (e.isEmpty())
        return reportScriptError ("Event is empty"), 0;

    auto* handler = getIdHandler();

    if (getChain() == nullptr || handler == nullptr)
        return 0;

    e.setArtificial();

    if (e.isNoteOn())
        return sendArtificialNoteOn (e, *handler, isOnAudioThread());

    if (e.isNoteOff())
    {
        post (e.getEventId() == 0 ? QueuedCall::Kind::noteOffForNote : QueuedCall::Kind::add, e);
        return e.getTimeStamp() & 0x0FFFFFFF;
    }

    queue (e);
    return 0;
}

void Synth::addNoteOff (int channel, int noteNumber, int timeStampSamples)
{
    if (!juce::isPositiveAndBelow (channel - 1, 16))
        return reportScriptError ("Channel must be between 1 and 16.");

    if (!juce::isPositiveAndBelow (noteNumber, 128))
        return reportScriptError ("Note number must be between 0 and 127");

    if (timeStampSamples < 0)
        return reportScriptError ("Timestamp must be > 0");

    if (getIdHandler() == nullptr)
        return;

    VezuEvent e (VezuEvent::Type::NoteOff, (juce::uint8) noteNumber, 127, (juce::uint8) channel);
    e.setTimeStamp (VezuEvent::clampedTimeStamp ((double) juce::jmax (timeStampSamples, 1) + getCurrentTimestamp()));
    e.setArtificial();
    post (QueuedCall::Kind::noteOffForNote, e);
}

void Synth::noteOffDelayedByEventId (int eventId, int timestamp)
{
    if (getIdHandler() == nullptr || getChain() == nullptr)
        return reportScriptError ("Can't call this outside of MIDI script processors");

    const auto id = (juce::uint16) (eventId & 0xFFFF);

    if (isOnAudioThread())
    {
        noteOffForId (id, timestamp, getCurrentTimestamp());
        return;
    }

    // The note is over for the script at once; the audio thread takes it out of the table.
    getIdHandler()->releaseArtificialId (id);

    VezuEvent e (VezuEvent::Type::NoteOff, 0, 1, 1);
    e.setEventId (id);
    e.setTimeStamp (getCurrentTimestamp());
    post (QueuedCall::Kind::noteOffForId, e, timestamp);
}

void Synth::noteOffForId (juce::uint16 id, int timestamp, int base) noexcept
{
    auto* handler = getIdHandler();
    auto* chain = getChain();
    const auto noteOn = handler->popArtificialEvent (id);

    if (noteOn.isEmpty())
    {
        // A note-on still waiting in the list moves instead.
        chain->setFutureEventTimestamp (id, VezuEvent::clampedTimeStamp ((double) timestamp));
        return;
    }

    // Counted from the current event like a note-on's delay (see addNoteOn).
    const auto delay = juce::jmax<juce::int64> (0, (juce::int64) timestamp);

    VezuEvent e (VezuEvent::Type::NoteOff, (juce::uint8) noteOn.getNoteNumber(), 1, (juce::uint8) noteOn.getChannel());
    e.setEventId (id);
    e.setTimeStamp (VezuEvent::clampedTimeStamp ((double) (delay + base)));

    if (noteOn.isArtificial())
        e.setArtificial();

    chain->addFutureEvent (e);
}

bool Synth::checkFadeArguments (int eventId, int fadeTimeMilliseconds)
{
    if (getChain() == nullptr)
        reportScriptError ("Only valid in MidiProcessors");
    else if (eventId <= 0)
        reportScriptError ("Event ID must be positive");
    else if (fadeTimeMilliseconds < 0)
        reportScriptError ("Fade time must be positive");
    else
        return true;

    return false;
}

void Synth::addVolumeFade (int eventId, int fadeTimeMilliseconds, int targetVolume)
{
    if (!checkFadeArguments (eventId, fadeTimeMilliseconds))
        return;

    // Longer fades are held at the longest that 14 bits hold: keeping the low bits would make a
    // 20 s fade one of 3.6 s, a fade of 16384 ms none at all.
    auto e = VezuEvent::makeVolumeFade ((juce::uint16) eventId, juce::jmin (fadeTimeMilliseconds, maxFadeTimeMs),
                                        (juce::int8) (targetVolume & 0xFF));
    e.setTimeStamp (getCurrentTimestamp());
    e.setArtificial();
    queue (e);

    if (targetVolume != -100)
        return;

    // Off the audio thread the note-on may still wait to be stored, so only the audio thread
    // can tell that none has the id.
    if (isOnAudioThread() && !getIdHandler()->isArtificialEventActive ((juce::uint16) eventId))
        reportScriptError ("NoteOn with ID", eventId, " wasn't found");

    const auto samples = (juce::int64) ((double) fadeTimeMilliseconds / 1000.0 * midiProcessor->getSampleRate() + 1.0);
    VezuEvent end (VezuEvent::Type::NoteOff, 0, 1, 1);
    end.setEventId ((juce::uint16) eventId);
    end.setTimeStamp (VezuEvent::clampedTimeStamp ((double) (samples + getCurrentTimestamp())));

    if (!isOnAudioThread())
        getIdHandler()->releaseArtificialId ((juce::uint16) eventId);

    post (QueuedCall::Kind::endAfterFade, end);
}

void Synth::endNoteAfterFade (juce::uint16 id, int timestamp) noexcept
{
    const auto noteOn = getIdHandler()->popArtificialEvent (id);

    if (!noteOn.isNoteOn())
        return;

    VezuEvent off (VezuEvent::Type::NoteOff, (juce::uint8) noteOn.getNoteNumber(), 1,
                   (juce::uint8) noteOn.getChannel());
    off.setEventId (id);
    off.setTimeStamp (timestamp & 0x3FFFFFFF);
    off.setArtificial();
    getChain()->addFutureEvent (off);
}

void Synth::addPitchFade (int eventId, int fadeTimeMilliseconds, int coarse, int fine)
{
    if (!checkFadeArguments (eventId, fadeTimeMilliseconds))
        return;

    // Held, not wrapped, as the volume fade's time.
    auto e = VezuEvent::makePitchFade ((juce::uint16) eventId, juce::jmin (fadeTimeMilliseconds, maxFadeTimeMs),
                                       (juce::int8) (coarse & 0xFF), (juce::int8) (fine & 0xFF));
    e.setTimeStamp (getCurrentTimestamp());
    e.setArtificial();
    post (QueuedCall::Kind::addUnchecked, e);
}

namespace
{
/** The controller event of a number (128 pitch bend, 129 aftertouch); Empty with a report text
    when the number or value is out of range. */
VezuEvent makeControllerEvent (int channel, int number, int value, const char*& error)
{
    if (number < 0)
        return error = "CC number must be positive", VezuEvent();

    if (number == 128 && !juce::isPositiveAndBelow (value, 16384))
        return error = "CC value must be between 0 and 16383", VezuEvent();

    if (number != 128 && !juce::isPositiveAndBelow (value, 128))
        return error = "CC value must be between 0 and 127", VezuEvent();

    if (number == 128)
        return VezuEvent (VezuEvent::Type::PitchBend, (juce::uint8) (value & 127), (juce::uint8) ((value >> 7) & 127),
                          (juce::uint8) channel);

    if (number == 129)
        return VezuEvent (VezuEvent::Type::Aftertouch, 0, (juce::uint8) value, (juce::uint8) channel);

    return VezuEvent (VezuEvent::Type::Controller, (juce::uint8) number, (juce::uint8) value, (juce::uint8) channel);
}
} // namespace

void Synth::addController (int channel, int number, int value, int timeStampSamples)
{
    if (!juce::isPositiveAndBelow (channel - 1, 16))
        return reportScriptError ("Channel must be between 1 and 16.");

    if (getChain() == nullptr)
        return;

    const char* error = nullptr;
    auto e = makeControllerEvent (channel, number, value, error);

    if (e.isEmpty())
        return reportScriptError (error);

    if (timeStampSamples < 0)
        return reportScriptError ("Timestamp must be > 0");

    e.setTimeStamp (VezuEvent::clampedTimeStamp ((double) timeStampSamples + getCurrentTimestamp()));
    e.setArtificial();
    queue (e);
}

void Synth::sendController (int number, int value)
{
    if (getChain() == nullptr)
        return reportScriptError ("Only valid in MidiProcessors");

    const char* error = nullptr;
    auto e = makeControllerEvent (1, number, value, error);

    if (e.isEmpty())
        return reportScriptError (error);

    e.setTimeStamp (getCurrentTimestamp());
    queue (e);
}

void Synth::playNoteFromUI (int channel, int noteNumber, int velocity)
{
    auto* mc = getModuleMainController();

    if (mc == nullptr)
        return;

    // A velocity past 127 is held there: its low byte would play 300 as 44. Below that the low
    // byte plays, 127 when its top bit is set, so -1 sounds loud rather than as a note-off.
    const auto lowByte = velocity & 0xff;
    const auto v = (juce::uint8) (velocity > 127 || lowByte > 127 ? 127 : lowByte);
    hostOf (mc)->addToKeyboardMidiInput (juce::MidiMessage::noteOn (juce::jlimit (1, 16, channel), noteNumber & 127, v),
                                         0);
}

void Synth::noteOffFromUI (int channel, int noteNumber)
{
    if (auto* mc = getModuleMainController())
        hostOf (mc)->addToKeyboardMidiInput (
            juce::MidiMessage::noteOff (juce::jlimit (1, 16, channel), noteNumber & 127, (juce::uint8) 0), 0);
}

bool Synth::attachNote (int originalNoteId, int artificialNoteId)
{
    auto* chain = getChain();

    if (chain == nullptr)
        return false;

    if (!chain->isFixingNoteOnAfterNoteOff())
        return reportScriptError ("You must call setFixNoteOnAfterNoteOff() before calling this method"), false;

    if (isOnAudioThread())
        return chain->attachNote ((juce::uint16) originalNoteId, (juce::uint16) artificialNoteId);

    // The table belongs to the audio thread: from elsewhere the note is attached there, and only
    // an id of 0 is known to fail.
    VezuEvent e;
    e.setEventId ((juce::uint16) originalNoteId);
    post (QueuedCall::Kind::attach, e, artificialNoteId & 0xFFFF);
    return (artificialNoteId & 0xFFFF) != 0;
}

void Synth::setFixNoteOnAfterNoteOff (bool shouldBeFixed)
{
    if (auto* chain = getChain())
    {
        // Switching on again starts with an empty table: the attachments so far are forgotten.
        if (shouldBeFixed && chain->isFixingNoteOnAfterNoteOff())
            chain->setFixNoteOnAfterNoteOff (false);

        chain->setFixNoteOnAfterNoteOff (shouldBeFixed);
    }
}

bool Synth::isArtificialEventActive (int eventId) const
{
    auto* handler = getIdHandler();
    return handler != nullptr && handler->isArtificialEventActive ((juce::uint16) (eventId & 0xFFFF));
}

// Timer ---------------------------------------------------------------------------------------------

void Synth::startTimer (double seconds)
{
    if (midiProcessor == nullptr)
        return reportScriptError ("Timers only work in MIDI processors!");

    if (scriptProcessor != nullptr && scriptProcessor->isDeferred())
    {
        // The message thread's timer takes over: the synth's slot is freed for the others.
        if (auto* owner = midiProcessor->getOwnerSynth(); owner != nullptr && midiProcessor->getIndex() >= 0)
            owner->stopSynthTimer (midiProcessor->getIndex());

        scriptProcessor->startDeferredTimer (seconds);
        midiProcessor->setIndex (-1);
        return;
    }

    auto* owner = midiProcessor->getOwnerSynth();

    if (owner == nullptr)
        return;

    if (midiProcessor->getIndex() < 0)
        midiProcessor->setIndex (owner->getFreeTimerSlot());

    // A fifth timer on one synth is not started.
    if (midiProcessor->getIndex() < 0)
        return reportScriptError ("All 4 timers are used");

    owner->startSynthTimer (midiProcessor->getIndex(), seconds, getCurrentTimestamp());
}

void Synth::stopTimer()
{
    if (midiProcessor == nullptr)
        return;

    if (scriptProcessor != nullptr && scriptProcessor->isDeferred())
    {
        if (auto* owner = midiProcessor->getOwnerSynth(); owner != nullptr && midiProcessor->getIndex() >= 0)
            owner->stopSynthTimer (midiProcessor->getIndex());

        scriptProcessor->stopDeferredTimer();
        return;
    }

    // The slot is given up: another processor may take it, and this one no longer answers to
    // the timer events sent for it.
    if (auto* owner = midiProcessor->getOwnerSynth())
        owner->stopSynthTimer (midiProcessor->getIndex());

    midiProcessor->setIndex (-1);
}

bool Synth::isTimerRunning() const
{
    return getTimerInterval() > 0.0;
}

double Synth::getTimerInterval() const
{
    if (midiProcessor == nullptr)
        return 0.0;

    if (scriptProcessor != nullptr && scriptProcessor->isDeferred())
        return scriptProcessor->getDeferredTimerInterval();

    auto* owner = midiProcessor->getOwnerSynth();
    return owner != nullptr && midiProcessor->getIndex() >= 0 ? owner->getTimerInterval (midiProcessor->getIndex())
                                                              : 0.0;
}

} // namespace vezu::ScriptingApi
