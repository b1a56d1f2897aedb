/*
 * Scales, smooths or deliberately corrupts audio in place. The gain module owns two smoothing
 * paths and picks one per sample by its mode switch, so a parameter call only sets targets and the
 * block loop does the moving. The signal smoother treats the audio itself as the value to smooth,
 * with separate state per channel. The glitch module rolls dice per channel and block, and its
 * second parameter only burns time on the calling thread.
 */
#include "modules/library/ScriptingDspGain.h"

#include <cmath>
#include <limits>
#include <iterator>

namespace vezu::ScriptingDsp
{

namespace
{
const char* const gainerNames[] = { "Gain", "SmoothingTime", "FastMode", "TargetValue" };
static_assert (std::size (gainerNames) == SmoothedGainer::numParameters);
const char* const glitchNames[] = { "EnableGlitches", "SlowParameter" };
static_assert (std::size (glitchNames) == GlitchCreator::numParameters);

// The fast mode's glide per sample, at every rate: 0x3F7D70A4 and 0x3C23D700, just below 0.01.
constexpr float fastFeedback = 0.99f;
// Exactly 1 minus the float nearest 0.99, so the two factors sum to one and a settled gain equals
// its target instead of sitting slightly beside it.
constexpr float fastInput = 0.009999990463256836f;
} // namespace

// SmoothedGainer ---------------------------------------------------------------------------------

SmoothedGainer::SmoothedGainer() : NamedParameterModule (gainerNames)
{
    // The smoother starts at 1, the default gain, while the fast path starts from 0. As fast mode
    // is on by default, a new module fades in: about 0.63 of the gain after 100 samples.
    smoother.setSmoothingTime (smoothingTime);
    smoother.resetToValue (1.0f);
    fastGain.setFactors (fastFeedback, fastInput);
}

// Only the smoother depends on the rate; the fast path's factors apply per sample and need no
// update.
void SmoothedGainer::prepareToPlay (double sampleRate, int)
{
    smoother.setSampleRate (sampleRate);
    smoother.setSmoothingTime (smoothingTime);
}

float SmoothedGainer::getParameter (int index) const
{
    switch (index)
    {
    case Gain:
        return gain;
    case SmoothingTime:
        return smoothingTime;
    case FastMode:
        return smoother.getCurrentValue();
    default:
        return -1.0f;
    }
}

void SmoothedGainer::setParameter (int index, float newValue)
{
    switch (index)
    {
    case Gain:
        gain = newValue;
        break;
    case SmoothingTime:
        smoothingTime = newValue;
        smoother.setSmoothingTime (newValue);
        break;
    case FastMode:
        fastMode = isOn (newValue);
        break;
    // Acts on the smoother alone: neither the stored gain nor the fast path changes.
    case TargetValue:
        smoother.requestResetToValue (newValue);
        break;
    default:
        break;
    }
}

void SmoothedGainer::processBlock (float** data, int numChannels, int numSamples)
{
    // Blocks of three or more channels pass through unscaled.
    if (numChannels != 1 && numChannels != 2)
        return;

    fastGain.setTarget (gain);

    for (int i = 0; i < numSamples; ++i)
    {
        float g;

        // Only the chosen path advances; the other holds its state until the mode is switched
        // back.
        if (fastMode)
            g = fastGain.next();
        else
            g = smoother.smooth (gain);

        // One gain value per sample serves both channels, which keeps the stereo balance during a
        // glide.
        for (int c = 0; c < numChannels; ++c)
            data[c][i] *= g;
    }
}

// SignalSmoother ---------------------------------------------------------------------------------

void SignalSmoother::prepareToPlay (double sampleRate, int)
{
    for (auto& s : smoothers)
    {
        s.setSampleRate (sampleRate);
        s.setSmoothingTime (smoothingTime);
    }
}

void SignalSmoother::setParameter (int, float newValue)
{
    smoothingTime = newValue;

    for (auto& s : smoothers)
        s.setSmoothingTime (newValue);
}

void SignalSmoother::processBlock (float** data, int numChannels, int numSamples)
{
    if (numChannels < 1)
        return;

    smoothers[0].smoothBuffer (data[0], numSamples);

    if (numChannels == 2)
        smoothers[1].smoothBuffer (data[1], numSamples);
}

// GlitchCreator ----------------------------------------------------------------------------------

GlitchCreator::GlitchCreator() : NamedParameterModule (glitchNames), table ((size_t) tableSize, 0.0f)
{
    random.setSeedRandomly();
}

void GlitchCreator::setParameter (int index, float newValue)
{
    if (index == EnableGlitches)
    {
        enabled = isOn (newValue);
        return;
    }

    // Any index but 0 lands here and runs 100 x 8192 = 819,200 sine evaluations before returning.
    // Each result feeds the next pass, and the values stay within -1 to 1.
    for (int pass = 0; pass < slowPasses; ++pass)
        for (auto& x : table)
            x = std::sin (2.0f + x) * random.nextFloat();
}

void GlitchCreator::createGlitch (float* buffer, int numSamples) noexcept
{
    // Each draw passes with a chance of about 0.8 %, so a call causes some glitch in about 3.2 %
    // of cases (1 - 0.992^4).
    constexpr float threshold = 0.992f;

    if (numSamples <= 0)
        return;

    // A generator of its own per call (seeded randomly by its constructor), so the audio thread
    // shares none with the slow parameter's passes on the calling thread.
    juce::Random random;
    float u[4];

    for (auto& v : u)
        v = random.nextFloat();

    // The factor lies in [-1, 1), so the product stays finite even at the largest float.
    auto hugeValue = [&random] { return (2.0f * random.nextFloat() - 1.0f) * std::numeric_limits<float>::max(); };

    if (u[0] > threshold)
    {
        for (int i = 0; i < numSamples; ++i)
            buffer[i] = hugeValue();
    }
    else if (u[1] > threshold)
        buffer[0] = hugeValue();
    else if (u[2] > threshold)
        buffer[0] = std::numeric_limits<float>::infinity();
    else if (u[3] > threshold)
        buffer[0] = std::numeric_limits<float>::quiet_NaN();
}

void GlitchCreator::processBlock (float** data, int numChannels, int numSamples)
{
    if (!enabled || (numChannels != 1 && numChannels != 2))
        return;

    // Each channel draws for itself, so a glitch can hit one side and spare the other.
    for (int c = 0; c < numChannels; ++c)
        createGlitch (data[c], numSamples);
}

} // namespace vezu::ScriptingDsp
