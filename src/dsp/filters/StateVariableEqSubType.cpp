// The state-variable equaliser type: low-pass, high-pass, shelves and peak, with gliding
// coefficients.
#include "dsp/filters/StateVariableEqSubType.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

// Filter memory is cleared for the first channels only, and the clamp keeps a negative or
// oversized count inside the arrays. Channels past the count keep their state.
void StateVariableEqSubType::reset (int numChannelsToClear) noexcept
{
    const auto n = static_cast<size_t> (std::clamp (numChannelsToClear, 0, maxChannels));
    std::fill (state1.begin(), state1.begin() + n, 0.0);
    std::fill (state2.begin(), state2.begin() + n, 0.0);
}

// Only the targets change here; processSamples() and processFrame() walk the coefficients in use
// towards them. The mix is chosen by the mode, so a setMode() call takes effect at the next call
// of this. Needs q above zero and a frequency below half the sample rate.
void StateVariableEqSubType::setCoefficients (double sampleRate, double frequency, double q, double gain) noexcept
{
    // The logarithm has no finite value at zero or below, so such gains take the -100 dB floor.
    const double dB = gain > 0.0 ? std::max (-100.0, 20.0 * std::log10 (gain)) : -100.0;
    // A is the square root of the linear gain: gain 4 is about 12.04 dB, so A is 2 and A * A gives
    // 4 again.
    const double A = std::pow (10.0, dB / 40.0);
    gainA = A;
    gainSqrtA = std::sqrt (A);

    double g = std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
    double k = 1.0 / q;
    auto& m = targetCoefficients;

    switch (mode)
    {
    case peak:
        // At the centre frequency the band output is x / k, so the mix adds A * A - 1 and the peak
        // reaches exactly the gain.
        k = 1.0 / (A * q);
        m[0] = 1.0;
        m[1] = k * (A * A - 1.0);
        m[2] = 0.0;
        break;
    case lowPass:
        m[0] = 0.0;
        m[1] = 0.0;
        m[2] = 1.0;
        break;
    case highPass:
        m[0] = 1.0;
        m[1] = -k;
        m[2] = -1.0;
        break;
    case lowShelf:
        // At DC the low output equals x, giving 1 + (A * A - 1) = A * A; far above the corner only
        // m0 = 1 is left.
        g /= gainSqrtA;
        m[0] = 1.0;
        m[1] = k * (A - 1.0);
        m[2] = A * A - 1.0;
        break;
    case highShelf:
        g *= gainSqrtA;
        m[0] = A * A;
        m[1] = k * (1.0 - A) * A;
        m[2] = 1.0 - A * A;
        break;
    default:
        break; // the mix of the previous mode stays
    }

    // Follows the switch because the shelves rescale g and the peak replaces k. With g = 1 and k =
    // 1, a1, a2 and a3 are all 1/3.
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    m[3] = a1;
    m[4] = a2;
    m[5] = g * a2;

    // 0.99 per sample at every rate; the second factor is 1 - 0.99 as doubles give it.
    for (size_t i = 0; i < smoothedCoefficients.size(); ++i)
    {
        smoothedCoefficients[i].setFactors (0.99, 1.0 - 0.99);
        smoothedCoefficients[i].setTarget (m[i]);
    }
}

void StateVariableEqSubType::processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    // Leaves before the glide step below, so an empty block neither advances the coefficients nor
    // touches a sample.
    if (numSamples <= 0)
        return;

    const int n = std::min (buffer.getNumChannels(), maxChannels);
    auto* const* channels = buffer.getArrayOfWritePointers();

    // The first sample's glide step: when it moves no coefficient, none of the block's steps
    // would, and the block runs with constant coefficients.
    bool settled = true;
    for (auto& g : smoothedCoefficients)
    {
        const auto before = g.getCurrent();
        // next() stands on the left of && so that every smoother takes its step even after one has
        // moved.
        settled = (g.next() == before) && settled;
    }

    if (!settled)
    {
        // The check above already took this sample's glide step, so glide() starts with the second
        // sample.
        for (int c = 0; c < n; ++c)
            channels[c][startSample] = processSample (static_cast<size_t> (c), channels[c][startSample]);

        for (int i = startSample + 1; i < startSample + numSamples; ++i)
        {
            // One step per sample, ahead of the channel loop, gives all channels the same
            // coefficients.
            glide();
            for (int c = 0; c < n; ++c)
                channels[c][i] = processSample (static_cast<size_t> (c), channels[c][i]);
        }

        return;
    }

    const auto k = current();
    const bool avx2 = processor::hasAvx2Fma();
    int c = 0;

    for (; c + 1 < n; c += 2)
    {
        float* left = channels[c] + startSample;
        float* right = channels[c + 1] + startSample;
        auto& l1 = state1[(size_t) c];
        auto& l2 = state2[(size_t) c];
        auto& r1 = state1[(size_t) c + 1];
        auto& r2 = state2[(size_t) c + 1];

        if (avx2)
            svfeq::avx2::runPair (k, l1, l2, r1, r2, left, right, numSamples);
        else
            svfeq::runPair (k, l1, l2, r1, r2, left, right, numSamples);
    }

    // Takes the channel left over by the pairs: with 5 channels, channel 4.
    for (; c < n; ++c)
    {
        float* data = channels[c] + startSample;
        if (avx2)
            svfeq::avx2::runOne (k, state1[(size_t) c], state2[(size_t) c], data, numSamples);
        else
            svfeq::runOne (k, state1[(size_t) c], state2[(size_t) c], data, numSamples);
    }
}

void StateVariableEqSubType::processFrame (float* data, int numChannelsInFrame) noexcept
{
    // One step per frame, before any channel runs, as in processSamples().
    glide();
    const int n = std::min (numChannelsInFrame, maxChannels);
    for (int c = 0; c < n; ++c)
        data[c] = processSample (static_cast<size_t> (c), data[c]);
}

} // namespace vezu
