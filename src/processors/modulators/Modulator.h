// The module base of every modulator and the three kinds a modulator chain knows: voice-start
// modulators (one value per voice, fixed at note-on), time-variant modulators (one monophonic
// signal per block) and envelopes (one signal per voice and block).
#pragma once

#include "processors/core/Processor.h"
#include "processors/modulators/Modulation.h"
#include "runtime/events/VezuEvent.h"

#include <array>
#include <atomic>
#include <bitset>
#include <memory>

namespace vezu
{

// A modulator type's getClassType makes its identifier from the text at each request (the
// identifier pool gives equal texts the same identifier), as the modulator catalogue gives it;
// the general convention of an identifier built once on the first call is for the other module
// types.
class Modulator : public Processor
{
public:
    Modulator (ModuleHost* mc, const juce::String& id, int numVoices);
    ~Modulator() override;

    juce::Colour getColour() const override { return colour; }

    /** Also gives every child module the colour, with 80 % of its alpha. */
    virtual void setColour (juce::Colour c);

    Processor* getChildProcessor (int) override { return nullptr; }
    const Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }

    /** Audio thread. */
    virtual void handleVezuEvent (const VezuEvent& e) = 0;

    /** The value editors show as the modulator's current output. */
    float getDisplayValue() const noexcept { return displayValue.load (std::memory_order_relaxed); }
    void setDisplayValue (float v) noexcept { displayValue.store (v, std::memory_order_relaxed); }

    /** The Modulation part of a module of one of the three kinds, or null. */
    static Modulation* asModulation (Processor* p) noexcept;

protected:
    /** Writes "Intensity", "ModulationMode" (inside a combined chain) and "Bipolar". */
    static void writeModulationProperties (const Processor& p, const Modulation& m, juce::ValueTree& v);

    /** Reads "ModulationMode" inside a combined chain; default -1 keeps the mode. */
    void restoreModulationMode (Modulation& m, const juce::ValueTree& v);

    /** Whether the parent module is a chain in the combined mode. */
    bool isInCombinedChain() const;

private:
    juce::Colour colour{ 0x00000000 };
    std::atomic<float> displayValue{ 0.0f };
};

class VoiceStartModulator : public Modulator, public Modulation, public VoiceModulation
{
public:
    VoiceStartModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);

    Processor* getModulatorProcessor() override { return this; }
    juce::Path getSpecialSymbol() const override;

    float getVoiceStartValue (int voiceIndex) const noexcept;

    /** The value of a voice started by the event. */
    virtual float calculateVoiceStartValue (const VezuEvent& e) = 0;

    /** A note-on computes the value the next started voice takes. */
    void handleVezuEvent (const VezuEvent& e) override;

    float startVoice (int voiceIndex) override;
    void stopVoice (int voiceIndex) override;

    void setResetUnsavedValue (bool b) noexcept { resetUnsavedValue = b; }

    /** The value computed for the latest note-on not yet given to a voice (1.0 before the first,
        -1 once a voice took it when resetUnsavedValue is set). */
    float lastNoteOnValue() const noexcept { return unsavedValue; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    bool resetUnsavedValue = false;
    float unsavedValue = 1.0f;
    std::array<float, 256> voiceValues;
};

class TimeVariantModulator : public Modulator, public TimeModulation
{
public:
    TimeVariantModulator (ModuleHost* mc, const juce::String& id, int mode);

    Processor* getModulatorProcessor() override { return this; }
    juce::Path getSpecialSymbol() const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread: computes the block into scratch and applies it to the chain's values. */
    void render (float* chainValues, float* scratch, int startSample, int numSamples);

    float getLastChainValue() const noexcept { return lastChainValue; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

private:
    float lastChainValue;
};

class EnvelopeModulator : public Modulator, public VoiceModulation, public TimeModulation
{
public:
    enum Parameters
    {
        Monophonic = 0,
        Retrigger,
        numEnvelopeParameters
    };

    class ModulatorState
    {
    public:
        explicit ModulatorState (int v) : voiceIndex (v) {}
        virtual ~ModulatorState() = default;
        const int voiceIndex;
    };

    EnvelopeModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~EnvelopeModulator() override;

    Processor* getModulatorProcessor() override { return this; }
    juce::Path getSpecialSymbol() const override;

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;
    void restartVoice (bool flag, int voiceIndex) override;

    /** Held keys in the monophonic mode; an all-notes-off stops every voice. */
    void handleVezuEvent (const VezuEvent& e) override;

    virtual bool isPlaying (int voiceIndex) const = 0;
    virtual void reset (int voiceIndex);
    virtual ModulatorState* createSubclassedState (int voiceIndex) const = 0;

    float startVoice (int) override { return 1.0f; }
    void stopVoice (int) override {}

    /** The display follows the voice started last. */
    bool shouldUpdatePlotter() const override;

    /** Audio thread: computes voiceIndex's block into scratch and applies it to voiceValues. A
        monophonic envelope computes once per block and copies that block for the other voices. */
    void render (int voiceIndex, float* voiceValues, float* scratch, int startSample, int numSamples);

    bool isMonophonicOrSingleVoice() const noexcept { return isMonophonic.load() || getVoiceAmount() == 1; }
    int getHeldKeyCount() const noexcept { return heldKeyCount; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

    /** For a subclass's applyAttribute: applies an index below numEnvelopeParameters (the
        attributes every envelope has; a negative one changes nothing) and tells whether it was
        one, so the subclass handles only its own. */
    bool applyEnvelopeAttribute (int index, float value);

    /** Whether this voice computes the monophonic block: the sound generator's first rendered
        voice, or the only voice. */
    bool computesMonophonicBlock (int voiceIndex) const;

    /** The monophonic state for -1, else the voice's; null for a voice past the list. */
    template <typename State> State* getStateAs (int voiceIndex) const noexcept
    {
        if (voiceIndex == -1)
            return static_cast<State*> (monophonicState.get());

        if (!juce::isPositiveAndBelow (voiceIndex, stateList.size()))
            return nullptr;

        return static_cast<State*> (stateList.getUnchecked (voiceIndex));
    }

    juce::OwnedArray<ModulatorState> stateList;
    // The MPE modulator's description calls its monophonic state sharedState; the envelope
    // base's name holds, as the base owns the state for every envelope.
    std::unique_ptr<ModulatorState> monophonicState;
    std::atomic<bool> isMonophonic{ false };
    bool shouldRetrigger = true;

private:
    std::bitset<128> heldKeys;
    juce::int8 heldKeyCount = 0;
    juce::HeapBlock<float> monophonicBuffer;
    int monophonicBufferSize = 0;
};

} // namespace vezu
