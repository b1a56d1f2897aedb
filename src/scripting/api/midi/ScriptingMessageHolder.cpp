/*
 * Gives scripts an event of their own to read, change and clone, independent of a running
 * callback. The constructor fills a function table whose entries reach the held event through
 * eventOf and work on it in place, so they need no null check. Most setters cut script numbers to
 * the width of the event's field instead of refusing them. A pitch bend spreads its value over the
 * number and value bytes, so a script has to choose the type before it sets the controller value.
 */
#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cstring>

namespace vezu::ScriptingObjects
{

namespace
{
using V = const juce::var&;
using Type = VezuEvent::Type;

// Returns a reference, so the setters change the held event itself. The cast relies on the
// functions below being registered on message holders.
VezuEvent& eventOf (ApiClass* o)
{
    return static_cast<ScriptingMessageHolder*> (o)->getMessage();
}

// Script numbers are cut to their low byte without a range check where the event stores bytes.
int lowByte (V v)
{
    return (int) v & 0xff;
}

// Controller numbers keep their low byte, beyond the note range setNumber holds them to: the
// number is byte 2 of the raw record.
void setNumberByte (VezuEvent& e, int b)
{
    // Narrowing to one byte before the copy gives the same result on little and big endian
    // machines. The write bypasses the event's setters, so if its fields are rearranged the offset
    // 2 has to follow.
    const auto byte = (uint8_t) b;
    std::memcpy (reinterpret_cast<uint8_t*> (&e) + 2, &byte, 1);
}

// The int parameter settles which var constructor is used, whatever integer type the event's
// getter returns.
juce::var number (int v)
{
    return juce::var (v);
}
} // namespace

ScriptingMessageHolder::ScriptingMessageHolder (JavascriptProcessor* p) : ConstScriptingObject (p, 14)
{
    // Each type's name becomes a constant holding its number, the value that setType takes back.
    // The loop follows the enum up to ProgramChange, while the base is given a fixed 14.
    for (int t = 0; t <= (int) Type::ProgramChange; ++t)
        addConstant (VezuEvent::getTypeName ((uint8_t) t), t);

    addFunction0 ("getNoteNumber", [] (ApiClass* o) { return number (eventOf (o).getNoteNumber()); });
    addFunction0 ("getVelocity", [] (ApiClass* o) { return number (eventOf (o).getVelocity()); });
    addFunction0 ("getControllerNumber", [] (ApiClass* o) { return number (eventOf (o).getControllerNumber()); });
    addFunction0 ("getControllerValue",
                  [] (ApiClass* o)
                  {
                      const auto& e = eventOf (o);
                      // The value byte of a pitch bend holds just its upper seven bits, so the
                      // combined value is read instead.
                      return number (e.isPitchBend() ? e.getPitchWheelValue() : e.getValue());
                  });
    addFunction0 ("getChannel", [] (ApiClass* o) { return number (eventOf (o).getChannel()); });
    addFunction0 ("getEventId", [] (ApiClass* o) { return number ((int) eventOf (o).getEventId()); });
    addFunction0 ("getGain", [] (ApiClass* o) { return number (eventOf (o).getGain()); });
    addFunction0 ("getTransposeAmount", [] (ApiClass* o) { return number (eventOf (o).getTransposeAmount()); });
    addFunction0 ("getCoarseDetune", [] (ApiClass* o) { return number (eventOf (o).getCoarseDetune()); });
    addFunction0 ("getFineDetune", [] (ApiClass* o) { return number (eventOf (o).getFineDetune()); });
    addFunction0 ("getTimestamp", [] (ApiClass* o) { return number (eventOf (o).getTimeStamp()); });
    addFunction0 ("isNoteOn", [] (ApiClass* o) { return juce::var (eventOf (o).isNoteOn()); });
    addFunction0 ("isNoteOff", [] (ApiClass* o) { return juce::var (eventOf (o).isNoteOff()); });
    addFunction0 ("isController",
                  [] (ApiClass* o)
                  {
                      // Pitch bend and aftertouch count as controllers here, in line with
                      // setControllerNumber, which can turn the event into either.
                      const auto& e = eventOf (o);
                      return juce::var (e.isController() || e.isPitchBend() || e.isAftertouch());
                  });
    addFunction0 ("isMonophonicAfterTouch", [] (ApiClass* o) { return juce::var (eventOf (o).isAftertouch()); });
    addFunction0 ("isPolyAftertouch", [] (ApiClass* o) { return juce::var (eventOf (o).isAftertouch()); });
    addFunction0 ("getMonophonicAftertouchPressure", [] (ApiClass* o) { return number (eventOf (o).getValue()); });
    addFunction0 ("getPolyAfterTouchNoteNumber", [] (ApiClass* o) { return number (eventOf (o).getNumber()); });
    addFunction0 ("getPolyAfterTouchPressureValue", [] (ApiClass* o) { return number (eventOf (o).getValue()); });
    addFunction0 ("clone",
                  [] (ApiClass* o)
                  {
                      // The returned var takes the first reference to the new object, so nothing
                      // here deletes it: it goes when its last reference does.
                      auto* copy =
                          new ScriptingMessageHolder (static_cast<ScriptingMessageHolder*> (o)->getScriptProcessor());
                      copy->setMessage (eventOf (o));
                      return juce::var (copy);
                  });
    addFunction0 ("dump", [] (ApiClass* o) { return juce::var (static_cast<ScriptingMessageHolder*> (o)->dump()); });

    addFunction1 ("setNoteNumber",
                  [] (ApiClass* o, V n)
                  {
                      // Goes through setNumber to stay in the note range, which setNumberByte does
                      // not enforce.
                      eventOf (o).setNumber (lowByte (n));
                      return juce::var::undefined();
                  });

    // Velocity and aftertouch pressure share the value byte, so one function serves both setters.
    auto setValueByte = [] (ApiClass* o, V v)
    {
        eventOf (o).setValue (lowByte (v));
        return juce::var::undefined();
    };

    addFunction1 ("setVelocity", setValueByte);
    addFunction1 ("setMonophonicAfterTouchPressure", setValueByte);
    addFunction1 ("setControllerNumber",
                  [] (ApiClass* o, V n)
                  {
                      // The whole number is compared before any cut. The two special numbers
                      // change the type and leave the bytes alone; the others write the number
                      // byte and leave the type alone.
                      auto& e = eventOf (o);

                      if ((int) n == VezuEvent::pitchBendControllerNumber)
                          e.setType (Type::PitchBend);
                      else if ((int) n == VezuEvent::aftertouchControllerNumber)
                          e.setType (Type::Aftertouch);
                      else
                          setNumberByte (e, lowByte (n));

                      return juce::var::undefined();
                  });
    addFunction1 ("setControllerValue",
                  [] (ApiClass* o, V v)
                  {
                      auto& e = eventOf (o);

                      // A pitch bend value has 14 bits, the lower seven in the number byte and the
                      // upper seven in the value byte: 10000 is stored as 16 and 78, since 78 *
                      // 128 + 16 = 10000. Larger values wrap at 16384, so 20000 is stored as 3616.
                      if (e.isPitchBend())
                      {
                          setNumberByte (e, (int) v & 127);
                          e.setValue (((int) v >> 7) & 127);
                      }
                      else
                          e.setValue (lowByte (v));

                      return juce::var::undefined();
                  });
    addFunction1 ("setChannel",
                  [] (ApiClass* o, V c)
                  {
                      eventOf (o).setChannel (lowByte (c));
                      return juce::var::undefined();
                  });
    addFunction1 ("setGain",
                  [] (ApiClass* o, V g)
                  {
                      eventOf (o).setGain ((int) g);
                      return juce::var::undefined();
                  });
    // The unsigned comparison covers both ends of the range at once, because a negative number
    // turns into a very large one.
    addFunction1 ("setType",
                  [] (ApiClass* o, V t)
                  {
                      // Other numbers change nothing; the script goes on.
                      if ((unsigned int) (int) t <= (unsigned int) Type::ProgramChange)
                          eventOf (o).setType ((Type) (int) t);
                      else
                          static_cast<ScriptingMessageHolder*> (o)->reportScriptError ("Unknown Type: " +
                                                                                       juce::String ((int) t));

                      return juce::var::undefined();
                  });
    addFunction1 ("setTransposeAmount",
                  [] (ApiClass* o, V t)
                  {
                      // The cast restores the sign after the cut: -1 becomes 255 and then -1
                      // again.
                      eventOf (o).setTransposeAmount ((int8_t) lowByte (t));
                      return juce::var::undefined();
                  });
    addFunction1 ("setCoarseDetune",
                  [] (ApiClass* o, V c)
                  {
                      eventOf (o).setCoarseDetune ((int8_t) lowByte (c));
                      return juce::var::undefined();
                  });
    addFunction1 ("setFineDetune",
                  [] (ApiClass* o, V f)
                  {
                      eventOf (o).setFineDetune ((int8_t) lowByte (f));
                      return juce::var::undefined();
                  });
    addFunction1 ("setTimestamp",
                  [] (ApiClass* o, V t)
                  {
                      eventOf (o).setTimeStamp ((int) t);
                      return juce::var::undefined();
                  });
    addFunction1 ("setStartOffset",
                  [] (ApiClass* o, V offset)
                  {
                      eventOf (o).setStartOffset ((uint16_t) ((int) offset & 0xffff));
                      return juce::var::undefined();
                  });
    addFunction1 ("ignoreEvent",
                  [] (ApiClass* o, V b)
                  {
                      // Only marks the held event; unlike ignoreEvent of the Message class, it
                      // gives no note-on back to the id handler.
                      eventOf (o).setIgnored ((bool) b);
                      return juce::var::undefined();
                  });
    addFunction2 ("setPolyAfterTouchNoteNumberAndPressureValue",
                  [] (ApiClass* o, V n, V p)
                  {
                      // Writes both bytes whatever the event's type, and keeps the note number as
                      // a full byte.
                      auto& e = eventOf (o);
                      setNumberByte (e, lowByte (n));
                      e.setValue (lowByte (p));
                      return juce::var::undefined();
                  });
}

juce::String ScriptingMessageHolder::dump() const
{
    juce::String s;
    s << "Type: " << event.getTypeName() << ", ";
    s << "Channel: " << event.getChannel() << ", ";

    // A pitch bend uses its number byte for part of the value, so the combined value is printed in
    // place of the two bytes.
    if (event.isPitchBend())
        s << "Value: " << event.getPitchWheelValue() << ", ";
    else
        s << "Number: " << event.getNumber() << ", Value: " << event.getValue()
          << ", EventId: " << (int) event.getEventId() << ", ";

    // The last part ends in a comma and a space like the others, so the text closes with, for
    // example, "Timestamp: 0, ".
    s << "Timestamp: " << event.getTimeStamp() << ", ";
    return s;
}

} // namespace vezu::ScriptingObjects
