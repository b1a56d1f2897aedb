// The sampler's time stretching: its options and fixed ratio, and, tempo-synced, the ratio that
// makes each voice's sample follow the host tempo.
#include "modules/sampler/ModulatorSampler.h"

#include "modules/sampler/ModulatorSamplerVoice.h"
#include "modules/sampler/TimestretchOptions.h"

#include <cmath>

namespace vezu
{

namespace
{
using Mode = ModulatorSampler::TimestretchOptions::Mode;

constexpr double maximumStretchRatio = 2.0;
} // namespace

void ModulatorSampler::setTimestretchOptions (const TimestretchOptions& newOptions)
{
    {
        const juce::SpinLock::ScopedLockType sl (timestretchOptionsLock);
        *timestretchOptions = newOptions;
    }

    timestretchQuarters.store (newOptions.numQuarters);

    callOnLoadingThread (
        [] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
                s->applyTimestretchMode();

            return SafeFunctionCall::OK;
        },
        true);
}

ModulatorSampler::TimestretchOptions ModulatorSampler::getTimestretchOptions() const
{
    const juce::SpinLock::ScopedLockType sl (timestretchOptionsLock);
    return *timestretchOptions;
}

void ModulatorSampler::applyTimestretchMode()
{
    const auto options = getTimestretchOptions();
    const bool synced = options.mode == (int) Mode::TempoSynced;

    tempoSyncer.clockSync.store (synced);
    tempoSyncOn.store (synced);
    timestretchMode.store (options.mode);

    // Tempo-synced, every slot is marked for an update and the syncer hears the host's tempo.
    if (synced)
        for (auto& slot : tempoSyncer.slots)
            slot.positionChanged.store (1);

    if (auto* host = getModuleHost(); host != nullptr && synced != tempoListenerAdded)
    {
        if (synced)
            host->addTempoListener (&tempoSyncer);
        else
            host->removeTempoListener (&tempoSyncer);

        tempoListenerAdded = synced;
    }

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
            v->setTimestretchOptions (options);
}

void ModulatorSampler::sendTimestretchToVoice (ModulatorSynthVoice* v) const
{
    if (auto* sv = dynamic_cast<ModulatorSamplerVoice*> (v))
        sv->setTimestretchOptions (getTimestretchOptions());
}

void ModulatorSampler::setTimestretchRatio (double newRatio) noexcept
{
    timestretchRatio.store (
        juce::jlimit (TimeStretcher::minimumRatio, maximumStretchRatio, TimeStretcher::limitRatio (newRatio)));
}

double ModulatorSampler::getTimestretchRatio (int voiceIndex) const noexcept
{
    if (timestretchMode.load() == (int) Mode::Disabled)
        return 1.0;

    const double fixed = timestretchRatio.load();

    // Told the voice for the call, the syncer reads that voice's slot alone.
    if (tempoSyncOn.load() && juce::isPositiveAndBelow (voiceIndex, maxVoiceAmount))
    {
        const radedodade::PolyHandler::ScopedVoiceSetter slot (tempoSyncVoiceSlot, voiceIndex);
        return tempoSyncer.getTempoRatioOfAddressedVoice (fixed);
    }

    return tempoSyncer.getTempoRatioOfAddressedVoice (fixed);
}

void ModulatorSampler::prepareTimestretchForVoice (int voiceIndex)
{
    const int mode = timestretchMode.load();

    if (mode == (int) Mode::Disabled || !juce::isPositiveAndBelow (voiceIndex, maxVoiceAmount))
        return;

    if (mode == (int) Mode::TempoSynced && tempoSyncOn.load())
    {
        const radedodade::PolyHandler::ScopedVoiceSetter slot (tempoSyncVoiceSlot, voiceIndex);

        auto* sound = dynamic_cast<ModulatorSamplerSound*> (getSoundToStart (0));
        auto* first = sound != nullptr ? sound->getReferenceToSound (0) : nullptr;

        // A sample that lazy loading has not loaded yet would open its file for the rate here;
        // without a rate the voice's slot holds no tempo and the voice keeps the fixed ratio.
        if (first != nullptr && (sound->isLazyLoadRunning() || first->getPreloadBufferSize() == 0))
            first = nullptr;

        const double rate = first != nullptr ? first->getSampleRate() : 0.0;
        const int length = first != nullptr ? first->getSampleLength() : 0;
        double quarters = sound != nullptr ? sound->getNumQuarters() : 0.0;

        if (quarters == 0.0)
            quarters = timestretchQuarters.load();

        tempoSyncer.setSourceLength (rate, length, quarters);
    }

    if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (voiceIndex)))
        v->setTimestretchRatio (getTimestretchRatio (voiceIndex));
}

} // namespace vezu
