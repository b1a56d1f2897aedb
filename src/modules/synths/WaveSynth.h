// A synthesiser of two band-limited oscillators per voice: nine shapes, detune, pulse width and
// pan for each, a crossfade between them that a chain can modulate, a pitch chain of its own for
// the second oscillator and hard sync of the second to the first.
#pragma once

#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "runtime/math/PolyBlep.h"
#include "runtime/updaters/WaveformBroadcaster.h"

#include <atomic>
#include <memory>

namespace vezu
{

class WaveSynth final : public ModulatorSynth, public WaveformBroadcaster
{
public:
    enum SpecialParameters
    {
        OctaveTranspose1 = ModulatorSynth::numModulatorSynthParameters,
        WaveForm1,
        Detune1,
        Pan1,
        OctaveTranspose2,
        WaveForm2,
        Detune2,
        Pan2,
        Mix,
        EnableSecondOscillator,
        PulseWidth1,
        PulseWidth2,
        HardSync,
        SemiTones1,
        SemiTones2,
        numWaveSynthParameters
    };

    enum ExtraChains
    {
        MixModulation = ModulatorSynth::numInternalChains,
        Osc2PitchModulation,
        numWaveSynthChains
    };

    WaveSynth (ModuleHost* mc, const juce::String& id, int numVoices);
    ~WaveSynth() override;

    static juce::Identifier getClassType() { return "WaveSynth"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Waveform Generator"; }
    juce::String getDescription() const override
    {
        return "A waveform generator based on BLIP synthesis of common synthesiser waveforms.";
    }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numWaveSynthChains; }
    int getNumInternalChains() const override { return numWaveSynthChains; }

    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    void prepareToPlay (double newSampleRate, int blockSize) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** Table 1 shows oscillator 2, any other oscillator 1. */
    int getNumWaveformDisplays() const override { return 2; }
    void getWaveformTableValues (int tableIndex, const float*& data, int& numValues, float& normalisation) override;

    /** The kit waveform of a "WaveForm" value 1 ... 9, or -1. */
    static int kitWaveformFor (int value) noexcept;

    ModulatorChain* getMixChain() const noexcept { return mixChain; }
    ModulatorChain* getOsc2PitchChain() const noexcept { return osc2PitchChain; }

    /** The frequency ratio of oscillator 0 or 1 from its octaves, semitones and cents. */
    double getFrequencyRatio (int oscillator) const noexcept;

    // Read by the voices on the audio thread ------------------------------------------------

    bool isHardSyncOn() const noexcept { return hardSync.load (std::memory_order_relaxed); }
    bool isSecondOscillatorEnabled() const noexcept { return enableSecondOscillator.load (std::memory_order_relaxed); }
    float getPan (int oscillator) const noexcept
    {
        return (oscillator == 0 ? pan1 : pan2).load (std::memory_order_relaxed);
    }
    double getPulseWidth (int oscillator) const noexcept
    {
        return (oscillator == 0 ? pulseWidth1 : pulseWidth2).load (std::memory_order_relaxed);
    }
    int getWaveForm (int oscillator) const noexcept { return oscillator == 0 ? waveForm1 : waveForm2; }

    /** The mix stage's scratch memory; the voices of one synth render one after another. */
    juce::AudioSampleBuffer& getMixScratch() noexcept { return tempBuffer; }
    ModulatorChain::BufferedChain& getMixHolder() noexcept { return *mixHolder; }
    ModulatorChain::BufferedChain& getOsc2PitchHolder() noexcept { return *osc2PitchHolder; }

    /** Left and right gain of a pan value -100 ... 100 (1 and 1 at the centre, sqrt 2 at a side). */
    static void panGains (float pan, float& left, float& right) noexcept;

protected:
    void applyAttribute (int index, float value) override;
    void preVoiceRendering (int startSample, int numSamples) override;
    void receiveEvent (const VezuEvent& e) override;
    void prepareVoiceStart (int voiceIndex, const VezuEvent& e) override;

private:
    void refreshFrequencyRatio (int oscillator);
    void refreshWaveform (int oscillator);
    void refreshPulseWidth (int oscillator);

    std::atomic<bool> enableSecondOscillator{ true };
    std::unique_ptr<ModulatorChain::BufferedChain> mixHolder, osc2PitchHolder;
    ModulatorChain* mixChain = nullptr;
    ModulatorChain* osc2PitchChain = nullptr;
    juce::AudioSampleBuffer tempBuffer{ 2, 0 };

    int octaveTranspose1 = 0, octaveTranspose2 = 0, semiTones1 = 0, semiTones2 = 0;
    float mix = 0.5f, detune1 = 0.0f, detune2 = 0.0f;
    std::atomic<float> pan1{ 0.0f }, pan2{ 0.0f };

    // Each a single atomic value, so a voice never reads half of a change.
    std::atomic<double> pulseWidth1{ 0.5 }, pulseWidth2{ 0.5 };
    std::atomic<bool> hardSync{ false };

    int waveForm1 = 3, waveForm2 = 3;

    JUCE_DECLARE_NON_COPYABLE (WaveSynth)
};

class WaveSynthVoice final : public ModulatorSynthVoice
{
public:
    explicit WaveSynthVoice (WaveSynth* owner);

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void calculateBlock (int startSample, int numSamples) override;
    void prepareToPlay (double sampleRate, int blockSize) override;

    /** A "WaveForm" value 1 ... 9 for oscillator 0 or 1; other values change nothing. Any thread. */
    void setKitWaveform (int value, int oscillator) noexcept;

    /** Written by the synth without the audio lock; read when a note starts. */
    void setFrequencyRatio (int oscillator, double r) noexcept
    {
        (oscillator == 0 ? freqRatio1 : freqRatio2).store (r, std::memory_order_relaxed);
    }

    mf::PolyBLEP& getOscillator (int index) noexcept { return index == 0 ? osc1 : osc2; }

private:
    void renderOscillators (int startSample, int numSamples) noexcept;
    void mixAndPan (int startSample, int numSamples) noexcept;

    WaveSynth& synth;
    mf::PolyBLEP osc1{ 44100.0, 440.0 }, osc2{ 44100.0, 440.0 };
    std::atomic<double> freqRatio1{ 1.0 }, freqRatio2{ 1.0 };
    bool secondOscillatorActive = true;
};

/** Applies to every note, channel and velocity. */
class WaveSound final : public ModulatorSynthSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

} // namespace vezu
