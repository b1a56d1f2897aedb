// The sampler's round-robin sound collector: the sounds sorted by their round-robin group once on
// the message thread, so that a note-on only looks at the sounds of the current group.
#pragma once

#include "modules/sampler/ModulatorSampler.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

namespace vezu
{

class ModulatorSampler::GroupedRoundRobinCollector : public ModulatorSynth::SoundCollectorBase,
                                                     public SampleMap::Listener,
                                                     private juce::AsyncUpdater
{
public:
    /** Follows the sampler's sample map and schedules the first sort. */
    explicit GroupedRoundRobinCollector (ModulatorSampler& s);
    ~GroupedRoundRobinCollector() override;

    /** Audio thread: the sounds of the current group that the sampler lets play; none before the
        first sort or while the group has no list. */
    int collectSounds (const VezuEvent& e, juce::SynthesiserSound** list, int capacity) override;

    void sampleMapWasChanged (const juce::String&) override { triggerAsyncUpdate(); }
    void samplePropertyWasChanged (const juce::var&, const juce::Identifier& id, const juce::var&) override;
    void sampleAmountChanged() override { triggerAsyncUpdate(); }
    void sampleMapCleared() override { triggerAsyncUpdate(); }

    /** Message thread: one list per group 1 ... RRGroupAmount, swapped in whole. */
    void rebuildGroups();
    bool hasBeenRebuilt() const noexcept { return rebuilt.load() != 0; }

private:
    using GroupLists = std::vector<juce::ReferenceCountedArray<ModulatorSamplerSound>>;

    void handleAsyncUpdate() override { rebuildGroups(); }

    SimpleReadWriteLock lock;
    juce::WeakReference<ModulatorSampler> sampler;
    std::atomic<int> rebuilt{ 0 };
    GroupLists groups;

    JUCE_DECLARE_NON_COPYABLE (GroupedRoundRobinCollector)
};

} // namespace vezu
