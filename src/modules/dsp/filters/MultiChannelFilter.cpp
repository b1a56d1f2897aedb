// A filter of one sub-type for up to 16 channels, with smoothed control values.
#include "modules/dsp/filters/MultiChannelFilter.h"

#include "modules/dsp/filters/SimpleOnePoleSubType.h"
#include "modules/dsp/filters/StaticBiquadSubType.h"

#include <cmath>

namespace vezu
{

// Ramps have no length until reinitialise() knows the sample rate.
template <class SubType> MultiChannelFilter<SubType>::MultiChannelFilter()
{
    frequencySmoother.reset (0);
    qSmoother.reset (0);
    gainSmoother.reset (0);
}

template <class SubType> void MultiChannelFilter<SubType>::setSampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;
    reinitialise();
}

template <class SubType> void MultiChannelFilter<SubType>::setSmoothingTime (double seconds)
{
    smoothingTime = seconds;
    // Before a sample rate is set the time is only stored; setSampleRate() applies it later.
    if (sampleRate > 0.0)
        reinitialise();
}

template <class SubType> void MultiChannelFilter<SubType>::reinitialise()
{
    // Counted in coefficient updates, not samples: 0.015625 is 1/64, and processFrame() updates
    // once per 64 frames. At 48000 Hz, 0.05 s gives 37.5, so 37 steps. process() takes one step
    // per call, whatever its length.
    rampLength = static_cast<int> (std::floor (sampleRate * 0.015625 * smoothingTime));
    if (rampLength < 0)
        rampLength = 0;

    frequencySmoother.reset (rampLength);
    qSmoother.reset (rampLength);
    gainSmoother.reset (rampLength);
    // Jump to the targets, so that no ramp from before the change goes on.
    frequencySmoother.setCurrentAndTargetValue (targetFrequency);
    qSmoother.setCurrentAndTargetValue (targetQ);
    gainSmoother.setCurrentAndTargetValue (targetGain);

    processingStarted = false;
    filter.reset (numChannels);
    // The sample rate is not among the values applyValues() compares, so new coefficients have to
    // be forced.
    dirty = true;
}

// Limits the count to 0..maxChannels and restarts the filter: values jump to their targets and the
// filter is reset for the new count.
template <class SubType> void MultiChannelFilter<SubType>::setNumChannels (int newNumChannels)
{
    numChannels = juce::jlimit (0, maxChannels, newNumChannels);
    frequencySmoother.setCurrentAndTargetValue (targetFrequency);
    qSmoother.setCurrentAndTargetValue (targetQ);
    gainSmoother.setCurrentAndTargetValue (targetGain);
    processingStarted = false;
    filter.reset (numChannels);
    dirty = true;
}

// Until the first audio has been processed a value is taken at once, so a filter does not start
// with a sweep from its old settings. After that it ramps.
template <class SubType> void MultiChannelFilter<SubType>::setTarget (Smoother& smoother, double value)
{
    if (processingStarted)
        smoother.setTargetValue (value);
    else
        smoother.setCurrentAndTargetValue (value);
}

template <class SubType> void MultiChannelFilter<SubType>::setFrequency (double hz)
{
    // The limited target is kept besides the smoother, for later jumps and for the display.
    targetFrequency = juce::jlimit (minFrequency, maxFrequency, hz);
    setTarget (frequencySmoother, targetFrequency);
}

template <class SubType> void MultiChannelFilter<SubType>::setQ (double newQ)
{
    targetQ = juce::jlimit (minQ, maxQ, newQ);
    setTarget (qSmoother, targetQ);
}

template <class SubType> void MultiChannelFilter<SubType>::setGain (double linearGain)
{
    targetGain = juce::jlimit (minGain, maxGain, linearGain);
    setTarget (gainSmoother, targetGain);
}

template <class SubType> void MultiChannelFilter<SubType>::setMode (int newMode)
{
    if (newMode == mode)
        return;

    mode = newMode;
    filter.setMode (newMode);
    // A new mode needs new coefficients even when frequency, Q and gain stay the same.
    dirty = true;
}

// Ends all ramps and resets the filter. Coefficients need no forcing here: if a jump alters a
// value, applyValues() notices it at the next update.
template <class SubType> void MultiChannelFilter<SubType>::reset()
{
    frequencySmoother.setCurrentAndTargetValue (targetFrequency);
    qSmoother.setCurrentAndTargetValue (targetQ);
    gainSmoother.setCurrentAndTargetValue (targetGain);
    processingStarted = false;
    filter.reset (numChannels);
}

template <class SubType> void MultiChannelFilter<SubType>::applyValues (double f, double g, double newQ)
{
    // A NaN on either side counts as a change, so compare with == and negate.
    const bool changed = !(f == frequency) || !(g == gain) || !(newQ == q);
    frequency = f;
    gain = g;
    q = newQ;

    // `dirty` stands for changes outside the three values, such as mode or sample rate. Once the
    // ramps have settled, updates skip the coefficient computation.
    if (dirty || changed)
    {
        filter.setCoefficients (sampleRate, frequency, q, gain);
        dirty = false;
    }
}

// Advances each smoother by one step, so how often this is called sets how long a ramp lasts.
template <class SubType> void MultiChannelFilter<SubType>::updateCoefficients()
{
    const double f = juce::jlimit (minFrequency, maxFrequency, frequencySmoother.getNextValue());
    const double g = gainSmoother.getNextValue();
    const double newQ = juce::jlimit (minQ, maxQ, qSmoother.getNextValue());
    applyValues (f, g, newQ);
}

template <class SubType> void MultiChannelFilter<SubType>::updateCoefficients (const FilterBlock& block)
{
    constexpr double range = maxFrequency - minFrequency;
    const double s = frequencySmoother.getNextValue();
    // Offset and modulation act on the frequency's position within the range, from 0 to 1, linear
    // in Hz. Offset 0 and modulation 1 give s back; an offset of 0.1 then moves it up by a tenth
    // of the range. The result can leave the range, hence the limit below.
    double f = ((s - minFrequency) / range + block.frequencyOffset) * block.frequencyModulation * range + minFrequency;
    f = juce::jlimit (minFrequency, maxFrequency, f);
    const double g = gainSmoother.getNextValue() * block.gainModulation;
    const double newQ = juce::jlimit (minQ, maxQ, qSmoother.getNextValue() * block.qModulation);
    applyValues (f, g, newQ);
}

template <class SubType> void MultiChannelFilter<SubType>::process (FilterBlock& block)
{
    // Modulation is read once per block, so the coefficients are constant within it.
    updateCoefficients (block);

    if (block.buffer.getNumChannels() != numChannels)
        setNumChannels (block.buffer.getNumChannels());

    // Set after setNumChannels(), which clears it. From here on the setters ramp.
    processingStarted = true;
    filter.processSamples (block.buffer, block.startSample, block.numSamples);
}

template <class SubType> void MultiChannelFilter<SubType>::processFrame (float* data, int numChannelsInFrame)
{
    processingStarted = true;
    // Coefficients are renewed once per 64 frames instead of for each one; the ramp length is
    // computed for this interval.
    if (--frameCounter <= 0)
    {
        frameCounter = 64;
        updateCoefficients();
    }
    filter.processFrame (data, numChannelsInFrame);
}

// Uses the targets, not the smoothed values, so a display shows the final curve at once while the
// sound is still moving there.
template <class SubType> FilterDisplayCoefficients MultiChannelFilter<SubType>::getDisplayCoefficients() const
{
    return SubType::makeDisplayCoefficients (mode, sampleRate, targetFrequency, targetQ, targetGain);
}

FilterDisplayCoefficients makeDisplayCoefficients (FilterDisplayKind kind, double sampleRate, double frequency,
                                                   double q, double gain)
{
    FilterDisplayCoefficients record;
    // The JUCE shelf and peak designs take a linear gain factor as a float.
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
        // The width is fixed at 1 / sqrt (2); the q passed in has no effect for this kind.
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
        // The same coefficients count twice, so the slope is that of two equal filters in series.
        record.numStages = 2;
        break;
    case FilterDisplayKind::butterworthLowPass:
    // An unknown kind also ends here and gets a low-pass with JUCE's default Q of 1 / sqrt (2),
    // ignoring q.
    default:
        record.coefficients = juce::IIRCoefficients::makeLowPass (sampleRate, frequency);
        break;
    }

    return record;
}

// The member templates are defined in this source file, so each sub-type used elsewhere has to be
// instantiated here, or linking fails.
template class MultiChannelFilter<StaticBiquadSubType>;
template class MultiChannelFilter<SimpleOnePoleSubType>;

} // namespace vezu
