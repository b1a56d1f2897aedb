/*
 * Holds a fixed row of integer slots for scripts, where -1 marks an empty slot, and can turn it
 * into base-64 text and back. numSet counts the slots that are not -1, so the searches can answer
 * at once for an empty list. Whatever writes a slot must keep that count right: fill sets it
 * outright, store adjusts it by the difference, and restoring recounts it.
 */
#include "scripting/api/midi/ScriptMidiList.h"

#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <algorithm>
#include <cstring>

namespace vezu::ScriptingObjects
{

namespace
{
using V = const juce::var&;

constexpr int numBytes = MidiList::numSlots * 4;

// Little-endian two's complement, whatever the machine's order.
void toBytes (const std::array<int32_t, MidiList::numSlots>& slots, uint8_t* bytes)
{
    // The value 258 becomes the bytes 2, 1, 0, 0 and -1 becomes four bytes of 255, so text saved
    // on one machine reads back the same on another.
    for (int i = 0; i < MidiList::numSlots; ++i)
    {
        const auto v = (uint32_t) slots[(size_t) i];

        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = (uint8_t) (v >> (8 * b));
    }
}
} // namespace

MidiList::MidiList (JavascriptProcessor* p) : ConstScriptingObject (p, 0)
{
    addFunction1 ("fill",
                  [] (ApiClass* o, V v)
                  {
                      ApiClass::as<MidiList> (o).fill ((int) v);
                      return juce::var::undefined();
                  });
    addFunction0 ("clear",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<MidiList> (o).fill (-1);
                      return juce::var::undefined();
                  });
    addFunction1 ("getValue",
                  [] (ApiClass* o, V i) { return juce::var (ApiClass::as<MidiList> (o).getValue ((int) i)); });
    addFunction1 ("getValueAmount",
                  [] (ApiClass* o, V v) { return juce::var (ApiClass::as<MidiList> (o).getValueAmount ((int) v)); });
    addFunction1 ("getIndex",
                  [] (ApiClass* o, V v) { return juce::var (ApiClass::as<MidiList> (o).getIndex ((int) v)); });
    addFunction0 ("isEmpty", [] (ApiClass* o) { return juce::var (ApiClass::as<MidiList> (o).isEmpty()); });
    addFunction3 ("setRange",
                  [] (ApiClass* o, V start, V count, V v)
                  {
                      ApiClass::as<MidiList> (o).setRange ((int) start, (int) count, (int) v);
                      return juce::var::undefined();
                  });
    addFunction0 ("getNumSetValues",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<MidiList> (o).getNumSetValues()); });
    addFunction2 ("setValue",
                  [] (ApiClass* o, V i, V v)
                  {
                      ApiClass::as<MidiList> (o).setValue ((int) i, (int) v);
                      return juce::var::undefined();
                  });
    addFunction1 ("restoreFromBase64String",
                  [] (ApiClass* o, V text)
                  {
                      ApiClass::as<MidiList> (o).restoreFromBase64String (text.toString());
                      return juce::var::undefined();
                  });
    addFunction0 ("getBase64String",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<MidiList> (o).getBase64String()); });

    // Sets the slots and the count together; a slot left at 0 would read as a set value.
    fill (-1);
}

MidiList::~MidiList()
{
    masterReference.clear();
}

void MidiList::fill (int value) noexcept
{
    slots.fill (value);
    numSet = value == -1 ? 0 : numSlots;
}

int MidiList::getValue (int index) const noexcept
{
    // An index out of range reads like an empty slot.
    return juce::isPositiveAndBelow (index, numSlots) ? slots[(size_t) index] : -1;
}

int MidiList::getValueAmount (int value) const noexcept
{
    // With no slot set, all of them hold -1, which gives the count without a search.
    if (numSet == 0)
        return value == -1 ? numSlots : 0;

    return (int) std::count (slots.begin(), slots.end(), value);
}

int MidiList::getIndex (int value) const noexcept
{
    if (numSet == 0)
        return -1;

    // With duplicates the lowest index wins.
    const auto it = std::find (slots.begin(), slots.end(), value);
    return it != slots.end() ? (int) std::distance (slots.begin(), it) : -1;
}

// The index is not checked here, so callers must keep it in range. The count is adjusted before
// the slot is overwritten, as it needs the old value: from -1 to 7 adds 1, from 5 to -1 takes 1
// away, and from 5 to 7 the two terms cancel out.
void MidiList::store (int index, int value) noexcept
{
    auto& slot = slots[(size_t) index];
    numSet += (slot == -1 ? 0 : -1) + (value == -1 ? 0 : 1);
    slot = value;
}

void MidiList::setRange (int start, int count, int value) noexcept
{
    start = juce::jlimit (0, numSlots - 1, start);
    count = juce::jmin (count, numSlots - 1 - start);

    for (int i = 0; i < count; ++i)
        store (start + i, value);
}

void MidiList::setValue (int index, int value) noexcept
{
    // An index out of range is ignored; store relies on this test.
    if (juce::isPositiveAndBelow (index, numSlots))
        store (index, value);
}

juce::String MidiList::getBase64String() const
{
    uint8_t bytes[numBytes];
    toBytes (slots, bytes);

    return juce::Base64::toBase64 (bytes, numBytes);
}

void MidiList::restoreFromBase64String (const juce::String& text)
{
    uint8_t bytes[numBytes];
    // Starts from the current slots, so a text that decodes to fewer bytes changes only the front
    // of the list: 6 bytes replace slot 0 and the lower half of slot 1, and the rest keeps its
    // values.
    toBytes (slots, bytes);

    // The decoder stops at the first character that is no base-64 digit, keeping the groups of
    // four characters decoded before it; bytes past the slots are dropped.
    juce::MemoryOutputStream decoded;
    juce::Base64::convertFromBase64 (decoded, text);
    if (const auto n = juce::jmin ((size_t) numBytes, decoded.getDataSize()); n > 0)
        std::memcpy (bytes, decoded.getData(), n);

    // The slots are written directly below, without store, so the count starts again from zero.
    numSet = 0;

    for (int i = 0; i < numSlots; ++i)
    {
        uint32_t v = 0;

        for (int b = 0; b < 4; ++b)
            v |= (uint32_t) bytes[i * 4 + b] << (8 * b);

        slots[(size_t) i] = (int32_t) v;
        numSet += slots[(size_t) i] != -1 ? 1 : 0;
    }
}

juce::ReferenceCountedObjectPtr<DebugInformationBase> MidiList::getChildElement (int index)
{
    if (!juce::isPositiveAndBelow (index, numSlots))
        return nullptr;

    // Each request makes a new node, owned by the returned pointer; the list keeps none of them.
    return new LambdaValueInformation (IndexedValue (*this, index),
                                       DebugHelpers::getArrayElementName (index).toString(), 2);
}

} // namespace vezu::ScriptingObjects
