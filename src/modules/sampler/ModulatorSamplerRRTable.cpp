/*
 * Precomputes one group value for every note and velocity, so that a lookup is a plain array read.
 * The table must be rebuilt when the sounds or their mapping change; 0 means no playable sound
 * there, -1 a note or velocity outside 0 to 127.
 */
#include "modules/sampler/ModulatorSampler.h"

namespace vezu
{

void ModulatorSampler::rebuildRRGroupTable()
{
    for (auto& row : rrGroupTable)
        row.fill (0);

    auto it = getSoundsForIteration();

    if (!it.canIterate())
        return;

    for (auto* s : it)
    {
        bool playable = !s->isPurged() && s->getNumMultiMicSamples() > 0;

        // One missing mic sample rules out the whole sound.
        for (int i = 0; playable && i < s->getNumMultiMicSamples(); ++i)
            playable = s->getReferenceToSound (i) != nullptr && !s->getReferenceToSound (i)->isMissing();

        if (!playable)
            continue;

        const auto keys = s->getNoteRange();
        const int loVel = (int) s->getSampleProperty (SampleIds::LoVel);
        // The upper bound is exclusive: LoVel 0 and HiVel 127 cover 0 to 127, while a HiVel below
        // LoVel gives an empty range.
        const int hiVel = juce::jmax (loVel, (int) s->getSampleProperty (SampleIds::HiVel) + 1);
        const auto value = (juce::uint8) (s->getGroupMask() & 0xff);

        for (int n = juce::jmax (0, keys.getStart()); n < juce::jmin (128, keys.getEnd()); ++n)
            for (int v = juce::jmax (0, loVel); v < juce::jmin (128, hiVel); ++v)
                rrGroupTable[(size_t) n][(size_t) v] = juce::jmax (rrGroupTable[(size_t) n][(size_t) v], value);
    }
}

int ModulatorSampler::getRRGroupsForMessage (int noteNumber, int velocity) const noexcept
{
    if (!juce::isPositiveAndBelow (noteNumber, 128) || !juce::isPositiveAndBelow (velocity, 128))
        return -1;

    return rrGroupTable[(size_t) noteNumber][(size_t) velocity];
}

} // namespace vezu
