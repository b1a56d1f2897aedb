// "core.ramp" and "core.clock_ramp": rising ramps from 0 to 1 as modulation sources, mixed into
// the audio as well. The free ramp runs at a period in milliseconds and restarts at its loop
// start; the clock ramp follows the musical position of the network's tempo relay.

#pragma once

#include "engine/TempoListener.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DisplayBufferBase.h"

namespace vezu
{
class VezuEvent;
}

namespace diza::Types
{
class DllBoundaryTempoSyncer;
}

namespace radedodade::core
{

/** A free ramp per voice. Setters write plain fields of the addressed voices; process, frames and
    the modulation value use the voice being rendered. */
template <int NV> class ramp : public data::base, public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Creates a ramp signal that can be used as modulation source"; }
    static constexpr bool isNormalisedModulation() { return true; }

    struct State
    {
        double uptime = 0.0;
        double uptimeDelta = 10.0 / 44100.0;
        double loopStart = 0.0;
        bool active = false;
        bool modChanged = false;
        float modValue = 0.0f;
    };

    ramp();

    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& f) noexcept { processFrameData (f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { processFrameData (f.data(), 2); }

    /** The voice's new value once after each call; nothing without a rendered voice (polyphonic). */
    bool handleModulation (double& value) noexcept;

    /** The display buffer slot's object. */
    void setExternalData (const diza::ExternalData& d, int index) override { display.setExternalData (d, index); }

    void setPeriodTime (double milliseconds);
    void setLoopStart (double v);
    void setGate (double v);

    void createParameters (ParameterDataList& list);

    State& getState (int voice) noexcept { return states[voice]; }

private:
    void processFrameData (float* frame, int numChannels) noexcept;
    void applyPeriod();

    double sampleRate = 44100.0;
    double periodTime = 100.0;
    PerVoiceData<State, NV> states;
    data::display_buffer_base<1> display;
};

/** A ramp locked to the musical position: one state for every voice. The tempo relay calls the
    listener operations on the audio thread; they write plain fields that processing reads on the
    same thread. */
template <int NV>
class clock_ramp : public polyphonic_base, public data::display_buffer_base<1>, public vezu::TempoListener
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Creates a ramp signal that is synced to the VEZU clock"; }
    static constexpr bool isNormalisedModulation() { return true; }

    enum InactiveMode
    {
        Current = 0,
        Zero,
        One
    };

    clock_ramp();
    ~clock_ramp() override;

    /** Stores the rate, then takes the tempo relay's tempo and transport (the first call
        registers with the relay), so the ramp runs at the new rate from the musical position. */
    void prepare (PrepareSpecs specs) override;
    void reset() noexcept { outputs[0] = 0.0f; }
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& f) noexcept { processFrameData (f.data()); }
    void processFrame (StereoFrame& f) noexcept { processFrameData (f.data()); }

    /** Always a value: the ramp while the clock runs, else the "Inactive" choice. */
    bool handleModulation (double& value) noexcept;

    /** The display buffer slot's object. */
    void setExternalData (const diza::ExternalData& d, int index) override { display.setExternalData (d, index); }

    // transportChanged and transportJumped, as the tempo listener's own description names them
    // (the main controller owns the interface); the ramp's summary says onTransportChange and onResync.
    void tempoChanged (double newTempo) override;
    void transportChanged (bool isPlaying, double ppqPosition) override;
    void transportJumped (double ppqPosition) override;

    void setTempo (double v);
    void setMultiplier (double v);
    void setAddToSignal (double v) { addToSignalGain = v > 0.5 ? 1.0f : 0.0f; }
    void setUpdateMode (double v) { continuousUpdate = v < 0.5; }
    void setInactive (double v) { inactiveMode = juce::jlimit (0, 2, (int) v); }

    void createParameters (ParameterDataList& list);

    /** One sample's value (advances the ramp while the clock runs). */
    float getNextValue() noexcept;
    float getOutput() const noexcept { return clockRunning ? outputs[0] : outputs[(size_t) inactiveMode]; }

private:
    void updateSpeed() noexcept;
    void processFrameData (float* frame) noexcept;

    double bpm = 120.0;
    double sampleRate = 44100.0;
    float addToSignalGain = 0.0f;
    diza::Types::DllBoundaryTempoSyncer* tempoSyncer = nullptr;
    std::array<float, 3> outputs{ 0.0f, 0.0f, 1.0f };
    bool clockRunning = false;
    bool continuousUpdate = false;
    double quarterDelta = 0.0;
    double position = 0.0;
    double positionOffset = 0.0;
    int tempoIndex = 0;
    double multiplier = 1.0;
    int inactiveMode = Current;
    double cycleFactor = 1.0;
    data::display_buffer_base<1> display;
};

} // namespace radedodade::core
