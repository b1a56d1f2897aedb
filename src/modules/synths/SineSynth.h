// A synthesiser whose voices each play one sine from the shared table, tuned musically
// (octaves and semitones) or as a harmonic of the note (a frequency ratio), optionally bent by a
// wave shaper: the building block for FM stacks, additive layers and simple reinforcement.
#pragma once

#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "runtime/math/SharedSineTable.h"
#include "runtime/updaters/WaveformBroadcaster.h"

#include <array>
#include <atomic>

namespace vezu
{

class SineSynth final : public ModulatorSynth, public WaveformBroadcaster
{
public:
    enum SpecialParameters
    {
        OctaveTranspose = ModulatorSynth::numModulatorSynthParameters,
        SemiTones,
        UseFreqRatio,
        CoarseFreqRatio,
        FineFreqRatio,
        SaturationAmount,
        numSineSynthParameters
    };

    static constexpr int displaySize = 128;

    /** The synth's help texts and the sine generator's own attributes. */
    struct Documentation : public ModulatorSynth::Documentation
    {
        Documentation();
    };

    SineSynth (ModuleHost* mc, const juce::String& id, int numVoices);
    ~SineSynth() override;

    static juce::Identifier getClassType() { return "SineSynth"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Sine Wave Generator"; }
    juce::String getDescription() const override { return "A sine wave generator"; }

    ProcessorDocumentation* getDocumentation() const override { return new Documentation(); }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** One saturated sine cycle. */
    void getWaveformTableValues (int tableIndex, const float*& data, int& numValues, float& normalisation) override;

    /** The ratio the pitch attributes give a note's frequency. */
    double getFrequencyRatio() const noexcept;

    /** Read once per block by the voices. */
    float getSaturationAmount() const noexcept { return saturationAmount.load(); }

protected:
    void applyAttribute (int index, float value) override;

private:
    void refreshVoiceRatios();

    float displaySaturation = 0.0f;
    float displayShaperCoefficient = 0.0f;
    std::array<float, displaySize> displayTable{};

    int octaveTranspose = 0;
    int semiTones = 0;
    std::atomic<float> saturationAmount{ 0.0f };
    float coarseFreqRatio = 1.0f;
    float fineFreqRatio = 0.0f;
    bool useFreqRatio = false;

    JUCE_DECLARE_NON_COPYABLE (SineSynth)
};

class SineSynthVoice final : public ModulatorSynthVoice
{
public:
    explicit SineSynthVoice (SineSynth* owner);

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void calculateBlock (int startSample, int numSamples) override;

    /** Written by the synth without the audio lock; read when a note starts. */
    void setFrequencyRatio (double r) noexcept { freqRatio.store (r, std::memory_order_relaxed); }

    /** The wave shaper's transfer of one sample (a: the amount, exactly 1 taken as 0.99). */
    static float shape (float x, float coefficient) noexcept
    {
        return (1.0f + coefficient) * x / (std::abs (x) * coefficient + 1.0f);
    }
    static float shaperCoefficient (float amount) noexcept
    {
        const float a = amount == 1.0f ? 0.99f : amount;
        return 2.0f * a / (1.0f - a);
    }

private:
    SineSynth& synth;
    SharedSineTable sineTable;
    std::atomic<double> freqRatio{ 1.0 };
};

/** Applies to every note, channel and velocity. */
class SineWaveSound final : public ModulatorSynthSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

} // namespace vezu
