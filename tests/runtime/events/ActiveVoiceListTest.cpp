/*
 * Checks a fixed-capacity list that pairs each sounding voice with the event that started it.
 * Removal does not keep the order: the last entry fills the gap and its old slot is cleared, so an
 * index into the list is valid only until the next removal. The entry behind the counted ones
 * stays readable as a cleared one.
 */
#include <gtest/gtest.h>

#include "runtime/events/ActiveVoiceList.h"

namespace vezu
{
namespace
{

// The note number is what tells the events apart, so each voice can be checked against its own
// event.
VezuEvent noteOn (int number)
{
    return { VezuEvent::Type::NoteOn, (uint8_t) number, 100, 1 };
}

TEST (ActiveVoiceList, RemovalMovesTheLastEntryIntoTheGapAndClearsItsOldSlot)
{
    struct Case
    {
        std::vector<int> voices;
        int removed;
        std::vector<int> expected;
    };

    const Case cases[] = {
        { { 4, 7, 9 }, 4, { 9, 7 } },
        { { 4, 7, 9 }, 9, { 4, 7 } },
        { { 4, 7, 9 }, 5, { 4, 7, 9 } }, // not in the list
        { { 3 }, 3, {} },
        { {}, 0, {} },
        { { 2, 2, 5 }, 2, { 5, 2 } }, // only the first entry of the voice goes
    };

    for (const auto& c : cases)
    {
        ActiveVoiceList list;

        for (auto v : c.voices)
            list.addVoice (v, noteOn (60 + v));

        list.removeVoice (c.removed);

        ASSERT_EQ (list.size(), (int) c.expected.size()) << c.removed;

        for (int i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ (list[i].voiceIndex, c.expected[(size_t) i]) << c.removed;
            EXPECT_EQ (list[i].startEvent, noteOn (60 + c.expected[(size_t) i])) << "the event travels with it";
        }

        // The slot behind the counted entries reads as cleared.
        EXPECT_EQ (list[list.size()].voiceIndex, 0);
        EXPECT_EQ (list[list.size()].startEvent, VezuEvent());
    }
}

TEST (ActiveVoiceList, AFullListTakesNoMoreAndStillRemovesInsideTheArray)
{
    ActiveVoiceList list;

    // The ten extra voices are ignored. The list stops one short of its capacity, which keeps a
    // slot free behind the last entry.
    for (int i = 0; i < ActiveVoiceList::capacity + 10; ++i)
        list.addVoice (i, noteOn (i % 128));

    EXPECT_EQ (list.size(), ActiveVoiceList::capacity - 1);
    EXPECT_EQ (list.getStartEvent (17), noteOn (17));
    EXPECT_EQ (list.getStartEvent (300), VezuEvent());

    list.removeVoice (0);
    EXPECT_EQ (list.size(), ActiveVoiceList::capacity - 2);
    // The last voice accepted was capacity - 2, and it moves into the place of voice 0.
    EXPECT_EQ (list[0].voiceIndex, ActiveVoiceList::capacity - 2);

    list.clear();
    EXPECT_TRUE (list.isEmpty());
    EXPECT_EQ (list[0].voiceIndex, 0);
}

} // namespace
} // namespace vezu
