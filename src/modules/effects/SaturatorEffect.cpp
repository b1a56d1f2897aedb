/*
 * Runs the first two channels through a soft-saturation curve between two gains and mixes the
 * result with the untouched input. Attribute writes convert decibels to linear gains and park them
 * in atomics; the audio callback loads each of them once near its start, so one call works with
 * one set of values. The modulation chain multiplies the stored amount, either as one constant for
 * the range or as a value per short piece, and the product passes through getFactor before it
 * reaches the curve.
 */
#include "modules/effects/SaturatorEffect.h"

#include "dsp/shapers/WaveShapers.h"
#include "modules/effects/EffectAttributeState.h"
#include "processors/factory/FactoryTypes.h"
#include "runtime/realtime/BlockSplitter.h"

#include <cmath>

namespace vezu
{

namespace
{
// WetAmount answers its start value 1: the declared 100 is no share, and a reset to it would
// scale the wet signal by 100 and take 99 times the dry one off (the dry gain is 1 - w).
constexpr float saturatorEffectDefaults[SaturatorEffect::numParameters] = { 0.0f, 1.0f, 0.0f, 0.0f };

/** The modulated amount is taken on every such sample of a range. */
constexpr int modulationStep = 8;

// The floor of -100 dB maps to exactly 0, so a gain can be closed fully; -20 dB gives 10^-1 = 0.1.
float saturatorEffectDecibelsToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

// Inverse of the conversion above, used when an attribute is read back. A gain of 0 has no
// logarithm and reads as -100, and smaller levels are held there too.
float saturatorEffectGainToDecibels (float gain) noexcept
{
    return gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}

void saturate (float* x, int n, float k, float pre, float post, float wet, float dry) noexcept
{
    // The post gain applies to the wet part only; the dry part is the input before the pre gain.
    // With wet 0.25 and post 2 the shaped sample counts 0.5 and the input 0.75.
    const float out = post * wet;

    for (int i = 0; i < n; ++i)
        x[i] = shaping::InternalSaturator::saturate (pre * x[i], k) * out + dry * x[i];
}
} // namespace

SaturatorEffect::SaturatorEffect (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    addModulationChain ("Saturation Modulation", Modulation::GainMode);

    for (const char* name : { "Saturation", "WetAmount", "PreGain", "PostGain" })
        parameterNames.add (name);

    editorStateIdentifiers.add ("SaturationChainShown");

    completeModulationChains();

    auto* buffered = getBufferedChain (SaturationChain);
    buffered->setDetectConstantBlocks (true);

    auto* chain = buffered->getChain();
    chain->setFactoryType (new TimeVariantModulatorFactoryType (Modulation::GainMode, chain));
}

// Limiting comes first, because the factor 2c / (1 - c) grows without bound as c nears 1. An
// amount of 0.5 gives 2.
float SaturatorEffect::getFactor (float amount) noexcept
{
    return shaping::InternalSaturator::factorForAmount (shaping::InternalSaturator::limitAmount (amount));
}

float SaturatorEffect::getAttribute (int index) const
{
    switch (index)
    {
    case Saturation:
        return saturation.load();
    case WetAmount:
        return wet.load();
    case PreGain:
        return saturatorEffectGainToDecibels (preGain.load());
    case PostGain:
        return saturatorEffectGainToDecibels (postGain.load());
    default:
        return 0.0f;
    }
}

float SaturatorEffect::getDefaultValue (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numParameters) ? saturatorEffectDefaults[index] : 0.0f;
}

void SaturatorEffect::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Saturation:
        saturation.store (value);
        break;
    case WetAmount:
        wet.store (value);
        break;
    case PreGain:
        preGain.store (saturatorEffectDecibelsToGain (value));
        break;
    case PostGain:
        postGain.store (saturatorEffectDecibelsToGain (value));
        break;
    default:
        break;
    }
}

void SaturatorEffect::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    if (numSamples <= 0 || b.getNumChannels() == 0)
        return;

    b.setNotClear();

    const float s = saturation.load (std::memory_order_relaxed);
    const float w = wet.load (std::memory_order_relaxed);
    const float pre = preGain.load (std::memory_order_relaxed);
    const float post = postGain.load (std::memory_order_relaxed);
    const int numChannels = juce::jmin (2, b.getNumChannels());

    const auto* chain = getBufferedChain (SaturationChain);
    const float* m = chain->getReadPointer (startSample);

    // No pointer stands for a constant chain value, so one factor serves the whole range.
    if (m == nullptr)
    {
        const float k = getFactor (chain->getConstantValue() * s);

        for (int c = 0; c < numChannels; ++c)
            saturate (b.getWritePointer (c, startSample), numSamples, k, pre, post, w, 1.0f - w);

        return;
    }

    BlockSplitter::forEachPiece (numSamples, modulationStep,
                                 [&] (int start, int n)
                                 {
                                     // m already starts at startSample, so it takes the piece's
                                     // own offset, while the buffer needs both. A range of 20
                                     // samples reads m[0], m[8] and m[16]; the last factor covers
                                     // 4 samples.
                                     const float k = getFactor (m[start] * s);

                                     for (int c = 0; c < numChannels; ++c)
                                         saturate (b.getWritePointer (c, startSample + start), n, k, pre, post, w,
                                                   1.0f - w);
                                 });
}

juce::ValueTree SaturatorEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    EffectAttributeState::exportAttributes (*this, v, { Saturation, WetAmount, PreGain, PostGain });
    return v;
}

void SaturatorEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);
    EffectAttributeState::restoreAttributes (*this, v, { Saturation, WetAmount, PreGain, PostGain });
}

} // namespace vezu
