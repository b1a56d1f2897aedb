// The smallest envelope: per voice a rise from 0 to 1 over the attack, a hold while the note is
// down and a fall to 0 over the release, each segment straight or exponential. A voice-start
// chain scales the attack time per voice.
#pragma once

#include "processors/core/AttributeRangeSource.h"
#include "processors/modulators/Modulator.h"
#include "processors/modulators/ModulatorChain.h"

#include <atomic>
#include <memory>

namespace vezu
{

class SimpleEnvelope : public EnvelopeModulator, public AttributeRangeSource
{
public:
    enum SpecialParameters
    {
        Attack = EnvelopeModulator::numEnvelopeParameters,
        Release,
        LinearMode,
        numTotalParameters
    };

    enum InternalChains
    {
        AttackChain = 0,
        numInternalChains
    };

    struct SimpleEnvelopeState : public EnvelopeModulator::ModulatorState
    {
        enum Phase
        {
            Attack = 0,
            Sustain,
            Retrigger,
            Release,
            Idle
        };

        explicit SimpleEnvelopeState (int v) : ModulatorState (v) {}

        float currentValue = 0.0f;
        float linearAttackDelta = 1.0f;
        float attackCoefficient = 0.0f;
        float attackBase = 1.0f;
        int phase = Idle;
    };

    SimpleEnvelope (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~SimpleEnvelope() override;

    static juce::Identifier getClassType() { return "SimpleEnvelope"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Simple Envelope"; }
    juce::String getDescription() const override { return "The most simple envelope (only attack and release)."; }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    /** The switches 0 ... 1, Attack and Release 0 ... 20000 ms. */
    std::optional<juce::Range<double>> getAttributeRange (int index) const override;

    /** The value display of the chain that modulates the attribute; nothing for the others. */
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    Processor* getChildProcessor (int) override { return attackChain.get(); }
    const Processor* getChildProcessor (int) const override { return attackChain.get(); }
    int getNumChildProcessors() const override { return numInternalChains; }
    int getNumInternalChains() const override { return numInternalChains; }

    ModulatorChain* getAttackChain() const noexcept { return attackChain.get(); }

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread. */
    void handleVezuEvent (const VezuEvent& e) override;
    float startVoice (int voiceIndex) override;
    void stopVoice (int voiceIndex) override;
    void reset (int voiceIndex) override;
    bool isPlaying (int voiceIndex) const override;
    void calculateBlock (int startSample, int numSamples) override;

    ModulatorState* createSubclassedState (int voiceIndex) const override
    {
        return new SimpleEnvelopeState (voiceIndex);
    }

    /** Linear: the per-sample step covering 0 to 1 in ms (infinite for 0). Exponential: the
        multiplier of a curve aiming past the target by the ratio (0 for 0 ms). */
    float calculateCoefficient (float ms, float targetRatio) const;

    /** Any thread: shared by every voice, also by those already releasing. */
    void setReleaseTime (float ms);

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    SimpleEnvelopeState* getStateForVoice (int voiceIndex) const noexcept
    {
        return getStateAs<SimpleEnvelopeState> (voiceIndex);
    }

protected:
    void applyAttribute (int index, float value) override;

private:
    /** Audio thread: one sample of the current state, a straight or an exponential segment. */
    template <bool linear> float tick() noexcept;
    float tickLinear() noexcept { return tick<true>(); }
    float tickExponential() noexcept { return tick<false>(); }

    /** Returns the effective attack time of the voice. */
    float computeAttack (SimpleEnvelopeState& s, int voiceIndex);

    std::atomic<float> attack{ 5.0f };
    std::atomic<float> release{ 10.0f };
    std::atomic<float> releaseDelta{ -1.0f };
    std::atomic<float> releaseCoefficient{ 0.0f };
    std::atomic<float> releaseBase{ 1.0f };
    std::atomic<bool> linearMode{ true };

    std::unique_ptr<ModulatorChain> attackChain;
    SimpleEnvelopeState* currentState = nullptr;
};

} // namespace vezu
