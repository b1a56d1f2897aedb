/*
 * Sizes and clears the limiter's delay memory and turns changed settings into the values its frame
 * calls use. setSampleRate() allocates, resets and flags a change, so the next beginBlock() works
 * out coefficients and look-ahead for the new rate.
 */
#include "dsp/dynamics/DynamicsLimiter.h"

#include <juce_core/juce_core.h>

#include "dsp/dynamics/StageBlock.h"

namespace vezu
{

DynamicsLimiter::DynamicsLimiter() : DynamicsStage (0.0, 1.0, 10.0)
{
    setSampleRate (44100.0);
}

void DynamicsLimiter::setSampleRate (double newSampleRate)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    const int longest = maxLookaheadSamples > 0 ? maxLookaheadSamples
                                                : static_cast<int> (std::ceil (sampleRate * maxLookaheadMs * 0.001));
    // A power of two lets the frame calls wrap their indices with a mask, and the extra sample
    // leaves room for the frame being written besides the full look-ahead. At 44.1 kHz, 100 ms
    // need about 4410 samples, so 8192 are allocated and mask is 8191.
    const auto size = static_cast<std::size_t> (juce::nextPowerOfTwo (longest + 1));
    leftDelay.assign (size, 0.0);
    rightDelay.assign (size, 0.0);
    mask = static_cast<int> (size) - 1;

    reset();
    markChanged();
}

void DynamicsLimiter::reset() noexcept
{
    std::fill (leftDelay.begin(), leftDelay.end(), 0.0);
    std::fill (rightDelay.begin(), rightDelay.end(), 0.0);
    writeIndex = 0;
    holdCounter = 0;
    heldPeak = 0.0;
    // The envelope rests at the threshold, so it starts from the settings as they are now.
    thresholdGain = std::pow (10.0, usableDecibels (getThreshold()) * 0.05);
    envelope.reset (thresholdGain);
    gain = 1.0;
}

void DynamicsLimiter::beginBlock() noexcept
{
    if (!takeChanges())
        return;

    thresholdGain = std::pow (10.0, usableDecibels (getThreshold()) * 0.05);
    envelope.setCoefficients (getAttack(), getRelease(), sampleRate);

    const double lookahead = getAttack() * sampleRate * 0.001;
    const double longest =
        juce::jmin (static_cast<double> (mask), maxLookaheadSamples > 0 ? static_cast<double> (maxLookaheadSamples)
                                                                        : sampleRate * maxLookaheadMs * 0.001);
    // An attack of 1 ms at 44.1 kHz gives 44 samples; an attack of zero or below gives no delay.
    holdLength = lookahead > 0.0 ? juce::roundToInt (juce::jmin (lookahead, longest)) : 0;
}

void DynamicsLimiter::process (float* left, float* right, int numSamples) noexcept
{
    beginBlock();
    processStageBlock (*this, left, right, numSamples);
}

} // namespace vezu
