// The saturator of the effect chain ("Saturator"): one soft-saturation curve between an input
// and an output gain, blended with the dry signal; a chain scales the amount over time.
#pragma once

#include "processors/effects/EffectProcessor.h"

#include <array>
#include <atomic>

namespace vezu
{

/** y = (1 + k) p x / (1 + k |p x|) q w + (1 - w) x, with p and q the pre and post gains, w the
    wet share, and k = 2c / (1 - c) for the working amount c = m s, m the chain's value and s
    "Saturation". The working amount stays within 0 ... 0.999, whatever the attribute holds: a
    negative one would bring the denominator to 0. A modulated amount is taken every eighth
    sample.

    Threads: setAttribute from any thread stores single words; processEffectRange is the audio
    thread's. */
class SaturatorEffect final : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        Saturation = 0,
        WetAmount,
        PreGain,
        PostGain,
        numParameters
    };

    enum InternalChains
    {
        SaturationChain = 0,
        numInternalChains
    };

    SaturatorEffect (ModuleHost* mc, const juce::String& id);

    static juce::Identifier getClassType() { return "Saturator"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Saturator"; }
    juce::String getDescription() const override { return "Applies a simple saturation effect"; }

    /** "Saturation" and "WetAmount" as stored, the gains in decibels (at least -100); 0 outside
        the table. */
    float getAttribute (int index) const override;

    /** 0, 1 (the whole wet share), 0 dB and 0 dB; 0 outside the table. */
    float getDefaultValue (int index) const override;

    bool hasTail() const override { return false; }

    /** Audio thread. */
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** The master effect's tree, then "Saturation", "WetAmount", "PreGain" and "PostGain". */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The factor k of a requested amount (chain value times "Saturation"). */
    static float getFactor (float amount) noexcept;

protected:
    void applyAttribute (int index, float value) override;

private:
    std::atomic<float> saturation{ 0.0f }, wet{ 1.0f }, preGain{ 1.0f }, postGain{ 1.0f };

    JUCE_DECLARE_NON_COPYABLE (SaturatorEffect)
};

} // namespace vezu
