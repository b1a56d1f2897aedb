// The groups of a sample map that one event plays: a 64-group mask and what the sampler keeps
// beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vezu
{

struct GroupMaskState
{
    static constexpr int numGroups = 64;

    /** Switches group n (0 to 63) on or off; other indexes change nothing. The active count and
        the round-robin group are the sampler's to keep. */
    void setGroupBit (int n, bool on) noexcept
    {
        if (n < 0 || n >= numGroups)
            return;

        auto& word = mask[(size_t) (n / 16)];
        const auto bit = static_cast<uint16_t> (1u << (n % 16));

        if (on)
        {
            word = static_cast<uint16_t> (word | bit);
            noGroupActive = false;
        }
        else
        {
            word = static_cast<uint16_t> (word & ~bit);
            noGroupActive = mask[0] == 0 && mask[1] == 0 && mask[2] == 0 && mask[3] == 0;
        }
    }

    bool isGroupActive (int n) const noexcept
    {
        return n >= 0 && n < numGroups && (mask[(size_t) (n / 16)] & (1u << (n % 16))) != 0;
    }

    /** One state per event. */
    bool operator== (const GroupMaskState& other) const noexcept { return eventId == other.eventId; }
    bool operator!= (const GroupMaskState& other) const noexcept { return !(*this == other); }

    uint16_t eventId = 0;
    std::array<uint16_t, 4> mask{}; // group n is bit n % 16 of word n / 16
    bool noGroupActive = true;
    uint8_t numActiveGroups = 0;
    uint8_t roundRobinGroup = 1; // counted from 1
};

} // namespace vezu
