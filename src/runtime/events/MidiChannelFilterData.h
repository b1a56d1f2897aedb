// Which MIDI channels pass the channel filter, and its integer form for state and settings.
#pragma once

#include <array>
#include <cstddef>

namespace vezu
{

/** Integer form: bit 0 is the all-channels flag, bit c + 1 the flag of channel c (0 ... 15). The
    pools' own description names the record and its exportData and restoreFromData so; the
    settings' summary calls them ChannelFilterData, exportToBits and restoreFromBits. */
struct MidiChannelFilterData
{
    /** channelIndex 0 ... 15 (MIDI channels 1 ... 16); anything else reads false and is not stored. */
    bool isChannelEnabled (int channelIndex) const noexcept;
    void setEnableMidiChannel (int channelIndex, bool shouldBeEnabled) noexcept;

    bool areAllChannelsEnabled() const noexcept { return allChannels; }
    void setEnableAllChannels (bool shouldBeEnabled) noexcept { allChannels = shouldBeEnabled; }

    int exportData() const noexcept;

    /** Reads the flags from the magnitude of the value. */
    void restoreFromData (int data) noexcept;

private:
    std::array<bool, 16> channels{};
    bool allChannels = false;
};

} // namespace vezu
