// The general filter module of a synth's effect chain ("PolyphonicFilter"): one parameter set
// drives a filter bank per voice and a single filter for the summed signal.
#pragma once

#include "dsp/filters/FilterBank.h"
#include "modules/effects/FilterEffect.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/effects/ProcessorFilterStatistics.h"
#include "radedodade/data/FilterBase.h"

#include <atomic>
#include <functional>

namespace vezu
{

/** Design. While none of the four chains holds voice-start modulators or envelopes, nothing
    differs between voices: the voices pass unchanged and the summed signal runs through the
    monophonic bank on a 64-sample control grid, for 32 summed-signal renders after the last
    voice rendered. Once a chain holds one, every voice runs through its own filter of the
    polyphonic bank. The polyphonic bank is kept up to date only while it sounds; the switch
    brings it up to date. In the effect chain of a container synth the summed signal always
    runs through the monophonic bank.

    Modulation is read once per piece of at most 64 samples: frequency
    = clamp (((Frequency - 20) / 19980 + bipolar) x f x 19980 + 20, 20, 20000), gain = 10 ^
    ((g - 1) x Gain / 20) x 10 ^ (Gain / 20), Q = clamp (Q x q, 0.3, 9.999).

    The module lists itself in its filter data object as the coefficient source, so filter
    displays draw the last started voice's filter, or the monophonic one.

    Threads: attributes from any thread but the audio thread (a new mode builds a bank); chain
    changes on the message or loading thread; renders and voice starts on the audio thread;
    the display coefficients on the message thread. */
class PolyFilterEffect final : public VoiceEffectProcessor,
                               public FilterEffect,
                               public Chain::Handler::Listener,
                               public radedodade::data::filter_base,
                               public ProcessorWithCustomFilterStatistics
{
public:
    enum Parameters
    {
        Gain = 0,
        Frequency,
        Q,
        Mode,
        Quality,
        BipolarIntensity,
        numParameters
    };

    enum InternalChains
    {
        FrequencyChain = 0,
        GainChain,
        BipolarFrequencyChain,
        ResonanceChain,
        numInternalChains
    };

    static constexpr int controlGrid = 64;
    static constexpr int monophonicRenders = 32;

    PolyFilterEffect (ModuleHost* mc, const juce::String& id, int numVoices);
    ~PolyFilterEffect() override;

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("PolyphonicFilter");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Filter"; }
    juce::String getDescription() const override { return "The filter module of VEZU."; }

    /** 1 outside the table. */
    float getAttribute (int index) const override;

    /** The value display of the chain that modulates the attribute; nothing for the others. */
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    /** 0 for "Gain" and "BipolarIntensity", 20000 for "Frequency", 6 for "Mode", 256 for
        "Quality", 1 for "Q" and any other index. */
    float getDefaultValue (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;
    bool hasTail() const override { return false; }

    /** Audio thread. */
    void applyEffect (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) override;
    void renderBufferRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
    void startVoice (int voiceIndex, const VezuEvent& e) override;

    /** The module tree, then the six attributes by their identifiers. A property that is
        missing or no finite number restores the attribute's default. */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** A member was added to, removed from or (un)bypassed in one of the chains. The chain
        listener's own description names this processorChanged; the filter module's calls it
        chainsChanged. */
    void processorChanged (Chain::Handler::EventType t, Processor* p) override;

    /** Message thread: the filter a display draws. The coefficient source's own description
        names this getDisplayCoefficients; the filter module's calls it getCoefficients. */
    FilterDataObject::CoefficientRecord getDisplayCoefficients() const override;

    bool isPolyphonic() const noexcept { return polyphonic.load (std::memory_order_relaxed); }
    bool isMonophonicBankActive() const noexcept { return monophonicActive; }

    const FilterBank& getPolyphonicBank() const noexcept { return polyBank; }
    const FilterBank& getMonophonicBank() const noexcept { return monoBank; }

    /** The text of a chain's value in what it modulates ("1.2 kHz", "-3.0 dB"); a percent once
        the module is gone. */
    std::function<juce::String (float)> getChainValueTextFunction (int chainIndex) const;

protected:
    void applyAttribute (int index, float value) override;
    Processor* getProcessorForFilterStatistics() override { return this; }

private:
    /** The modulation of one piece: the values a render passes down. */
    struct PieceModulation
    {
        double frequency = 1.0, offset = 0.0, gain = 1.0, q = 1.0;
        float gainChainValue = 1.0f;
    };

    /** Audio thread: reads every chain at the piece's first sample (the voice's values, or the
        monophonic values for voice -1) and steps the bipolar smoother once. */
    PieceModulation readModulation (int voiceIndex, int sample) noexcept;
    float readChain (int chainIndex, int voiceIndex, int sample) const noexcept;

    void updatePolyphonicState();
    double getDisplayFrequency (const PieceModulation& m) const noexcept;

    FilterBank polyBank, monoBank;
    FilterDataObject::Ptr displayData;

    std::atomic<float> gain{ 0.0f }, gainFactor{ 1.0f }, frequency{ 20000.0f }, q{ 1.0f };
    std::atomic<float> bipolarIntensity{ 0.0f };
    std::atomic<int> mode{ 6 };
    std::atomic<bool> polyphonic{ false };

    // Audio thread.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bipolarSmoother;
    bool monophonicActive = false;
    int monophonicCountdown = 0;
    int gridPosition = 0;

    JUCE_DECLARE_NON_COPYABLE (PolyFilterEffect)
};

} // namespace vezu
