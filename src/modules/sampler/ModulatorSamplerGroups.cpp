/*
 * Chooses how the sampler picks sounds by group and works out each voice's group crossfade. The
 * single sound collector slot holds either the round-robin collector or the complex group manager,
 * and the accessors tell the mode from its type. Sample map changes reach the round-robin
 * collector as async updates; the message thread builds new lists and swaps them in under a write
 * lock, and note-ons read them under a tried read lock. For crossfades, a voice's modulation is
 * calculated first and then shaped through the table chosen for its group.
 */
#include "modules/sampler/ModulatorSamplerGroups.h"

#include "modules/sampler/ComplexGroupManager.h"

#include <cmath>

namespace vezu
{

ModulatorSampler::GroupedRoundRobinCollector::GroupedRoundRobinCollector (ModulatorSampler& s) : sampler (&s)
{
    if (auto* map = s.getSampleMap())
        map->addListener (this);

    // The sort runs later, in rebuildGroups(); until its first swap rebuilt stays 0 and
    // collectSounds() returns nothing.
    triggerAsyncUpdate();
}

ModulatorSampler::GroupedRoundRobinCollector::~GroupedRoundRobinCollector()
{
    // A queued update must not reach an object that is being destroyed, so it is dropped before
    // anything else.
    cancelPendingUpdate();

    if (auto* s = sampler.get())
        if (auto* map = s->getSampleMap())
            map->removeListener (this);
}

void ModulatorSampler::GroupedRoundRobinCollector::samplePropertyWasChanged (const juce::var&,
                                                                             const juce::Identifier& id,
                                                                             const juce::var&)
{
    if (id == SampleIds::RRGroup)
        triggerAsyncUpdate();
}

void ModulatorSampler::GroupedRoundRobinCollector::rebuildGroups()
{
    auto* s = sampler.get();

    if (s == nullptr)
        return;

    // Built without the lock, as sorting every sound takes far longer than the swap. With no
    // groups it stays empty, and swapping it in clears the former lists.
    GroupLists next;
    const int n = s->getRRGroupAmount();

    if (n >= 1)
    {
        next.resize ((size_t) n);
        auto it = s->getSoundsForIteration();

        for (auto* sound : it)
        {
            // Groups count from 1 and lists from 0. The value is range-checked at 64 bits before
            // it is narrowed, so 4294967297 is left out and does not wrap round to group 1.
            const auto g = static_cast<juce::int64> (sound->getSampleProperty (SampleIds::RRGroup));

            if (g >= 1 && g <= n)
                next[(size_t) (g - 1)].add (sound);
        }
    }

    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        std::swap (groups, next);
        rebuilt.store (1);
    }

    // The old lists drop their sound references here, outside the lock.
}

int ModulatorSampler::GroupedRoundRobinCollector::collectSounds (const VezuEvent& e, juce::SynthesiserSound** list,
                                                                 int capacity)
{
    auto* s = sampler.get();

    if (s == nullptr || rebuilt.load() == 0)
        return 0;

    // Only tried: waiting here would stall the audio thread for as long as the message thread
    // is kept from finishing its swap. The write side is held for that swap alone, so only a
    // note-on in that instant collects nothing.
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A failed try still passes when this very thread holds the write lock, since no other thread
    // can then be changing the lists.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return 0;

    const int g = (int) s->getGroupState().currentGroup;

    // The lists may be older than the group state, so a current group without a list yields no
    // sounds and no out-of-range access.
    if (g < 1 || g > (int) groups.size())
        return 0;

    const int note = e.getNoteNumber() + e.getTransposeAmount();
    const float velocity = (float) e.getVelocity() / 127.0f;
    int num = 0;

    for (auto* sound : groups[(size_t) (g - 1)])
    {
        if (!s->soundCanBePlayed (sound, e.getChannel(), note, velocity))
            continue;

        // Once the list is full, each further match replaces the last entry: with capacity 2 and
        // matches A, B, C the list ends as A, C and 2 is returned.
        if (num < capacity)
            list[num++] = sound;
        else if (capacity > 0)
            list[capacity - 1] = sound;
    }

    return num;
}

//==============================================================================
ComplexGroupManager* ModulatorSampler::getComplexGroupManager() const noexcept
{
    return dynamic_cast<ComplexGroupManager*> (getSoundCollector());
}

ModulatorSampler::GroupedRoundRobinCollector* ModulatorSampler::getGroupedRoundRobinCollector() const noexcept
{
    return dynamic_cast<GroupedRoundRobinCollector*> (getSoundCollector());
}

void ModulatorSampler::enableComplexGroupManager (bool shouldBeEnabled)
{
    // Compares with the complex manager only: switching off leaves a round-robin collector in
    // place, while switching on replaces it.
    if (shouldBeEnabled == (getComplexGroupManager() != nullptr))
        return;

    setSoundCollector (shouldBeEnabled ? std::make_unique<ComplexGroupManager> (*this) : nullptr);
}

void ModulatorSampler::setSortByRRGroup (bool shouldSort)
{
    if (shouldSort == (getGroupedRoundRobinCollector() != nullptr))
        return;

    setSoundCollector (shouldSort ? std::make_unique<GroupedRoundRobinCollector> (*this) : nullptr);
}

float ModulatorSampler::getCrossfadeTableValue (int tableIndex, float x) const noexcept
{
    auto* t = juce::isPositiveAndBelow (tableIndex, numCrossfadeTables)
                  ? const_cast<ModulatorSampler*> (this)->getTable (tableIndex)
                  : nullptr;
    const float* lookup = t != nullptr ? t->getLookupReadPointer() : nullptr;
    const int size = t != nullptr ? t->getLookupSize() : 0;

    if (lookup == nullptr || size <= 0)
        return 0.0f;

    // Linear interpolation between neighbouring entries: with 5 entries, x = 0.3 gives position
    // 1.2, so 80% of entry 1 and 20% of entry 2. NaN and infinity read as 0, and at x = 1 both
    // indices stay on the last entry.
    const float position = juce::jlimit (0.0f, 1.0f, std::isfinite (x) ? x : 0.0f) * (float) (size - 1);
    const int i = juce::jmin ((int) position, size - 1);
    const int next = juce::jmin (i + 1, size - 1);
    const float alpha = position - (float) i;
    return lookup[i] + alpha * (lookup[next] - lookup[i]);
}

void ModulatorSampler::preVoiceRendering (int startSample, int numSamples)
{
    ModulatorSynth::preVoiceRendering (startSample, numSamples);

    if (crossfadeGroups.load (std::memory_order_relaxed))
        groupFadeHolder->calculateMonophonicValues (startSample, numSamples);
}

// Returns per-sample fade values, or null when the fade is constant over the block and
// crossfadeValue holds it. An unusable table index or an empty block also returns null, but leaves
// crossfadeValue untouched.
const float* ModulatorSampler::calculateCrossfadeValues (int voiceIndex, int startSample, int numSamples,
                                                         int group) noexcept
{
    // Both group and n count from 0, the manager's tables from 1, so its 0 becomes -1 and fails
    // the range check below. With round robin off and a multi group count of 2, group 5 uses table
    // 1.
    int n = group;

    if (auto* m = getComplexGroupManager())
        n = (int) m->getTableFadeValue ((juce::uint64) (group + 1)) - 1;
    else if (groupState.roundRobin == 0 && groupState.multiGroupCount != 0)
        n = group % (int) groupState.multiGroupCount;

    if (!juce::isPositiveAndBelow (n, numCrossfadeTables) || numSamples <= 0)
        return nullptr;

    groupFadeHolder->calculateVoiceValues (voiceIndex, startSample, numSamples);

    if (auto* values = groupFadeHolder->getWritePointer (startSample);
        values != nullptr && std::abs (values[0] - values[numSamples - 1]) >= 0.0001f)
    {
        for (int i = 0; i < numSamples; ++i)
            values[i] = getCrossfadeTableValue (n, values[i]);

        // Checked again after shaping, because a flat stretch of the table can turn moving input
        // into constant output.
        groupFadeHolder->detectVoiceConstant (voiceIndex, startSample, numSamples);

        if (auto* after = groupFadeHolder->getReadPointer (startSample))
        {
            // The returned buffer already carries the whole fade, so the single value is neutral.
            crossfadeValue = 1.0f;
            return after;
        }

        crossfadeValue = groupFadeHolder->getConstantValue();
        return nullptr;
    }

    const auto* values = groupFadeHolder->getReadPointer (startSample);
    crossfadeValue = getCrossfadeTableValue (n, values != nullptr ? values[0] : groupFadeHolder->getConstantValue());

    if (juce::isPositiveAndBelow (voiceIndex, maxVoiceAmount))
        groupFadeHolder->setConstantVoiceValue (voiceIndex, crossfadeValue);

    return nullptr;
}

void ModulatorSampler::exportGroupLayers (juce::ValueTree& v) const
{
    // A ValueTree can have only one parent, so a copy is attached and the manager keeps its own
    // tree.
    if (auto* m = getComplexGroupManager())
        v.addChild (m->getStateTree().createCopy(), -1, nullptr);
}

void ModulatorSampler::restoreGroupLayers (const juce::ValueTree& v)
{
    const auto layers = v.getChildWithName ("Layers");
    // State without layers switches the manager off, so one from an earlier state does not linger.
    enableComplexGroupManager (layers.isValid());

    if (auto* m = getComplexGroupManager(); m != nullptr && layers.isValid())
    {
        // A bad layer is reported; the layers before it are kept.
        if (const auto r = m->restoreFromValueTree (layers); r.failed())
            if (auto* host = getModuleHost())
                host->writeToConsole (getId() + ": " + r.getErrorMessage(), 1, nullptr);
    }
}

void ModulatorSampler::prepareGroupManager()
{
    if (auto* m = getComplexGroupManager())
        m->prepare ({ getSampleRate(), getLargestBlockSize(), getMatrix().getNumSourceChannels() });
}

} // namespace vezu
