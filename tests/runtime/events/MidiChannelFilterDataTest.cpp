/*
 * Checks how the channel filter packs its flags into one integer and reads them back, and which
 * display size belongs to each simulated device type. Bit 0 holds the flag for all channels and
 * bits 1 to 16 hold the channels with index 0 to 15. The device type is static state, so its test
 * puts it back to desktop at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "runtime/converters/DeviceSimulator.h"
#include "runtime/events/MidiChannelFilterData.h"

using vezu::DeviceSimulator;
using vezu::MidiChannelFilterData;

TEST (MidiChannelFilterData, PacksTheFlagsIntoOneInteger)
{
    MidiChannelFilterData d;
    for (int c = 0; c < 16; ++c)
        d.setEnableMidiChannel (c, true);
    // 131070 is 2^17 - 2: bits 1 to 16 are set and bit 0 is clear. Enabling each channel singly
    // does not switch on the flag for all channels.
    EXPECT_EQ (131070, d.exportData());

    MidiChannelFilterData allOnly;
    allOnly.setEnableAllChannels (true);
    EXPECT_EQ (1, allOnly.exportData());

    MidiChannelFilterData some;
    some.setEnableMidiChannel (0, true);
    some.setEnableMidiChannel (15, true);
    some.setEnableMidiChannel (16, true); // no such channel
    EXPECT_EQ ((1 << 1) | (1 << 16), some.exportData());
}

TEST (MidiChannelFilterData, RestoresFromTheMagnitude)
{
    // The sign is dropped before the bits are read: -5 becomes 5, binary 101, which is the all
    // flag plus channel index 1. The smallest int has no positive counterpart in int; its
    // magnitude 2^31 has none of the bits 0 to 16 set, so nothing is enabled.
    const struct
    {
        int data;
        bool all;
        std::vector<int> channels;
    } cases[] = {
        { -5, true, { 1 } },
        { 5, true, { 1 } },
        { 131070, false, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } },
        { 0, false, {} },
        { 1 << 20, false, {} }, // bits above channel 16 mean nothing
        { std::numeric_limits<int>::min(), false, {} },
    };

    for (const auto& c : cases)
    {
        MidiChannelFilterData d;
        // A channel is switched on first to show that restoring replaces the old state. With data
        // 0 it must read as off afterwards.
        d.setEnableMidiChannel (3, true);
        d.restoreFromData (c.data);

        EXPECT_EQ (c.all, d.areAllChannelsEnabled()) << c.data;
        for (int ch = 0; ch < 16; ++ch)
            EXPECT_EQ (std::find (c.channels.begin(), c.channels.end(), ch) != c.channels.end(),
                       d.isChannelEnabled (ch))
                << c.data << " " << ch;
    }
}

TEST (DeviceSimulator, DefaultSizesPerDeviceType)
{
    // Types outside the known range, here 5 and -1, give an empty rectangle.
    const struct
    {
        int type, width, height;
    } cases[] = { { 0, 1024, 768 }, { 1, 1024, 768 }, { 2, 1024, 335 }, { 3, 568, 320 },
                  { 4, 568, 172 },  { 5, 0, 0 },      { -1, 0, 0 } };

    for (const auto& c : cases)
    {
        DeviceSimulator::setDeviceType (c.type);
        EXPECT_EQ (juce::Rectangle<int> (0, 0, c.width, c.height), DeviceSimulator::getDefaultDisplaySize()) << c.type;
    }

    DeviceSimulator::setDesktop();
    EXPECT_EQ (DeviceSimulator::Desktop, DeviceSimulator::getDeviceType());
}
