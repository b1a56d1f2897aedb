// The polyphonic waveshaper of the effect chain ("PolyshapeFX"): each voice driven into a shaper
// of the shape effect's family, with a per-voice drive chain, optional 4x oversampling per
// voice, a bias and a DC filter.
#pragma once

#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/SimpleOnePoleSubType.h"
#include "dsp/shapers/WaveShapers.h"
#include "modules/effects/ShaperModes.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessor.h"
#include "runtime/updaters/WaveformBroadcaster.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace vezu
{

/** Per sample the gain is G = 1 + (D - 1) m, D the linear "Drive" and m the chain's value for the
    voice. Modes 4 ("Sin") and 9 ("TanCos") shape x G (+ bias); every other mode shapes
    (x + bias)(G + 1). The result is divided by 1 + 0.03162 G. A bias, or mode 33, runs the
    voice's 20 Hz one-pole high-pass after the curve.

    Per-voice smoothers, oversamplers and filters are made in the constructor and prepared in
    prepareToPlay: the audio thread allocates nothing.

    Threads: setAttribute from any thread stores single words; applyEffect and startVoice are the
    audio thread's; the display curve is the message thread's. */
class PolyshapeFX final : public VoiceEffectProcessor,
                          public ProcessorWithStaticExternalData,
                          public WaveformBroadcaster
{
public:
    using PolytableShaper = shaping::PolytableShaper;
    using PolytableAsymetricalShaper = shaping::PolytableAsymetricalShaper;

    enum Parameters
    {
        Drive = 0,
        Mode,
        Oversampling,
        Bias,
        numParameters
    };

    enum InternalChains
    {
        DriveModulation = 0,
        numInternalChains
    };

    static constexpr int maxVoices = 256;
    static constexpr int displaySize = 512;
    static constexpr float compensationFactor = 0.03162f;
    static constexpr double dcFrequency = 20.0;

    PolyshapeFX (ModuleHost* mc, const juce::String& id, int numVoices);
    ~PolyshapeFX() override;

    static juce::Identifier getClassType() { return "PolyshapeFX"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Polyshape FX"; }
    juce::String getDescription() const override { return "A polyphonic wave shaper."; }

    /** "Drive" in decibels (at least -100), "Oversampling" as 1 or 0; 0 outside the table. */
    float getAttribute (int index) const override;

    /** The value display of the chain that modulates the attribute; nothing for the others. */
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    /** 1 for "Drive" and "Mode", 0 otherwise. */
    float getDefaultValue (int index) const override;

    /** What a missing property restores: the start values, Drive 0 dB (its declared default of
        1 would read as 1 dB), Mode 1 (not 0: a preset stored before the mode existed keeps its
        curve), oversampling off. */
    float getRestoreFallback (int index) const;

    Processor* getChildProcessor (int) override { return getModulationChain (DriveModulation); }
    const Processor* getChildProcessor (int) const override { return getModulationChain (DriveModulation); }

    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return false; }

    /** Audio thread. */
    void applyEffect (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) override;
    void startVoice (int voiceIndex, const VezuEvent& e) override;

    /** The module tree, "Curve" and "AsymetricalCurve" (the tables), then "Drive", "Mode" and
        "Oversampling"; "Bias" is not stored. */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The current curve over -a ... a, a = 1 + (D - 1) times the chain's display value (1 for
        a chain without active members); normalised by 1 / atan (a) in mode 2, 1 / asinh (a) in
        mode 5. Message thread. */
    void getWaveformTableValues (int tableIndex, const float*& data, int& numValues, float& normalisation) override;

    static const juce::StringArray& getModeNames();

    /** The shaper of a mode, null outside 0 ... 33. */
    shaping::ShaperBase* getShaper (int mode) const noexcept;

    SampleLookupTable* getCurveTable (int index) const;

protected:
    void applyAttribute (int index, float value) override;

private:
    struct VoiceState
    {
        juce::SmoothedValue<float> drive; // D - 1
        std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
        std::unique_ptr<MultiChannelFilter<SimpleOnePoleSubType>> dcFilter;
    };

    /** Redraws the display curve every 50 ms. */
    struct PolyUpdater : public juce::Timer
    {
        explicit PolyUpdater (PolyshapeFX& p) : parent (p) {}
        void timerCallback() override { parent.triggerWaveformUpdate(); }

        PolyshapeFX& parent;
    };

    void processChunk (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) noexcept;

    std::atomic<float> driveGain{ 1.0f }; // D
    std::atomic<int> mode{ shaping::LinearMode };
    std::atomic<bool> oversampling{ false };
    std::atomic<float> bias{ 0.0f };

    juce::OwnedArray<shaping::ShaperBase> shapers;
    std::vector<VoiceState> voices;

    std::array<float, displaySize> displayCurve{}, displayScratch{};

    // Last: it stops before the state its callback reads goes.
    PolyUpdater polyUpdater{ *this };

    JUCE_DECLARE_NON_COPYABLE (PolyshapeFX)
};

} // namespace vezu
