// The dynamics processor of the effect chain ("Dynamics"): gate, compressor and look-ahead
// limiter in series on the channel pair its routing matrix selects.
#pragma once

#include "dsp/dynamics/DynamicsCore.h"
#include "processors/core/AttributeRangeSource.h"
#include "processors/effects/EffectProcessor.h"

namespace vezu
{

/** The module maps its attributes onto DynamicsCore; switches are on above 0.5 and every value
    reads back from the core.

    Threads: setAttribute from any thread (message, scripting, restore); processEffectRange on the
    audio thread; prepareToPlay while audio is stopped. */
class DynamicsEffect final : public MasterEffectProcessor, public AttributeRangeSource
{
public:
    enum Parameters
    {
        GateEnabled = 0,
        GateThreshold,
        GateAttack,
        GateRelease,
        GateReduction,
        CompressorEnabled,
        CompressorThreshold,
        CompressorRatio,
        CompressorAttack,
        CompressorRelease,
        CompressorReduction,
        CompressorMakeup,
        LimiterEnabled,
        LimiterThreshold,
        LimiterAttack,
        LimiterRelease,
        LimiterReduction,
        LimiterMakeup,
        numParameters
    };

    DynamicsEffect (ModuleHost* mc, const juce::String& id);

    static juce::Identifier getClassType() { return "Dynamics"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Dynamics"; }
    juce::String getDescription() const override;

    float getAttribute (int index) const override;

    /** The defaults a restore falls back to (ratio 1, times of 10 and 40 ms, gate at -100 dB);
        0 outside the table. */
    float getDefaultValue (int index) const override;

    /** Switches 0 ... 1, thresholds -100 ... 0 dB, attack times 0 ... 100 ms, release times
        0 ... 1000 ms, the ratio 1 ... 32; none for the read-only reduction values. */
    std::optional<juce::Range<double>> getAttributeRange (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return false; }

    /** The limiter's look-ahead while it is on: its attack time, within its longest look-ahead. */
    int getLatencySamples() const override;

    /** Audio thread. */
    void clearAudioState() noexcept override;
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** The module tree and matrix, then the fifteen settings (not the reduction values). */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    const DynamicsCore& getCore() const noexcept { return core; }

protected:
    void applyAttribute (int index, float value) override;

private:
    static const juce::Array<int>& getStoredAttributes();

    DynamicsCore core;

    JUCE_DECLARE_NON_COPYABLE (DynamicsEffect)
};

} // namespace vezu
