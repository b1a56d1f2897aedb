// The "dynamics" node family: the engine's gate, compressor and limiter with their ducking
// amount as modulation output and sidechain routing, the up-down compressor with a knee, RMS
// detection and upward compression, and the envelope follower. Each writes the value it reports
// into its display buffer.

#pragma once

#include "dsp/dynamics/DynamicsCompressor.h"
#include "dsp/dynamics/DynamicsGate.h"
#include "dsp/dynamics/DynamicsLimiter.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DisplayBufferBase.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/core/Gain.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace radedodade::dynamics
{

enum class SidechainMode : int
{
    Disabled = 0,
    Original,
    Sidechain
};

/** The gate, compressor or limiter stage of the engine (vezu::DynamicsGate, DynamicsCompressor,
    DynamicsLimiter) as a node.

    Channels and keys: one channel is keyed on itself whatever the mode. Two channels:
    "Disabled" keys on the louder one and changes both; "Original" keys on and changes channel 1;
    "Sidechain" keys on channel 2 and changes channel 1 only. Four channels: "Disabled" keys on
    and changes channel 1; "Original" keys on and changes channels 1 and 2; "Sidechain" keys on
    channels 3 and 4 and changes 1 and 2. Channels that are not changed pass as they are (also
    undelayed by the limiter); blocks of other channel counts pass unchanged.

    The ducking amount (1 - the stage's gain, 0 ... 1) is the modulation output, sent when it
    changes, and the display value: once per block for blocks, once per sample for frames.

    Threads: setters on any thread (the stages take their settings as atomics at the next block
    or frame); prepare under the network's lock; the rest on the audio thread. */
template <class Stage> class dynamics_wrapper : public data::display_buffer_base<1>
{
public:
    enum Parameters
    {
        Threshhold = 0,
        Attack,
        Release,
        Ratio,
        Sidechain,
        numParameters
    };

    static constexpr int NumVoices = 1;

    /** The limiter's longest look-ahead. */
    static constexpr int maxLookaheadSamples = 4095;

    static juce::Identifier getNodeTypeId();
    static const char* getDescription();
    static constexpr bool isNormalisedModulation() { return true; }

    dynamics_wrapper();

    /** The display takes the specs, the stage the sample rate. */
    void prepare (PrepareSpecs specs) override;
    void reset() noexcept;

    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept;
    void processFrame (StereoFrame& f) noexcept;

    /** True once after each change of the ducking amount. */
    bool handleModulation (double& value) noexcept;

    void setThreshold (double decibels);
    void setAttack (double milliseconds);
    void setRelease (double milliseconds);

    /** The compressor's x:1 ratio (0 counts as 1); nothing on the gate and the limiter. */
    void setRatio (double ratio);

    /** The integer part, 0 ... 2. */
    void setSidechain (double mode);

    void createParameters (ParameterDataList& list);

    Stage& getStage() noexcept { return stage; }
    SidechainMode getSidechainMode() const noexcept { return (SidechainMode) sidechainMode.load(); }
    float getDuckingAmount() const noexcept { return lastDucking; }

private:
    template <int NumChannels, int Mode> void processSamples (float* const* channels, int numSamples) noexcept;
    template <int NumChannels> void processSamples (float* const* channels, int numSamples, int mode) noexcept;
    void processSamples (float* const* channels, int numChannels, int numSamples) noexcept;
    void processFrame (float* values, int numChannels) noexcept;
    void publish (int numSamples) noexcept;

    Stage stage;
    std::atomic<int> sidechainMode{ 0 };
    bool modulationPending = false;
    float lastDucking = 0.0f;
    bool publishEachFrame = true;
};

using gate = dynamics_wrapper<vezu::DynamicsGate>;
using comp = dynamics_wrapper<vezu::DynamicsCompressor>;
using limiter = dynamics_wrapper<vezu::DynamicsLimiter>;

//==============================================================================
/** A compressor on linear levels: below the low threshold it raises quiet signals by the low
    ratio, above the high threshold it lowers loud ones by the high ratio, and quadratic knees
    join the segments. The level (the frame's peak, or the RMS of the peaks over 30 ms) drives an
    envelope; the gain is curve (envelope) / envelope, limited to -24 ... 24, and the modulation
    output is that gain limited to 0 ... 1, sent after every frame.

    The thresholds, ratios and knee ramp over 50 ms. Threads: setters on any thread (they leave
    requests that the audio thread takes into its ramps); prepare under the network's lock,
    where the RMS window is allocated; the rest on the audio thread. */
class updown_comp : public data::display_buffer_base<1>
{
public:
    enum Parameters
    {
        LowThreshold = 0,
        LowRatio,
        HighThreshold,
        HighRatio,
        Knee,
        Attack,
        Release,
        RMS,
        numParameters
    };

    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription();

    /** The inline editor of the node's display buffer slot, set by the interface layer (none
        while unset). */
    using EditorFactory = juce::Component* (*) (data::pimpl::dynamic_base* slot, vezu::PooledUIUpdater* updater);
    static EditorFactory editorFactory;

    /** The object is the node's display buffer slot. */
    static juce::Component* createExtraComponent (void* slot, vezu::PooledUIUpdater* updater)
    {
        return editorFactory != nullptr ? editorFactory (static_cast<data::dynamic::displaybuffer*> (slot), updater)
                                        : nullptr;
    }

    /** Levels below this are blended towards themselves, so silence stays silence. */
    static constexpr float lowLevelLimit = 7.943282347e-5f; // 10^-4.1

    /** The output level for a level x with thresholds (linear), ratios and knee. */
    static float computeCurve (float x, float lowThreshold, float lowRatio, float highThreshold, float highRatio,
                               float knee) noexcept;

    /** The curve at each of numValues levels, in place (for displays). */
    static void computeCurve (float* levels, int numValues, float lowThreshold, float lowRatio, float highThreshold,
                              float highRatio, float knee) noexcept;

    updown_comp();

    void prepare (PrepareSpecs specs) override;
    void reset() noexcept;

    /** One channel as one-channel frames; otherwise the first two channels as pairs. */
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept;
    void processFrame (StereoFrame& f) noexcept;

    bool handleModulation (double& value) noexcept;

    void setLowThreshold (double decibels);
    void setLowRatio (double ratio);
    void setHighThreshold (double decibels);
    void setHighRatio (double ratio);
    void setKnee (double knee);
    void setAttack (double milliseconds);
    void setRelease (double milliseconds);
    void setRMS (double value);

    void createParameters (ParameterDataList& list);

    double getEnvelope() const noexcept { return envelope; }
    float getGain() const noexcept { return lastGain; }
    int getRmsLength() const noexcept { return (int) rmsWindow.size(); }

private:
    enum Smoothed
    {
        T1 = 0,
        R1,
        T2,
        R2,
        K,
        numSmoothed
    };

    void request (int index, float target) noexcept;
    void takeRequests() noexcept;
    void updateCoefficients() noexcept;
    float processFrame (float* values, int numChannels) noexcept;

    std::atomic<double> attackMs{ 50.0 }, releaseMs{ 50.0 };
    double sampleRate = 0.0;
    std::atomic<double> attackCoefficient{ 0.0 }, releaseCoefficient{ 0.0 };
    std::atomic<double> thresholdGain{ 0.0 };
    double envelope = 0.0;

    bool modulationPending = false;
    float modulationValue = 0.0f;
    float lastGain = 0.0f;

    SmoothedFloat smoothed[numSmoothed];
    std::atomic<float> requested[numSmoothed];
    std::atomic<uint32_t> requestVersion{ 1 };
    uint32_t seenVersion = 0;

    std::atomic<bool> rms{ true };
    std::vector<double> rmsWindow;
    int rmsPosition = 0;
    double rmsSum = 0.0;
    double rmsScale = 0.0;
};

//==============================================================================
/** The level of its input (the louder channel) through an attack/release envelope per voice:
    the modulation output, sent after every call, and with "ProcessSignal" on also the audio on
    every channel. Blocks of other channel counts than one or two pass unchanged.

    Threads: setters on any thread, for the addressed voices; prepare under the network's lock;
    the rest on the audio thread, on the voice being rendered. */
template <int NV> class envelope_follower : public data::display_buffer_base<1>, public polyphonic_base
{
public:
    enum Parameters
    {
        Attack = 0,
        Release,
        ProcessSignal,
        numParameters
    };

    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static constexpr bool isNormalisedModulation() { return true; }

    struct State
    {
        float attack = 20.0f;
        float release = 50.0f;
        double sampleRate = -1.0;
        std::atomic<double> attackCoefficient{ -1.0 };
        std::atomic<double> releaseCoefficient{ -1.0 };
        double envelope = 0.0;

        /** Both coefficients from the times, unless the rate is unknown; an attack of 0 follows at once. */
        void updateCoefficients() noexcept;
    };

    envelope_follower();

    void prepare (PrepareSpecs specs) override;
    void reset() noexcept;
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept;
    void processFrame (StereoFrame& f) noexcept;

    /** Writes the value into the display for the samples of the last call, then sends it when new. */
    bool handleModulation (double& value) noexcept;

    void setAttack (double milliseconds);
    void setRelease (double milliseconds);
    void setProcessSignal (double value);

    void createParameters (ParameterDataList& list);

    State& getState (int voiceIndex) noexcept { return states[voiceIndex]; }

private:
    void processFrame (float* values, int numChannels) noexcept;

    PerVoiceData<State, NV> states;
    bool modulationPending = false;
    float modulationValue = 0.0f;
    int displayLength = 0;
    std::atomic<bool> processSignal{ false };
};

//==============================================================================
// As the network creates them: each with its display buffer slot.

template <class Node> using display_node = wrap::data<Node, data::dynamic::displaybuffer>;

using gate_node = display_node<gate>;
using comp_node = display_node<comp>;
using limiter_node = display_node<limiter>;
using updown_comp_node = display_node<updown_comp>;
template <int NV> using envelope_follower_node = display_node<envelope_follower<NV>>;

} // namespace radedodade::dynamics
