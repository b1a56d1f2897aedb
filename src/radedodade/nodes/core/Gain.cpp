/*
 * Multiplies the signal by a linear factor that ramps to each new level, with one ramp per voice.
 * The setters leave a target, its version and a ramp length in atomics, and takeRequests moves
 * them into the ramp when the next block or frame starts. A ramp length needs a sample rate, so
 * before the first prepare setSmoothing just stores the time, and prepare applies it.
 */
#include "radedodade/nodes/core/Gain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace radedodade
{

namespace core
{

double decibelsToGain (double decibels) noexcept
{
    // -20 dB gives 0.1 and -6 dB about 0.501. A NaN fails the comparison and gives 0.
    return decibels > -100.0 ? std::pow (10.0, decibels * 0.05) : 0.0;
}

template <int NV> juce::Identifier gain<NV>::getNodeTypeId()
{
    static const juce::Identifier nodeId ("gain");
    return nodeId;
}

template <int NV> gain<NV>::gain() : polyphonic_base (getNodeTypeId()) {}

template <int NV> typename gain<NV>::Voice& gain<NV>::takeRequests (Voice& v) noexcept
{
    // The length is taken before the target, so the ramp that setTarget starts runs over the new
    // length.
    const int steps = v.requestedSteps.load (std::memory_order_relaxed);

    if (steps != v.ramp.getRampLength())
        v.ramp.setRampLength (steps);

    // The acquire load pairs with the release increment in setGain: a thread that sees the new
    // version also sees the target stored before it, so the target itself can be read relaxed.
    const auto version = v.targetVersion.load (std::memory_order_acquire);

    // The version marks a request, not the value. Several changes between two blocks count as one,
    // and the last target wins.
    if (version != v.seenTarget)
    {
        v.seenTarget = version;
        v.ramp.setTarget (v.requestedTarget.load (std::memory_order_relaxed));
    }

    return v;
}

template <int NV> void gain<NV>::prepare (PrepareSpecs specs) noexcept
{
    // The rate and the voice handler must be in place before setSmoothing, which reads the rate
    // and writes the length to the addressed voices.
    sampleRate.store (specs.sampleRate, std::memory_order_relaxed);
    gains.prepare (specs.voiceIndex);
    setSmoothing (smoothingTime.load (std::memory_order_relaxed));
}

template <int NV> void gain<NV>::reset() noexcept
{
    if (sampleRate.load (std::memory_order_relaxed) == 0.0)
        return;

    gains.forEachAddressed (
        [this] (Voice& v)
        {
            takeRequests (v);
            // The version first: a "Gain" set after it is taken up again at the next block.
            v.seenTarget = v.targetVersion.load (std::memory_order_acquire);
            // The jump to the reset level comes first, so that the ramp to the gain starts from
            // there.
            v.ramp.setValueWithoutRamp ((float) resetValue.load (std::memory_order_relaxed));
            v.ramp.setTarget ((float) gainValue.load (std::memory_order_relaxed));
        });
}

template <int NV> void gain<NV>::process (ProcessDataDyn& data) noexcept
{
    auto& v = takeRequests (gains.getCurrent());

    // A settled ramp has one constant value, so a single vector multiply per channel does the
    // block.
    if (!v.ramp.isRamping())
    {
        for (int c = 0; c < data.numChannels; ++c)
            juce::FloatVectorOperations::multiply (data.channels[c], v.ramp.getValue(), data.numSamples);

        return;
    }

    // The ramp is linear, so each channel runs its own copy of it from the same start; any
    // channel count works this way. Blocks of more than 8 channels are ramped too: left
    // unchanged while the ramp runs, they would play at unity gain and then jump to the gain
    // (a fade to silence heard at full level, with a click at its end).
    SmoothedFloat end = v.ramp;

    for (int c = 0; c < data.numChannels; ++c)
    {
        SmoothedFloat r = v.ramp;
        float* d = data.channels[c];

        for (int i = 0; i < data.numSamples; ++i)
            d[i] *= r.valueThenAdvance();

        // Each copy takes the same number of steps, so the last channel's copy stands for all of
        // them.
        end = r;
    }

    // Without channels no copy has moved, so the ramp is advanced here and still keeps time.
    if (data.numChannels == 0)
        for (int i = 0; i < data.numSamples; ++i)
            end.advance();

    v.ramp = end;
}

template <int NV> template <size_t C> void gain<NV>::processFrameT (std::array<float, C>& frame) noexcept
{
    // The ramp takes one step per frame, not per channel, so both sides get the same factor.
    const float g = takeRequests (gains.getCurrent()).ramp.valueThenAdvance();

    for (auto& s : frame)
        s *= g;
}

template <int NV> void gain<NV>::processFrame (MonoFrame& frame) noexcept
{
    processFrameT (frame);
}
template <int NV> void gain<NV>::processFrame (StereoFrame& frame) noexcept
{
    processFrameT (frame);
}

template <int NV> void gain<NV>::setGain (double decibels) noexcept
{
    const double g = decibelsToGain (decibels);
    // Kept apart from the voices' targets because reset ramps to this value.
    gainValue.store (g, std::memory_order_relaxed);

    gains.forEachAddressed (
        [g] (Voice& v)
        {
            // The target must be stored before the version goes up. The other way round, the audio
            // thread could take the old target and mark the new version as seen.
            v.requestedTarget.store ((float) g, std::memory_order_relaxed);
            v.targetVersion.fetch_add (1, std::memory_order_release);
        });
}

template <int NV> void gain<NV>::setSmoothing (double milliseconds) noexcept
{
    smoothingTime.store (milliseconds, std::memory_order_relaxed);
    const double rate = sampleRate.load (std::memory_order_relaxed);

    if (rate > 0.0)
    {
        const int steps = SmoothedFloat::stepsForMilliseconds (rate, milliseconds);
        gains.forEachAddressed ([steps] (Voice& v) { v.requestedSteps.store (steps, std::memory_order_relaxed); });
    }
}

template <int NV> void gain<NV>::setResetValue (double decibels) noexcept
{
    // Just stored here: the level takes effect at the next reset.
    resetValue.store (decibelsToGain (decibels), std::memory_order_relaxed);
}

template <int NV> void gain<NV>::createParameters (ParameterDataList& list)
{
    // Shared by "Gain" and "ResetValue". The lower end, -100 dB, is true silence, because
    // decibelsToGain returns 0 there.
    auto level = [] (const char* name)
    {
        ParameterRange r (-100.0, 0.0, 0.1);
        r.setSkewForCentre (-12.0);
        return ParameterData (name, r);
    };

    ParameterRange smoothingRange (0.0, 1000.0, 0.1);
    smoothingRange.setSkewForCentre (100.0);

    ParameterData g = level ("Gain");
    g.info.index = 0;
    g.info.defaultValue = 0.0f;
    g.callback.referTo (this, [] (void* o, double v) { static_cast<gain*> (o)->setGain (v); });

    ParameterData s ("Smoothing", smoothingRange);
    s.info.index = 1;
    s.info.defaultValue = 20.0f;
    s.callback.referTo (this, [] (void* o, double v) { static_cast<gain*> (o)->setSmoothing (v); });

    ParameterData r = level ("ResetValue");
    r.info.index = 2;
    r.info.defaultValue = 0.0f;
    r.callback.referTo (this, [] (void* o, double v) { static_cast<gain*> (o)->setResetValue (v); });

    list.add (std::move (g));
    list.add (std::move (s));
    list.add (std::move (r));
}

// The member templates are defined in this source file, so each voice count in use has to be
// instantiated here.
template class gain<1>;
template class gain<256>;

} // namespace core
} // namespace radedodade
