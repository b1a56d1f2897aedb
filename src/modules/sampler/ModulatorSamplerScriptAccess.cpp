// What the script layer reaches of the sampler beside the group setters: the round-robin switch
// and the group of an event.
#include "modules/sampler/ModulatorSampler.h"

namespace vezu
{

int ModulatorSampler::getActiveGroupForEvent (int eventId) const noexcept
{
    auto* host = getModuleHost();

    // The group state and the event records belong to the audio thread. Elsewhere the records
    // of a block are gone (or not this thread's to read): the single active group is the one
    // set last, also before the audio thread has taken it over.
    if (host == nullptr || host->getCurrentThread() != KillStateTypes::AudioThread)
        return currentGroupShown.load();

    if (eventId != -1)
        for (int i = 0; i < numEventGroupRecords; ++i)
            if (eventGroupTable[(size_t) i].eventId == (juce::uint16) eventId)
                return eventGroupTable[(size_t) i].state.currentGroup;

    return groupState.currentGroup;
}

} // namespace vezu
