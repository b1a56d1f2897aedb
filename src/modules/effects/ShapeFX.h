// The waveshaper of the effect chain ("ShapeFX"): input filters, drive, bias and a limiter in
// front of a shaping curve chosen by mode, run at up to 16 times the rate, then bit reduction,
// a DC filter, automatic gain compensation and a dry/wet mix whose dry path waits for the
// oversampler's latency.
#pragma once

#include "dsp/dynamics/DynamicsLimiter.h"
#include "dsp/shapers/WaveShapers.h"
#include "modules/effects/ShaperModes.h"
#include "runtime/realtime/Smoother.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessor.h"
#include "runtime/math/DelayLine.h"
#include "runtime/updaters/WaveformBroadcaster.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

namespace vezu
{

/** Design: every attribute lives in an atomic word; the audio thread takes changed filter
    frequencies, gains and mix targets up at the start of its block, so that no setter ever
    waits for it and it never waits for a setter.

    The oversampler is the exception, as it allocates: a new factor (or prepare) builds and
    initialises a new one on the calling thread, which then swaps it in under the oversampler
    lock and deletes the old one after releasing it. The audio thread holds that lock for the
    shaping section of each block; a setter holds it only for the swap.

    The shapers (34 modes, 0 to 33) are made in the constructor and never change; a mode outside
    that range shapes nothing and compensates by 1.

    Threads: setAttribute and prepareToPlay from the message or loading thread (an oversampling
    change allocates, so never from the audio thread); processEffectRange is the audio thread's. */
class ShapeFX final : public MasterEffectProcessor, public LookupTableProcessor, public WaveformBroadcaster
{
public:
    using ShaperBase = shaping::ShaperBase;
    using ShapeFunctions = shaping::ShapeFunctions;
    template <typename Function> using FuncShaper = shaping::FuncShaper<Function>;
    using TableShaper = shaping::TableShaper;
    using InternalSaturator = shaping::InternalSaturator;

    enum Parameters
    {
        BiasLeft = 0,
        BiasRight,
        HighPass,
        LowPass,
        Mode,
        Oversampling,
        Gain,
        Reduce,
        Autogain,
        LimitInput,
        Drive,
        Mix,
        BypassFilters,
        numParameters
    };

    static constexpr int displaySize = 512;
    static constexpr int dryDelayCapacity = 1024;

    /** The highest oversampling exponent the oversampler accepts (16 times). */
    static constexpr int maxOversamplingExponent = 4;

    ShapeFX (ModuleHost* mc, const juce::String& id);
    ~ShapeFX() override;

    static juce::Identifier getClassType() { return "ShapeFX"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Shape FX"; }
    juce::String getDescription() const override { return "A general purpose waveshaper effect. "; }

    /** "Gain" in decibels (at least -100); 0 outside the table. */
    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return false; }

    /** Audio thread: the filters, the limiter, the oversampler and the delay lines forget. */
    void clearAudioState() noexcept override;

    /** Audio thread. */
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** The master effect's tree, "Curve" (the table), then one property per attribute. */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The curve of the current mode over -g ... g (g the linear gain), normalised by the
        compensation gain. Message thread. */
    void getWaveformTableValues (int tableIndex, const float*& data, int& numValues, float& normalisation) override;

    /** The 34 mode names; "unused" for the modes without a shaper of their own. */
    static const juce::StringArray& getModeNames();

    /** The shaper of a mode, null outside 0 ... 33. */
    ShaperBase* getShaper (int mode) const noexcept;

    /** The compensation gain the last gain update found (1 with "Autogain" off). */
    float getCompensationGain() const noexcept { return compensationGain.load (std::memory_order_relaxed); }

    /** The saturator of mode 6, whose factor follows "Gain". */
    const InternalSaturator& getSaturator() const noexcept { return *saturator; }

    /** The oversampler's latency in whole samples, the delay of the dry path while oversampling. */
    int getOversamplingLatency() const;

    SampleLookupTable* getCurveTable() const noexcept;

protected:
    void applyAttribute (int index, float value) override;

private:
    struct TableUpdater;

    /** One smoothed gain, stepped per sample frame. */
    struct GainStage
    {
        void process (float* left, float* right, int numSamples) noexcept;

        Smoother smoother;
        float target = 1.0f;
    };

    void processRange (float* left, float* right, int numSamples) noexcept;
    void applyBitReduction (float* left, float* right, int numSamples) noexcept;
    void takeFilterChanges() noexcept;
    /** The high-pass or low-pass pair of the input filters from its attribute. */
    void updateFilter (bool lowPass) noexcept;
    /** Audio thread: the mix smoothers' targets from "Mix". */
    void updateMix() noexcept;

    void updateGain();
    void updateOversampling();

    /** Both dry delay lines to the oversampler's latency; it is handed the new one before that
        is swapped in, so the dry path never lags behind the wet one. */
    void updateLatencyDelay (const juce::dsp::Oversampling<float>& o);
    void updateDisplayCurve();

    std::array<std::atomic<float>, numParameters> values;
    std::atomic<float> linearGain{ 1.0f };
    std::atomic<float> compensationGain{ 1.0f };
    std::atomic<int> mode{ shaping::LinearMode };
    std::atomic<int> oversamplingFactor{ 1 };
    std::atomic<bool> filtersChanged{ true };

    juce::OwnedArray<ShaperBase> shapers;
    InternalSaturator* saturator = nullptr;

    // Audio thread state.
    std::array<juce::SingleThreadedIIRFilter, 4> inputFilters; // high-pass L, R, low-pass L, R
    std::array<juce::SingleThreadedIIRFilter, 2> outputFilters;
    GainStage driveStage, compensationStage;
    std::array<juce::SmoothedValue<float>, 4> mixSmoothers; // wet L, dry L, wet R, dry R
    juce::SmoothedValue<float> reductionCompensation;
    DynamicsLimiter limiter;
    juce::AudioSampleBuffer dryBuffer;
    std::array<std::unique_ptr<DelayLine>, 2> dryDelays;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

    juce::SpinLock oversamplerLock;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;

    // Message thread state.
    std::array<float, displaySize> displayCurve{};
    std::array<float, displaySize> displayScratch{};
    float displayNormalisation = 1.0f;
    std::unique_ptr<TableUpdater> tableUpdater;

    JUCE_DECLARE_NON_COPYABLE (ShapeFX)
};

} // namespace vezu
