// The unordered stack's event comparisons and its use on the audio thread: inserting, removing
// and the buffer view that follows the count allocate nothing.
#include "scripting/api/data/ScriptUnorderedStack.h"
#include "scripting/api/midi/ScriptMidiList.h"
#include "scripting/completion/DebugInformationBase.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using Stack = ScriptingObjects::ScriptUnorderedStack;

// Number, value and channel are cut to 8 bits and the id to 16, so callers have to stay within
// these ranges.
VezuEvent makeEvent (VezuEvent::Type type, int number, int value, int channel, int id)
{
    VezuEvent e (type, (uint8_t) number, (uint8_t) value, (uint8_t) channel);
    e.setEventId ((uint16_t) id);
    return e;
}

TEST (ScriptUnorderedStack, EventComparisonsOfEachMode)
{
    using T = VezuEvent::Type;
    const auto on60 = makeEvent (T::NoteOn, 60, 100, 1, 5);

    struct Case
    {
        int mode;
        VezuEvent other;
        bool equal;
        const char* what;
    };

    // The rows are compared with note 60, velocity 100, channel 1, id 5. The expected results say
    // more than the mode names: EventId ignores type, note and channel; NoteNumberAndChannel
    // accepts note 64 for note 60 in the same channel; EqualData gives false even for the same
    // event.
    const Case cases[] = {
        { Stack::BitwiseEqual, on60, true, "the same event" },
        { Stack::BitwiseEqual, makeEvent (T::NoteOn, 60, 100, 1, 6), false, "another id" },
        { Stack::EventId, makeEvent (T::NoteOff, 10, 0, 3, 5), true, "the same id" },
        { Stack::EventId, makeEvent (T::NoteOn, 60, 100, 1, 6), false, "another id" },
        { Stack::NoteNumberAndVelocity, makeEvent (T::NoteOn, 60, 100, 2, 9), true, "note and velocity" },
        { Stack::NoteNumberAndVelocity, makeEvent (T::NoteOff, 60, 100, 1, 5), false, "a note-off" },
        { Stack::NoteNumberAndVelocity, makeEvent (T::NoteOn, 60, 99, 1, 5), false, "another velocity" },
        { Stack::NoteNumberAndChannel, makeEvent (T::NoteOff, 60, 0, 1, 9), true, "note and channel" },
        { Stack::NoteNumberAndChannel, makeEvent (T::NoteOn, 64, 100, 1, 5), true, "another note, the same channel" },
        { Stack::NoteNumberAndChannel, makeEvent (T::NoteOn, 60, 100, 2, 5), false, "another channel" },
        { Stack::NoteNumberAndChannel, makeEvent (T::NoteOn, 0, 100, 1, 5), false, "note number 0" },
        { Stack::EqualData, on60, false, "the same event" },
        { Stack::EqualData, makeEvent (T::NoteOn, 60, 100, 1, 9), false, "the same data, another id" },
        { Stack::EqualData, makeEvent (T::NoteOff, 60, 100, 1, 5), false, "another type" },
    };

    for (const auto& c : cases)
    {
        const auto f = Stack::getEventComparison (c.mode);
        // A mode outside the known ones gives an empty function, as 5 and -1 do below, so it is
        // checked before the call.
        ASSERT_TRUE (f);
        EXPECT_EQ (f (on60, c.other), c.equal) << c.mode << ": " << c.what;
    }

    // A note number of 0 is never equal to anything there.
    const auto zero = makeEvent (T::NoteOn, 0, 100, 1, 5);
    EXPECT_FALSE (Stack::getEventComparison (Stack::NoteNumberAndChannel) (zero, zero));
    EXPECT_FALSE (Stack::getEventComparison (5));
    EXPECT_FALSE (Stack::getEventComparison (-1));
}

TEST (ScriptUnorderedStack, NumbersAndEventsChangeWithoutAllocating)
{
    juce::ReferenceCountedObjectPtr<Stack> s (new Stack (nullptr));
    // The view and the event are made before the counting starts, so only the stack's own work is
    // counted. The same view is read again at the end to see that it still follows the stack.
    const auto view = s->asBuffer (false);
    auto* buffer = VariantBuffer::fromVar (view);
    ASSERT_NE (buffer, nullptr);
    const auto e = makeEvent (VezuEvent::Type::NoteOn, 60, 100, 1, 5);

    {
        ScopedAllocationCounter allocations;

        // All 200 numbers must fit without the stack growing, since growing would allocate.
        for (int i = 0; i < 200; ++i)
            s->insert (i);

        for (int i = 0; i < 200; ++i)
            s->remove (i);

        s->insert (3);
        s->removeElement (0);
        // From here insertEvent, removeElement and clear work on the events; the number stack is
        // used again after the switch back.
        s->setIsEventStack (true, 1);
        s->insertEvent (e);
        s->removeElement (0);
        s->clear();

        EXPECT_EQ (allocations.getCount(), 0);
        EXPECT_EQ (allocations.getFreeCount(), 0);
    }

    s->setIsEventStack (false, 0);
    s->insert (1);
    s->insert (2);
    // The view taken at the start, when the stack was empty, now has two elements, with the second
    // number at index 1.
    EXPECT_EQ (buffer->size(), 2);
    EXPECT_EQ (buffer->getReadPointer()[1], 2.0f);
}

// The debugger's text counts the stack in use; its children are the numbers in either mode.
TEST (ScriptUnorderedStack, TheDebuggerCountsTheStackInUseAndListsTheNumbers)
{
    juce::ReferenceCountedObjectPtr<Stack> s (new Stack (nullptr));

    for (int i = 1; i <= 3; ++i)
        s->insert (i * 10);

    EXPECT_EQ (s->getDebugValue(), "Used: 3");
    EXPECT_EQ (s->getNumChildElements(), 3);

    // The numbers stay where they are when the mode changes. The text therefore counts the single
    // event, while the children still list 10, 20 and 30.
    s->setIsEventStack (true, Stack::BitwiseEqual);
    s->insertEvent (makeEvent (VezuEvent::Type::NoteOn, 60, 100, 1, 5));

    EXPECT_EQ (s->getDebugValue(), "Used: 1");
    EXPECT_EQ (s->getNumChildElements(), 3);

    auto child = s->getChildElement (2);
    ASSERT_NE (child, nullptr);
    EXPECT_EQ (child->getVariantCopy(), juce::var (30.0));
    // Index 3 is one past the last of the three numbers and gives no entry.
    EXPECT_EQ (s->getChildElement (3), nullptr);
}

// The element entries of the stack and of the MIDI list read their object weakly: the value of
// the index while it lives, void (not undefined) once it is gone.
TEST (ScriptUnorderedStack, ElementEntriesReadTheirIndexAndAreVoidOnceTheObjectIsGone)
{
    juce::ReferenceCountedObjectPtr<Stack> s (new Stack (nullptr));
    s->insert (10);
    s->insert (20);

    juce::ReferenceCountedObjectPtr<ScriptingObjects::MidiList> list (new ScriptingObjects::MidiList (nullptr));
    list->setValue (5, 42);

    const auto stackEntry = s->getChildElement (1);
    const auto listEntry = list->getChildElement (5);
    ASSERT_NE (stackEntry, nullptr);
    ASSERT_NE (listEntry, nullptr);
    EXPECT_EQ (stackEntry->getTextForValue(), juce::var (20.0).toString());
    EXPECT_EQ (listEntry->getTextForValue(), "42");

    // The numbers are now 10, 20, 30. Removing index 0 moves the last one into its place, giving
    // 30, 20, so the entry for index 1 still reads 20. If the rest moved down instead, it would
    // read 30.
    s->insert (30);
    s->removeElement (0);
    list->setValue (5, 7);
    EXPECT_EQ (stackEntry->getTextForValue(), juce::var (20.0).toString()) << "the last element took the removed place";
    EXPECT_EQ (listEntry->getTextForValue(), "7") << "read anew when asked";

    // These are the last owners, so the objects go away while the entries live on. An entry
    // holding a strong reference would still show its old value.
    s = nullptr;
    list = nullptr;
    EXPECT_EQ (stackEntry->getTextForValue(), "") << "void, not undefined";
    EXPECT_EQ (listEntry->getTextForValue(), "") << "void, not undefined";
}

} // namespace
} // namespace vezu::test
