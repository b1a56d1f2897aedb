/*
 * Generates the audio of three oscillator nodes and draws the waveform display of the first. The
 * parameter setters turn hertz, ratio, phase and gain into per-voice OscData, and the process
 * calls advance that data sample by sample. The oscillator adds its signal to the buffer, while
 * the ramp and the FM sine replace the first channel and use its samples as input. Steps per
 * sample depend on the sample rate, so a frequency set earlier is only stored and takes effect in
 * prepare. The display shares shapeValue with the audio path but works on its own copy of the
 * settings.
 */
#include "radedodade/nodes/core/Oscillators.h"
#include "radedodade/core/RingBufferPropertyObjects.h"

#include "radedodade/core/OpaqueNode.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/math/PolyBlep.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace radedodade::core
{

//==============================================================================
namespace
{
double fractionOf (double x) noexcept
{
    // floor rounds towards minus infinity, so negative input also lands in 0 to 1: -0.25 gives
    // 0.75.
    return x - std::floor (x);
}

/** The read position of a table generator from a phase within one cycle. */
double tickWrapped (OscData& v) noexcept
{
    // The position is wrapped before the tick, so a value left outside the table by an earlier
    // change is brought back before it is read.
    v.uptime = wrapPhase (v.uptime, (double) SharedSineTable::size);
    return v.tick();
}

/** The gate of the addressed voices: opening a closed one starts its cycle from the top. */
template <typename VoiceData> void gateVoices (VoiceData& voices, double v) noexcept
{
    // Exactly 0.5 counts as closed.
    const int on = v > 0.5 ? 1 : 0;

    voices.forEachAddressed (
        [on] (OscData& o)
        {
            // Only the change from closed to open restarts the cycle. Sending "on" to an open
            // voice keeps its phase, which avoids a jump in the running signal.
            if (on != 0 && o.enabled == 0)
                o.uptime = 0.0;

            o.enabled = on;
        });
}

ParameterRange frequencyRange()
{
    ParameterRange r (20.0, 20000.0, 0.1);
    // The skew puts 1000 Hz at the middle of the control's travel, where a linear range would have
    // about 10000 Hz.
    r.setSkewForCentre (1000.0);
    return r;
}
} // namespace

//==============================================================================
namespace waveforms
{
// A rising ramp from -1 to 1 whose wrap is smoothed over one sample on each side. t is the
// position in the cycle, from 0 up to but not including 1, and dt is the cycle fraction per
// sample. With a dt of 0 neither branch is taken, so nothing is divided by zero.
float saw (double t, double dt) noexcept
{
    double v = 2.0 * t - 1.0;

    if (t < dt)
    {
        // Just after the wrap the ramp is lifted. With t 0.05 and dt 0.1, x is -0.5 and the value
        // rises from -0.9 to -0.65; at t 0 it is exactly 0.
        const double x = t / dt - 1.0;
        v += x * x;
    }
    else if (t > 1.0 - dt)
    {
        // Just before the wrap the ramp is lowered by the mirrored amount: t 0.95 with dt 0.1
        // gives 0.9 - 0.25 = 0.65. Both sides therefore meet near 0 instead of jumping by 2.
        const double x = (t - 1.0) / dt + 1.0;
        v -= x * x;
    }

    return (float) v;
}

// Starts at 0, peaks at 1 for t 0.25, crosses 0 at 0.5 and reaches -1 at 0.75. The value itself
// never jumps, only the slope does, so the corners are corrected with blamp where the other shapes
// correct a step.
float triangle (double t, double dt) noexcept
{
    const double t4 = 4.0 * t;
    double n = t4;

    if (t4 >= 3.0)
        n = t4 - 4.0;
    else if (t4 > 1.0)
        n = 2.0 - t4;

    using vezu::mf::blamp;
    // The slope switches between +4 and -4 per cycle. The first term is centred on the trough, as
    // t + 0.25 wraps to 0 at t 0.75, and the second on the peak at t 0.25, hence the opposite
    // signs. The factor dt turns the slope per cycle into a slope per sample.
    return (float) (n + 4.0 * dt * (blamp (fractionOf (t + 0.25), dt) - blamp (fractionOf (t + 0.75), dt)));
}

float square (double t, double dt) noexcept
{
    // The correction for a step from -1 to 1 at u = 0. It is -1 at the step itself, fades to 0 one
    // sample later, and rises from 0 towards 1 during the sample before it.
    auto blep = [dt] (double u)
    {
        if (u < dt)
        {
            const double x = u / dt - 1.0;
            return -x * x;
        }

        if (u > 1.0 - dt)
        {
            const double x = (u - 1.0) / dt + 1.0;
            return x * x;
        }

        return 0.0;
    };

    const double v = t < 0.5 ? 1.0 : -1.0;
    // The rising edge is at t 0 and the falling one at 0.5, which the half-cycle shift moves to 0
    // and the minus sign turns round. With t 0.05 and dt 0.1 the result is 1 - 0.25 = 0.75, and on
    // either edge it is 0.
    return (float) (v + blep (t) - blep (fractionOf (t + 0.5)));
}
} // namespace waveforms

namespace
{
// The waveform values of one shape, read at p (table units) with the base increment dt in
// cycles; gain and ratio are up to the caller.
float shapeValue (int mode, const SharedSineTable& sine, double p, double dt, juce::Random& random) noexcept
{
    // Whole cycles are dropped, so a position of 1.25 tables gives t 0.25. The sine gets p itself,
    // because it is read in table units.
    const double t = p / (double) SharedSineTable::size - std::floor (p / (double) SharedSineTable::size);

    switch (mode)
    {
    case vezu::OscillatorDisplayProvider::Sine:
        return sine.interpolate (p);
    case vezu::OscillatorDisplayProvider::Saw:
        return waveforms::saw (t, dt);
    case vezu::OscillatorDisplayProvider::Triangle:
        return waveforms::triangle (t, dt);
    case vezu::OscillatorDisplayProvider::Square:
        return waveforms::square (t, dt);
    case vezu::OscillatorDisplayProvider::Noise:
        // The limit keeps the random value below 1, so the noise runs from -1 to just under 1.
        return 2.0f * juce::jmin (random.nextFloat(), 0.9999999f) - 1.0f;
    default:
        // A mode without a shape is silent.
        return 0.0f;
    }
}

} // namespace

} // namespace radedodade::core

//==============================================================================
namespace vezu
{

namespace
{
const juce::Identifier bufferLengthId ("BufferLength");
const juce::Identifier numChannelsId ("NumChannels");
constexpr int displayLength = 256;

void registerDisplayObject()
{
    registerRingBufferPropertyObjects();
}
} // namespace

OscillatorDisplayProvider::OscillatorDisplayObject::OscillatorDisplayObject (SimpleRingBuffer::WriterBase* w)
    : PropertyObject (w), provider (dynamic_cast<OscillatorDisplayProvider*> (w))
{
}

bool OscillatorDisplayProvider::OscillatorDisplayObject::validateInt (const juce::Identifier& id, int& value) const
{
    // One channel of the display length; true when the value had to change, as the oscillator's
    // display is described (the base object answers true for a value it keeps).
    if (id != bufferLengthId && id != numChannelsId)
        return false;

    // A requested length of 512 becomes 256 and answers true, while 256 stays and answers false.
    const int wanted = id == bufferLengthId ? displayLength : 1;
    const bool changed = wanted != value;
    value = wanted;
    return changed;
}

void OscillatorDisplayProvider::OscillatorDisplayObject::initialiseRingBuffer (SimpleRingBuffer* b)
{
    PropertyObject::initialiseRingBuffer (b);

    // The buffer is resized only when its shape differs, so binding one that already fits leaves
    // its size alone.
    if (b != nullptr && (b->getNumChannels() != 1 || b->getNumSamples() != displayLength))
        b->setRingBufferSize (1, displayLength);
}

void OscillatorDisplayProvider::OscillatorDisplayObject::transformReadBuffer (juce::AudioSampleBuffer& b)
{
    // The buffer's content is replaced by a freshly computed cycle; no audio is recorded for it.
    // Without a provider, or without a channel, the buffer stays as it is.
    if (auto* p = provider.get(); p != nullptr && b.getNumChannels() > 0)
        p->fillDisplay (b.getWritePointer (0), juce::jmin (displayLength, b.getNumSamples()));
}

juce::Path OscillatorDisplayProvider::OscillatorDisplayObject::createPath (juce::Range<int>, juce::Range<float>,
                                                                           juce::Rectangle<float> targetBounds,
                                                                           double startValue) const
{
    juce::Path path;
    auto* b = getRingBuffer();

    if (b == nullptr)
        return path;

    const auto& rb = b->getReadBuffer();

    if (rb.getNumChannels() == 0 || rb.getNumSamples() == 0)
        return path;

    const int n = juce::jmin (displayLength, rb.getNumSamples());
    const float* values = rb.getReadPointer (0);

    path.startNewSubPath (0.0f, (float) startValue);

    // The values are negated because y grows downwards on screen, so positive samples are drawn
    // above the zero line.
    for (int i = 0; i < n; ++i)
        path.lineTo ((float) i, -values[i]);

    path.lineTo ((float) (displayLength - 1), 0.0f);

    const auto bounds = path.getBounds();

    // A path without width or height cannot be scaled to the target, as the factor would divide by
    // zero. It is returned unscaled.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        path.applyTransform (path.getTransformToScaleToFit (targetBounds, false));

    return path;
}

OscillatorDisplayProvider::OscillatorDisplayProvider()
{
    displayRandom.setSeedRandomly();
    registerDisplayObject();
}

OscillatorDisplayProvider::~OscillatorDisplayProvider()
{
    // Clearing the master first makes the weak references of display objects return null, so one
    // that outlives this provider no longer calls into it.
    masterReference.clear();
}

void OscillatorDisplayProvider::setRingBufferType (SimpleRingBuffer& b)
{
    b.setPropertyTypeId (displayTypeId);
}

void OscillatorDisplayProvider::fillDisplay (float* data, int numValues)
{
    // Working on a copy leaves displayData untouched, and every drawing starts at the same
    // position.
    auto d = displayData;
    d.uptime = 0.0;
    // One table length spread over 256 points makes dt 1/256, whatever the audible frequency is.
    // That is why a frequency change needs no redraw.
    d.uptimeDelta = (double) radedodade::core::SharedSineTable::size / (double) displayLength;
    const double dt = d.uptimeDelta / (double) radedodade::core::SharedSineTable::size;

    for (int i = 0; i < numValues; ++i)
        data[i] = radedodade::core::shapeValue (mode, sinTable, d.tick(), dt, displayRandom);
}

void OscillatorDisplayProvider::refreshDisplay()
{
    // A display-position update of 0: the editors redraw on the next tick.
    if (rb != nullptr)
        rb->setDisplayPosition (0.0f);
}

} // namespace vezu

//==============================================================================
namespace radedodade::core
{

template <int NV> juce::Identifier oscillator<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("oscillator");
    return id;
}

template <int NV> oscillator<NV>::oscillator() : polyphonic_base (getNodeTypeId()) {}

template <int NV> void oscillator<NV>::prepare (PrepareSpecs specs)
{
    OscillatorDisplayProvider::prepare (specs);
    sampleRate = specs.sampleRate;
    voiceData.prepare (specs.voiceIndex);
    // The step per sample is derived from the sample rate, so it is computed again once the new
    // rate is stored and the voice data is prepared.
    setFrequency (frequency);
    setPitchMultiplier (displayData.multiplier);
}

template <int NV> void oscillator<NV>::reset() noexcept
{
    // Only the running position returns to 0. The phase offset, step, ratio, gain and gate keep
    // their values.
    voiceData.forEachAddressed ([] (OscData& v) { v.uptime = 0.0; });
}

template <int NV> void oscillator<NV>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if (e.isNoteOn())
        setFrequency (e.getFrequency());
}

template <int NV> float oscillator<NV>::nextValue (OscData& v) noexcept
{
    const double dt = v.uptimeDelta / (double) SharedSineTable::size;

    // Noise has no position in a cycle, so the voice's phase does not advance while it plays.
    if (mode == Noise)
        return shapeValue (mode, sinTable, 0.0, dt, juce::Random::getSystemRandom());

    const float value = shapeValue (mode, sinTable, tickWrapped (v), dt, juce::Random::getSystemRandom());
    // Wrapping after the tick keeps the stored position within one table, so it does not grow and
    // lose precision over a long note.
    v.uptime = wrapPhase (v.uptime, (double) SharedSineTable::size);
    return value;
}

// Adds one generated value per sample to the buffer. next must advance the OscData it is given; it
// is called once per sample, so both channels of a stereo buffer get the same value. With any
// other channel count only the first channel is written.
template <int NV>
template <typename F>
void oscillator<NV>::render (ProcessDataDyn& data, OscData& v, float g, F&& next) noexcept
{
    if (data.numChannels <= 0)
        return;

    // A local copy, so the phase stays in a register across the block.
    OscData o = v;
    float* l = data.channels[0];

    if (data.numChannels == 2)
    {
        float* r = data.channels[1];

        for (int i = 0; i < data.numSamples; ++i)
        {
            const float value = next (o) * g;
            l[i] += value;
            r[i] += value;
        }
    }
    else
    {
        for (int i = 0; i < data.numSamples; ++i)
            l[i] += next (o) * g;
    }

    // Without this write-back the next block would start again at the old phase and click.
    v = o;
}

template <int NV> void oscillator<NV>::process (ProcessDataDyn& data) noexcept
{
    auto& v = voiceData.getCurrent();
    // Half a table per sample is half a cycle, the Nyquist limit. At 48000 Hz, 20000 Hz with ratio
    // 1 steps 0.42 tables and sounds, while ratio 2 steps 0.83 and is muted. Muting only sets the
    // gain to 0, so the phase keeps running and the voice returns in step.
    belowNyquist = v.multiplier * v.uptimeDelta <= (double) (SharedSineTable::size / 2) ? 1.0f : 0.0f;

    if (v.enabled == 0)
        return;

    const float g = v.gain * belowNyquist;

    // One loop per shape, so the shape is not chosen again for every sample.
    switch (mode)
    {
    case Sine:
        // The table pointer is fetched once for the block and captured by value.
        render (data, v, g,
                [table = sinTable.getData()] (OscData& o)
                {
                    const double p = tickWrapped (o);
                    o.uptime = wrapPhase (o.uptime, (double) SharedSineTable::size);
                    return SharedSineTable::interpolate (table, p);
                });
        break;
    case Saw:
    {
        const double dt = v.uptimeDelta / (double) SharedSineTable::size;
        render (data, v, g,
                [dt] (OscData& o)
                {
                    const double p = tickWrapped (o);
                    o.uptime = wrapPhase (o.uptime, (double) SharedSineTable::size);
                    // The division by the table size is written as a constant factor, which is
                    // cheaper per sample.
                    const double t = p * (1.0 / SharedSineTable::size);
                    return waveforms::saw (t - std::floor (t), dt);
                });
        break;
    }
    // The remaining shapes go through nextValue, which chooses the shape for each sample. An
    // unknown mode also ends here and adds 0.
    default:
        render (data, v, g, [this] (OscData& o) { return nextValue (o); });
        break;
    }
}

template <int NV> void oscillator<NV>::processFrame (MonoFrame& frame) noexcept
{
    auto& v = voiceData.getCurrent();
    // In frame processing the limit is checked for each sample, so a pitch change between two
    // frames counts at once.
    belowNyquist = v.multiplier * v.uptimeDelta <= (double) (SharedSineTable::size / 2) ? 1.0f : 0.0f;

    if (v.enabled != 0)
        frame[0] += nextValue (v) * v.gain * belowNyquist;
}

template <int NV> void oscillator<NV>::processFrame (StereoFrame& frame) noexcept
{
    auto& v = voiceData.getCurrent();
    belowNyquist = v.multiplier * v.uptimeDelta <= (double) (SharedSineTable::size / 2) ? 1.0f : 0.0f;

    if (v.enabled != 0)
    {
        // The value is computed once for both channels; a second call would advance the phase
        // twice per frame.
        const float value = nextValue (v) * v.gain * belowNyquist;
        frame[0] += value;
        frame[1] += value;
    }
}

template <int NV> void oscillator<NV>::setMode (double v)
{
    // The value is truncated, so 2.7 selects mode 2.
    mode = (int) v;
    refreshDisplay();
}

template <int NV> void oscillator<NV>::setFrequency (double hz) noexcept
{
    frequency = hz;

    // Before the first prepare there is no sample rate to divide by, so only the stored frequency
    // changes.
    if (sampleRate > 0.0)
    {
        // The step is in table units: 480 Hz at 48000 Hz moves 0.01 of the table per sample.
        const double delta = hz / sampleRate * (double) SharedSineTable::size;
        displayData.uptimeDelta = delta;
        voiceData.forEachAddressed ([delta] (OscData& v) { v.uptimeDelta = delta; });
    }
}

template <int NV> void oscillator<NV>::setPitchMultiplier (double ratio)
{
    // The display copy also serves as the stored ratio that prepare hands back to the voices.
    displayData.multiplier = ratio;
    voiceData.forEachAddressed ([ratio] (OscData& v) { v.multiplier = ratio; });
    refreshDisplay();
}

template <int NV> void oscillator<NV>::setGate (double v) noexcept
{
    gateVoices (voiceData, v);
}

template <int NV> void oscillator<NV>::setPhase (double cycles)
{
    // Within one cycle, so the read position stays a small table index.
    const double phase = wrapPhase (cycles * (double) SharedSineTable::size, (double) SharedSineTable::size);
    displayData.phase = phase;
    voiceData.forEachAddressed ([phase] (OscData& o) { o.phase = phase; });
    refreshDisplay();
}

template <int NV> void oscillator<NV>::setGain (double g)
{
    displayData.gain = (float) g;
    voiceData.forEachAddressed ([g] (OscData& o) { o.gain = (float) g; });
    refreshDisplay();
}

// The number given to each parameter matches its place in the list, so both must change together.
template <int NV> void oscillator<NV>::createParameters (ParameterDataList& list)
{
    auto m = createParameterData<&oscillator::setMode> (*this, 0, "Mode");
    m.setValueNames (getModeNames());
    list.add (std::move (m));
    list.add (createParameterData<&oscillator::setFrequency> (*this, 1, "Frequency", frequencyRange(), 220.0));
    list.add (createParameterData<&oscillator::setPitchMultiplier> (*this, 2, "Freq Ratio",
                                                                    ParameterRange (1.0, 16.0, 1.0), 1.0));
    list.add (createParameterData<&oscillator::setGate> (*this, 3, "Gate", ParameterRange (0.0, 1.0, 1.0), 1.0));
    list.add (createParameterData<&oscillator::setPhase> (*this, 4, "Phase", ParameterRange (0.0, 1.0), 0.0));
    list.add (createParameterData<&oscillator::setGain> (*this, 5, "Gain", ParameterRange (0.0, 1.0), 1.0));
}

// The member definitions are in this source file, so other files can link only the voice counts
// instantiated here.
template class oscillator<1>;
template class oscillator<256>;

//==============================================================================
template <int NV, bool FM> juce::Identifier phasor_base<NV, FM>::getNodeTypeId()
{
    static const juce::Identifier id (FM ? "phasor_fm" : "phasor");
    return id;
}

template <int NV, bool FM> const char* phasor_base<NV, FM>::getDescription()
{
    return FM ? "A ramp oscillator with FM modulation from the input signal"
              : "A oscillator that creates a naive ramp from 0...1";
}

template <int NV, bool FM> phasor_base<NV, FM>::phasor_base() : polyphonic_base (getNodeTypeId()) {}

template <int NV, bool FM> void phasor_base<NV, FM>::prepare (PrepareSpecs specs) noexcept
{
    sampleRate = specs.sampleRate;
    voiceData.prepare (specs.voiceIndex);
    // Both values are applied again after the voice data is prepared, as the step depends on the
    // new sample rate.
    setFrequency (frequency);
    setFreqRatio (freqRatio);
}

template <int NV, bool FM> void phasor_base<NV, FM>::reset() noexcept
{
    voiceData.forEachAddressed ([] (OscData& v) { v.uptime = 0.0; });
}

template <int NV, bool FM> void phasor_base<NV, FM>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if (e.isNoteOn())
        setFrequency (e.getFrequency());
}

template <int NV, bool FM> void phasor_base<NV, FM>::process (ProcessDataDyn& data) noexcept
{
    auto& v = voiceData.getCurrent();

    // A closed gate leaves the input in the buffer instead of writing silence.
    if (v.enabled == 0 || data.numChannels <= 0)
        return;

    float* d = data.channels[0];

    for (int i = 0; i < data.numSamples; ++i)
        d[i] = step (v, d[i]);
}

template <int NV, bool FM> void phasor_base<NV, FM>::setGate (double v) noexcept
{
    gateVoices (voiceData, v);
}

template <int NV, bool FM> void phasor_base<NV, FM>::setFrequency (double hz) noexcept
{
    frequency = hz;

    if (sampleRate > 0.0)
    {
        // The step is in cycles here, not in table units as in the oscillator: 480 Hz at 48000 Hz
        // gives 0.01.
        const double delta = hz / sampleRate;
        voiceData.forEachAddressed ([delta] (OscData& o) { o.uptimeDelta = delta; });
    }
}

template <int NV, bool FM> void phasor_base<NV, FM>::setFreqRatio (double ratio) noexcept
{
    // The limits keep the ratio above 0, so a ratio of 0 becomes 0.001 and the ramp cannot be
    // stopped or reversed by it. The parameter's own range of 1 to 16 lies well inside them.
    freqRatio = juce::jlimit (0.001, 100.0, ratio);
    const double r = freqRatio;
    voiceData.forEachAddressed ([r] (OscData& o) { o.multiplier = r; });
}

template <int NV, bool FM> void phasor_base<NV, FM>::setPhase (double cycles) noexcept
{
    voiceData.forEachAddressed ([cycles] (OscData& o) { o.phase = cycles; });
}

template <int NV, bool FM> void phasor_base<NV, FM>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&phasor_base::setGate> (*this, 0, "Gate", ParameterRange (0.0, 1.0, 1.0), 1.0));
    list.add (createParameterData<&phasor_base::setFrequency> (*this, 1, "Frequency", frequencyRange(), 220.0));
    list.add (
        createParameterData<&phasor_base::setFreqRatio> (*this, 2, "Freq Ratio", ParameterRange (1.0, 16.0, 1.0), 1.0));
    list.add (createParameterData<&phasor_base::setPhase> (*this, 3, "Phase", ParameterRange (0.0, 1.0), 0.0));
}

template class phasor_base<1, false>;
template class phasor_base<256, false>;
template class phasor_base<1, true>;
template class phasor_base<256, true>;

//==============================================================================
juce::Identifier fm::getNodeTypeId()
{
    static const juce::Identifier id ("fm");
    return id;
}

fm::fm() = default;

void fm::prepare (PrepareSpecs specs) noexcept
{
    sampleRate = specs.sampleRate;
    voiceData.prepare (specs.voiceIndex);
    // The modulation depth is held per voice as well, so it is prepared with the same voice index
    // as the oscillator data.
    modGain.prepare (specs.voiceIndex);
    setFrequency (frequency);
}

void fm::reset() noexcept
{
    voiceData.forEachAddressed ([] (OscData& v) { v.uptime = 0.0; });
}

void fm::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if (e.isNoteOn())
        setFrequency (e.getFrequency());
}

// Returns the carrier's sine value and lets the input push the phase. With the gate closed the
// input is returned unchanged and the phase stands still.
float fm::step (float input) noexcept
{
    auto& v = voiceData.getCurrent();

    if (v.enabled == 0)
        return input;

    const float value = sinTable.interpolate (tickWrapped (v));
    // The input is added after the table was read, so it is first heard in the next sample. The
    // wrap follows the addition because a strong input can push the position past the table's end.
    v.uptime = wrapPhase (v.uptime + (double) input * modGain.getCurrent(), (double) SharedSineTable::size);
    return value;
}

void fm::process (ProcessDataDyn& data) noexcept
{
    if (data.numChannels <= 0 || voiceData.getCurrent().enabled == 0)
        return;

    float* d = data.channels[0];

    for (int i = 0; i < data.numSamples; ++i)
        d[i] = step (d[i]);
}

void fm::setFrequency (double hz) noexcept
{
    frequency = hz;

    if (sampleRate > 0.0)
    {
        const double delta = hz / sampleRate * (double) SharedSineTable::size;
        voiceData.forEachAddressed ([delta] (OscData& v) { v.uptimeDelta = delta; });
    }
}

void fm::setModulatorGain (double depth) noexcept
{
    // At depth 1 an input of 1 adds 0.05 cycles per sample, which at 48000 Hz raises the frequency
    // by 2400 Hz.
    const double g = depth * (double) SharedSineTable::size * 0.05;
    modGain.forEachAddressed ([g] (double& m) { m = g; });
}

void fm::setFreqMultiplier (double ratio) noexcept
{
    voiceData.forEachAddressed ([ratio] (OscData& v) { v.multiplier = ratio; });
}

void fm::setGate (double value) noexcept
{
    const bool on = value > 0.5;

    voiceData.forEachAddressed (
        [on] (OscData& v)
        {
            // The phase is cleared on closing, not on opening as in the other oscillators. A
            // closed voice does not advance, so the next opening still starts at the top of the
            // cycle.
            if (!on)
                v.uptime = 0.0;

            v.enabled = on ? 1 : 0;
        });
}

void fm::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&fm::setFrequency> (*this, 0, "Frequency", frequencyRange(), 20.0));
    list.add (createParameterData<&fm::setModulatorGain> (*this, 1, "Modulator", ParameterRange (0.0, 1.0), 0.0));
    list.add (
        createParameterData<&fm::setFreqMultiplier> (*this, 2, "FreqMultiplier", ParameterRange (1.0, 12.0, 1.0), 1.0));
    list.add (createParameterData<&fm::setGate> (*this, 3, "Gate", ParameterRange (0.0, 1.0, 1.0), 1.0));
}

} // namespace radedodade::core
