// Release starts: at note-off (or when the sustain pedal lets a released key go) a voice whose
// sample has a release-start position crosses from where it plays into that position.
#include "modules/sampler/ModulatorSampler.h"

#include "modules/sampler/ModulatorSamplerVoice.h"

namespace vezu
{

bool ModulatorSampler::setAllowReleaseStart (int eventId, bool allowed)
{
    if (eventId == -1)
    {
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
                v->setReleaseStartLock (allowed ? 0 : 1);

        return true;
    }

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i));
            v != nullptr && v->isActive() && v->getCurrentEvent().getEventId() == (juce::uint16) eventId)
        {
            v->setReleaseStartLock (allowed ? 0 : 2);
            return true;
        }

    return false;
}

void ModulatorSampler::setReleaseStartOptions (StreamingHelpers::ReleaseStartOptions::Ptr newOptions)
{
    // None is a value too: it clears the options of the sampler and of its samples.
    {
        const juce::SpinLock::ScopedLockType sl (releaseStartOptionsLock);
        requestedReleaseStartOptions = newOptions;
        releaseStartOptionsRequested = true;
    }

    // The samples read their release material anew, which the voices must not be playing.
    callOnLoadingThread (
        [newOptions] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p); s != nullptr && s->sampleMap != nullptr)
                s->sampleMap->setReleaseStartOptions (newOptions);

            return SafeFunctionCall::OK;
        },
        true);
}

StreamingHelpers::ReleaseStartOptions::Ptr ModulatorSampler::getReleaseStartOptions() const
{
    {
        const juce::SpinLock::ScopedLockType sl (releaseStartOptionsLock);

        if (releaseStartOptionsRequested)
            return requestedReleaseStartOptions;
    }

    return sampleMap != nullptr ? sampleMap->getReleaseStartOptions() : nullptr;
}

void ModulatorSampler::handleSustainPedal (int midiChannel, bool isDown)
{
    ModulatorSynth::handleSustainPedal (midiChannel, isDown);

    if (!isDown && releaseStartUsed)
        jumpToReleaseStarts (-1, midiChannel);
}

void ModulatorSampler::jumpToReleaseStarts (int eventId, int channel) noexcept
{
    for (int i = 0; i < getNumVoices(); ++i)
    {
        auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i));

        if (v == nullptr || !v->isActive() || v->isSostenutoPedalDown())
            continue;

        if (eventId == -1 ? (!v->isPlayingChannel (channel) || v->isKeyDown())
                          : (v->getCurrentEvent().getEventId() != (juce::uint16) eventId || v->isSustainPedalDown()))
            continue;

        auto* sound = v->getCurrentSamplerSound();
        auto* first = sound != nullptr ? sound->getReferenceToSound (0) : nullptr;

        if (first != nullptr && first->isReleaseStartEnabled())
            v->triggerReleaseStart();
    }
}

} // namespace vezu
