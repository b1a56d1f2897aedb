// The two modulators that run a compiled network: it writes one channel of values into the
// modulator's buffer (from silence), and the modulator base turns them into its output. The
// time-variant one runs one monophonic network; the envelope runs a polyphonic one that gives
// each voice its start value and ends it through the voice resetter.
//
// Threads: rendering, events and voice starts run on the audio thread and only try the module's
// network lock (a block that finds a writer leaves the buffer as it was); loading and preparing
// run on the message or loading thread.
#pragma once

#include "processors/modulators/Modulator.h"
#include "modules/hardcoded/HardcodedSwappableEffect.h"

namespace vezu
{

class HardcodedTimeVariantModulator final : public TimeVariantModulator, public HardcodedSwappableEffect
{
public:
    HardcodedTimeVariantModulator (MainController* mc, const juce::String& id, int mode);
    ~HardcodedTimeVariantModulator() override;

    /** The module tree's catalogue gives the type string with spaces (and a lower-case v), and
        stored trees carry it; the hardcoded modulators' own description lists
        "HardcodedTimeVariantModulator", which is only the name. The catalogue's string holds. */
    static juce::Identifier getClassType() { return "Hardcoded Timevariant Modulator"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "HardcodedTimeVariantModulator"; }
    juce::String getDescription() const override
    {
        return "Atime variant modulator wrapper around a compiled DSP network";
    }

    float getAttribute (int index) const override { return getHardcodedAttribute (index); }

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread: the network's event entry gets a copy. */
    void handleVezuEvent (const VezuEvent& e) override;
    void calculateBlock (int startSample, int numSamples) override;

    /** One channel, whatever is routed. */
    bool checkHardcodedChannelCount() override { return useOneChannel(); }
    juce::Result prepareOpaqueNode (radedodade::OpaqueNode* n) override;
    juce::Array<juce::Identifier>& getAttributeIdList() override { return parameterNames; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override { setHardcodedAttribute (index, value); }

    JUCE_DECLARE_NON_COPYABLE (HardcodedTimeVariantModulator)
};

class HardcodedEnvelopeModulator final : public EnvelopeModulator,
                                         public HardcodedSwappableEffect,
                                         public diza::Types::VoiceResetter
{
public:
    HardcodedEnvelopeModulator (MainController* mc, const juce::String& id, int numVoices, int mode);
    ~HardcodedEnvelopeModulator() override;

    /** The catalogue's spaced type string holds here too ("HardcodedEnvelopeModulator" is the
        name). */
    static juce::Identifier getClassType() { return "Hardcoded Envelope Modulator"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "HardcodedEnvelopeModulator"; }
    juce::String getDescription() const override { return "A envelope modulator wrapper around a compiled DLL node"; }

    /** 0 "Monophonic" and 1 "Retrigger" are the envelope's; 2 on the network's parameters. */
    float getAttribute (int index) const override;

    /** A network parameter's default is its current value. */
    float getDefaultValue (int index) const override;
    int getNumFixedParameters() const override { return numEnvelopeParameters; }

    void prepareToPlay (double sampleRate, int blockSize) override;

    // Audio thread ------------------------------------------------------------------------------

    /** Kept as the next voice's start event; everything but note-ons reaches the network's
        recorded voices. The envelope's own held-key tracking does not run. */
    void handleVezuEvent (const VezuEvent& e) override;

    /** Starts the voice in the network with the last event and returns the network's
        modulation value for it (0 without a network). */
    float startVoice (int voiceIndex) override;
    void stopVoice (int) override {}
    void calculateBlock (int startSample, int numSamples) override;

    bool isPlaying (int voiceIndex) const override { return voiceStack.containsVoice (voiceIndex); }
    void reset (int voiceIndex) override;
    ModulatorState* createSubclassedState (int) const override { return nullptr; }

    // diza::Types::VoiceResetter: the network ends its voices.
    void onVoiceReset (bool allVoices, int voiceIndex) override;
    int getNumActiveVoices() const override { return voiceStack.getNumVoices(); }

    // HardcodedSwappableEffect -----------------------------------------------------------------

    bool checkHardcodedChannelCount() override { return useOneChannel(); }
    juce::Result prepareOpaqueNode (radedodade::OpaqueNode* n) override;
    juce::Array<juce::Identifier>& getAttributeIdList() override { return parameterNames; }

    const radedodade::VoiceDataStack& getVoiceStack() const noexcept { return voiceStack; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    VezuEvent lastEvent;
    radedodade::VoiceDataStack voiceStack;

    JUCE_DECLARE_NON_COPYABLE (HardcodedEnvelopeModulator)
};

/** Creators for both modulators, under their type ids and their catalogue rows ("Hardcoded
    Timevariant Modulator", "Hardcoded Envelope Modulator"). */
void registerHardcodedModulatorTypes();

} // namespace vezu
