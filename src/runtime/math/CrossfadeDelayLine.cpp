/*
 * Delays a signal and crossfades between the old and the new read position when the delay changes.
 * Setters leave a delay request in an atomic, and processing takes it up before it produces
 * samples. A request that arrives during a fade waits in queuedDelay.
 */
#include "runtime/math/CrossfadeDelayLine.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

namespace vezu
{

CrossfadeDelayLine::CrossfadeDelayLine (int capacity)
{
    // A power of two lets "& mask" wrap the positions: a capacity of 1000 gives 1024 samples, mask
    // 1023 and a longest delay of 1023.
    const int size = juce::nextPowerOfTwo (std::max (2, capacity));
    buffer.assign (static_cast<size_t> (size), 0.0f);
    mask = size - 1;
}

void CrossfadeDelayLine::setSampleRate (double newSampleRate) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate.store (newSampleRate, std::memory_order_relaxed);
}

void CrossfadeDelayLine::setFadeLength (int numSamples) noexcept
{
    fadeLength = std::max (0, numSamples);
    // A shortened fade continues at its last step: at counter 200, a new length of 100 gives 99. A
    // length of 0 gives -1, which means no fade.
    if (fadeCounter >= fadeLength)
        fadeCounter = fadeLength > 0 ? fadeLength - 1 : -1;
}

void CrossfadeDelayLine::setDelayTimeSeconds (double seconds) noexcept
{
    const double samples = seconds * sampleRate.load (std::memory_order_relaxed);
    // Clamp in double first: converting an out-of-range or NaN double to int is undefined.
    const double clamped = std::isfinite (samples) ? juce::jlimit (0.0, static_cast<double> (mask), samples)
                                                   : (samples > 0.0 ? static_cast<double> (mask) : 0.0);
    setDelayTimeSamples (juce::roundToInt (clamped));
}

void CrossfadeDelayLine::setDelayTimeSamples (int numSamples) noexcept
{
    requestedDelay.store (juce::jlimit (0, mask, numSamples), std::memory_order_release);
}

void CrossfadeDelayLine::applyDelay (int newDelay) noexcept
{
    if (newDelay == noRequest)
        return;

    if (fadeCounter < 0 || fadeLength == 0)
        startFade (newDelay);
    else
        queuedDelay = newDelay;
}

void CrossfadeDelayLine::startFade (int newDelay) noexcept
{
    delay = newDelay;
    oldReadIndex = readIndex;
    // The mask also wraps negative results: write position 10 and delay 100 give -90 & 1023 = 934.
    readIndex = (writeIndex - delay) & mask;
    fadeCounter = fadeLength > 0 ? 0 : -1;
    queuedDelay = noRequest;
}

void CrossfadeDelayLine::processBlock (float* samples, int numSamples) noexcept
{
    takeRequest();

    for (int i = 0; i < numSamples; ++i)
        samples[i] = next (samples[i]);
}

float CrossfadeDelayLine::processSample (float input) noexcept
{
    takeRequest();
    return next (input);
}

void CrossfadeDelayLine::clear() noexcept
{
    // Only the stored samples are silenced; positions, a running fade and a queued delay stay as
    // they are.
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

} // namespace vezu
