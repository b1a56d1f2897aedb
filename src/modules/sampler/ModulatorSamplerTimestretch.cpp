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

    // The voices are stopped here: the tempo of the samples they played is forgotten.
    tempoSyncSlots.fill ({});
    timestretchMode.store (options.mode);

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
    const int mode = timestretchMode.load();

    if (mode == (int) Mode::Disabled)
        return 1.0;

    if (mode == (int) Mode::TempoSynced)
    {
        const double bpm = getModuleHost() != nullptr ? getModuleHost()->getBpm() : 0.0;
        const auto ratioOf = [bpm] (const TempoSyncSlot& s)
        { return juce::jmin (bpm / s.sampleTempo, maximumStretchRatio); };

        if (juce::isPositiveAndBelow (voiceIndex, maxVoiceAmount))
        {
            if (const auto& s = tempoSyncSlots[(size_t) voiceIndex]; s.sampleTempo != 0.0)
                return ratioOf (s);
        }
        else
            for (const auto& s : tempoSyncSlots)
                if (s.sampleTempo != 0.0)
                    return ratioOf (s);
    }

    return timestretchRatio.load();
}

void ModulatorSampler::prepareTimestretchForVoice (int voiceIndex)
{
    const int mode = timestretchMode.load();

    if (mode == (int) Mode::Disabled || !juce::isPositiveAndBelow (voiceIndex, maxVoiceAmount))
        return;

    if (mode == (int) Mode::TempoSynced)
    {
        auto& slot = tempoSyncSlots[(size_t) voiceIndex];
        slot = {};

        auto* sound = dynamic_cast<ModulatorSamplerSound*> (getSoundToStart (0));
        auto* first = sound != nullptr ? sound->getReferenceToSound (0) : nullptr;

        // A sample that lazy loading has not loaded yet would open its file for the rate here.
        if (first != nullptr && (sound->isLazyLoadRunning() || first->getPreloadBufferSize() == 0))
            first = nullptr;

        const double rate = first != nullptr ? first->getSampleRate() : 0.0;
        const int length = first != nullptr ? first->getSampleLength() : 0;

        if (rate > 0.0 && length > 0)
        {
            const double seconds = (double) length / rate;
            double quarters = sound->getNumQuarters();

            if (quarters == 0.0)
                quarters = timestretchQuarters.load();

            if (const double bpm = getModuleHost() != nullptr ? getModuleHost()->getBpm() : 0.0;
                quarters == 0.0 && bpm > 0.0)
                quarters = std::exp2 (std::round (std::log2 (seconds / (60.0 / bpm))));

            if (quarters > 0.0)
                slot = { 60.0 / (seconds / quarters), quarters, length };
        }
    }

    if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (voiceIndex)))
        v->setTimestretchRatio (getTimestretchRatio (voiceIndex));
}

} // namespace vezu
