// The gain stage of the effect chain ("SimpleGain"): smoothed gain, static delay, polarity,
// stereo width and constant-power balance on the channel pair its routing matrix selects.
#pragma once

#include "dsp/gain/GainCore.h"
#include "processors/core/AttributeRangeSource.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/modulators/ModulatorChain.h"

#include <array>
#include <functional>
#include <memory>

namespace vezu
{

/** The module maps its attributes onto GainCore and reads its four modulation chains once per
    block at the block's first sample.

    Threads: setAttribute from any thread (message, scripting, restore); the core's setters are
    single atomic words read at the next block. processEffectRange is the audio thread's. */
class GainEffect final : public MasterEffectProcessor, public AttributeRangeSource
{
public:
    enum Parameters
    {
        Gain = 0,
        Delay,
        Width,
        Balance,
        InvertPolarity,
        numParameters
    };

    enum InternalChains
    {
        GainChain = 0,
        DelayChain,
        WidthChain,
        BalanceChain,
        numInternalChains
    };

    GainEffect (ModuleHost* mc, const juce::String& id);
    ~GainEffect() override;

    static juce::Identifier getClassType() { return "SimpleGain"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Simple Gain"; }
    juce::String getDescription() const override;

    float getAttribute (int index) const override;

    /** 0 for every index. */
    float getDefaultValue (int) const override { return 0.0f; }

    /** What a missing property restores: gain 0 dB, delay 0 ms, width 100 %, balance 0, no
        inversion; 1 outside the table (a missing width must not make a saved stage mono). */
    float getRestoreFallback (int index) const;

    /** Gain -100 ... 36 dB, Delay 0 ... 500 ms, Width 0 ... 200 %, Balance -100 ... 100,
        InvertPolarity 0 ... 1. */
    std::optional<juce::Range<double>> getAttributeRange (int index) const override;

    /** The value display of the chain that modulates the attribute; nothing for the others. */
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return false; }

    /** Audio thread. */
    void clearAudioState() noexcept override;
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** The module tree and matrix, then "Gain" (dB), "Delay", "Width" (%), "Balance" and
        "InvertPolarity" (0 or 1). */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The value-display text of a chain's value; each function holds the effect weakly and
        shows a whole percent once the effect is gone. Message thread. */
    using ValueTextFunction = std::function<juce::String (float)>;
    ValueTextFunction getChainValueTextFunction (int chainIndex) const;

    /** "C", or the rounded amount followed by " L" or " R". */
    static juce::String formatBalanceText (float balance);

protected:
    void applyAttribute (int index, float value) override;

private:
    juce::String getChainValueText (int chainIndex, float v) const;
    float chainValue (int index) const noexcept;

    GainCore core;
    std::array<ValueTextFunction, numInternalChains> textFunctions;

    JUCE_DECLARE_NON_COPYABLE (GainEffect)
};

} // namespace vezu
