/*
 * Widens a stereo signal by shifting the phase of its two channels apart and then scaling the
 * difference between them. StereoWidener runs a block through three Allpass stages in series,
 * whose coefficients it moves a little before each stereo block, and hands the result to its
 * MidSideEncoder. Between blocks the audio state is one filter value per channel and stage. Blocks
 * that are not stereo pass the widener and the encoder unchanged, while an allpass takes mono as
 * well.
 */
#include "modules/library/ScriptingDspStereo.h"

#include "runtime/containers/VariantBuffer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vezu::ScriptingDsp
{

namespace
{
const char* const encoderNames[] = { "Width" };
const char* const allpassNames[] = { "DelayLeft", "DelayRight", "SmoothingTime" };
static_assert (std::size (allpassNames) == Allpass::numParameters);
const char* const widenerNames[] = { "Width", "PseudoStereoAmount" };
static_assert (std::size (widenerNames) == StereoWidener::numParameters);

constexpr float maxCoefficient = 0.999f;
} // namespace

// MidSideEncoder ---------------------------------------------------------------------------------

MidSideEncoder::MidSideEncoder() : NamedParameterModule (encoderNames) {}

void MidSideEncoder::setParameter (int index, float newValue)
{
    if (index == 0)
        width = newValue;
}

void MidSideEncoder::processBlock (float** data, int numChannels, int numSamples)
{
    if (numChannels != 2)
        return;

    auto* l = data[0];
    auto* r = data[1];

    // With width 0.5, l = 1 and r = 0, mid is 0.5 and side is -0.25, so the pair becomes 0.75 and
    // 0.25.
    for (int i = 0; i < numSamples; ++i)
    {
        const float left = 0.5f * l[i];
        const float right = 0.5f * r[i];
        const float mid = left + right;
        const float side = width * (right - left);
        l[i] = mid - side;
        r[i] = mid + side;
    }
}

// Allpass ----------------------------------------------------------------------------------------

Allpass::Allpass() : NamedParameterModule (allpassNames) {}

float Allpass::getParameter (int index) const
{
    return index == DelayLeft || index == DelayRight ? values[index] : -1.0f;
}

void Allpass::setParameter (int index, float newValue)
{
    if (index != DelayLeft && index != DelayRight)
        return;

    values[index] = newValue;
    // The ramp is measured in blocks, not samples, because processBlock advances it once per
    // stereo block.
    ramps[index].setTargetAndRampLength (newValue, blocksPerSecond, rampSeconds);
}

void Allpass::prepareToPlay (double sampleRate, int blockSize)
{
    blocksPerSecond = blockSize > 0 ? sampleRate / blockSize : 0.0;

    for (auto& r : ramps)
    {
        // A ramp still under way jumps to its target here, since its step was worked out for the
        // old block rate.
        r.setValueWithoutRamp (r.getTarget());
        r.setTargetAndRampLength (r.getTarget(), blocksPerSecond, rampSeconds);
    }
}

void Allpass::process (float* channel, int numSamples, float coefficient, float& state) noexcept
{
    float s = state;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = channel[i];
        // An impulse 1, 0, 0 with coefficient 0.5 comes out as -0.5, 0.75, 0.375. Coefficient 0 is
        // not a bypass: y is then the previous input, a delay of one sample.
        const float y = s - coefficient * x;
        s = y * coefficient + x;
        channel[i] = y;
    }

    state = s;
}

void Allpass::processBlock (float** data, int numChannels, int numSamples)
{
    if (numChannels == 1)
    {
        process (data[0], numSamples, std::min (values[DelayLeft], maxCoefficient), states[0]);
        return;
    }

    if (numChannels != 2)
        return;

    for (int c = 0; c < 2; ++c)
        process (data[c], numSamples, std::min (ramps[c].advance(), maxCoefficient), states[c]);
}

// StereoWidener ----------------------------------------------------------------------------------

StereoWidener::StereoWidener() : NamedParameterModule (widenerNames)
{
    for (auto& a : allpasses)
    {
        a.setParameter (Allpass::DelayLeft, 0.0f);
        a.setParameter (Allpass::DelayRight, 0.0f);
    }
}

float StereoWidener::getParameter (int index) const
{
    switch (index)
    {
    case Width:
        return width;
    case PseudoStereoAmount:
        return amount;
    default:
        return 0.0f;
    }
}

void StereoWidener::setParameter (int index, float newValue)
{
    if (index == Width)
    {
        width = newValue;
        encoder.setParameter (0, newValue);
    }
    else if (index == PseudoStereoAmount)
    {
        amount = std::clamp (newValue, 0.0f, 1.0f);

        static constexpr float centreFactors[6] = { 0.4f, 0.87f, 0.93f, 0.83f, 0.23f, 0.7f };

        for (int i = 0; i < 6; ++i)
            centres[i] = centreFactors[i] * amount;

        depth = 0.013f * amount;
    }
}

void StereoWidener::prepareToPlay (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;

    for (auto& a : allpasses)
        a.prepareToPlay (newSampleRate, blockSize);
}

void StereoWidener::processBlock (float** data, int numChannels, int numSamples)
{
    if (numChannels != 2)
        return;

    // A NaN that got into an allpass would stay there, as each new s is computed from the last
    // one.
    VariantBuffer::clearNaNChannels (data, numChannels, numSamples);

    time += numSamples / sampleRate;

    static constexpr double rates[6] = { 0.84, 0.53, 0.74, 0.33, 0.24, 0.07 };

    for (int i = 0; i < 6; ++i)
    {
        // At amount 1 the highest centre is 0.93 and the swing 0.013, so no coefficient goes above
        // 0.943, which is below maxCoefficient.
        const auto value = (float) std::sin (time * rates[i]) * depth + centres[i];
        // Even indices drive the left channel and odd ones the right: i = 3 is the right
        // coefficient of the second allpass.
        allpasses[i / 2].setParameter (i % 2, value);
    }

    for (auto& a : allpasses)
        a.processBlock (data, numChannels, numSamples);

    encoder.processBlock (data, numChannels, numSamples);
}

} // namespace vezu::ScriptingDsp
