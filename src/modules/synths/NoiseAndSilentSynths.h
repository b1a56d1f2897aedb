// Two sound generators without pitch: the noise generator, whose voices play white noise
// shaped by the gain chain and the voice effects, and the silent synth, whose voices feed
// silence into the voice effects so that notes can drive effects that sound by themselves; a
// silent voice lives as long as such an effect rings.
#pragma once

#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"

namespace vezu
{

class NoiseSynth final : public ModulatorSynth
{
public:
    NoiseSynth (ModuleHost* mc, const juce::String& id, int numVoices);

    static juce::Identifier getClassType() { return "Noise"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Noise Generator"; }
    juce::String getDescription() const override { return "A simple noise generator."; }
};

class NoiseVoice final : public ModulatorSynthVoice
{
public:
    explicit NoiseVoice (NoiseSynth* owner);

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void calculateBlock (int startSample, int numSamples) override;

private:
    NoiseSynth& synth;

    // Each voice its own generator: a shared one would be raced by every rendering thread.
    juce::Random random;
};

class SilentSynth final : public ModulatorSynth
{
public:
    SilentSynth (ModuleHost* mc, const juce::String& id, int numVoices);

    static juce::Identifier getClassType() { return "SilentSynth"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Silent Synth"; }
    juce::String getDescription() const override { return "A sound generator that produces silence."; }

    /** Its chains are bypassed: only the effects prepare the block. */
    void preVoiceRendering (int startSample, int numSamples) override;

    /** Voices and routable effects follow the routing's source channel count. */
    void numSourceChannelsChanged() override;

    /** Its voices end with their effects' tails, not with a gain envelope. */
    bool needsGainEnvelope() const override { return false; }
};

class SilentVoice final : public ModulatorSynthVoice
{
public:
    explicit SilentVoice (SilentSynth* owner);

    void calculateBlock (int startSample, int numSamples) override;
    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Ends when a kill fade is silent or no voice effect still rings. */
    void checkRelease() override;

private:
    SilentSynth& synth;
};

/** Applies to every note, channel and velocity: the base of the sounds of modules that play
    whatever note comes. */
class AnyNoteSound : public ModulatorSynthSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

/** The noise generator's sound. */
class NoiseSound final : public AnyNoteSound
{
};

/** The silent synthesiser's sound. */
class SilentSound final : public AnyNoteSound
{
};

} // namespace vezu
