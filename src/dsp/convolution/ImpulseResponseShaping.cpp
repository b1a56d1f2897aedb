// Preparing an impulse response for the convolvers: rate, damping, hi-cut, clean samples.
#include "dsp/convolution/ImpulseResponseShaping.h"

#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/SimpleOnePoleSubType.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vezu::impulse
{
namespace
{

// The interpolator's answer at a time before the response's first sample (-2 < t < 0, in
// source samples): where the curve through the first samples rises before the response starts.
float interpolatedBeforeStart (const float* in, int length, double t)
{
    const auto centre = static_cast<int> (std::floor (t));
    float window[5];
    for (int k = 0; k < 5; ++k)
    {
        const int i = centre - 2 + k;
        window[k] = i >= 0 && i < length ? in[i] : 0.0f;
    }

    // Four samples in, the fifth with a step of the phase, then the answer at that phase.
    juce::LagrangeInterpolator interpolator;
    interpolator.reset();
    float value[4];
    interpolator.process (1.0, window, value, 4, 4, 0);
    interpolator.process (t - centre, window + 4, value, 1, 1, 0);
    interpolator.process (1.0, window + 4, value, 1, 1, 0);
    return value[0];
}

} // namespace

void resample (const juce::AudioBuffer<float>& source, double sourceRate, double targetRate,
               juce::AudioBuffer<float>& destination)
{
    double ratio = sourceRate > 0.0 ? targetRate / sourceRate : 1.0;
    if (!(ratio > 0.0))
        ratio = 1.0;

    // A bogus source rate must not ask for an absurd buffer: the response is cut instead.
    const int length = source.getNumSamples();
    const double wanted = std::round (static_cast<double> (length) * ratio);
    const int newLength = static_cast<int> (std::min (wanted, static_cast<double> (maxLength)));
    destination.setSize (2, newLength, false, false, false);

    if (source.getNumChannels() == 0 || length == 0)
    {
        destination.clear();
        return;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        const float* in = source.getReadPointer (std::min (ch, source.getNumChannels() - 1));
        float* out = destination.getWritePointer (ch);

        if (ratio == 1.0)
        {
            std::memcpy (out, in, static_cast<size_t> (newLength) * sizeof (float));
        }
        else
        {
            juce::LagrangeInterpolator interpolator;
            interpolator.reset();
            // The interpolator answers two input samples late: it takes them in first, so the
            // response starts where it starts at its own rate (a late cabinet or room would
            // comb with the dry signal it is mixed with). It reads a sample even when told
            // that none is left, so a response that the lead uses up is padded.
            constexpr int lead = 2;
            float padded[lead + 1] = {};
            const float* input = in;
            int available = length;
            if (length <= lead)
            {
                std::copy (in, in + length, padded);
                input = padded;
                available = lead + 1;
            }

            float discarded[lead];
            interpolator.process (1.0, input, discarded, lead, lead, 0);
            // The input count bounds the reads; past the end the interpolator sees silence.
            interpolator.process (1.0 / ratio, input + lead, out, newLength, available - lead, 0);
            // What the curve holds before the first sample cannot be played ahead of the dry
            // signal: it joins the first sample, so the sum of the taps (and the response at
            // low frequencies) stays whole. A response that starts with a spike (the direct
            // sound of a room) lost a quarter dB at 2 kHz without it.
            // Counted in double: the ratio of a bogus rate would not fit an int.
            const int before = std::min (static_cast<int> (std::min (std::ceil (2.0 * ratio) - 1.0, 64.0)), newLength);
            for (int n = 1; n <= before; ++n)
                out[0] += interpolatedBeforeStart (in, length, -n / ratio);

            // A response at r times the rate has r times the taps: each of them weighs 1 / r,
            // so that the convolution keeps the response's gain at every frequency.
            juce::FloatVectorOperations::multiply (out, static_cast<float> (1.0 / ratio), newLength);
        }
    }
}

void applyDamping (juce::AudioBuffer<float>& buffer, float damping)
{
    if (damping == 1.0f)
        return;

    const int n = buffer.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        const float g =
            std::exp (static_cast<float> (i) / (static_cast<float> (n) * -1.0f * 0.25f)) * (1.0f - damping) + damping;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.getWritePointer (ch)[i] *= g;
    }
}

void applyHiCut (juce::AudioBuffer<float>& buffer, double hiCut, double sampleRate)
{
    if (hiCut == 20000.0)
        return;

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 16);

    MultiChannelFilter<SimpleOnePoleSubType> stages[2];
    for (auto& f : stages)
    {
        f.setSampleRate (rate);
        f.setSmoothingTime (0.0);
        f.setFrequency (20000.0);
        f.setNumChannels (channels);
        f.setMode (0);
    }

    const double a = hiCut / 20000.0;
    for (int start = 0; start < n; start += 64)
    {
        const int num = std::min (64, n - start);
        FilterBlock block (buffer, start, num);
        block.frequencyModulation =
            std::exp (static_cast<double> (start) / (static_cast<double> (n) * -1.0 * 0.125)) * (1.0 - a) + a;
        for (auto& f : stages)
            f.process (block);
    }
}

void cleanSamples (juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* d = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = d[i];
            if (!std::isnormal (x))
            {
                d[i] = 0.0f;
                continue;
            }
            // Tiny values would turn denormal inside the convolution; the rounding removes them.
            d[i] = (x + 0.1f) - 0.1f;
        }
    }
}

} // namespace vezu::impulse
