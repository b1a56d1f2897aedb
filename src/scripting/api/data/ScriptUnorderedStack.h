// A fixed-capacity set for scripts: numbers (as 32-bit floats) or MIDI events, with insertion,
// removal, membership tests and buffer views of the numbers that do not allocate. Removal moves
// the last element into the gap, so the order is not kept.
#pragma once

#include "runtime/containers/UnorderedStack.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"
#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <functional>

namespace vezu::ScriptingObjects
{

/** No lock: one thread at a time. Everything but copyTo into an array and a script comparison
    runs without allocating, so an audio-thread callback may use it. */
class ScriptUnorderedStack final : public ConstScriptingObject, public AssignableObject
{
public:
    static constexpr int numSlots = 128;

    enum CompareMode
    {
        BitwiseEqual = 0,
        EventId,
        NoteNumberAndVelocity,
        NoteNumberAndChannel,
        EqualData,
        numCompareModes,
        Custom = numCompareModes,
        None
    };

    using EventCompare = std::function<bool (const VezuEvent&, const VezuEvent&)>;

    /** The built-in comparison of a mode; an empty function for any other value. */
    static EventCompare getEventComparison (int mode);

    explicit ScriptUnorderedStack (JavascriptProcessor* p);
    ~ScriptUnorderedStack() override;
    VEZU_SCRIPT_OBJECT_TYPE (ScriptUnorderedStack)

    bool objectExists() const override { return true; }

    bool isEmpty() const noexcept { return size() == 0; }
    int size() const noexcept { return isEventStack ? events.size() : numbers.size(); }

    juce::var asBuffer (bool allSlots);

    /** False for a value already held, for a non-holder on an event stack, and when full. */
    bool insert (const juce::var& value);
    bool remove (const juce::var& value);
    bool removeElement (int index);
    bool contains (const juce::var& value);
    bool clear();

    void setIsEventStack (bool shouldBeEventStack, const juce::var& comparison);
    bool storeEvent (int index, const juce::var& holder);
    bool removeIfEqual (const juce::var& holder);
    bool copyTo (const juce::var& target);

    // Native callers.
    bool insertNumber (float v);
    bool insertEvent (const VezuEvent& e);
    bool getIsEventStack() const noexcept { return isEventStack; }
    const UnorderedStack<float, numSlots>& getNumbers() const noexcept { return numbers; }
    const UnorderedStack<VezuEvent, numSlots>& getEvents() const noexcept { return events; }

    // AssignableObject: reading gives the number slot (the index kept within the slots);
    // writing is refused.
    void assignByIndex (int, const juce::var&) override {}
    juce::var getByIndex (int index) const override;
    int getIndexForKey (const juce::var& key) const override { return (int) key; }

    /** The count of the stack in use; the children are the numbers, which stay readable by index
        in event mode too. */
    juce::String getDebugValue() const override { return "Used: " + juce::String (size()); }
    int getNumChildElements() const override { return numbers.size(); }
    juce::ReferenceCountedObjectPtr<DebugInformationBase> getChildElement (int index) override;

private:
    /** The index of the first stored event that matches the holder's event; -1 when none. */
    int indexOfMatchingEvent (const juce::var& holder);
    void updateElementView();

    WeakCallbackHolder compareFunction;
    juce::ReferenceCountedObjectPtr<ScriptingMessageHolder> compareHolder;
    int compareMode = None;
    EventCompare eventCompare;

    VariantBuffer::Ptr fullView, elementView;
    UnorderedStack<float, numSlots> numbers;
    UnorderedStack<VezuEvent, numSlots> events;
    bool isEventStack = false;
};

} // namespace vezu::ScriptingObjects
