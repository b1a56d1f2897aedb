/*
 * Processes audio in place, by block or by single frame, for five effect nodes, and lists their
 * parameters. The reverb collects setter values in atomics and hands them to juce::Reverb at the
 * next block, frame or reset. The other nodes write a hold count, bit depth, delay or coefficient
 * straight into the state of the addressed voices, and processing then works on the current
 * voice's state; the bit crusher's mode is one flag for the whole node. Delays and all-pass
 * coefficients depend on the sample rate, so prepare derives them again from the last value set.
 */
#include "radedodade/nodes/fx/FxNodes.h"

#include <algorithm>
#include <cmath>

namespace radedodade::fx
{

// These start as constants, so they are null before any dynamic initialiser runs, and a factory
// registered during static initialisation is not overwritten later.
displays::Factory displays::reverbFactory = nullptr;
displays::Factory displays::sampleAndHoldFactory = nullptr;
displays::Factory displays::bitcrushFactory = nullptr;
displays::Factory displays::phaseDelayFactory = nullptr;

//==============================================================================
juce::Identifier reverb::getNodeTypeId()
{
    // Built once, on the first call; the language makes that first initialisation thread-safe, and
    // later calls only copy the id.
    static const juce::Identifier id ("reverb");
    return id;
}

reverb::reverb()
{
    auto p = verb.getParameters();
    p.dryLevel = 0.0f;
    verb.setParameters (p);

    // Mirrors the reverb's own defaults. Without it the first takeParameters after a change to one
    // setting would hand over an uninitialised value for the other. The version stays 0, as the
    // reverb already has these values.
    damping.store (p.damping);
    roomSize.store (p.roomSize);
}

void reverb::store (std::atomic<float>& field, double v) noexcept
{
    // The finite check comes first because NaN would slip through the limit; NaN and infinities
    // become 0.
    field.store ((float) juce::jlimit (0.0, 1.0, std::isfinite (v) ? v : 0.0), std::memory_order_relaxed);
    // Must follow the field's store: the release here pairs with the acquire in takeParameters, so
    // a reader that sees the new version also sees the value behind it.
    version.fetch_add (1, std::memory_order_release);
}

void reverb::setDamping (double v)
{
    store (damping, v);
}

// Stored networks set "Width" to move the damping; the stereo width stays full.
void reverb::setWidth (double v)
{
    // Shares its field with setDamping, so whichever of the two ran last decides the damping.
    store (damping, v);
}

void reverb::setSize (double v)
{
    store (roomSize, v);
}

// Costs one atomic load when nothing changed, which keeps the per-frame calls cheap. seenVersion
// and the reverb's parameters are plain data, so two threads must not run this at once.
void reverb::takeParameters() noexcept
{
    const auto v = version.load (std::memory_order_acquire);

    if (v == seenVersion)
        return;

    // Records the version loaded before the fields were read. If a setter runs in between, the
    // fields may already be newer, and its version step makes the next call hand them over again.
    seenVersion = v;
    // Starts from the current parameters so that the dry level of 0 and the full width survive
    // each update.
    auto p = verb.getParameters();
    p.damping = damping.load (std::memory_order_relaxed);
    p.roomSize = roomSize.load (std::memory_order_relaxed);
    verb.setParameters (p);
}

void reverb::prepare (PrepareSpecs specs)
{
    // A rate of 0 or below is skipped and the former one stays. Setting the rate may resize the
    // reverb's internal buffers, so it belongs here and not in process.
    if (specs.sampleRate > 0.0)
        verb.setSampleRate (specs.sampleRate);
}

void reverb::reset()
{
    takeParameters();
    verb.reset();
}

void reverb::process (ProcessDataDyn& d) noexcept
{
    takeParameters();

    if (d.numChannels == 1)
        verb.processMono (d.channels[0], d.numSamples);
    else if (d.numChannels >= 2)
        verb.processStereo (d.channels[0], d.channels[1], d.numSamples);
}

void reverb::processFrame (MonoFrame& f) noexcept
{
    takeParameters();
    verb.processMono (f.data(), 1);
}

void reverb::processFrame (StereoFrame& f) noexcept
{
    takeParameters();
    verb.processStereo (f.data(), f.data() + 1, 1);
}

void reverb::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&reverb::setDamping> (*this, Damping, "Damping", ParameterRange (0.0, 1.0), 0.5));
    list.add (createParameterData<&reverb::setWidth> (*this, Width, "Width", ParameterRange (0.0, 1.0), 0.5));
    list.add (createParameterData<&reverb::setSize> (*this, Size, "Size", ParameterRange (0.0, 1.0), 0.5));
}

//==============================================================================
template <int NV> juce::Identifier sampleandhold<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("sampleandhold");
    return id;
}

template <int NV> sampleandhold<NV>::sampleandhold() : polyphonic_base (getNodeTypeId()) {}

template <int NV> void sampleandhold<NV>::prepare (PrepareSpecs specs)
{
    states.prepare (specs.voiceIndex);
    numChannels = specs.numChannels;
}

template <int NV> void sampleandhold<NV>::reset() noexcept
{
    // With no samples left, the next frame is captured before anything held is output. The hold
    // count set by the parameter is kept.
    states.forEachAddressed (
        [] (State& s)
        {
            s.samplesLeft = 0;
            std::fill (std::begin (s.held), std::end (s.held), 0.0f);
        });
}

template <int NV> void sampleandhold<NV>::processFrame (State& s, float* values, int n) noexcept
{
    const int numHeld = std::min (n, maxChannels);

    // A captured frame passes through and is then repeated factor times, so the period is factor +
    // 1. With a factor of 3, frames 0, 4 and 8 are captured and 1 to 3 repeat frame 0.
    if (s.samplesLeft > 0)
    {
        std::copy (s.held, s.held + numHeld, values);
        --s.samplesLeft;
    }
    else
    {
        std::copy (values, values + numHeld, s.held);
        // The factor is read only at a capture: a change during a hold waits until that hold has
        // run out.
        s.samplesLeft = s.factor.load (std::memory_order_relaxed);
    }
}

template <int NV> void sampleandhold<NV>::process (ProcessDataDyn& d) noexcept
{
    auto& s = states.getCurrent();
    const int numHeld = std::min (d.numChannels, maxChannels);

    // Shortcut for a block that lies wholly inside a hold: with 100 samples left, a block of 64 is
    // filled and 36 remain. A block of exactly the remaining length takes the loop below, with the
    // same result.
    if (d.numSamples < s.samplesLeft)
    {
        for (int c = 0; c < numHeld; ++c)
            juce::FloatVectorOperations::fill (d.channels[c], s.held[c], d.numSamples);

        s.samplesLeft -= d.numSamples;
        return;
    }

    // The channels are stored separately, so each frame is gathered here, passed through the frame
    // version and written back.
    float frame[maxChannels];

    for (int i = 0; i < d.numSamples; ++i)
    {
        for (int c = 0; c < numHeld; ++c)
            frame[c] = d.channels[c][i];

        processFrame (s, frame, numHeld);

        for (int c = 0; c < numHeld; ++c)
            d.channels[c][i] = frame[c];
    }
}

template <int NV> void sampleandhold<NV>::setCounter (double v)
{
    // Limiting happens before the cast, so a huge value cannot overflow the int. For example 2.5
    // gives 2 in the default rounding mode, 0 gives 1, and NaN gives 1.
    const int factor = std::isfinite (v) ? (int) juce::jlimit (1.0, 44100.0, std::nearbyint (v)) : 1;
    states.forEachAddressed ([factor] (State& s) { s.factor.store (factor, std::memory_order_relaxed); });
}

template <int NV> void sampleandhold<NV>::createParameters (ParameterDataList& list)
{
    list.add (
        createParameterData<&sampleandhold::setCounter> (*this, 0, "Counter", ParameterRange (1.0, 64.0, 1.0), 1.0));
}

// The member definitions live in this source file, so only the voice counts instantiated here can
// be linked; another count needs its own line.
template class sampleandhold<1>;
template class sampleandhold<256>;

//==============================================================================
template <int NV> juce::Identifier bitcrush<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("bitcrush");
    return id;
}

template <int NV> bitcrush<NV>::bitcrush() : polyphonic_base (getNodeTypeId())
{
    for (auto& d : depths)
        d.store (16.0f);
}

// With a bit depth of 4, d is 16 and q is 0.0625. An input of 0.3 scales to 4.8: bipolar floors it
// to 4, giving 0.25, while the other branch takes 5 and subtracts half a step, giving 0.28125. An
// input of 0 becomes -0.03125 in that second branch, a constant offset under silence.
template <int NV> float* bitcrush<NV>::quantise (float* values, int numValues, float bitDepth, bool bipolar) noexcept
{
    const float d = std::pow (2.0f, bitDepth);
    const float q = 1.0f / d;

    if (bipolar)
    {
        for (int i = 0; i < numValues; ++i)
        {
            const float x = values[i];
            // Flooring positive and ceiling negative values makes the curve symmetric: 0.3 and
            // -0.3 give 0.25 and -0.25 at a depth of 4.
            values[i] = (x > 0.0f ? std::floor (d * x) : std::ceil (d * x)) * q;
        }
    }
    else
    {
        const float offset = 0.5f * q;

        for (int i = 0; i < numValues; ++i)
            values[i] = std::ceil (d * values[i]) * q - offset;
    }

    return values + numValues;
}

template <int NV> void bitcrush<NV>::prepare (PrepareSpecs specs)
{
    depths.prepare (specs.voiceIndex);
}

template <int NV> void bitcrush<NV>::process (ProcessDataDyn& d) noexcept
{
    // Depth and mode are read once, so a change from another thread cannot split a block or make
    // its channels differ.
    const float depth = currentDepth();
    const bool b = isBipolar();

    for (int c = 0; c < d.numChannels; ++c)
        quantise (d.channels[c], d.numSamples, depth, b);
}

template <int NV> void bitcrush<NV>::setBitDepth (double v)
{
    // Accepts depths down to 1, below the parameter's range, which starts at 4. Values that are
    // not finite select 16.
    const float depth = (float) juce::jlimit (1.0, 16.0, std::isfinite (v) ? v : 16.0);
    depths.forEachAddressed ([depth] (std::atomic<float>& d) { d.store (depth, std::memory_order_relaxed); });
}

template <int NV> void bitcrush<NV>::setMode (double v)
{
    // NaN compares false and so selects the first mode.
    bipolar.store (v > 0.5);
}

template <int NV> void bitcrush<NV>::createParameters (ParameterDataList& list)
{
    list.add (
        createParameterData<&bitcrush::setBitDepth> (*this, 0, "BitDepth", ParameterRange (4.0, 16.0, 0.1), 16.0));

    auto mode = createParameterData<&bitcrush::setMode> (*this, 1, "Mode", ParameterRange (0.0, 1.0, 1.0), 0.0);
    // The order has to match setMode: 0 is the first name, and values above 0.5 are the second.
    mode.setValueNames ({ "DC", "Bipolar" });
    list.add (mode);
}

template class bitcrush<1>;
template class bitcrush<256>;

//==============================================================================
template <int NV> juce::Identifier haas<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("haas");
    return id;
}

template <int NV> haas<NV>::haas() : polyphonic_base (getNodeTypeId()) {}

template <int NV> void haas<NV>::applyPosition (double p)
{
    states.forEachAddressed (
        [p] (State& s)
        {
            const auto samples = [&] (int line)
            {
                const double seconds = std::abs (p) * 0.02;
                const double n = seconds * s.lines[line].getSampleRate();
                // The limit is applied as a double, before the cast. At 192000 Hz, position 1
                // would need 3840 samples and gets 2047.
                return (int) juce::jlimit (0.0, (double) (lineCapacity - 1), std::isfinite (n) ? std::trunc (n) : 0.0);
            };

            s.lines[0].setDelayTimeSamples (p > 0.0 ? samples (0) : 0);
            s.lines[1].setDelayTimeSamples (p < 0.0 ? samples (1) : 0);
        });
}

template <int NV> void haas<NV>::setPosition (double v)
{
    // Taken as it comes: beyond 1 the delay grows until the line's cap of 2047 samples.
    const double p = std::isfinite (v) ? v : 0.0;
    // Kept beside the delays because those are in samples: prepare needs the position itself to
    // work them out for a new rate.
    position.store (p);
    applyPosition (p);
}

template <int NV> void haas<NV>::prepare (PrepareSpecs specs)
{
    states.prepare (specs.voiceIndex);

    for (auto& s : states)
    {
        for (auto& l : s.lines)
        {
            if (specs.sampleRate > 0.0)
                l.prepareToPlay (specs.sampleRate);

            // No crossfade: a position change takes effect at the next sample. The effect nodes'
            // own description holds, as the node is theirs; the list of node parameter sets has the
            // lines crossfade over their fade length.
            l.setFadeLength (0);
        }
    }

    // Has to come after prepareToPlay, since the delays are computed from each line's sample rate.
    // Position 0.5 is 480 samples at 48000 Hz but 960 at 96000 Hz.
    applyPosition (position.load());
}

template <int NV> void haas<NV>::reset() noexcept
{
    states.forEachAddressed (
        [] (State& s)
        {
            for (auto& l : s.lines)
            {
                l.reset();
                l.clear();
            }
        });
}

template <int NV> void haas<NV>::process (ProcessDataDyn& d) noexcept
{
    auto& s = states.getCurrent();
    // Channels from the third on stay untouched. With one channel, a negative position has no
    // effect on the sound, as it delays only the second line.
    const int n = std::min (d.numChannels, 2);

    for (int c = 0; c < n; ++c)
        s.lines[c].processBlock (d.channels[c], d.numSamples);
}

template <int NV> void haas<NV>::processFrame (MonoFrame& f) noexcept
{
    // Only the first line: running both lines here, as for a stereo frame, would read and write a
    // second value the one-channel frame does not have.
    f[0] = states.getCurrent().lines[0].processSample (f[0]);
}

template <int NV> void haas<NV>::processFrame (StereoFrame& f) noexcept
{
    auto& s = states.getCurrent();
    f[0] = s.lines[0].processSample (f[0]);
    f[1] = s.lines[1].processSample (f[1]);
}

template <int NV> void haas<NV>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&haas::setPosition> (*this, 0, "Position", ParameterRange (-1.0, 1.0, 0.1), 0.0));
}

template class haas<1>;
template class haas<256>;

//==============================================================================
template <int NV> juce::Identifier phase_delay<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("phase_delay");
    return id;
}

template <int NV> phase_delay<NV>::phase_delay() : polyphonic_base (getNodeTypeId())
{
    applyFrequency (-1);
}

template <int NV> void phase_delay<NV>::applyFrequency (int voiceIndex)
{
    // At 44100 Hz the half rate is 22050, so 11025 Hz gives a ratio of 0.5 and a coefficient of
    // 0.5 / 1.5, about 0.333. Above half the rate the coefficient turns negative.
    const double ratio = frequency.load() / halfSampleRate.load();
    const float a = (1.0f - (float) ratio) / (1.0f + (float) ratio);

    states.forEachAddressed (voiceIndex,
                             [a] (State& s)
                             {
                                 for (auto& st : s.stages)
                                     st.a.store (std::isfinite (a) ? a : 0.0f, std::memory_order_relaxed);
                             });
}

template <int NV> void phase_delay<NV>::setFrequency (double hz)
{
    // No upper limit: at half the sample rate the coefficient is 0 (a one-sample delay). Below 0
    // the coefficient passes 1 and the allpass runs away, so negative values count as 0.
    frequency.store (std::isfinite (hz) ? juce::jmax (0.0, hz) : 400.0);
    // The coefficient goes to the addressed voices, but the frequency is stored once per node. A
    // later prepare therefore starts from the last value set, not from each voice's own.
    applyFrequency (states.getVoiceIndex());
}

template <int NV> void phase_delay<NV>::prepare (PrepareSpecs specs)
{
    states.prepare (specs.voiceIndex);

    if (specs.sampleRate > 0.0)
        halfSampleRate.store (specs.sampleRate * 0.5);

    // Values set before the first prepare were computed for another rate.
    applyFrequency (-1);
}

template <int NV> void phase_delay<NV>::reset() noexcept
{
    // Clears only the filter memory; the coefficients stay, so the frequency need not be set
    // again.
    states.forEachAddressed (
        [] (State& s)
        {
            for (auto& st : s.stages)
                st.z = 0.0f;
        });
}

template <int NV> void phase_delay<NV>::process (ProcessDataDyn& d) noexcept
{
    auto& s = states.getCurrent();

    for (int c = 0; c < d.numChannels; ++c)
    {
        // The stage loads its coefficient for every sample, so a frequency change can take effect
        // in the middle of a block.
        auto& st = s.stages[std::min (c, 1)];
        auto* x = d.channels[c];

        for (int i = 0; i < d.numSamples; ++i)
            x[i] = st.process (x[i]);
    }
}

template <int NV> void phase_delay<NV>::processFrame (MonoFrame& f) noexcept
{
    f[0] = states.getCurrent().stages[0].process (f[0]);
}

template <int NV> void phase_delay<NV>::processFrame (StereoFrame& f) noexcept
{
    auto& s = states.getCurrent();
    f[0] = s.stages[0].process (f[0]);
    f[1] = s.stages[1].process (f[1]);
}

template <int NV> void phase_delay<NV>::createParameters (ParameterDataList& list)
{
    // Default 400 Hz, as the effect nodes' own description gives it (the node is theirs); the list
    // of node parameter sets gives 20000.
    list.add (createParameterData<&phase_delay::setFrequency> (*this, 0, "Frequency",
                                                               rangeWithCentre (20.0, 20000.0, 0.1, 1000.0), 400.0));
}

template class phase_delay<1>;
template class phase_delay<256>;

} // namespace radedodade::fx
