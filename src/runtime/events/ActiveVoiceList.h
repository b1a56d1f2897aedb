// The voices that are playing, each with the event that started it: a fixed array that the voice
// start and stop code of the audio thread fills and empties without allocating.
#pragma once

#include "runtime/events/VezuEvent.h"

#include <array>

namespace vezu
{

class ActiveVoiceList
{
public:
    static constexpr int capacity = 256;

    struct Entry
    {
        int voiceIndex = 0;
        VezuEvent startEvent;
    };

    /** Audio thread. Appends the voice; nothing when 255 are counted already. */
    void addVoice (int voiceIndex, const VezuEvent& startEvent) noexcept;

    /** Audio thread. Removes the first entry of the voice: the last entry moves into its slot,
        and the slot it left is cleared. Nothing when the voice is not in the list. */
    void removeVoice (int voiceIndex) noexcept;

    /** The start event of the voice, or an empty event. */
    VezuEvent getStartEvent (int voiceIndex) const noexcept;

    int size() const noexcept { return numEntries; }
    bool isEmpty() const noexcept { return numEntries == 0; }
    void clear() noexcept;

    /** Any slot, counted or not (a cleared slot reads voice 0 with an empty event). */
    const Entry& operator[] (int slot) const noexcept { return entries[(size_t) slot]; }

private:
    std::array<Entry, capacity> entries{};
    int numEntries = 0;
};

} // namespace vezu
