// One-pole low-pass and high-pass filter type.
#include "dsp/filters/SimpleOnePoleSubType.h"

#include <algorithm>
#include <cmath>

namespace vezu
{
namespace
{

// The record holds the cutoff over the sample rate and the mode (1: high-pass).
double onePoleResponse (const void* object, bool magnitude, double w)
{
    // The object must be the display record itself, as filled by makeDisplayCoefficients(). w is
    // compared directly with the stored cutoff, so it has to be a frequency over the sample rate
    // too.
    const auto* c = static_cast<const FilterDisplayCoefficients*> (object)->coefficients.coefficients;
    const double c0 = c[0];
    // The exact comparison holds because small integers convert to float without rounding. Any
    // mode other than 1 is drawn as a low-pass.
    const bool highPass = c[1] == 1.0f;

    if (!magnitude)
        return (highPass ? juce::MathConstants<double>::halfPi : 0.0) - std::atan2 (w, c0);

    // The square of the stored float is taken in float, the rest in double.
    const float c0Squared = c[0] * c[0];
    const double r = c0 / std::sqrt ((double) c0Squared + w * w);
    // At the cutoff r is 0.707, so the high-pass curve shows its complement, 0.293, there.
    return highPass ? 1.0 - r : r;
}

} // namespace

FilterDisplayCoefficients SimpleOnePoleSubType::makeDisplayCoefficients (int mode, double sampleRate, double frequency,
                                                                         double, double)
{
    FilterDisplayCoefficients record;
    record.numStages = 1;
    record.coefficients.coefficients[0] = static_cast<float> (frequency / sampleRate);
    record.coefficients.coefficients[1] = static_cast<float> (mode);
    record.customFunction = onePoleResponse;
    return record;
}

void SimpleOnePoleSubType::reset (int numChannelsToClear) noexcept
{
    // Limits the count to the array. States past it keep their values.
    const int n = std::clamp (numChannelsToClear, 0, maxChannels);
    std::fill (lastOutput.begin(), lastOutput.begin() + n, 0.0f);
}

void SimpleOnePoleSubType::setCoefficients (double sampleRate, double frequency, double, double) noexcept
{
    if (sampleRate <= 0.0)
        return;

    // The pole exp (-2 pi f / rate): 1000 Hz at 44100 Hz gives c = 0.867, an input coefficient of
    // 0.133 and a feedback coefficient of -0.867. The feedback is stored negated because the loops
    // subtract it. As the input share is 1 - c, a constant input passes the low-pass at unit gain.
    const double c = std::exp ((1.0 / sampleRate) * (frequency * -6.283185307179586));
    inputCoefficient = static_cast<float> (1.0 - c);
    feedbackCoefficient = static_cast<float> (-c);
}

namespace
{

// Mode 0 low-pass, 1 high-pass, 2 (any other mode) passes the samples and holds the state.
template <int Mode> inline float onePoleOutput (float x, float y) noexcept
{
    // The high-pass is the input minus the low-pass, so the state y is the low-pass output in both
    // modes and stays valid when the mode changes.
    return Mode == 0 ? y : (Mode == 1 ? x - y : x);
}

template <int Mode> inline float onePoleState (float a, float b, float x, float y) noexcept
{
    return Mode == 2 ? y : a * x - b * y;
}

// Channels in pairs with the states in registers: the two recursions overlap, and neither waits
// on a store of its state.
template <int Mode>
void runOnePole (float* const* channels, int numChannels, int numSamples, float a, float b, float* states) noexcept
{
    int c = 0;

    // Three channels run as the pair 0 and 1 here, then channel 2 alone below.
    for (; c + 1 < numChannels; c += 2)
    {
        float* l = channels[c];
        float* r = channels[c + 1];
        float yl = states[c], yr = states[c + 1];

        for (int i = 0; i < numSamples; ++i)
        {
            // The inputs are copied first because the buffer is overwritten in place and the
            // high-pass output still needs them.
            const float xl = l[i], xr = r[i];
            yl = a * xl - b * yl;
            yr = a * xr - b * yr;
            l[i] = onePoleOutput<Mode> (xl, yl);
            r[i] = onePoleOutput<Mode> (xr, yr);
        }

        // Written back once per call, so the next block continues from here.
        states[c] = yl;
        states[c + 1] = yr;
    }

    if (c < numChannels)
    {
        float* d = channels[c];
        float y = states[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = d[i];
            y = a * x - b * y;
            d[i] = onePoleOutput<Mode> (x, y);
        }

        states[c] = y;
    }
}

// One filter's coefficients with a pointer to its channel states. The states still belong to the
// filter, and the loop updates them through the pointer.
struct OnePoleRun
{
    float a, b;
    float* states;
};

template <int ModeA, int ModeB>
void runOnePoleCascade (float* const* channels, int numChannels, int numSamples, OnePoleRun f, OnePoleRun g) noexcept
{
    const float fa = f.a, fb = f.b, ga = g.a, gb = g.b;
    int c = 0;

    for (; c + 1 < numChannels; c += 2)
    {
        float* l = channels[c];
        float* r = channels[c + 1];
        float yl = f.states[c], yr = f.states[c + 1], zl = g.states[c], zr = g.states[c + 1];

        for (int i = 0; i < numSamples; ++i)
        {
            const float xl = l[i], xr = r[i];
            yl = onePoleState<ModeA> (fa, fb, xl, yl);
            yr = onePoleState<ModeA> (fa, fb, xr, yr);
            const float ul = onePoleOutput<ModeA> (xl, yl), ur = onePoleOutput<ModeA> (xr, yr);
            // The second filter takes the first one's output for the same sample, so one pass
            // gives the result of running the two filters one after the other.
            zl = onePoleState<ModeB> (ga, gb, ul, zl);
            zr = onePoleState<ModeB> (ga, gb, ur, zr);
            l[i] = onePoleOutput<ModeB> (ul, zl);
            r[i] = onePoleOutput<ModeB> (ur, zr);
        }

        f.states[c] = yl;
        f.states[c + 1] = yr;
        g.states[c] = zl;
        g.states[c + 1] = zr;
    }

    if (c < numChannels)
    {
        float* d = channels[c];
        float y = f.states[c], z = g.states[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = d[i];
            y = onePoleState<ModeA> (fa, fb, x, y);
            const float u = onePoleOutput<ModeA> (x, y);
            z = onePoleState<ModeB> (ga, gb, u, z);
            d[i] = onePoleOutput<ModeB> (u, z);
        }

        f.states[c] = y;
        g.states[c] = z;
    }
}

// Turns the run-time mode into a template argument, so the sample loop has no mode test. Modes
// other than 0 and 1 share the pass-through version.
template <int ModeA> auto pickCascade (int modeB) noexcept
{
    return modeB == 0 ? runOnePoleCascade<ModeA, 0>
                      : (modeB == 1 ? runOnePoleCascade<ModeA, 1> : runOnePoleCascade<ModeA, 2>);
}

} // namespace

// The channel pointers must already point at the first sample to filter, as no start offset is
// taken. The two filters must be different objects: their states are held apart during the loop,
// and with a shared array the second write-back would replace the first.
void SimpleOnePoleSubType::processCascade (SimpleOnePoleSubType& first, SimpleOnePoleSubType& second,
                                           float* const* channels, int numChannels, int numSamples) noexcept
{
    const int n = std::min (numChannels, maxChannels);
    const auto run = first.mode == 0 ? pickCascade<0> (second.mode)
                                     : (first.mode == 1 ? pickCascade<1> (second.mode) : pickCascade<2> (second.mode));
    run (channels, n, numSamples, { first.inputCoefficient, first.feedbackCoefficient, first.lastOutput.data() },
         { second.inputCoefficient, second.feedbackCoefficient, second.lastOutput.data() });
}

void SimpleOnePoleSubType::processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const int n = std::min (buffer.getNumChannels(), maxChannels);
    std::array<float*, maxChannels> channels{};

    // The start offset goes into the pointers, so the loops count from 0.
    for (int c = 0; c < n; ++c)
        channels[static_cast<size_t> (c)] = buffer.getWritePointer (c, startSample);

    // Other modes leave both samples and states untouched, as the pass-through version does in a
    // cascade.
    if (mode != 0 && mode != 1)
        return;

    const auto run = mode == 0 ? runOnePole<0> : runOnePole<1>;
    run (channels.data(), n, numSamples, inputCoefficient, feedbackCoefficient, lastOutput.data());
}

} // namespace vezu
