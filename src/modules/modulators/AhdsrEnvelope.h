// The five-stage envelope module: attack to the attack level, hold, decay to the sustain level,
// sustain while the note is held, release to silence. It runs on the network's AHDSR core, so a
// module and an ahdsr node with the same settings draw and sound the same; that core is why the
// module lives in this area and not beside the simpler envelopes.
#pragma once

#include "processors/modulators/Modulator.h"
#include "processors/modulators/ModulatorChain.h"
#include "radedodade/nodes/envelope/EnvelopeNodes.h"

#include <array>
#include <memory>

namespace vezu
{

class AhdsrEnvelope : public EnvelopeModulator, public radedodade::envelope::pimpl::ahdsr_base
{
public:
    using Core = radedodade::envelope::pimpl::ahdsr_base;

    /** The "AHDSRGraph" floating-tile panel (in the floating tiles). */
    class Panel;

    enum SpecialParameters
    {
        Attack = EnvelopeModulator::numEnvelopeParameters,
        AttackLevel,
        Hold,
        Decay,
        Sustain,
        Release,
        AttackCurve,
        DecayCurve,
        EcoMode,
        numTotalParameters
    };

    /** Voice-start chains scaling one setting each per voice. */
    enum InternalChains
    {
        AttackTimeChain = 0,
        AttackLevelChain,
        DecayTimeChain,
        SustainLevelChain,
        ReleaseTimeChain,
        numInternalChains
    };

    struct AhdsrEnvelopeState : public EnvelopeModulator::ModulatorState, public Core::state_base
    {
        AhdsrEnvelopeState (int voiceIndex, const AhdsrEnvelopeSettings* core) : ModulatorState (voiceIndex)
        {
            owner = core;
        }
    };

    AhdsrEnvelope (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~AhdsrEnvelope() override;

    static juce::Identifier getClassType() { return "AHDSR"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "AHDSR Envelope"; }
    juce::String getDescription() const override { return "A envelope modulator with five states"; }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numInternalChains; }
    int getNumInternalChains() const override { return numInternalChains; }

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
        return new AhdsrEnvelopeState (voiceIndex, this);
    }

    /** Also writes the settings into the buffer's samples, so a graph shows them at once. */
    void setExternalData (const diza::ExternalData& d, int index) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    AhdsrEnvelopeState* getStateForVoice (int voiceIndex) const noexcept
    {
        return getStateAs<AhdsrEnvelopeState> (voiceIndex);
    }

    /** The phase the display shows (6 when idle). */
    int getDisplayPhase() const noexcept { return displayPhase; }

protected:
    void applyAttribute (int index, float value) override;

private:
    /** The chains' values for the voice, and the voice's own rates from them. */
    void startChains (AhdsrEnvelopeState& s, int voiceIndex);

    /** Samples 0 to 6 of the buffer's first channel: attack to attack curve. */
    void writeSettingsToBuffer();

    void updateDisplay (const AhdsrEnvelopeState& s);

    static float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f; }

    double displayRefreshRate = 30.0;
    int blocksPerDisplayUpdate = 1;
    int displayBlockCounter = 0;
    SimpleRingBuffer::Ptr ringBuffer;
    int displayPhase = AhdsrEnvelopeVoice::IDLE;
    double displayPhaseStart = 0.0;
    AhdsrEnvelopeState* currentState = nullptr;
    std::array<std::unique_ptr<ModulatorChain>, numInternalChains> chains;
};

} // namespace vezu
