// The ring-modulator filter type: the signal times a sine at the filter frequency.
#include "dsp/filters/RingmodFilterSubType.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

void RingmodFilterSubType::setCoefficients (double sampleRate, double frequency, double q, double) noexcept
{
    // Radians per sample, 2 pi f / rate: 441 Hz at 44100 Hz gives 0.0628, a cycle of 100 samples.
    phaseIncrement = (frequency / sampleRate + frequency / sampleRate) * 3.141592653589793;
    // Q 5.1 gives a mix of 0.5. The clamp matters at the top, where Q 9.999 would give 1.01 and
    // turn the dry share negative.
    mix = std::clamp ((static_cast<float> (q) - 0.3f) / 9.59999942779541f, 0.0f, 1.0f);
}

void RingmodFilterSubType::processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const int n = std::min (buffer.getNumChannels(), maxChannels);
    float* const* channels = buffer.getArrayOfWritePointers();
    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        // Taken once per sample index, outside the channel loop. A call per channel would advance
        // the phase too often and raise the sine's frequency with the channel count.
        const float m = nextModulator();
        for (int c = 0; c < n; ++c)
            channels[c][i] = apply (m, channels[c][i]);
    }
}

void RingmodFilterSubType::processFrame (float* data, int numChannelsInFrame) noexcept
{
    const float m = nextModulator();
    const int n = std::min (numChannelsInFrame, maxChannels);
    for (int c = 0; c < n; ++c)
        data[c] = apply (m, data[c]);
}

} // namespace vezu
