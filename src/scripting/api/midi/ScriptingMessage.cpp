/*
 * Lets MIDI scripts read and change the event of the running callback through two borrowed
 * pointers, one for reading and one for writing. Script calls arrive through the table built in
 * registerMethods and go through MessageMethods to the event, or on to a member function.
 * Artificial notes tie the calls together: makeArtificial keeps an id per note number, uses it
 * again for the note-off and remembers the note-on it took in removedNoteOn. ignoreEvent works on
 * what the last makeArtificial left there.
 */
#include "scripting/api/midi/ScriptingMessage.h"

#include "control/ModuleHost.h"
#include "runtime/events/EventIdHandler.h"
#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingApi
{

// Helpers behind the function table, a friend of Message so that they reach its private pointers.
// The null check sits here, so the lambdas handed in may rely on having an event.
struct MessageMethods
{
    using V = const juce::var&;

    // ApiClass is the second base of Message, so the pointer may need adjusting, which static_cast
    // does. The cast holds because these functions are registered on Message objects.
    static Message& self (ApiClass* o) { return *static_cast<Message*> (o); }

    /** The low byte of an argument, as the event's byte fields store it. */
    static int lowByte (V v) { return (int) v & 0xFF; }

    template <class F> static juce::var read (ApiClass* o, F&& f, juce::var fallback = 0)
    {
        // Without an event f is not run. A getter whose neutral answer is not 0 has to pass its
        // own fallback, such as false or -1.
        const auto* e = self (o).readableEvent;
        return e != nullptr ? juce::var (f (*e)) : fallback;
    }

    /** makeArtificial as a script calls it: 0 without an event, which the script hears of (a
        note it would end by that id does not exist). */
    static juce::var artificial (ApiClass* o, bool orLocal, const char* call)
    {
        auto& m = self (o);

        if (m.writableEvent == nullptr)
            m.reportIllegalCall (call, "midi event");

        return m.makeArtificial (orLocal);
    }

    template <class F> static juce::var write (ApiClass* o, F&& f)
    {
        // A deferred callback sets only the readable event, so the setters pass silently over it
        // here.
        if (auto* e = self (o).writableEvent)
            f (*e);

        return juce::var::undefined();
    }
};

Message::Message (MainController* mc) : Message (static_cast<JavascriptProcessor*> (nullptr), mc) {}

Message::Message (JavascriptProcessor* p) : Message (p, nullptr) {}

Message::Message (JavascriptProcessor* p, MainController* mc)
    : ScriptingObject (p), ApiClass (numConstants), nativeController (mc),
      allNotesOffCallback (p, nullptr, juce::var(), 0)
{
    // The first two values are what getControllerNumber returns for a pitch bend and an
    // aftertouch, so scripts can compare by name. A new constant needs numConstants raised, which
    // counts these eleven.
    addConstant ("PITCH_BEND_CC", 128);
    addConstant ("AFTERTOUC_CC", 129);
    addConstant ("Empty ", 0);
    addConstant ("NoteOn", 1);
    addConstant ("NoteOff", 2);
    addConstant ("Controller", 3);
    addConstant ("PitchBend", 4);
    addConstant ("Aftertouch", 5);
    addConstant ("AllNotesOff", 6);
    addConstant ("VolumeFade", 10);
    addConstant ("PitchFade", 11);

    registerMethods();
}

Message::~Message()
{
    clearMessage();
    // JUCE weak references to this object have to read null before its members are destroyed,
    // hence the clear in the destructor body.
    masterReference.clear();
}

juce::Identifier Message::getObjectTypeName() const
{
    static const juce::Identifier id ("Message");
    return id;
}

// Neither event is owned: the caller keeps both alive until clearMessage, and passes a null
// writable event when the script may only read.
void Message::setMessage (VezuEvent* writable, const VezuEvent* readable) noexcept
{
    writableEvent = writable;
    readableEvent = readable;
}

void Message::clearMessage() noexcept
{
    writableEvent = nullptr;
    readableEvent = nullptr;
}

void Message::setArtificialNoteId (int noteNumber, juce::uint16 id) noexcept
{
    // The array has 128 slots, so other numbers are dropped. Relaxed order is enough because the
    // id is all that passes between the threads; no other data is published through it.
    if (juce::isPositiveAndBelow (noteNumber, (int) artificialNoteIds.size()))
        artificialNoteIds[(size_t) noteNumber].store (id, std::memory_order_relaxed);
}

MainController* Message::getMainController() const
{
    auto* p = getScriptProcessor();
    return p != nullptr ? p->getScriptMainController() : nativeController;
}

EventIdHandler* Message::getIdHandler() const
{
    auto* mc = getMainController();
    return mc != nullptr ? &hostOf (mc)->getEventIdHandler() : nullptr;
}

// Returns the event's id, or 0 without a writable event or an id handler. Say a note-on for note
// 60 gets id 500: slot 60 keeps 500, and the later note-off reads it there, takes the stored
// note-on out of the handler and carries id 500 itself, so the two match.
int Message::makeArtificial (bool orLocal) noexcept
{
    // Cleared before the early returns, so that ignoreEvent cannot put back a note-on taken for an
    // earlier event.
    removedNoteOn.clear();

    auto* e = writableEvent;
    auto* ids = getIdHandler();

    if (e == nullptr || ids == nullptr)
        return 0;

    // With orLocal false, an event that is already artificial just returns the id it has. With
    // orLocal true it goes through the steps below again, and a note-on is assigned an id once
    // more.
    if (!orLocal && e->isArtificial())
        return e->getEventId();

    // Events other than notes get only this mark and keep their id.
    e->setArtificial();

    if (e->isNoteOn())
    {
        ids->assignArtificialId (*e);
        setArtificialNoteId (e->getNoteNumber(), e->getEventId());
    }
    else if (e->isNoteOff())
    {
        // The mask keeps the index within the 128 slots; a slot not yet filled holds 0.
        auto& noteId = artificialNoteIds[(size_t) (e->getNoteNumber() & 0x7F)];
        removedNoteOn = ids->popArtificialEvent (noteId.load (std::memory_order_relaxed));

        // Without an artificial note-on to end, the note-off must not end the real one.
        if (removedNoteOn.isEmpty())
        {
            noteId.store (0, std::memory_order_relaxed);
            e->setIgnored (true);
        }

        // After a hit this is the id of the note-on; after a miss the slot has just been set to 0,
        // so the event's id becomes 0 too.
        e->setEventId (noteId.load (std::memory_order_relaxed));
    }

    return e->getEventId();
}

// Passing false only lifts the mark: a note-on that an earlier ignore gave back is not taken out
// again.
void Message::ignoreEvent (bool shouldBeIgnored)
{
    auto* e = writableEvent;

    if (e == nullptr)
        return reportIllegalCall ("ignoreEvent()", "midi event");

    if (!shouldBeIgnored)
    {
        e->setIgnored (false);
        return;
    }

    // A note-off made artificial and then ignored gives its note-on back, so a later note-off
    // can still end it. Only a note-on it really took: without one the kept event is empty, and
    // putting it back would write an empty event into slot 0 and clear note 0's ids.
    if (readableEvent != nullptr && readableEvent->isArtificial() && e->isNoteOff() && !removedNoteOn.isEmpty() &&
        e->getEventId() == removedNoteOn.getEventId())
    {
        // Both halves have to be restored: the handler needs the note-on, and the slot needs the
        // id by which the next note-off looks it up, 500 in slot 60 for example.
        if (auto* ids = getIdHandler())
            ids->storeArtificialEvent (removedNoteOn);

        setArtificialNoteId (removedNoteOn.getNoteNumber(), removedNoteOn.getEventId());
    }

    e->setIgnored (true);
}

void Message::sendToMidiOut()
{
    // Comes first so that the event goes out with its artificial mark and final id. Without a
    // writable event this returns 0 and nothing is sent below.
    makeArtificial (false);

    if (auto* mc = getMainController(); writableEvent != nullptr && mc != nullptr)
        hostOf (mc)->addOutgoingMidiEvent (*writableEvent);
}

void Message::store (const juce::var& holder) const
{
    // Uses the readable event, so storing also works in a deferred callback. An argument that is
    // not a message holder is passed over silently.
    if (auto* h = dynamic_cast<ScriptingObjects::ScriptingMessageHolder*> (holder.getObject());
        h != nullptr && readableEvent != nullptr)
        h->setMessage (*readableEvent);
}

void Message::setAllNotesOffCallback (const juce::var& function)
{
    allNotesOffCallback = WeakCallbackHolder (getScriptProcessor(), this, function, 0);
    allNotesOffCallback.incRefCount();
}

void Message::onAllNotesOff()
{
    if (allNotesOffCallback.isValid())
        allNotesOffCallback.callSyncWithArgs (nullptr, 0);
}

// Builds the table that scripts call by name. The inner lambdas may capture the arguments by
// reference because read and write run them before returning.
void Message::registerMethods()
{
    using M = MessageMethods;
    using V = M::V;
    using E = VezuEvent;

    addFunction1 ("setNoteNumber",
                  [] (ApiClass* o, V n)
                  {
                      // The report does not end the call. The number is cut to a byte and then
                      // capped: 300 becomes 44, 200 becomes 127, and -1, with a low byte of 255,
                      // also becomes 127.
                      auto& m = M::self (o);

                      // Without an event there is nothing to write, and no note callback runs.
                      if (m.writableEvent == nullptr || (!m.writableEvent->isNoteOn() && !m.writableEvent->isNoteOff()))
                          m.reportIllegalCall ("setNoteNumber()", "noteOn / noteOff");

                      // Note numbers stop at 127 (a byte read as signed would be negative).
                      return M::write (o, [&] (E& e) { e.setNumber (juce::jmin (127, M::lowByte (n))); });
                  });
    addFunction1 ("setVelocity",
                  [] (ApiClass* o, V v) { return M::write (o, [&] (E& e) { e.setValue (M::lowByte (v)); }); });
    addFunction1 ("setControllerNumber",
                  [] (ApiClass* o, V n) { return M::write (o, [&] (E& e) { e.setNumber (M::lowByte (n)); }); });
    addFunction1 ("setControllerValue",
                  [] (ApiClass* o, V v) { return M::write (o, [&] (E& e) { e.setValue (M::lowByte (v)); }); });
    addFunction1 ("delayEvent",
                  [] (ApiClass* o, V d) { return M::write (o, [&] (E& e) { e.addToTimeStamp ((int) d); }); });
    addFunction1 ("setChannel",
                  [] (ApiClass* o, V c) { return M::write (o, [&] (E& e) { e.setChannel (M::lowByte (c)); }); });
    addFunction1 ("setGain", [] (ApiClass* o, V g) { return M::write (o, [&] (E& e) { e.setGain ((int) g); }); });
    // The low byte is read as signed, so negative amounts survive the cut: -12 becomes 244 and
    // then -12 again. Beyond -128 to 127 values wrap, 200 giving -56. Both detune setters do the
    // same.
    addFunction1 ("setTransposeAmount", [] (ApiClass* o, V t)
                  { return M::write (o, [&] (E& e) { e.setTransposeAmount ((juce::int8) M::lowByte (t)); }); });
    addFunction1 ("setCoarseDetune", [] (ApiClass* o, V t)
                  { return M::write (o, [&] (E& e) { e.setCoarseDetune ((juce::int8) M::lowByte (t)); }); });
    addFunction1 ("setFineDetune", [] (ApiClass* o, V t)
                  { return M::write (o, [&] (E& e) { e.setFineDetune ((juce::int8) M::lowByte (t)); }); });
    // The offset has 16 bits: 65535 is the largest, and 70000 wraps to 4464.
    addFunction1 ("setStartOffset", [] (ApiClass* o, V s)
                  { return M::write (o, [&] (E& e) { e.setStartOffset ((juce::uint16) ((int) s & 0xFFFF)); }); });
    addFunction1 ("store",
                  [] (ApiClass* o, V h)
                  {
                      M::self (o).store (h);
                      return juce::var::undefined();
                  });
    addFunction1 ("setAllNotesOffCallback",
                  [] (ApiClass* o, V f)
                  {
                      M::self (o).setAllNotesOffCallback (f);
                      return juce::var::undefined();
                  });
    addFunction0 ("getControllerNumber",
                  [] (ApiClass* o) {
                      return M::read (o,
                                      [] (const E& e) {
                                          // Both numbers lie above the 0 to 127 of MIDI
                                          // controllers, so a script cannot mistake them for a
                                          // real controller.
                                          return e.isPitchBend() ? 128 : e.isAftertouch() ? 129 : e.getNumber();
                                      });
                  });
    addFunction0 ("getControllerValue",
                  [] (ApiClass* o)
                  {
                      // Events without a controller value give undefined rather than 0, because 0
                      // is a value that a controller can have.
                      const auto* e = M::self (o).readableEvent;

                      if (e == nullptr)
                          return juce::var::undefined();

                      if (e->isController() || e->isAftertouch())
                          return juce::var (e->getValue());

                      return e->isPitchBend() ? juce::var (e->getPitchWheelValue()) : juce::var::undefined();
                  });
    addFunction0 ("isProgramChange",
                  [] (ApiClass* o)
                  {
                      return M::read (
                          o, [] (const E& e) { return e.isProgramChange(); }, false);
                  });
    // The neutral answer is -1 because 0 is a valid program number.
    addFunction0 ("getProgramChangeNumber",
                  [] (ApiClass* o)
                  {
                      return M::read (
                          o, [] (const E& e) { return e.isProgramChange() ? e.getNumber() : -1; }, -1);
                  });
    addFunction0 ("getNoteNumber", [] (ApiClass* o) { return M::read (o, [] (const E& e) { return e.getNumber(); }); });
    addFunction0 ("getVelocity", [] (ApiClass* o) { return M::read (o, [] (const E& e) { return e.getValue(); }); });
    addFunction1 ("ignoreEvent",
                  [] (ApiClass* o, V b)
                  {
                      M::self (o).ignoreEvent ((bool) b);
                      return juce::var::undefined();
                  });
    addFunction0 ("getEventId",
                  [] (ApiClass* o) { return M::read (o, [] (const E& e) { return (int) e.getEventId(); }); });
    addFunction0 ("getChannel", [] (ApiClass* o) { return M::read (o, [] (const E& e) { return e.getChannel(); }); });
    addFunction0 ("isMonophonicAfterTouch",
                  [] (ApiClass* o)
                  {
                      return M::read (
                          o, [] (const E& e) { return e.isAftertouch(); }, false);
                  });
    addFunction0 ("getMonophonicAftertouchPressure",
                  [] (ApiClass* o) { return M::read (o, [] (const E& e) { return e.getValue(); }); });
    addFunction1 ("setMonophonicAfterTouchPressure",
                  [] (ApiClass* o, V v) { return M::write (o, [&] (E& e) { e.setValue (M::lowByte (v)); }); });
    addFunction0 ("isPolyAftertouch",
                  [] (ApiClass* o)
                  {
                      return M::read (
                          o, [] (const E& e) { return e.isAftertouch(); }, false);
                  });
    addFunction0 ("getPolyAfterTouchNoteNumber",
                  [] (ApiClass* o)
                  {
                      const auto* e = M::self (o).writableEvent;
                      return juce::var (e != nullptr ? e->getNumber() : 0);
                  });
    addFunction0 ("getPolyAfterTouchPressureValue",
                  [] (ApiClass* o)
                  {
                      const auto* e = M::self (o).writableEvent;
                      return juce::var (e != nullptr ? e->getValue() : 0);
                  });
    // Both bytes are written only into an aftertouch event. Other types stay unchanged without a
    // report, which is kept for a missing event.
    addFunction2 ("setPolyAfterTouchNoteNumberAndPressureValue",
                  [] (ApiClass* o, V n, V v)
                  {
                      auto& m = M::self (o);

                      if (m.writableEvent == nullptr)
                          m.reportIllegalCall ("setPolyAfterTouchNoteNumberAndPressureValue()", "midi event");
                      else if (m.writableEvent->isAftertouch())
                      {
                          m.writableEvent->setNumber (M::lowByte (n));
                          m.writableEvent->setValue (M::lowByte (v));
                      }

                      return juce::var::undefined();
                  });
    addFunction0 ("getGain", [] (ApiClass* o) { return M::read (o, [] (const E& e) { return e.getGain(); }); });
    addFunction0 ("getTransposeAmount",
                  [] (ApiClass* o) { return M::read (o, [] (const E& e) { return e.getTransposeAmount(); }); });
    addFunction0 ("getCoarseDetune",
                  [] (ApiClass* o) { return M::read (o, [] (const E& e) { return e.getCoarseDetune(); }); });
    addFunction0 ("getFineDetune",
                  [] (ApiClass* o) { return M::read (o, [] (const E& e) { return e.getFineDetune(); }); });
    // Only the low 28 bits are returned, as in the native getTimestamp: 0x10000064 reads as 100.
    addFunction0 ("getTimestamp",
                  [] (ApiClass* o) { return M::read (o, [] (const E& e) { return e.getTimeStamp() & 0x0FFFFFFF; }); });
    addFunction0 ("getStartOffset",
                  [] (ApiClass* o) { return M::read (o, [] (const E& e) { return (int) e.getStartOffset(); }); });
    // The flag is the whole difference between this entry and the next; it matters for events that
    // are already artificial.
    addFunction0 ("makeArtificial", [] (ApiClass* o) { return M::artificial (o, false, "makeArtificial()"); });
    addFunction0 ("makeArtificialOrLocal",
                  [] (ApiClass* o) { return M::artificial (o, true, "makeArtificialOrLocal()"); });
    addFunction0 ("isArtificial",
                  [] (ApiClass* o)
                  {
                      return M::read (
                          o, [] (const E& e) { return e.isArtificial(); }, false);
                  });
    addFunction0 ("sendToMidiOut",
                  [] (ApiClass* o)
                  {
                      M::self (o).sendToMidiOut();
                      return juce::var::undefined();
                  });
}

} // namespace vezu::ScriptingApi
