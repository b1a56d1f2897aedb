/*
 * Filters or delays audio in place, with separate state for channel 0 and channel 1. In the
 * biquad, a parameter change stores its value, derives one new set of coefficients from all the
 * stored values and hands it to both filters, which the block call then runs. The delay passes its
 * one parameter on to both lines in the same way. Blocks of more than two channels have only
 * channel 0 processed.
 */
#include "modules/library/ScriptingDspFilters.h"

#include <iterator>

namespace vezu::ScriptingDsp
{

namespace
{
const char* const biquadNames[] = { "Frequency", "Q", "Gain", "Mode" };
static_assert (std::size (biquadNames) == Biquad::numParameters);
} // namespace

// Biquad -----------------------------------------------------------------------------------------

Biquad::Biquad()
    : NamedParameterModule (biquadNames), coefficients (juce::IIRCoefficients::makeLowPass (44100.0, 20000.0))
{
}

float Biquad::getParameter (int index) const
{
    switch (index)
    {
    case Frequency:
        return frequency;
    case Q:
        return q;
    case Gain:
        return gain;
    case Mode:
        return (float) mode;
    default:
        return -1.0f;
    }
}

// An unknown index returns early, so it neither changes a value nor triggers a recalculation.
void Biquad::setParameter (int index, float newValue)
{
    switch (index)
    {
    case Frequency:
        frequency = newValue;
        break;
    case Q:
        q = newValue;
        break;
    case Gain:
        gain = newValue;
        break;
    case Mode:
        // Fractions are cut off, so 2.9 selects mode 2, the low shelf.
        mode = toInt (newValue);
        break;
    default:
        return;
    }

    updateCoefficients();
}

// Q and gain reach only the shelves and the peak. JUCE takes the gain as a linear factor, not
// decibels: 1 leaves the level alone, 2 boosts and 0.5 cuts.
void Biquad::updateCoefficients()
{
    const double f = frequency;

    switch (mode)
    {
    case LowPass:
        coefficients = juce::IIRCoefficients::makeLowPass (sampleRate, f);
        break;
    case HighPass:
        coefficients = juce::IIRCoefficients::makeHighPass (sampleRate, f);
        break;
    case LowShelf:
        coefficients = juce::IIRCoefficients::makeLowShelf (sampleRate, f, q, gain);
        break;
    case HighShelf:
        coefficients = juce::IIRCoefficients::makeHighShelf (sampleRate, f, q, gain);
        break;
    case Peak:
        coefficients = juce::IIRCoefficients::makePeakFilter (sampleRate, f, q, gain);
        break;
    // A mode outside 0 to 4 keeps the coefficients of the last valid one.
    default:
        break;
    }

    for (auto& filter : filters)
        filter.setCoefficients (coefficients);
}

void Biquad::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;

    // Clears the history of past samples, so no tail of earlier audio rings into the new run.
    for (auto& filter : filters)
        filter.reset();
}

void Biquad::processBlock (float** data, int numChannels, int numSamples)
{
    if (numChannels < 1)
        return;

    filters[0].processSamples (data[0], numSamples);

    if (numChannels == 2)
        filters[1].processSamples (data[1], numSamples);
}

// Delay ------------------------------------------------------------------------------------------

Delay::Delay() : lines{ DelayLine (capacity), DelayLine (capacity) } {}

// Whole samples, as the module's own description gives them; the delay line's summary speaks of
// milliseconds (sample rate x ms x 0.001), but the module's parameter holds.
void Delay::setParameter (int, float newValue)
{
    // Kept unrounded for getParameter: after 2.7 it reports 2.7, while the lines are given 2.
    delayTime = newValue;

    for (auto& line : lines)
        line.setDelayTimeSamples (toInt (newValue));
}

void Delay::prepareToPlay (double sampleRate, int)
{
    for (auto& line : lines)
        line.prepareToPlay (sampleRate);
}

void Delay::processBlock (float** data, int numChannels, int numSamples)
{
    if (numChannels < 1)
        return;

    // The delayed samples go back into the channels: kept in buffers of their own, which no
    // caller reads, the module would delay nothing anyone hears.
    lines[0].processBlock (data[0], numSamples);

    if (numChannels == 2)
        lines[1].processBlock (data[1], numSamples);
}

} // namespace vezu::ScriptingDsp
