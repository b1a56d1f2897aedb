#include "modules/effects/SimpleReverbEffect.h"

#include <cmath>

namespace vezu
{

SimpleReverbEffect::SimpleReverbEffect (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    completeModulationChains();

    for (const char* name : { "RoomSize", "Damping", "WetLevel", "DryLevel", "Width", "FreezeMode" })
        parameterNames.add (name);

    // The chains sized the notification source before the names were there.
    updateNumAttributes();

    const float initial[numParameters] = { 0.8f, 0.6f, 0.2f, 0.8f, 0.8f, 0.1f };

    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i].store (initial[i]);

    updateReverbParameters();
}

float SimpleReverbEffect::getAttribute (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numParameters) ? values[(size_t) index].load() : 1.0f;
}

juce::Reverb::Parameters SimpleReverbEffect::getReverbParameters() const noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = values[RoomSize].load (std::memory_order_relaxed);
    p.damping = values[Damping].load (std::memory_order_relaxed);
    p.wetLevel = values[WetLevel].load (std::memory_order_relaxed);
    p.dryLevel = values[DryLevel].load (std::memory_order_relaxed);
    p.width = values[Width].load (std::memory_order_relaxed);
    p.freezeMode = values[FreezeMode].load (std::memory_order_relaxed);
    return p;
}

void SimpleReverbEffect::applyAttribute (int index, float value)
{
    switch (index)
    {
    case RoomSize:
    case Damping:
    case Width:
    case FreezeMode:
        values[(size_t) index].store (value, std::memory_order_relaxed);
        break;
    case WetLevel:
        values[WetLevel].store (value, std::memory_order_relaxed);
        values[DryLevel].store (1.0f - value, std::memory_order_relaxed);
        break;
    default:
        return; // "DryLevel" is only reported
    }

    // The reverb takes the record on the audio thread: setParameters from here would write its
    // filters and gains while processStereo reads them.
    parametersChanged.store (true, std::memory_order_release);
}

void SimpleReverbEffect::updateReverbParameters() noexcept
{
    if (parametersChanged.exchange (false, std::memory_order_acquire))
        reverb.setParameters (getReverbParameters());
}

void SimpleReverbEffect::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);

    if (sampleRate > 0.0)
        reverb.setSampleRate (sampleRate);

    parametersChanged.store (true);
    updateReverbParameters();
    reverb.reset();
}

void SimpleReverbEffect::clearAudioState() noexcept
{
    reverb.reset();
}

void SimpleReverbEffect::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    if (numSamples <= 0 || b.getNumChannels() == 0)
        return;

    updateReverbParameters();
    b.setNotClear();

    // A mono buffer has no channel 1 to hand to the stereo pass: its one channel goes through the
    // mono pass instead.
    if (b.getNumChannels() > 1)
        reverb.processStereo (b.getWritePointer (0, startSample), b.getWritePointer (1, startSample), numSamples);
    else
        reverb.processMono (b.getWritePointer (0, startSample), numSamples);

    // Every channel, also those the reverb does not process; only the processed range: halving
    // samples outside it would halve them again next call.
    for (int c = 0; c < b.getNumChannels(); ++c)
        b.applyGain (c, startSample, numSamples, 0.5f);
}

juce::ValueTree SimpleReverbEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();

    for (int i = 0; i < numParameters; ++i)
        v.setProperty (getIdentifierForParameterIndex (i), (double) getAttribute (i), nullptr);

    return v;
}

void SimpleReverbEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& property = v.getProperty (getIdentifierForParameterIndex (i));
        const bool isNumber = property.isInt() || property.isInt64() || property.isDouble() || property.isBool() ||
                              (property.isString() && property.toString().trim().isNotEmpty() &&
                               property.toString().trim().containsOnly ("0123456789.-+eE"));
        const auto value = isNumber ? (float) (double) property : 0.0f;

        setAttribute (i, std::isfinite (value) ? value : 0.0f, juce::dontSendNotification);
    }
}

} // namespace vezu
