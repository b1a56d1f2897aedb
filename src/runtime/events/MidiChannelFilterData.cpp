/*
 * Keeps one flag per channel plus a separate all-channels flag, and packs the 17 flags into one
 * integer and back.
 */
#include "runtime/events/MidiChannelFilterData.h"

#include <algorithm>
#include <cstdint>

namespace vezu
{

bool MidiChannelFilterData::isChannelEnabled (int channelIndex) const noexcept
{
    // Reads the channel's own flag only; the all-channels flag does not change the result.
    return channelIndex >= 0 && channelIndex < 16 && channels[(size_t) channelIndex];
}

void MidiChannelFilterData::setEnableMidiChannel (int channelIndex, bool shouldBeEnabled) noexcept
{
    if (channelIndex >= 0 && channelIndex < 16)
        channels[(size_t) channelIndex] = shouldBeEnabled;
}

int MidiChannelFilterData::exportData() const noexcept
{
    int data = allChannels ? 1 : 0;

    // Channels 0 and 3 alone give 2 + 16 = 18, and the all-channels flag makes it 19.
    for (int c = 0; c < 16; ++c)
        if (channels[(size_t) c])
            data |= 1 << (c + 1);

    return data;
}

void MidiChannelFilterData::restoreFromData (int data) noexcept
{
    // Unsigned negation: the magnitude of the most negative int has no int form.
    const auto magnitude = data < 0 ? 0u - (uint32_t) data : (uint32_t) data;

    allChannels = (magnitude & 1u) != 0;

    // Overwrites all 16 flags, so earlier settings do not survive. Both 18 and -18 switch on
    // channels 0 and 3; bits above 16 are ignored.
    for (int c = 0; c < 16; ++c)
        channels[(size_t) c] = (magnitude & (1u << (c + 1))) != 0;
}

} // namespace vezu
