// What the nodes that bring modulation signals of the module tree into a network share: the
// runtime connection to a signal source, the table it pushes, one signal state per voice with
// two smoothed values, and the rules that read the signal per block or frame.
//
// Threads: the source pushes tables from the thread that connects or changes it; the node keeps
// the newest one aside under a spin lock, and the audio thread takes it over at its next call
// (only trying the lock), so the table the audio thread reads is never written beside it.
// Prepare takes it over under the network's lock. Setters write plain fields of the addressed
// voices; connections run on the message thread.

#pragma once

#include "control/SignalSource.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DisplayBufferBase.h"
#include "radedodade/nodes/core/Gain.h"

#include <atomic>
#include <cmath>
#include <type_traits>

namespace vezu
{
class VezuEvent;
}

namespace radedodade
{

namespace modulation
{

struct ModVoiceState
{
    float lastValue = 0.0f;
    SmoothedFloat valueRamp;
    SmoothedFloat intensityRamp;
    ModulationSignal signal;
    int readIndex = 0;
};

namespace config
{
/** "global_mod": value A, intensity B and the signal v by "Mode", limited to 0 ... 1. */
struct dynamic_internal
{
    static constexpr bool rampsAtSampleRate = false;
    static constexpr bool hasDisplay = true;

    float combine (float v, float a, float b) const noexcept
    {
        float r = a;

        if (mode == 0)
            r = a - b + a * b * v;
        else if (mode == 1)
            r = a + b * v;
        else if (mode == 2)
            r = a + (2.0f * v - 1.0f) * b;

        return juce::jlimit (0.0f, 1.0f, r);
    }

    int mode = 0;
};

/** "pitch_mod" and "extra_mod": the signal unchanged. */
struct pass_internal
{
    static constexpr bool rampsAtSampleRate = false;
    static constexpr bool hasDisplay = true;
    float combine (float v, float, float) const noexcept { return v; }
};

using pitch_config_internal = pass_internal;
using extra_config_internal = pass_internal;

/** The main source of "matrix_mod": the signal unchanged. Its ramps count at the sample rate
    although the signal is not processed: the matrix advances them once per sample, so step
    counts for the block rate would end a 20 ms glide within a few samples (a click). */
struct matrix_main
{
    static constexpr bool rampsAtSampleRate = true;
    static constexpr bool hasDisplay = false;
    float combine (float v, float, float) const noexcept { return v; }
};

/** The auxiliary source of "matrix_mod": the effective intensity (B v + 1 - B) A. Ramps at the
    sample rate for the same reason as the main source's. So renderSource of this source renders
    the intensity signal, which the modulators' summary splits off as renderIntensity and
    makeIntensitySignal. */
struct matrix_aux
{
    static constexpr bool rampsAtSampleRate = true;
    static constexpr bool hasDisplay = false;
    float combine (float v, float a, float b) const noexcept { return (b * v + 1.0f - b) * a; }
};
} // namespace config

/** The display of a source that has none (the sources inside "matrix_mod"). */
struct no_display
{
    void setExternalData (const diza::ExternalData&, int) {}
    void prepare (PrepareSpecs) {}
    bool updateBuffer (double, int) noexcept { return false; }
};

enum LinkState
{
    NotReady = 0,
    Ready = 2,
    SampleRateMismatch = 3
};

/** Indexer and Type: the source kind the node accepts (the indexer's hash and the type number). */
template <int NV, class Indexer, int Type, class Config>
class mod_base : public data::base,
                 public polyphonic_base,
                 public vezu::runtime_target::indexable_target<Indexer, Type, SignalSource>
{
public:
    static constexpr int NumVoices = NV;
    using Display = std::conditional_t<Config::hasDisplay, data::display_buffer_base<1>, no_display>;

    explicit mod_base (const juce::Identifier& nodeId);
    ~mod_base() override;

    //==============================================================================
    // Connection (message thread).

    /** Only sources of the kind; another one offered replaces the connected one. */
    using vezu::runtime_target::indexable_target<Indexer, Type, SignalSource>::connectToRuntimeTarget;

    /** Also called by an owner that hands its own connection's tables on. */
    void onValue (const SignalSource& newTable) override;

    //==============================================================================
    /** Throws error 7 when the source's rate differs. */
    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    /** One value per block, or with "ProcessSignal" the signal into the first channel. */
    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& f) noexcept { processFrameData (f.data()); }
    void processFrame (StereoFrame& f) noexcept { processFrameData (f.data()); }

    bool handleModulation (double& value) noexcept;

    /** The display buffer slot's object. A plotter keeps 2048 values; "pitch_mod" (hash
        90001) shows its frequency ratios as log2 (v) / 2 + 0.5, so 0.5, 1 and 2 plot at 0, 0.5, 1. */
    void setExternalData (const diza::ExternalData& d, int index) override
    {
        display.setExternalData (d, index);

        if constexpr (Config::hasDisplay)
            configurePlotter();
    }

    //==============================================================================
    // Pieces the matrix node drives. Audio thread.

    /** Takes over a table pushed since the last call (when its lock is free). */
    void takeOverTable() noexcept;

    /** n values of the voice's signal, through the combination, into o; nothing while not ready. */
    void renderSource (float* o, int n) noexcept;

    /** The next value of one frame (read position + 1); 0 while not ready. */
    float getFrameValue() noexcept;

    /** The addressed voice's last signal value through the combination, without reading on
        (the value ramp alone when no signal is connected). */
    float getCurrentValue() noexcept;

    /** Whether the addressed voice's slot delivers a signal. */
    bool hasSignal() noexcept { return voices.getCurrent().signal.isValid(); }

    /** The addressed voice's signal: a buffer whose valid count is 0 has ended. */
    const ModulationSignal& getSignal() noexcept { return voices.getCurrent().signal; }

    //==============================================================================
    // Setters.

    void setSourceIndex (double v);
    void setValue (double v);
    void setIntensity (double v);
    void setProcessSignal (double v) { processSignal = v > 0.5; }

    int getLinkState() const noexcept { return status; }
    bool isReady() const noexcept { return ready; }
    double getSourceSampleRate() const noexcept { return table.sampleRate; }
    int getSourceIndex() const noexcept { return sourceIndex; }
    ModVoiceState& getVoiceState (int voice) noexcept { return voices[voice]; }

    Config config;

protected:
    void configurePlotter()
    {
        // Also instantiated for the kinds without a display, where there is nothing to set.
        if constexpr (Config::hasDisplay)
        {
            auto* b = display.getRingBuffer();

            // The holder of the slot makes the property object of the type only after this call.
            if (b != nullptr)
                b->refreshPropertyObject();

            auto properties = b != nullptr ? b->getPropertyObject() : nullptr;

            if (properties == nullptr || !properties->isPlotterType() ||
                properties->getClassIndex() != data::display_buffer_base<1>::defaultRingBufferType)
                return;

            properties->setProperty ("BufferLength", 2048);

            if constexpr (Indexer::hash == 90001)
                properties->setTransformFunction (
                    [] (float* values, int numValues)
                    {
                        // A ratio of 0 or below has no pitch: it plots at the bottom.
                        for (int i = 0; i < numValues; ++i)
                            values[i] = values[i] > 0.0f ? std::log2 (values[i]) * 0.5f + 0.5f : 0.0f;
                    });
        }
    }

    // The node's own description names these two steps; the summary of the shared template
    // instances calls them evaluateConnection and refreshSources, the matrix's summary the first
    // updateConnectionState.
    void updateProcessingMode() noexcept;
    void resetVoiceStates (int voiceIndex) noexcept;
    bool isPolyphonicFetch() const noexcept;
    bool isFirstVoice() const noexcept;

    /** The buffer value at the read position, which wraps at the valid count. */
    static float readAt (ModVoiceState& s) noexcept;

    /** Moves the read position on by n, wrapping at the valid count. */
    static void advanceRead (ModVoiceState& s, int n) noexcept;

    float getBlockValue (ModVoiceState& s, int n) noexcept;
    void processFrameData (float* frame) noexcept;

    bool processSignal = false;
    PrepareSpecs specs;
    SignalSource table;
    int sourceIndex = 0;
    PerVoiceData<ModVoiceState, NV> voices;
    int status = NotReady;
    bool ready = false;
    bool modChanged = false;
    float modValue = 0.0f;
    int displayCounter = 0;
    Display display;

private:
    juce::SpinLock incomingLock;
    SignalSource incoming;
    std::atomic<bool> hasIncoming{ false };
};

} // namespace modulation
} // namespace radedodade
