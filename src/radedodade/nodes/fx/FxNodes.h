// The "fx" node family: JUCE's reverb (wet only), sample and hold, bit crusher, the Haas stereo
// placement and a first-order all-pass per channel. All but the reverb keep their state per
// voice (1 or 256 voices); setters reach the voice being rendered, or every voice outside voice
// rendering.

#pragma once

#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "runtime/math/DelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace vezu
{
class PooledUIUpdater;
}

namespace radedodade::fx
{

/** The inline displays of the family, set by the interface layer (none while unset). */
struct displays
{
    using Factory = juce::Component* (*) (vezu::PooledUIUpdater* updater);
    static Factory reverbFactory, sampleAndHoldFactory, bitcrushFactory, phaseDelayFactory;

    static juce::Component* create (Factory f, vezu::PooledUIUpdater* updater)
    {
        return f != nullptr ? f (updater) : nullptr;
    }
};

/** juce::Reverb with the dry level 0, so only the reverberated signal comes out. One channel is
    processed as mono, two or more as stereo over the first two (the rest stay untouched).

    Threads: setters on any thread leave the new settings for the audio thread, which hands them
    to the reverb at its next block or frame; prepare and reset under the network's lock. */
class reverb
{
public:
    enum Parameters
    {
        Damping = 0,
        Width,
        Size,
        numParameters
    };

    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "The default JUCE reverb implementation"; }

    static juce::Component* createExtraComponent (void*, vezu::PooledUIUpdater* updater)
    {
        return displays::create (displays::reverbFactory, updater);
    }

    reverb();

    void prepare (PrepareSpecs specs);
    void reset();
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept;
    void processFrame (StereoFrame& f) noexcept;

    /** Each limited to 0 ... 1. "Width" sets the damping too; the reverb's width stays 1. */
    void setDamping (double v);
    void setWidth (double v);
    void setSize (double v);

    void createParameters (ParameterDataList& list);

    /** The reverb's settings as the audio thread last handed them over. */
    juce::Reverb::Parameters getReverbParameters() const { return verb.getParameters(); }

private:
    void store (std::atomic<float>& field, double v) noexcept;
    void takeParameters() noexcept;

    juce::Reverb verb;
    std::atomic<float> damping, roomSize;
    std::atomic<uint32_t> version{ 0 };
    uint32_t seenVersion = 0;
};

//==============================================================================
/** Holds each captured frame for "Counter" further samples. Up to 16 channels are held; channels
    beyond them pass unchanged. */
template <int NV> class sampleandhold : public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static constexpr int maxChannels = 16;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A sample and hold effect node"; }

    static juce::Component* createExtraComponent (void*, vezu::PooledUIUpdater* updater)
    {
        return displays::create (displays::sampleAndHoldFactory, updater);
    }

    struct State
    {
        std::atomic<int> factor{ 1 };
        int samplesLeft = 0;
        float held[maxChannels] = {};
    };

    sampleandhold();

    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept { processFrame (states.getCurrent(), f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { processFrame (states.getCurrent(), f.data(), 2); }

    /** Rounded to the nearest integer (halves to even), 1 ... 44100. */
    void setCounter (double v);

    void createParameters (ParameterDataList& list);

    State& getState (int voice) noexcept { return states[voice]; }

private:
    static void processFrame (State& s, float* values, int numChannels) noexcept;

    PerVoiceData<State, NV> states;
    int numChannels = maxChannels;
};

//==============================================================================
/** Quantises the amplitude to 2^"BitDepth" steps: "DC" rounds up and shifts by half a step,
    "Bipolar" truncates towards zero (silence stays silence). */
template <int NV> class bitcrush : public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A bitcrusher effect node"; }

    static juce::Component* createExtraComponent (void*, vezu::PooledUIUpdater* updater)
    {
        return displays::create (displays::bitcrushFactory, updater);
    }

    /** The quantiser, in place; returns the end of the values (display curves use it too). */
    static float* quantise (float* values, int numValues, float bitDepth, bool bipolar) noexcept;

    bitcrush();

    void prepare (PrepareSpecs specs);
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept { quantise (f.data(), 1, currentDepth(), isBipolar()); }
    void processFrame (StereoFrame& f) noexcept { quantise (f.data(), 2, currentDepth(), isBipolar()); }

    /** Limited to 1 ... 16. */
    void setBitDepth (double v);
    void setMode (double v);

    void createParameters (ParameterDataList& list);

private:
    float currentDepth() noexcept { return depths.getCurrent().load (std::memory_order_relaxed); }
    bool isBipolar() const noexcept { return bipolar.load (std::memory_order_relaxed); }

    PerVoiceData<std::atomic<float>, NV> depths;
    std::atomic<bool> bipolar{ false };
};

//==============================================================================
/** Places a stereo signal by delaying one channel by up to 20 ms: "Position" above 0 delays
    channel 1, below 0 channel 2. Each voice has two 2048-sample delay lines; a one-channel block
    or frame runs through the first line only. Position changes take effect at the next sample
    once prepared. */
template <int NV> class haas : public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static constexpr int lineCapacity = 2048;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A Haas effect (simulate stereo position using delay)"; }

    struct State
    {
        vezu::DelayLine lines[2]{ vezu::DelayLine (lineCapacity), vezu::DelayLine (lineCapacity) };
    };

    haas();

    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept;
    void processFrame (StereoFrame& f) noexcept;

    void setPosition (double v);

    void createParameters (ParameterDataList& list);

    State& getState (int voice) noexcept { return states[voice]; }

private:
    void applyPosition (double p);

    std::atomic<double> position{ 0.0 };
    PerVoiceData<State, NV> states;
};

//==============================================================================
/** y = z - a x, z = a y + x on every channel (channels from the third on share the second's
    state), with a = (1 - f / n) / (1 + f / n) for "Frequency" f and half the sample rate n. */
template <int NV> class phase_delay : public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A phase delay for comb filtering"; }

    static juce::Component* createExtraComponent (void*, vezu::PooledUIUpdater* updater)
    {
        return displays::create (displays::phaseDelayFactory, updater);
    }

    struct Stage
    {
        std::atomic<float> a{ 0.0f };
        float z = 0.0f;

        float process (float x) noexcept
        {
            const float c = a.load (std::memory_order_relaxed);
            const float y = z - c * x;
            z = c * y + x;
            return y;
        }
    };

    struct State
    {
        Stage stages[2];
    };

    phase_delay();

    /** Recomputes the coefficients from the stored frequency for the new rate. */
    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept;
    void processFrame (StereoFrame& f) noexcept;

    void setFrequency (double hz);

    void createParameters (ParameterDataList& list);

    State& getState (int voice) noexcept { return states[voice]; }

private:
    void applyFrequency (int voiceIndex);

    std::atomic<double> frequency{ 400.0 };
    std::atomic<double> halfSampleRate{ 44100.0 };
    PerVoiceData<State, NV> states;
};

} // namespace radedodade::fx
