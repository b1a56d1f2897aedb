/*
 * Registers the functions a script can call on its Synth object and carries them out against the
 * calling MIDI processor, its owner synth and the main controller. The event methods check their
 * arguments, stamp an event relative to the event now being handled, flag it as artificial and
 * hand it to the owner synth's MIDI chain. Incoming events take a separate path through
 * handleNoteCounter, which keeps the atomic key state that the key queries read. Module getters
 * search the owner synth's subtree and wrap what they find, while the timer methods choose between
 * a synth slot and the deferred timer.
 */
#include "scripting/api/ScriptingSynth.h"
#include "engine/CodeHandler.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessor.h"
#include "scripting/api/ScriptingModuleReferences.h"
#include "engine/KillStateHandler.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/synth/ModulatorSynth.h"
#include "runtime/events/EventIdHandler.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace vezu::ScriptingApi
{

namespace
{
using V = const juce::var&;

// The registered lambdas capture nothing, so this is how they get back to their object. The cast
// has no runtime check and holds only for functions that the Synth constructor registers.
Synth& self (ApiClass* c)
{
    return *static_cast<Synth*> (c);
}

// The highest timestamp an event is given here, 1073741823.
constexpr int maxTimeStamp = (1 << 30) - 1;

// Takes 64 bits so that callers can add a script's offset to the current timestamp before limiting
// it. In plain int, an offset near 2147483647 would overflow in the addition, before any clamp
// could act.
int clampTime (juce::int64 t)
{
    return (int) juce::jlimit<juce::int64> (0, maxTimeStamp, t);
}
} // namespace

// The processor pointer may be null. Each method that needs it, or something reached through it,
// checks first, so the functions are registered either way.
Synth::Synth (JavascriptMidiProcessor* processor) : ScriptingObject (processor), ApiClass (0), midiProcessor (processor)
{
    addFunction1 ("deferCallbacks",
                  [] (ApiClass* c, V shouldDefer)
                  {
                      if (auto* p = self (c).midiProcessor)
                          p->setDeferred ((bool) shouldDefer);

                      return juce::var();
                  });
    addFunction1 ("noteOff",
                  [] (ApiClass* c, V note)
                  {
                      // Channel 1 is fixed here, and the timestamp of 0 is raised to 1 sample by
                      // addNoteOff.
                      self (c).addNoteOff (1, (int) note, 0);
                      return juce::var();
                  });
    addFunction1 ("noteOffByEventId",
                  [] (ApiClass* c, V id)
                  {
                      self (c).noteOffDelayedByEventId ((int) id, 0);
                      return juce::var();
                  });
    addFunction2 ("noteOffDelayedByEventId",
                  [] (ApiClass* c, V id, V delay)
                  {
                      self (c).noteOffDelayedByEventId ((int) id, (int) delay);
                      return juce::var();
                  });
    addFunction2 ("playNote",
                  [] (ApiClass* c, V note, V velocity)
                  {
                      // In MIDI a note-on with velocity 0 means a note-off, so it is turned away
                      // before an event id is used up. addNoteOn itself accepts 0, so the check
                      // has to sit in the two play functions.
                      if ((int) velocity == 0)
                          return juce::var (-1); // "A velocity of 0 is not valid!"

                      return juce::var (self (c).addNoteOn (1, (int) note, (int) velocity, 0));
                  });
    addFunction4 ("playNoteWithStartOffset",
                  [] (ApiClass* c, V channel, V note, V velocity, V offset)
                  {
                      if ((int) velocity == 0)
                          return juce::var (-1);

                      return juce::var (
                          self (c).addNoteOn ((int) channel, (int) note, (int) velocity, 0, (int) offset));
                  });
    addFunction2 ("attachNote", [] (ApiClass* c, V original, V attached)
                  { return juce::var (self (c).attachNote ((int) original, (int) attached)); });
    addFunction1 ("setFixNoteOnAfterNoteOff",
                  [] (ApiClass* c, V shouldFix)
                  {
                      self (c).setFixNoteOnAfterNoteOff ((bool) shouldFix);
                      return juce::var();
                  });
    addFunction4 (
        "addNoteOn", [] (ApiClass* c, V channel, V note, V velocity, V timestamp)
        { return juce::var (self (c).addNoteOn ((int) channel, (int) note, (int) velocity, (int) timestamp)); });
    addFunction3 ("addNoteOff",
                  [] (ApiClass* c, V channel, V note, V timestamp)
                  {
                      self (c).addNoteOff ((int) channel, (int) note, (int) timestamp);
                      return juce::var();
                  });
    addFunction3 ("addVolumeFade",
                  [] (ApiClass* c, V id, V time, V gain)
                  {
                      self (c).addVolumeFade ((int) id, (int) time, (int) gain);
                      return juce::var();
                  });
    addFunction4 ("addPitchFade",
                  [] (ApiClass* c, V id, V time, V coarse, V fine)
                  {
                      self (c).addPitchFade ((int) id, (int) time, (int) coarse, (int) fine);
                      return juce::var();
                  });
    addFunction4 ("addController",
                  [] (ApiClass* c, V channel, V number, V value, V timestamp)
                  {
                      self (c).addController ((int) channel, (int) number, (int) value, (int) timestamp);
                      return juce::var();
                  });
    addFunction1 ("startTimer",
                  [] (ApiClass* c, V seconds)
                  {
                      self (c).startTimer ((double) seconds);
                      return juce::var();
                  });
    addFunction0 ("stopTimer",
                  [] (ApiClass* c)
                  {
                      self (c).stopTimer();
                      return juce::var();
                  });
    addFunction0 ("isTimerRunning", [] (ApiClass* c) { return juce::var (self (c).isTimerRunning()); });
    addFunction0 ("getTimerInterval", [] (ApiClass* c) { return juce::var (self (c).getTimerInterval()); });
    addFunction0 ("getNumPressedKeys", [] (ApiClass* c) -> juce::var { return self (c).getNumPressedKeys(); });
    // Tests for any count other than 1, so it is also true while no key is held.
    addFunction0 ("isLegatoInterval", [] (ApiClass* c) { return juce::var (self (c).getNumPressedKeys() != 1); });
    addFunction0 ("isSustainPedalDown", [] (ApiClass* c) -> juce::var { return self (c).isSustainPedalDown(); });
    addFunction1 ("isKeyDown", [] (ApiClass* c, V n) -> juce::var { return self (c).isKeyDown (n); });
    // Module references.
    addFunction1 ("getAudioSampleProcessor",
                  [] (ApiClass* c, V name)
                  {
                      // The null name lets this getter run at any time. The effect, MIDI processor
                      // and child synth getters pass their own name instead, which limits them to
                      // onInit.
                      auto* m = self (c).findModule (
                          name,
                          [] (Processor* p)
                          {
                              auto* d = dynamic_cast<ProcessorWithExternalData*> (p);
                              return d != nullptr && d->getNumDataObjects (diza::ExternalData::DataType::AudioFile) > 0;
                          },
                          nullptr);
                      return juce::var (
                          new ScriptingObjects::ScriptingAudioSampleProcessor (self (c).midiProcessor, m));
                  });
    addFunction1 ("getEffect",
                  [] (ApiClass* c, V name)
                  {
                      // A failed search still yields an object: the null module goes into the
                      // reference, so the script receives an empty reference rather than an
                      // undefined value. The other getters do the same.
                      auto* m = self (c).findModule (
                          name, [] (Processor* p) { return dynamic_cast<EffectProcessor*> (p) != nullptr; },
                          "getEffect()");
                      return juce::var (new ScriptingObjects::ScriptingEffect (self (c).midiProcessor, m));
                  });
    addFunction1 ("getMidiProcessor",
                  [] (ApiClass* c, V name)
                  {
                      // The calling module itself matches too.
                      auto* m = self (c).findModule (
                          name, [] (Processor* p) { return dynamic_cast<MidiProcessor*> (p) != nullptr; },
                          "getMidiProcessor()");
                      return juce::var (new ScriptingObjects::ScriptingMidiProcessor (self (c).midiProcessor, m));
                  });
    addFunction1 ("getChildSynth",
                  [] (ApiClass* c, V name)
                  {
                      auto* m = self (c).findModule (
                          name, [] (Processor* p) { return dynamic_cast<ModulatorSynth*> (p) != nullptr; },
                          "getChildSynth()");
                      return juce::var (new ScriptingObjects::ScriptingSynth (self (c).midiProcessor, m));
                  });
    addFunction1 ("getIdList", [] (ApiClass* c, V type) { return self (c).getIdList (type.toString()); });
    addFunction1 ("isArtificialEventActive",
                  [] (ApiClass* c, V id) { return juce::var (self (c).isArtificialEventActive ((int) id)); });
}

juce::Identifier Synth::getObjectTypeName() const
{
    static const juce::Identifier id ("Synth");
    return id;
}

// Key state ---------------------------------------------------------------------------------------

void Synth::handleNoteCounter (const VezuEvent& e) noexcept
{
    // Notes generated by scripts carry the artificial flag and are left out, so the count and the
    // key flags follow played keys only.
    if (e.isArtificial())
        return;

    if (e.isAllNotesOff())
    {
        clearPressedKeys();
        return;
    }

    const auto note = e.getNoteNumber();

    if (e.isNoteOn())
    {
        // Counts note-ons, not distinct keys. Two note-ons for key 60 give a count of 2 with one
        // flag set; the first note-off then clears the flag and leaves the count at 1.
        ++numPressedKeys;

        if (juce::isPositiveAndBelow (note, 128))
            keysDown[note].store (true);
    }
    else if (e.isNoteOff())
    {
        // A plain decrement could take the count below 0 when a note-off arrives without its
        // note-on, for example after an all-notes-off. The loop lowers it only while it is above
        // 0, and a failed exchange reloads n, so the test runs again on the fresh value.
        auto n = numPressedKeys.load();

        while (n > 0 && !numPressedKeys.compare_exchange_weak (n, n - 1))
        {
        }

        if (juce::isPositiveAndBelow (note, 128))
            keysDown[note].store (false);
    }
}

// The count and the 128 flags are stored one after another, so a reader on another thread can see
// a partly cleared state. The sustain pedal state is left as it is.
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
    auto* mc = midiProcessor != nullptr ? midiProcessor->getScriptMainController() : nullptr;
    return mc != nullptr ? &mc->getEventIdHandler() : nullptr;
}

// Keeps the low 28 bits of the running event's timestamp, so the result lies between 0 and
// 268435455 and can be added to an offset as a non-negative base.
int Synth::getCurrentTimestamp() const
{
    auto* e = midiProcessor != nullptr ? midiProcessor->getCurrentEvent() : nullptr;
    return e != nullptr ? (int) (e->getTimeStamp() & 0x0FFFFFFF) : 0;
}

// False without a main controller. The event methods use it to decide whether a block length has
// to be taken off a script's timestamp.
bool Synth::isOnAudioThread() const
{
    auto* mc = midiProcessor != nullptr ? midiProcessor->getScriptMainController() : nullptr;
    return mc != nullptr && mc->getCurrentThread() == KillStateTypes::AudioThread;
}

// Drops the event silently when there is no chain, which is why addNoteOff can do without a chain
// check of its own.
void Synth::queue (const VezuEvent& e)
{
    if (auto* chain = getChain())
        chain->addFutureEvent (e);
}

int Synth::addNoteOn (int channel, int noteNumber, int velocity, int timeStampSamples, int startOffset)
{
    // All checks come before an id is assigned, so a rejected call leaves the id handler
    // untouched. Channels run from 1 to 16, notes and velocities from 0 to 127.
    auto* handler = getIdHandler();

    if (!juce::isPositiveAndBelow (channel - 1, 16) || !juce::isPositiveAndBelow (noteNumber, 128) ||
        !juce::isPositiveAndBelow (velocity, 128) || timeStampSamples < 0 || getChain() == nullptr ||
        handler == nullptr)
        return -1;

    VezuEvent e (VezuEvent::Type::NoteOn, (juce::uint8) noteNumber, (juce::uint8) velocity, (juce::uint8) channel);

    // A timestamp given inside a MIDI callback counts from the block that is being rendered.
    juce::int64 t = timeStampSamples;

    // With a largest block of 512 and a current event at 100, a timestamp of 1000 becomes 488 and
    // the event lands at 588. A timestamp of 200 would go negative, is held at 0 and lands at 100.
    // On other threads nothing is taken off.
    if (isOnAudioThread())
        t = juce::jmax<juce::int64> (0, t - midiProcessor->getLargestBlockSize());

    e.setTimeStamp (clampTime (t + getCurrentTimestamp()));
    e.setArtificial();
    // Only the low 16 bits of the offset are kept, so 65535 is the largest that survives and 65536
    // becomes 0.
    e.setStartOffset ((juce::uint16) (startOffset & 0xFFFF));
    // The id has to be in place before the event is queued, since the script gets this same id
    // back and uses it later to stop or fade the note.
    handler->assignArtificialId (e);
    queue (e);
    return e.getEventId();
}

void Synth::addNoteOff (int channel, int noteNumber, int timeStampSamples)
{
    auto* handler = getIdHandler();

    if (!juce::isPositiveAndBelow (channel - 1, 16) || !juce::isPositiveAndBelow (noteNumber, 128) ||
        timeStampSamples < 0 || handler == nullptr)
        return;

    VezuEvent e (VezuEvent::Type::NoteOff, (juce::uint8) noteNumber, 127, (juce::uint8) channel);
    // The script names a note and channel here, not an id, so the handler is asked which event id
    // this note-off belongs to.
    e.setEventId (handler->getEventIdForNoteOff (e));
    // At least one sample is added, so a timestamp of 0 with the current event at 100 gives 101
    // and the note-off stays behind a note-on queued at 100 in the same callback.
    e.setTimeStamp (clampTime ((juce::int64) juce::jmax (timeStampSamples, 1) + getCurrentTimestamp()));
    e.setArtificial();
    queue (e);
}

void Synth::noteOffDelayedByEventId (int eventId, int timestamp)
{
    auto* handler = getIdHandler();
    auto* chain = getChain();

    if (handler == nullptr || chain == nullptr)
        return;

    // Event ids are 16 bits wide, so higher bits of the script's number are cut off.
    const auto id = (juce::uint16) (eventId & 0xFFFF);
    // The note-on supplies the note number and channel for the note-off, as the script passes only
    // an id.
    const auto noteOn = handler->popArtificialEvent (id);

    if (noteOn.isEmpty())
    {
        // A note-on still waiting in the list moves instead.
        chain->setFutureEventTimestamp (id, clampTime (timestamp));
        return;
    }

    VezuEvent e (VezuEvent::Type::NoteOff, (juce::uint8) noteOn.getNoteNumber(), 1, (juce::uint8) noteOn.getChannel());
    e.setEventId (id);

    juce::int64 t = timestamp;

    // The same block correction as in addNoteOn, so that equal timestamps for a start and a stop
    // in one callback refer to the same position.
    if (isOnAudioThread())
        t = juce::jmax<juce::int64> (0, t - midiProcessor->getLargestBlockSize());

    e.setTimeStamp (clampTime (t + getCurrentTimestamp()));

    // The note-off takes over the flag of its note-on, so both halves of a note are treated alike
    // by code that skips artificial events, such as handleNoteCounter.
    if (noteOn.isArtificial())
        e.setArtificial();

    queue (e);
}

// Queues a fade for one event id, starting at the current event. A target of -100 also ends the
// note: a note-off with the same id follows once the fade time has passed.
void Synth::addVolumeFade (int eventId, int fadeTimeMilliseconds, int targetVolume)
{
    if (getChain() == nullptr || eventId <= 0 || fadeTimeMilliseconds < 0)
        return;

    // Longer fades are held at the longest that 14 bits hold instead of wrapping.
    auto e = VezuEvent::makeVolumeFade ((juce::uint16) eventId, juce::jmin (fadeTimeMilliseconds, maxFadeTimeMs),
                                        (juce::int8) (targetVolume & 0xFF));
    // No clamp is needed, because the masked current timestamp is already below the limit.
    e.setTimeStamp (getCurrentTimestamp());
    e.setArtificial();
    queue (e);

    if (targetVolume != -100)
        return;

    auto* handler = getIdHandler();
    // The handler is asked for the note-on only for a target of -100, since an ordinary fade
    // leaves the note sounding and it must still be possible to stop it by id later.
    const auto noteOn = handler != nullptr ? handler->popArtificialEvent ((juce::uint16) eventId) : VezuEvent();

    // Without a matching note-on there is no note number or channel to build a note-off from, so
    // only the fade queued above takes effect.
    if (!noteOn.isNoteOn())
        return;

    VezuEvent off (VezuEvent::Type::NoteOff, (juce::uint8) noteOn.getNoteNumber(), 1,
                   (juce::uint8) noteOn.getChannel());
    off.setEventId ((juce::uint16) eventId);
    // Converts milliseconds to samples and adds one, so the note-off comes after the fade time:
    // 1000 ms at 44100 Hz gives 44101 samples.
    const auto samples = (juce::int64) ((double) fadeTimeMilliseconds / 1000.0 * midiProcessor->getSampleRate() + 1.0);
    off.setTimeStamp (clampTime (samples + getCurrentTimestamp()));
    off.setArtificial();
    queue (off);
}

void Synth::addPitchFade (int eventId, int fadeTimeMilliseconds, int coarse, int fine)
{
    auto* chain = getChain();

    if (chain == nullptr || eventId <= 0 || fadeTimeMilliseconds < 0)
        return;

    // Coarse and fine are cut to signed 8-bit values: -12 becomes 244 in the mask and -12 again in
    // the cast, while 200 would turn into -56.
    auto e = VezuEvent::makePitchFade ((juce::uint16) eventId, juce::jmin (fadeTimeMilliseconds, maxFadeTimeMs),
                                       (juce::int8) (coarse & 0xFF), (juce::int8) (fine & 0xFF));
    e.setTimeStamp (getCurrentTimestamp());
    e.setArtificial();
    // Goes straight into the chain's list of future events instead of through queue().
    chain->getFutureEvents().addEvent (e);
}

// Covers three kinds of event by number: 128 is pitch bend, 129 is aftertouch and other numbers
// are plain controllers. An argument that fails a check makes the call do nothing.
void Synth::addController (int channel, int number, int value, int timeStampSamples)
{
    if (!juce::isPositiveAndBelow (channel - 1, 16) || getChain() == nullptr || number < 0)
        return;

    // Pitch bend has 14 bits and takes 0 to 16383; the other kinds take 0 to 127.
    if (number == 128 ? !juce::isPositiveAndBelow (value, 16384) : !juce::isPositiveAndBelow (value, 128))
        return;

    if (timeStampSamples < 0)
        return;

    VezuEvent e;

    // The bend value is split into its low and high 7 bits, in that order. The centre, 8192,
    // becomes 0 and 64; 16383 becomes 127 and 127.
    if (number == 128)
        e = VezuEvent (VezuEvent::Type::PitchBend, (juce::uint8) (value & 127), (juce::uint8) ((value >> 7) & 127),
                       (juce::uint8) channel);
    else if (number == 129)
        e = VezuEvent (VezuEvent::Type::Aftertouch, 0, (juce::uint8) value, (juce::uint8) channel);
    else
        e = VezuEvent (VezuEvent::Type::Controller, (juce::uint8) number, (juce::uint8) value, (juce::uint8) channel);

    e.setTimeStamp (clampTime ((juce::int64) timeStampSamples + getCurrentTimestamp()));
    e.setArtificial();
    queue (e);
}

// False without a chain; otherwise the chain decides, and both ids are cut to 16 bits first.
bool Synth::attachNote (int originalNoteId, int artificialNoteId)
{
    auto* chain = getChain();
    return chain != nullptr && chain->attachNote ((juce::uint16) originalNoteId, (juce::uint16) artificialNoteId);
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

// Module references -----------------------------------------------------------------------------

void Synth::reportScriptError (const juce::String& message) const
{
    // A main controller can only come from an existing processor, so the processor can be used in
    // the body without another check.
    if (auto* mc = midiProcessor != nullptr ? midiProcessor->getScriptMainController() : nullptr)
        mc->writeToConsole (message, MainController::CodeHandler::Error, midiProcessor->getScriptModule());
}

namespace
{
// The engine's compiling flag stands for "onInit is running". Without a processor or engine the
// answer is false.
bool isInOnInit (JavascriptMidiProcessor* p)
{
    auto* engine = p != nullptr ? p->getScriptEngine() : nullptr;
    return engine != nullptr && engine->isCompiling;
}
} // namespace

// The kind is tested along with the id, so a module of another kind with the same id is passed
// over and the search goes on. Among several matches the first in iteration order wins. Without a
// processor the result is null and nothing is reported.
Processor* Synth::findModule (const juce::String& id, const std::function<bool (Processor*)>& isKind,
                              const char* onInitOnlyName) const
{
    if (midiProcessor == nullptr)
        return nullptr;

    if (onInitOnlyName != nullptr && !isInOnInit (midiProcessor))
    {
        reportScriptError ("Call of " + juce::String (onInitOnlyName) + " outside of onInit callback");
        return nullptr;
    }

    ProcessorIterator<Processor> it (midiProcessor->getOwnerSynth());

    while (auto* p = it.getNextProcessor())
        if (isKind (p) && p->getId() == id)
            return p;

    reportScriptError (id + " was not found. ");
    return nullptr;
}

juce::var Synth::getIdList (const juce::String& typeName) const
{
    // Outside onInit the script gets undefined and no console error, which differs from the empty
    // array it gets when no module has that name.
    if (midiProcessor == nullptr || !isInOnInit (midiProcessor))
        return juce::var::undefined();

    juce::Array<juce::var> ids;
    ProcessorIterator<Processor> it (midiProcessor->getOwnerSynth());

    // Matches the module's name, not its id. The calling processor is compared by address, so
    // another module of the same type still appears in the list.
    while (auto* p = it.getNextProcessor())
        if (p != static_cast<Processor*> (midiProcessor) && p->getName() == typeName)
            ids.add (p->getId());

    return ids;
}

// Timer ---------------------------------------------------------------------------------------------

void Synth::startTimer (double seconds)
{
    if (midiProcessor == nullptr)
        return;

    // Deferred callbacks use the processor's own timer and need neither an owner synth nor a slot.
    if (midiProcessor->isDeferred())
    {
        midiProcessor->startDeferredTimer (seconds);
        return;
    }

    auto* owner = midiProcessor->getOwnerSynth();

    if (owner == nullptr)
        return;

    // A negative index means that no slot has been taken yet. stopTimer leaves the index alone, so
    // a restarted timer uses its earlier slot again instead of claiming another.
    if (midiProcessor->getIndex() < 0)
        midiProcessor->setIndex (owner->getFreeTimerSlot());

    // The current event's timestamp is passed along so that the owner synth knows at which
    // position in the block the timer was started.
    owner->startSynthTimer (midiProcessor->getIndex(), seconds, getCurrentTimestamp());
}

void Synth::stopTimer()
{
    if (midiProcessor == nullptr)
        return;

    // Follows the mode in force now, not the one in which the timer was started.
    if (midiProcessor->isDeferred())
        midiProcessor->stopDeferredTimer();
    else if (auto* owner = midiProcessor->getOwnerSynth())
        owner->stopSynthTimer (midiProcessor->getIndex());
}

bool Synth::isTimerRunning() const
{
    // An interval of 0 is the sign of a stopped timer, so this follows the same choice of timer as
    // getTimerInterval.
    return getTimerInterval() > 0.0;
}

double Synth::getTimerInterval() const
{
    if (midiProcessor == nullptr)
        return 0.0;

    if (midiProcessor->isDeferred())
        return midiProcessor->getDeferredTimerInterval();

    auto* owner = midiProcessor->getOwnerSynth();
    // An index below 0 means that this processor never took a slot; the check keeps it from being
    // used as a slot number and gives 0, which reads as not running.
    return owner != nullptr && midiProcessor->getIndex() >= 0 ? owner->getTimerInterval (midiProcessor->getIndex())
                                                              : 0.0;
}

} // namespace vezu::ScriptingApi
