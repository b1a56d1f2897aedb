/*
 * Keeps the counted entries packed at the front of the array and each slot a removal frees reset
 * to default, so a voice is found by a linear scan up to the count.
 */
#include "runtime/events/ActiveVoiceList.h"

namespace vezu
{

void ActiveVoiceList::addVoice (int voiceIndex, const VezuEvent& startEvent) noexcept
{
    // The last slot stays free: removal copies the last counted entry, never past the array.
    if (numEntries >= capacity - 1)
        return;

    entries[(size_t) numEntries++] = { voiceIndex, startEvent };
}

void ActiveVoiceList::removeVoice (int voiceIndex) noexcept
{
    for (int i = 0; i < numEntries; ++i)
    {
        if (entries[(size_t) i].voiceIndex != voiceIndex)
            continue;

        // With three entries and the voice in slot 0, the count drops to 2, slot 2 moves into slot
        // 0 and slot 2 is cleared. When the voice is in the last slot, the entry is copied onto
        // itself and then cleared.
        numEntries = juce::jmax (0, numEntries - 1);
        entries[(size_t) i] = entries[(size_t) numEntries];
        entries[(size_t) numEntries] = {};
        return;
    }
}

VezuEvent ActiveVoiceList::getStartEvent (int voiceIndex) const noexcept
{
    for (int i = 0; i < numEntries; ++i)
        if (entries[(size_t) i].voiceIndex == voiceIndex)
            return entries[(size_t) i].startEvent;

    return {};
}

void ActiveVoiceList::clear() noexcept
{
    for (int i = 0; i < numEntries; ++i)
        entries[(size_t) i] = {};

    numEntries = 0;
}

} // namespace vezu
