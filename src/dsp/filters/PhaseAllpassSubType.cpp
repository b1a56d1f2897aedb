// The phaser voice filter type: six first-order all-pass stages with feedback, plus the dry signal.
#include "dsp/filters/PhaseAllpassSubType.h"

#include <algorithm>

namespace vezu
{

void PhaseAllpassSubType::reset (int newNumChannels) noexcept
{
    // setCoefficients() and processSamples() both stop at this count. After it grows, the
    // coefficients must be set again to reach the added channels, which the owner ensures by
    // marking them dirty.
    numChannels = std::clamp (newNumChannels, 0, maxChannels);
}

void PhaseAllpassSubType::setCoefficients (double sampleRate, double frequency, double q, double) noexcept
{
    if (sampleRate <= 0.0)
        return;

    // The frequency as a fraction of half the sample rate: 1000 Hz at 44100 Hz gives 0.045, from
    // which Channel::process() derives an all-pass coefficient of 0.913.
    const auto delay = static_cast<float> (frequency / (0.5 * sampleRate));
    // Q 1 gives 0.072 and Q 9.9 gives 0.99. The owner's highest Q, 9.999, would give 1.0002, so
    // the cap is needed.
    const auto feedback = static_cast<float> (std::min ((q - 0.3) * 0.99 / 9.6, maxFeedback));
    for (int c = 0; c < numChannels; ++c)
    {
        channels[static_cast<size_t> (c)].delay = delay;
        channels[static_cast<size_t> (c)].feedback = feedback;
    }
}

void PhaseAllpassSubType::processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const int n = std::min (numChannels, buffer.getNumChannels());
    for (int c = 0; c < n; ++c)
    {
        auto& channel = channels[static_cast<size_t> (c)];
        float* d = buffer.getWritePointer (c, startSample);
        for (int i = 0; i < numSamples; ++i)
            d[i] = channel.process (d[i]);
    }
}

void PhaseAllpassSubType::processFrame (float* data, int numChannelsInFrame) noexcept
{
    const int n = std::min (numChannelsInFrame, maxChannels);
    for (int c = 0; c < n; ++c)
        data[c] = channels[static_cast<size_t> (c)].process (data[c]);
}

} // namespace vezu
