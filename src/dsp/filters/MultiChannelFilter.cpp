// A filter of one sub-type for up to 16 channels, with smoothed control values.
#include "dsp/filters/MultiChannelFilter.h"

#include "dsp/filters/LadderSubType.h"
#include "dsp/filters/LinkwitzRiley.h"
#include "dsp/filters/MoogFilterSubType.h"
#include "dsp/filters/PhaseAllpassSubType.h"
#include "dsp/filters/RingmodFilterSubType.h"
#include "dsp/filters/SimpleOnePoleSubType.h"
#include "dsp/filters/StateVariableEqSubType.h"
#include "dsp/filters/StateVariableFilterSubType.h"
#include "dsp/filters/StaticBiquadSubType.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

// Zero-step smoothers make each glide jump straight to its target until reinitialise() gives them
// a real ramp length.
template <class SubType> MultiChannelFilter<SubType>::MultiChannelFilter()
{
    frequencySmoother.reset (0);
    qSmoother.reset (0);
    gainSmoother.reset (0);
}

template <class SubType> void MultiChannelFilter<SubType>::setSampleRate (double newSampleRate)
{
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    // These two flags ask for work that reinitialise() does right here, so they are dropped. They
    // go before the call: a setter that raises one while it runs is then still served at the next
    // block. A pending mode flag stays, because nothing here passes the mode to the sub-type.
    pending.fetch_and (~static_cast<uint32_t> (smoothingChanged | channelsChanged), std::memory_order_acq_rel);
    reinitialise();
}

template <class SubType> void MultiChannelFilter<SubType>::setSmoothingTime (double seconds)
{
    smoothingTime.store (seconds, std::memory_order_relaxed);
    // Without a rate no ramp length can be computed. The stored time is then taken up by the next
    // setSampleRate().
    if (getSampleRate() > 0.0)
        raise (smoothingChanged);
}

template <class SubType> void MultiChannelFilter<SubType>::setNumChannels (int newNumChannels)
{
    // The value is stored before the flag is raised. The release in raise() pairs with the acquire
    // in applyPendingChanges(), so a thread that sees the flag also sees the value, although the
    // store itself is relaxed. The other setters rely on the same order.
    numChannels.store (juce::jlimit (0, maxChannels, newNumChannels), std::memory_order_relaxed);
    raise (channelsChanged);
}

template <class SubType> void MultiChannelFilter<SubType>::setFrequency (double hz)
{
    targetFrequency.store (juce::jlimit (minFrequency, maxFrequency, hz), std::memory_order_relaxed);
    raise (targetsChanged);
}

template <class SubType> void MultiChannelFilter<SubType>::setQ (double newQ)
{
    targetQ.store (juce::jlimit (minQ, maxQ, newQ), std::memory_order_relaxed);
    raise (targetsChanged);
}

template <class SubType> void MultiChannelFilter<SubType>::setGain (double linearGain)
{
    targetGain.store (juce::jlimit (minGain, maxGain, linearGain), std::memory_order_relaxed);
    raise (targetsChanged);
}

template <class SubType> void MultiChannelFilter<SubType>::setMode (int newMode)
{
    // The exchange stores and compares in one step. The initial mode is -1, so even a first
    // setMode (0) counts as a change and reaches the sub-type.
    if (mode.exchange (newMode, std::memory_order_relaxed) != newMode)
        raise (modeChanged);
}

template <class SubType> void MultiChannelFilter<SubType>::applyPendingChanges()
{
    // A cheap test for the usual case, as processFrame() comes here for every sample. A flag it
    // just misses stays set for the next call.
    if (pending.load (std::memory_order_relaxed) == 0)
        return;

    // Takes and clears all flags at once. A flag raised after this line survives until the next
    // call, at worst repeating work with values already adopted.
    const auto flags = pending.exchange (0, std::memory_order_acquire);

    if ((flags & modeChanged) != 0)
    {
        filter.setMode (getMode());
        dirty = true;
    }

    // Both snap the glides to the stored targets, which takes in new targets as well.
    if ((flags & smoothingChanged) != 0)
        reinitialise();
    else if ((flags & channelsChanged) != 0)
        clearState();
    else if ((flags & targetsChanged) != 0)
    {
        // One flag covers all three targets, so each is compared with its smoother, and those that
        // did not move keep their running glide.
        syncTarget (frequencySmoother, getTargetFrequency());
        syncTarget (qSmoother, getTargetQ());
        syncTarget (gainSmoother, getTargetGain());
    }
}

template <class SubType> void MultiChannelFilter<SubType>::snapSmoothers()
{
    frequencySmoother.setCurrentAndTargetValue (getTargetFrequency());
    qSmoother.setCurrentAndTargetValue (getTargetQ());
    gainSmoother.setCurrentAndTargetValue (getTargetGain());
}

template <class SubType> void MultiChannelFilter<SubType>::reinitialise()
{
    // The length counts coefficient updates, not samples: 0.015625 is 1/64, one update per 64
    // frames. At 44100 Hz and 0.03 s this is 20.67, floored to 20 updates, or 1280 frames (29 ms).
    // Block processing takes one step per block, so with 512-sample blocks the same 20 steps last
    // 10240 samples (232 ms).
    rampLength = static_cast<int> (std::floor (getSampleRate() * 0.015625 * getSmoothingTime()));
    // A negative smoothing time ends here as 0, which makes changes jump.
    if (rampLength < 0)
        rampLength = 0;

    frequencySmoother.reset (rampLength);
    qSmoother.reset (rampLength);
    gainSmoother.reset (rampLength);
    clearState();
}

template <class SubType> void MultiChannelFilter<SubType>::clearState()
{
    snapSmoothers();
    processingStarted = false;
    filter.reset (getNumChannels());
    // The values may be the same as before, but the sub-type still needs a new computation:
    // PhaseAllpassSubType, for one, writes coefficients to its first numChannels channels only, so
    // channels added by the reset above would keep old ones.
    dirty = true;
}

template <class SubType> void MultiChannelFilter<SubType>::syncTarget (Smoother& smoother, double value)
{
    if (value == smoother.getTargetValue())
        return;

    // Before processing starts a change jumps; afterwards it glides.
    if (processingStarted)
        smoother.setTargetValue (value);
    else
        smoother.setCurrentAndTargetValue (value);
}

template <class SubType> void MultiChannelFilter<SubType>::reset()
{
    // Comes first, so that a new mode or channel count is in place before the state is cleared.
    // Unlike clearState(), the rest does not mark the coefficients dirty; applyValues() still
    // notices if the snapped values differ from the last ones used.
    applyPendingChanges();
    snapSmoothers();
    processingStarted = false;
    filter.reset (getNumChannels());
}

template <class SubType> void MultiChannelFilter<SubType>::applyValues (double f, double g, double newQ)
{
    // A NaN on either side counts as a change, so compare with == and negate.
    const bool changed = !(f == frequency) || !(g == gain) || !(newQ == q);
    frequency = f;
    gain = g;
    q = newQ;

    // Steady values skip the computation. The dirty flag forces it when something other than the
    // three values changed, such as the mode or the sample rate.
    if (dirty || changed)
    {
        filter.setCoefficients (getSampleRate(), frequency, q, gain);
        dirty = false;
    }
}

template <class SubType> void MultiChannelFilter<SubType>::updateCoefficients()
{
    applyPendingChanges();
    const double f = juce::jlimit (minFrequency, maxFrequency, frequencySmoother.getNextValue());
    const double g = gainSmoother.getNextValue();
    const double newQ = juce::jlimit (minQ, maxQ, qSmoother.getNextValue());
    applyValues (f, g, newQ);
}

template <class SubType> void MultiChannelFilter<SubType>::updateCoefficients (const FilterBlock& block)
{
    applyPendingChanges();
    constexpr double range = maxFrequency - minFrequency;
    const double s = frequencySmoother.getNextValue();
    // The offset and the factor act on the position within the linear 20 to 20000 Hz range, not on
    // the frequency in Hz. With s = 1000 and an offset of 0.1, 980 + 1998 + 20 gives 2998 Hz; a
    // factor of 0.5 on top gives 1489 + 20 = 1509 Hz. Offset 0 and factor 1 return s.
    double f = ((s - minFrequency) / range + block.frequencyOffset) * block.frequencyModulation * range + minFrequency;
    f = juce::jlimit (minFrequency, maxFrequency, f);
    // The modulated gain is not limited again, unlike the frequency and Q, so it can leave the
    // range that setGain() keeps.
    const double g = gainSmoother.getNextValue() * block.gainModulation;
    const double newQ = juce::jlimit (minQ, maxQ, qSmoother.getNextValue() * block.qModulation);
    applyValues (f, g, newQ);
}

template <class SubType> void MultiChannelFilter<SubType>::process (FilterBlock& block)
{
    beginBlock (block);
    filter.processSamples (block.buffer, block.startSample, block.numSamples);
}

template <class SubType> void MultiChannelFilter<SubType>::beginBlock (FilterBlock& block)
{
    updateCoefficients (block);

    // Channels past the 16 the filter keeps pass unchanged; they must not make every block
    // look like a channel change.
    const int channels = std::min (block.buffer.getNumChannels(), maxChannels);
    // The buffer decides the channel count, over any earlier setNumChannels(). A mono block after
    // a stereo one stores 1 and clears the state, which also ends running glides at their targets.
    if (channels != getNumChannels())
    {
        numChannels.store (channels, std::memory_order_relaxed);
        clearState();
    }

    // Must follow the channel check, because clearState() lowers the flag. From here on new
    // targets glide instead of jumping.
    processingStarted = true;
}

template <class SubType> void MultiChannelFilter<SubType>::processFrame (float* data, int numChannelsInFrame)
{
    // Runs for every frame, so a state clear or new mode acts at once, while the coefficients wait
    // for the counter below.
    applyPendingChanges();

    // The counter starts at 0, so the first frame computes coefficients, then frames 65, 129 and
    // so on.
    if (--frameCounter <= 0)
    {
        frameCounter = framesPerUpdate;
        updateCoefficients();
    }

    processingStarted = true;
    // The frame's channel count is limited but not compared with the stored one, so a different
    // count does not clear the state here as it does in beginBlock().
    filter.processFrame (data, std::min (numChannelsInFrame, maxChannels));
}

template <class SubType> FilterDisplayCoefficients MultiChannelFilter<SubType>::getDisplayCoefficients() const
{
    // Uses the targets, not the gliding values, so the curve shows where the filter will settle.
    return SubType::makeDisplayCoefficients (getMode(), getSampleRate(), getTargetFrequency(), getTargetQ(),
                                             getTargetGain());
}

FilterDisplayCoefficients makeDisplayCoefficients (FilterDisplayKind kind, double sampleRate, double frequency,
                                                   double q, double gain)
{
    FilterDisplayCoefficients record;
    record.numStages = 1;
    const auto g = static_cast<float> (gain);

    switch (kind)
    {
    case FilterDisplayKind::lowPass:
        record.coefficients = juce::IIRCoefficients::makeLowPass (sampleRate, frequency, q);
        break;
    case FilterDisplayKind::highPass:
        record.coefficients = juce::IIRCoefficients::makeHighPass (sampleRate, frequency, q);
        break;
    case FilterDisplayKind::bandPass:
        // The band-pass curve has a fixed Q of 1/sqrt (2); the q argument has no effect on it.
        record.coefficients = juce::IIRCoefficients::makeBandPass (sampleRate, frequency, 0.7071067811865475);
        break;
    case FilterDisplayKind::peak:
        record.coefficients = juce::IIRCoefficients::makePeakFilter (sampleRate, frequency, q, g);
        break;
    case FilterDisplayKind::lowShelf:
        record.coefficients = juce::IIRCoefficients::makeLowShelf (sampleRate, frequency, q, g);
        break;
    case FilterDisplayKind::highShelf:
        record.coefficients = juce::IIRCoefficients::makeHighShelf (sampleRate, frequency, q, g);
        break;
    case FilterDisplayKind::allPass:
        record.coefficients = juce::IIRCoefficients::makeAllPass (sampleRate, frequency, q);
        break;
    case FilterDisplayKind::lowPassTwoStages:
        record.coefficients = juce::IIRCoefficients::makeLowPass (sampleRate, frequency, q);
        // Both stages share the one set of coefficients.
        record.numStages = 2;
        break;
    case FilterDisplayKind::butterworthLowPass:
    // Unknown kinds also land here. This overload takes no Q, as JUCE uses 1/sqrt (2) itself.
    default:
        record.coefficients = juce::IIRCoefficients::makeLowPass (sampleRate, frequency);
        break;
    }

    return record;
}

// The member definitions live in this source file, so other files can link only against the
// sub-types instantiated here. A new sub-type needs its own line, or its users fail to link.
template class MultiChannelFilter<StaticBiquadSubType>;
template class MultiChannelFilter<SimpleOnePoleSubType>;
template class MultiChannelFilter<StateVariableFilterSubType>;
template class MultiChannelFilter<StateVariableEqSubType>;
template class MultiChannelFilter<LadderSubType>;
template class MultiChannelFilter<MoogFilterSubType>;
template class MultiChannelFilter<RingmodFilterSubType>;
template class MultiChannelFilter<PhaseAllpassSubType>;
template class MultiChannelFilter<LinkwitzRiley>;

} // namespace vezu
