// The core family's tone generators: "core.oscillator" (a table sine, band-limited saw,
// triangle and square, noise) with its one-cycle display, the ramps "core.phasor" and
// "core.phasor_fm", and the sine FM operator "core.fm".
//
// Phases of the table generators are counted in table units (2048 a cycle) and kept within one
// cycle, so a note of any length keeps its pitch; the phasors count cycles.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DisplayBufferBase.h"
#include "runtime/math/SharedSineTable.h"

#include <juce_core/juce_core.h>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::core
{

/** The per-voice state of the generators. The core nodes' description names it OscData; the node
    building blocks' description calls it OscillatorVoiceData. The generators are core nodes, so
    their name holds. */
struct OscData
{
    /** The read position, then one step on. */
    double tick() noexcept
    {
        const double p = uptime + phase;
        uptime += multiplier * uptimeDelta;
        return p;
    }

    double uptime = 0.0;
    double uptimeDelta = 0.0;
    double multiplier = 1.0;
    double phase = 0.0;
    float gain = 1.0f;
    int enabled = 1;
};

/** u brought into 0 ... length (0 for values that are not finite). */
inline double wrapPhase (double u, double length) noexcept
{
    if (!(u >= 0.0 && u < length))
    {
        u -= length * std::floor (u / length);

        if (!(u >= 0.0 && u < length))
            u = 0.0;
    }

    return u;
}

/** The sine table the generators share with the sound generators. */
using SharedSineTable = vezu::SharedSineTable;

/** The waveform values of the oscillator. dt is the base increment in cycles. */
namespace waveforms
{
float saw (double t, double dt) noexcept;
float triangle (double t, double dt) noexcept;
float square (double t, double dt) noexcept;
} // namespace waveforms

} // namespace radedodade::core

namespace vezu
{

/** The oscillator's display: one cycle of the current waveform in a ring buffer of 256 values
    (ring-buffer type 9000), redrawn whenever the shape changes. */
class OscillatorDisplayProvider : public radedodade::data::display_buffer_base<1>
{
public:
    static constexpr int displayTypeId = 9000;

    enum Mode
    {
        Sine = 0,
        Saw,
        Triangle,
        Square,
        Noise,
        numModes
    };

    /** The display the property object creates (built by the interface layer). */
    class osc_display;

    /** The property object of the display buffer: one channel of 256 values, filled with the
        provider's waveform whenever it is read. */
    class OscillatorDisplayObject : public SimpleRingBuffer::PropertyObject
    {
    public:
        explicit OscillatorDisplayObject (SimpleRingBuffer::WriterBase* w);

        int getClassIndex() const override { return displayTypeId; }
        bool validateInt (const juce::Identifier& id, int& value) const override;
        void initialiseRingBuffer (SimpleRingBuffer* b) override;
        void transformReadBuffer (juce::AudioSampleBuffer& b) override;
        juce::Path createPath (juce::Range<int> sampleRange, juce::Range<float> valueRange,
                               juce::Rectangle<float> targetBounds, double startValue) const override;

    private:
        juce::WeakReference<OscillatorDisplayProvider> provider;
    };

    OscillatorDisplayProvider();
    ~OscillatorDisplayProvider() override;

    void setRingBufferType (SimpleRingBuffer& b) override;

    /** Message thread: the current waveform at 256 points of one cycle (ratio times). */
    void fillDisplay (float* data, int numValues);

    static juce::StringArray getModeNames() { return { "Sine", "Saw", "Triangle", "Square", "Noise" }; }

    int getMode() const noexcept { return mode; }
    const radedodade::core::OscData& getDisplayData() const noexcept { return displayData; }

protected:
    /** Makes the connected display redraw (asynchronously). */
    void refreshDisplay();

    juce::Random displayRandom;
    radedodade::core::SharedSineTable sinTable;
    int mode = Sine;
    radedodade::core::OscData displayData;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (OscillatorDisplayProvider)
};

} // namespace vezu

namespace radedodade::core
{

/** "core.oscillator": adds its waveform to the input (both channels of a stereo block, else the
    first). A voice whose increment times ratio passes half a cycle per sample is silent.

    Threads: setters on the thread that changes the parameter (plain fields of the addressed
    voices), the rest on the audio thread; prepare under the network's lock. */
template <int NV> class oscillator : public vezu::OscillatorDisplayProvider, public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic() { return NV > 1; }
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A tone generator with multiple waveforms"; }
    bool isProcessingVezuEvent() const noexcept { return true; }

    oscillator();

    void prepare (PrepareSpecs specs) override;
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept;
    void processFrame (StereoFrame& frame) noexcept;

    void setMode (double v);
    void setFrequency (double hz) noexcept;
    void setPitchMultiplier (double ratio);
    void setGate (double v) noexcept;
    void setPhase (double cycles);
    void setGain (double g);

    void createParameters (ParameterDataList& list);

    /** The state of the voice being rendered (tests). */
    OscData& getCurrentVoice() noexcept { return voiceData.getCurrent(); }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    template <typename F> void render (ProcessDataDyn& data, OscData& v, float g, F&& next) noexcept;
    float nextValue (OscData& v) noexcept;

    double sampleRate = 44100.0;
    PerVoiceData<OscData, NV> voiceData;
    double frequency = 220.0;
    float belowNyquist = 1.0f;
};

/** The ramps: channel 0 becomes the phase in cycles (0 ... 1). With FM the input sample, which
    it then replaces, adds its share of an increment: the phase runs at (1 + x) times the rate. */
template <int NV, bool FM> class phasor_base : public mothernode, public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic() { return NV > 1; }
    static juce::Identifier getNodeTypeId();
    static const char* getDescription();
    bool isProcessingVezuEvent() const noexcept { return true; }

    phasor_base();

    void prepare (PrepareSpecs specs) noexcept;
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    void process (ProcessDataDyn& data) noexcept;

    /** The first sample of the frame only, whatever the gate. */
    void processFrame (MonoFrame& frame) noexcept { frame[0] = step (voiceData.getCurrent(), frame[0]); }
    void processFrame (StereoFrame& frame) noexcept { frame[0] = step (voiceData.getCurrent(), frame[0]); }

    void setGate (double v) noexcept;
    void setFrequency (double hz) noexcept;
    void setFreqRatio (double ratio) noexcept;
    void setPhase (double cycles) noexcept;

    void createParameters (ParameterDataList& list);

    OscData& getCurrentVoice() noexcept { return voiceData.getCurrent(); }

private:
    float step (OscData& v, float input) noexcept
    {
        const double p = v.tick();

        if constexpr (FM)
            v.uptime += v.multiplier * v.uptimeDelta * (double) input;
        else
            juce::ignoreUnused (input);

        return (float) (p - std::trunc (p));
    }

    double sampleRate = 44100.0;
    PerVoiceData<OscData, NV> voiceData;
    double frequency = 220.0;
    double freqRatio = 1.0;
};

template <int NV> class phasor : public phasor_base<NV, false>
{
};

template <int NV> class phasor_fm : public phasor_base<NV, true>
{
};

/** "core.fm": a sine carrier on channel 0 whose phase the input sample pushes on by 0.05 cycles
    per unit of "Modulator". Its "Frequency" is kept, so one set before the first prepare (or
    between prepares at other rates) takes effect when the rate is known. It is listed as a
    monophonic node (also in polyphonic networks) but keeps a state per voice. */
class fm : public mothernode
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A FM oscillator that uses the signal input as FM source"; }
    bool isProcessingVezuEvent() const noexcept { return true; }

    fm();

    void prepare (PrepareSpecs specs) noexcept;
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept { frame[0] = step (frame[0]); }
    void processFrame (StereoFrame& frame) noexcept { frame[0] = step (frame[0]); }

    void setFrequency (double hz) noexcept;
    void setModulatorGain (double depth) noexcept;
    void setFreqMultiplier (double ratio) noexcept;
    void setGate (double v) noexcept;

    void createParameters (ParameterDataList& list);

    OscData& getCurrentVoice() noexcept { return voiceData.getCurrent(); }

private:
    float step (float input) noexcept;

    double sampleRate = 0.0;
    double frequency = 20.0;
    PerVoiceData<OscData, 256> voiceData;
    PerVoiceData<double, 256> modGain;
    SharedSineTable sinTable;
};

extern template class oscillator<1>;
extern template class oscillator<256>;
extern template class phasor_base<1, false>;
extern template class phasor_base<256, false>;
extern template class phasor_base<1, true>;
extern template class phasor_base<256, true>;

} // namespace radedodade::core
