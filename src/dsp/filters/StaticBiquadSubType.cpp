// The biquad filter types of the parametric equaliser bands.
#include "dsp/filters/StaticBiquadSubType.h"
#include "runtime/math/ProcessorFeatures.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

FilterDisplayCoefficients StaticBiquadSubType::makeDisplayCoefficients (int mode, double sampleRate, double frequency,
                                                                        double q, double gain)
{
    // The display draws the very biquad the audio runs, so "High Pass" ignores Q here as well:
    // drawn with Q it would show a resonance the audio never has (about +20 dB at Q 9.999).
    FilterDisplayCoefficients record;
    record.numStages = 1;

    if (!makeCoefficients (mode, sampleRate, frequency, q, gain, record.coefficients))
        record.coefficients = juce::IIRCoefficients::makeLowPass (sampleRate, frequency);

    return record;
}

bool StaticBiquadSubType::makeCoefficients (int mode, double sampleRate, double frequency, double q, double gain,
                                            juce::IIRCoefficients& result)
{
    const auto g = static_cast<float> (gain);

    switch (mode)
    {
    case lowPass:
        result = juce::IIRCoefficients::makeLowPass (sampleRate, frequency);
        return true;
    case highPass:
        result = juce::IIRCoefficients::makeHighPass (sampleRate, frequency);
        return true;
    case lowShelf:
        result = juce::IIRCoefficients::makeLowShelf (sampleRate, frequency, q, g);
        return true;
    case highShelf:
        result = juce::IIRCoefficients::makeHighShelf (sampleRate, frequency, q, g);
        return true;
    case peak:
        result = juce::IIRCoefficients::makePeakFilter (sampleRate, frequency, q, g);
        return true;
    case resoLow:
        result = juce::IIRCoefficients::makeLowPass (sampleRate, frequency, q);
        return true;
    default:
        return false;
    }
}

void StaticBiquadSubType::setMode (int newMode)
{
    mode = newMode;
    reset (numChannels);
}

void StaticBiquadSubType::reset (int newNumChannels)
{
    numChannels = std::clamp (newNumChannels, 0, maxChannels);
    for (int c = 0; c < numChannels; ++c)
        states[static_cast<size_t> (c)] = {};
}

void StaticBiquadSubType::setCoefficients (double sampleRate, double frequency, double q, double gain)
{
    if (!makeCoefficients (mode, sampleRate, frequency, q, gain, coefficients))
        return;

    const auto* c = coefficients.coefficients;
    k = { c[0], c[1], c[2], c[3], c[4] };
    active = true;

    // A shelf or peak at 0 dB: numerator and denominator are the same, so from a zero state
    // every output is its input, to the bit: blocks and frames
    // skip it while the state is zero, which keeps it zero.
    passesUnchanged = k.b0 == 1.0 && k.b1 == k.a1 && k.b2 == k.a2;
}

bool StaticBiquadSubType::skipsWhileSilent (int n) const noexcept
{
    // Until an older state has decayed to zero, its tail still sounds through.
    return passesUnchanged &&
           std::all_of (states.begin(), states.begin() + n, [] (const State& s) { return s.s1 == 0.0 && s.s2 == 0.0; });
}

namespace
{

// A state that decayed this far is silence: keeps the loop off denormals.
void flushTiny (biquad::State& state) noexcept
{
    constexpr double tiny = 1.0e-30;
    if (std::abs (state.s1) < tiny)
        state.s1 = 0.0;
    if (std::abs (state.s2) < tiny)
        state.s2 = 0.0;
}

} // namespace

void StaticBiquadSubType::processCascade (StaticBiquadSubType& first, StaticBiquadSubType& second,
                                          juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const int n = std::min (buffer.getNumChannels(), maxChannels);

    // Whether a filter runs depends on its own states only, so both are known before either runs.
    if (n < 2 || !first.active || !second.active || first.skipsWhileSilent (n) || second.skipsWhileSilent (n))
    {
        first.processSamples (buffer, startSample, numSamples);
        second.processSamples (buffer, startSample, numSamples);
        return;
    }

    const bool lanes = processor::hasAvx2Fma();
    const auto& k1 = first.k;
    const auto& k2 = second.k;
    int c = 0;

    for (; c + 1 < n; c += 2)
    {
        auto& left1 = first.states[static_cast<size_t> (c)];
        auto& right1 = first.states[static_cast<size_t> (c + 1)];
        auto& left2 = second.states[static_cast<size_t> (c)];
        auto& right2 = second.states[static_cast<size_t> (c + 1)];
        auto* l = buffer.getWritePointer (c, startSample);
        auto* r = buffer.getWritePointer (c + 1, startSample);

        if (lanes)
            biquad::avx2::runPairCascade (k1, left1, right1, k2, left2, right2, l, r, numSamples);
        else
            biquad::runPairCascade (k1, left1, right1, k2, left2, right2, l, r, numSamples);

        for (auto* state : { &left1, &right1, &left2, &right2 })
            flushTiny (*state);
    }

    if (c < n)
    {
        auto* data = buffer.getWritePointer (c, startSample);

        for (auto* f : { &first, &second })
        {
            auto& state = f->states[static_cast<size_t> (c)];

            biquad::runOne (f->k, state, data, numSamples);

            flushTiny (state);
        }
    }
}

void StaticBiquadSubType::processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (!active)
        return;

    const int n = std::min (buffer.getNumChannels(), maxChannels);

    if (skipsWhileSilent (n))
        return;

    int c = 0;

    for (; c + 1 < n; c += 2)
    {
        auto& left = states[static_cast<size_t> (c)];
        auto& right = states[static_cast<size_t> (c + 1)];
        auto* l = buffer.getWritePointer (c, startSample);
        auto* r = buffer.getWritePointer (c + 1, startSample);

        biquad::runPair (k, left, right, l, r, numSamples);

        flushTiny (left);
        flushTiny (right);
    }

    if (c < n)
    {
        auto& state = states[static_cast<size_t> (c)];
        auto* data = buffer.getWritePointer (c, startSample);

        biquad::runOne (k, state, data, numSamples);

        flushTiny (state);
    }
}

void StaticBiquadSubType::processFrame (float* data, int numChannelsInFrame) noexcept
{
    if (!active)
        return;

    const int n = std::min (numChannelsInFrame, maxChannels);
    if (skipsWhileSilent (n))
        return;

    for (int c = 0; c < n; ++c)
        data[c] = static_cast<float> (biquad::step (k, states[static_cast<size_t> (c)], data[c]));
}

} // namespace vezu
