// A sound generator without audio whose eight modulation chains, "Macro 1" ... "Macro 8", drive
// the eight macro controls of the root chain: once per block each macro follows the first value
// of its chain's output, times 127. A bypassed or empty chain leaves its macro where it was, and a
// value that stays sends nothing.
//
// Threads: the chains are computed and the macros set on the audio thread (the macro controls
// never wait there); structure changes come from the message or loading thread.
#pragma once

#include "modules/synths/NoiseAndSilentSynths.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"

#include <array>
#include <memory>

namespace vezu
{

class MacroModulationSource final : public ModulatorSynth, public Chain::Handler::Listener
{
public:
    static constexpr int numMacros = 8;

    enum ExtraChains
    {
        FirstMacroChain = ModulatorSynth::numInternalChains,
        numMacroSourceChains = FirstMacroChain + numMacros
    };

    MacroModulationSource (ModuleHost* mc, const juce::String& id, int numVoices);
    ~MacroModulationSource() override;

    static juce::Identifier getClassType() { return "MacroModulationSource"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Macro Modulation Source"; }
    juce::String getDescription() const override
    {
        return "A container that processes Modulator instances that can be used as modulation sources for the "
               "macro control system";
    }

    int getNumActiveVoices() const override { return 0; }
    bool needsGainEnvelope() const override { return false; }

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numMacroSourceChains; }
    int getNumInternalChains() const override { return numMacroSourceChains; }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void preVoiceRendering (int startSample, int numSamples) override;
    void receiveEvent (const VezuEvent& e) override;
    void prepareVoiceStart (int voiceIndex, const VezuEvent& e) override;

    /** Frees every voice at once: its voices never end by themselves. */
    void killAllVoices() override;

    void processorChanged (Chain::Handler::EventType, Processor*) override {}

    /** The chain of macro 0 ... 7, or null. */
    ModulatorChain* getMacroChain (int macroIndex) const noexcept;

    /** The value macro i was last given, before the factor of 127. */
    float getLastMacroValue (int macroIndex) const noexcept;

private:
    std::array<std::unique_ptr<ModulatorChain::BufferedChain>, numMacros> holders;
    std::array<float, numMacros> lastMacroValues{};
};

/** The macro source's sound: its voices start on every note. */
class MacroModulationSourceSound final : public AnyNoteSound
{
};

class MacroModulationSourceVoice final : public ModulatorSynthVoice
{
public:
    using ModulatorSynthVoice::ModulatorSynthVoice;

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void calculateBlock (int, int) override {}
    void checkRelease() override {}
};

} // namespace vezu
