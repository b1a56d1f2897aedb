// One-pole low-pass and high-pass filter type.
#include "modules/dsp/filters/SimpleOnePoleSubType.h"

#include <algorithm>
#include <cmath>

namespace vezu
{
namespace
{

// Reads the two values makeDisplayCoefficients stores: c[0] is the cutoff as a fraction of the
// sample rate, c[1] the mode. At w equal to c[0], r is 1 / sqrt(2), about 0.707, and the high-pass
// branch returns the rest, about 0.293.
double onePoleMagnitude (double w, const float* c)
{
    const float c0 = c[0];
    const double r = c0 / std::sqrt (static_cast<double> (c0 * c0) + w * w);
    return c[1] == 1.0f ? 1.0 - r : r;
}

} // namespace

const juce::Identifier& SimpleOnePoleSubType::getStaticId()
{
    static const juce::Identifier id ("one_pole");
    return id;
}

const juce::StringArray& SimpleOnePoleSubType::getModeNames()
{
    static const juce::StringArray names{ "LP", "HP" };
    return names;
}

FilterDisplayCoefficients SimpleOnePoleSubType::makeDisplayCoefficients (int mode, double sampleRate, double frequency,
                                                                         double, double)
{
    FilterDisplayCoefficients record;
    record.numStages = 1;
    // These two slots carry parameters for onePoleMagnitude and not real biquad coefficients, so
    // their order must match what that function reads.
    record.coefficients.coefficients[0] = static_cast<float> (frequency / sampleRate);
    record.coefficients.coefficients[1] = static_cast<float> (mode);
    record.magnitudeFunction = onePoleMagnitude;
    return record;
}

void SimpleOnePoleSubType::reset (int numChannelsToClear) noexcept
{
    // A negative count clears nothing, and channels at or above the count keep their last output.
    const int n = std::clamp (numChannelsToClear, 0, maxChannels);
    std::fill (lastOutput.begin(), lastOutput.begin() + n, 0.0f);
}

void SimpleOnePoleSubType::setCoefficients (double sampleRate, double frequency, double, double) noexcept
{
    // Without a valid rate the division below has no meaning, so the previous coefficients stay in
    // use.
    if (sampleRate <= 0.0)
        return;

    // The pole is exp(-2 pi f / rate). For 1000 Hz at 44100 Hz it is about 0.867, giving an input
    // coefficient of 0.133 and a feedback coefficient of -0.867, which is stored negated.
    const double c = std::exp ((1.0 / sampleRate) * (frequency * -6.283185307179586));
    inputCoefficient = static_cast<float> (1.0 - c);
    feedbackCoefficient = static_cast<float> (-c);
}

void SimpleOnePoleSubType::processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    // Channels beyond maxChannels are left unfiltered.
    const int n = std::min (buffer.getNumChannels(), maxChannels);
    for (int c = 0; c < n; ++c)
    {
        float* d = buffer.getWritePointer (c, startSample);
        for (int i = 0; i < numSamples; ++i)
            d[i] = processSample (c, d[i]);
    }
}

void SimpleOnePoleSubType::processFrame (float* data, int numChannelsInFrame) noexcept
{
    const int n = std::min (numChannelsInFrame, maxChannels);
    for (int c = 0; c < n; ++c)
        data[c] = processSample (c, data[c]);
}

} // namespace vezu
