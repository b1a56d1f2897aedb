// The fixed unordered stack and the records its owners keep in it.

#include "runtime/containers/UnorderedStack.h"
#include "runtime/events/FixedEventStack.h"
#include "runtime/events/GroupMaskState.h"
#include "runtime/events/MpeTouch.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <memory>

namespace vezu
{
namespace
{

TEST (UnorderedStack, RemovingMovesTheLastElementIntoTheGap)
{
    UnorderedStack<int, 8> s;
    EXPECT_TRUE (s.insert (1));
    EXPECT_TRUE (s.insert (2));
    EXPECT_TRUE (s.insert (3));
    EXPECT_FALSE (s.insert (2)) << "an equal element is there already";

    for (int bad : { -1, 3 })
        EXPECT_FALSE (s.removeElement (bad)) << bad;

    EXPECT_TRUE (s.removeElement (0));
    ASSERT_EQ (s.size(), 2);
    EXPECT_EQ (s[0], 3);
    EXPECT_EQ (s[1], 2);
    EXPECT_EQ (s[2], 0) << "the freed slot holds the empty element";

    EXPECT_TRUE (s.removeElement (1)); // the last one
    EXPECT_EQ (s.size(), 1);
    EXPECT_FALSE (s.removeElement (1));
}

TEST (UnorderedStack, AFullStackRefusesAndKeepsNothingItDidNotCount)
{
    UnorderedStack<int, 256> s;

    for (int i = 1; i <= 255; ++i)
        ASSERT_TRUE (s.insert (i));

    EXPECT_TRUE (s.isFull());
    EXPECT_FALSE (s.insert (1000));
    EXPECT_EQ (s.size(), 255);
    EXPECT_FALSE (s.contains (1000));
    EXPECT_EQ (s[255], 0);

    EXPECT_TRUE (s.remove (7));
    EXPECT_TRUE (s.insert (1000)) << "room again after a removal";
}

TEST (UnorderedStack, RemovingAndGoingAwayReleaseWhatTheSlotsHold)
{
    auto shared = std::make_shared<int> (1);

    {
        UnorderedStack<std::shared_ptr<int>, 8> s;
        s.insert (shared);
        s.insert (std::make_shared<int> (2));
        EXPECT_EQ (shared.use_count(), 2);

        s.removeElement (0); // the other one moves down; no slot keeps a copy
        EXPECT_EQ (shared.use_count(), 1);

        s.insert (shared);
        EXPECT_EQ (shared.use_count(), 2);
    }

    EXPECT_EQ (shared.use_count(), 1);
}

TEST (UnorderedStack, ClearingTheUsedSlotsKeepsTheCount)
{
    UnorderedStack<int, 8> s;
    s.insert (4);
    s.insert (5);
    s.clearUsedSlots();

    EXPECT_EQ (s.size(), 2);
    EXPECT_EQ (s[0], 0);
    EXPECT_EQ (s[1], 0);

    s[0] = 9; // filled again in place
    EXPECT_TRUE (s.contains (9));
}

TEST (UnorderedStack, TheEventStackHolds255EventsWithoutAllocating)
{
    static_assert (FixedEventStack::maxElements == 255);

    FixedEventStack stack;

    for (int i = 0; i < 255; ++i)
    {
        VezuEvent on (VezuEvent::Type::NoteOn, (uint8_t) (i % 128), 100, 1);
        on.setEventId ((uint16_t) (i + 1));
        ASSERT_TRUE (stack.insert (on)) << i;
    }

    VezuEvent extra (VezuEvent::Type::NoteOn, 60, 100, 1);
    extra.setEventId (1000);
    EXPECT_FALSE (stack.insert (extra)) << "full";
    EXPECT_EQ (stack.size(), 255);

    EXPECT_TRUE (stack.removeElement (0));
    EXPECT_EQ (stack[0].getEventId(), 255) << "the last event moves into the gap";
    EXPECT_TRUE (stack.insert (extra));
}

TEST (MpeTouch, ATouchFromMidiMatchesAnyMouseSourceOnTheSameKey)
{
    UnorderedStack<MpeTouch, 256> touches;
    ASSERT_TRUE (touches.insert (MpeTouch::fromMouse (3, 2, 60)));

    EXPECT_FALSE (touches.insert (MpeTouch::fromMidi (2, 60, 100)));
    EXPECT_EQ (touches.size(), 1);
    EXPECT_TRUE (touches.insert (MpeTouch::fromMidi (3, 60, 100))) << "another channel";

    EXPECT_TRUE (touches.insert (MpeTouch::fromMouse (0, 5, 64)));
    EXPECT_TRUE (touches.insert (MpeTouch::fromMouse (1, 5, 64))) << "two fingers on one key";
    EXPECT_EQ (touches.size(), 4);

    const auto t = MpeTouch::fromMidi (1, 40, 90);
    EXPECT_EQ (t.slide, 64);
    EXPECT_EQ (t.pitchBend, 8192);
    EXPECT_EQ (t.noteOffVelocity, 0);
    EXPECT_EQ (MpeTouch::fromMouse (0, 1, 40).noteOnVelocity, 127);
}

TEST (GroupMaskState, GroupBitsAndTheNoGroupFlag)
{
    UnorderedStack<GroupMaskState, 64> states;

    for (const auto& s : { states[0], states[63] })
    {
        EXPECT_EQ (s.eventId, 0);
        EXPECT_TRUE (s.noGroupActive);
        EXPECT_EQ (s.numActiveGroups, 0);
        EXPECT_EQ (s.roundRobinGroup, 1);
    }

    GroupMaskState g;
    g.setGroupBit (64, true);
    g.setGroupBit (-1, true);
    EXPECT_TRUE (g.noGroupActive);
    EXPECT_EQ (g.mask, (std::array<uint16_t, 4>{}));

    g.setGroupBit (17, true);
    EXPECT_EQ (g.mask[1], 2);
    EXPECT_FALSE (g.noGroupActive);
    EXPECT_TRUE (g.isGroupActive (17));

    g.setGroupBit (63, true);
    g.setGroupBit (17, false);
    EXPECT_FALSE (g.noGroupActive) << "group 63 is still on";
    g.setGroupBit (63, false);
    EXPECT_TRUE (g.noGroupActive);
}

} // namespace
} // namespace vezu
