// A time-varying modulation from the values scripts attach to notes: per voice the value stored
// for the voice's note in one slot of the global routing manager's event data (or a default),
// each new value reached over a smoothing time. It reads the routing manager's storage, which
// is why it lives in this area.
#pragma once

#include "control/EventDataStorage.h"
#include "processors/modulators/Modulator.h"
#include "runtime/realtime/LinearRamp.h"

namespace vezu
{

class EventDataEnvelope : public EnvelopeModulator
{
public:
    enum SpecialParameters
    {
        SlotIndex = EnvelopeModulator::numEnvelopeParameters,
        DefaultValue,
        SmoothingTime,
        numTotalParameters
    };

    struct EventDataEnvelopeState : public EnvelopeModulator::ModulatorState
    {
        explicit EventDataEnvelopeState (int v) : ModulatorState (v) {}

        VezuEvent event;
        vezu::LinearRamp<float> smoother;
    };

    EventDataEnvelope (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~EventDataEnvelope() override;

    static juce::Identifier getClassType() { return "EventDataEnvelope"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "EventData Envelope"; }
    juce::String getDescription() const override { return "An envelope modulator for time-varying event data slots"; }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread. */
    float startVoice (int voiceIndex) override;
    void stopVoice (int) override {}
    void reset (int voiceIndex) override { EnvelopeModulator::reset (voiceIndex); }
    bool isPlaying (int) const override { return true; }
    void calculateBlock (int startSample, int numSamples) override;

    ModulatorState* createSubclassedState (int voiceIndex) const override
    {
        return new EventDataEnvelopeState (voiceIndex);
    }

    /** Every state's glide length for the current rate and smoothing time. */
    void refreshSmoothing();

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    EventDataEnvelopeState* getStateForVoice (int voiceIndex) const noexcept
    {
        return getStateAs<EventDataEnvelopeState> (voiceIndex);
    }

protected:
    void applyAttribute (int index, float value) override;

private:
    float readValue (const EventDataEnvelopeState& s) const noexcept;

    // The manager lives as long as the main controller; holding it keeps the storage alive.
    // The storage of the main controller's routing manager, which lives as long as the main
    // controller: the envelope holds no reference to the manager.
    EventDataStorage* eventDataStorage = nullptr;
    juce::uint8 slotIndex = 0;
    float defaultValue = 0.0f;
    float smoothingTime = 0.0f;
    EventDataEnvelopeState* currentState = nullptr;
};

} // namespace vezu
