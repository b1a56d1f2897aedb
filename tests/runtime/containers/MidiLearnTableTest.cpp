/*
 * Checks a table that files values under a channel and a controller, with an extra row for any
 * channel. Values go in through the writable list of a key, and an iterator then numbers them in
 * one sequence, the any-channel row first. Lookup and removal by key use that same sequence, and
 * an any-channel key matches a channel's own key in both directions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/containers/MidiLearnTable.h"

using Table = vezu::MidiLearnTable<int>;
using Key = Table::Key;

namespace
{

constexpr int any = Key::anyChannel;

// A channel of -1 stands for the any-channel row, so the cases below need not spell out the
// constant.
Key key (int channel, int cc)
{
    return { (uint8_t) (channel == -1 ? any : channel), (int16_t) cc };
}

// Takes valid keys only: for others the table returns null, which would be dereferenced here.
void add (Table& t, int channel, int cc, int value)
{
    t.getAutomationVectorForWriting (key (channel, cc))->push_back (value);
}

// Counts the index up until callForIndex answers false, which it does past the last value.
std::vector<int> all (Table& t, bool anyRowOnly = false)
{
    std::vector<int> out;
    Table::AutomationTableIterator it (t, anyRowOnly);
    for (int i = 0; it.callForIndex (i,
                                     [&] (int& v)
                                     {
                                         out.push_back (v);
                                         return true;
                                     });
         ++i)
        ;
    return out;
}

} // namespace

TEST (MidiLearnTable, KeysOutsideTheTableNameNothingWritable)
{
    Table t;
    // The limits differ by row: a channel row ends at controller 127, so 128 and 129 are invalid
    // there, while the any-channel row goes on to 129 and ends before 130. Channel 16 is one past
    // the last.
    const Key invalid[] = { key (16, 0),   key (0, 128), key (Key::noController, 1), key (-1, 500), key (-1, 130),
                            key (15, 129), key (0, -1) };

    for (const auto& k : invalid)
    {
        EXPECT_TRUE (t.getAutomationVector (k).empty());
        EXPECT_EQ (nullptr, t.getAutomationVectorForWriting (k));
    }

    add (t, -1, 127, 1);
    add (t, 15, 0, 2);
    EXPECT_EQ (1u, t.getAutomationVector (key (-1, 127)).size());
    EXPECT_EQ (2, t.getAutomationVector (key (15, 0))[0]);

    // Pitch bend and aftertouch have a list of their own on the any-channel row only.
    add (t, -1, 129, 129);
    add (t, -1, 128, 128);
    EXPECT_EQ (128, t.getAutomationVector (key (-1, 128))[0]);
    EXPECT_EQ (129, t.getAutomationVector (key (-1, 129))[0]);
    // Values come out in controller order, not in the order added: 127, 128 and 129 of the
    // any-channel row, then channel 15.
    EXPECT_EQ ((std::vector<int>{ 1, 128, 129, 2 }), all (t));
    // Channel 3 has no list for controller 129, so the key finds the any-channel entry at index 2.
    EXPECT_EQ (2, Table::AutomationTableIterator (t).getIndexOf (key (3, 129)));
}

TEST (MidiLearnTable, IteratesTheAnyChannelRowFirstThenEachChannel)
{
    Table t;
    add (t, 3, 10, 30);
    add (t, 0, 10, 10);
    add (t, -1, 64, 642);
    add (t, -1, 1, 11);
    add (t, -1, 64, 643);
    add (t, 0, 5, 5);

    // Rows go by channel and then by controller, so 5 comes before 10 on channel 0. The two values
    // on controller 64 keep the order in which they were added.
    EXPECT_EQ ((std::vector<int>{ 11, 642, 643, 5, 10, 30 }), all (t));
    EXPECT_EQ ((std::vector<int>{ 11, 642, 643 }), all (t, true));

    Table::AutomationTableIterator it (t);
    EXPECT_FALSE (it.callForIndex (6,
                                   [] (int&)
                                   {
                                       ADD_FAILURE() << "called past the end";
                                       return true;
                                   }));
}

TEST (MidiLearnTable, KeysMatchAnyChannelInBothDirections)
{
    Table t;
    add (t, -1, 7, 1); // index 0
    add (t, 2, 7, 2);  // index 1
    add (t, 4, 7, 3);  // index 2
    add (t, 4, 8, 4);  // index 3

    Table::AutomationTableIterator it (t);
    const struct
    {
        Key key;
        // The first match wins. Channel 4 with controller 7 gives 0, the any-channel entry,
        // although its own entry is at 2; any channel with controller 8 gives 3, the entry of
        // channel 4.
        int index;
    } cases[] = { { key (-1, 7), 0 }, { key (4, 7), 0 }, { key (4, 8), 3 }, { key (-1, 8), 3 }, { key (0, 9), -1 } };

    for (const auto& c : cases)
        EXPECT_EQ (c.index, it.getIndexOf (c.key)) << (int) c.key.channel << "/" << c.key.controller;

    // Limited to the any-channel row, the iterator does not reach index 3.
    Table::AutomationTableIterator anyOnly (t, true);
    EXPECT_EQ (-1, anyOnly.getIndexOf (key (4, 8)));
}

TEST (MidiLearnTable, RemovesEveryMatchingAssignment)
{
    Table t;
    add (t, -1, 7, 1);
    add (t, 2, 7, 2);
    add (t, 2, 7, 22);
    add (t, 4, 7, 3);
    add (t, 4, 8, 4);

    Table::AutomationTableIterator it (t);
    // Two values on channel 2 and one on the any-channel row make 3. The value of channel 4 on the
    // same controller stays.
    EXPECT_EQ (3, it.removeMatching (key (2, 7))) << "its own channel and the any-channel row";
    EXPECT_EQ ((std::vector<int>{ 3, 4 }), all (t));
    // An any-channel key also removes from channel rows: one value for controller 7 and one for 8.
    EXPECT_EQ (2, it.removeMatching (key (-1, 7)) + it.removeMatching (key (-1, 8)));
    EXPECT_TRUE (all (t).empty());
    EXPECT_EQ (0, it.removeMatching (key (0, 0)));
}
