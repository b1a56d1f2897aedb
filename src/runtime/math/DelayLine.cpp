#include "runtime/math/DelayLine.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

namespace vezu
{
namespace
{
// The steady state copies at most this many samples at a time through the stack.
constexpr int runLength = 64;
} // namespace

DelayLine::DelayLine (int capacity)
{
    const int size = juce::nextPowerOfTwo (std::max (2, capacity));
    buffer.assign (static_cast<size_t> (size), 0.0f);
    mask = size - 1;
}

void DelayLine::prepareToPlay (double newSampleRate) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate.store (newSampleRate, std::memory_order_relaxed);
}

void DelayLine::setFadeLength (int numSamples) noexcept
{
    requestedFadeLength.store (std::max (0, numSamples), std::memory_order_relaxed);
}

void DelayLine::applyFadeLength (int newLength) noexcept
{
    fadeTimeSamples = newLength;

    if (fadeCounter >= fadeTimeSamples)
        fadeCounter = fadeTimeSamples > 0 ? fadeTimeSamples - 1 : -1;

    // Without fades a pending delay would never be taken up.
    if (fadeTimeSamples == 0)
        applyQueuedDelay();
}

void DelayLine::setDelayTimeSeconds (double seconds) noexcept
{
    const double samples = seconds * sampleRate.load (std::memory_order_relaxed);
    // Clamp in double first: converting an out-of-range or NaN double to int is undefined.
    const double clamped = std::isfinite (samples) ? juce::jlimit (0.0, static_cast<double> (mask), samples)
                                                   : (samples > 0.0 ? static_cast<double> (mask) : 0.0);
    setDelayTimeSamples (static_cast<int> (clamped)); // truncated toward zero
}

void DelayLine::setDelayTimeSamples (int numSamples) noexcept
{
    requestedDelay.store (juce::jlimit (0, mask, numSamples), std::memory_order_release);
}

void DelayLine::setDelayTimeSamplesUnlocked (int newDelay) noexcept
{
    if (newDelay == noRequest)
        return;

    // A fade that has not produced a sample yet is restarted rather than waited for. A request
    // for the delay the line runs at starts a fade too (from that position to itself).
    if (fadeTimeSamples > 0 && fadeCounter > 0)
        pendingDelay = newDelay;
    else
        startFade (newDelay);
}

void DelayLine::startFade (int newDelay) noexcept
{
    currentDelay = newDelay;
    oldReadIndex = readIndex;
    readIndex = (writeIndex - currentDelay) & mask;
    fadeCounter = fadeTimeSamples > 0 ? 0 : -1;
    pendingDelay = noRequest;
}

void DelayLine::processBlock (float* samples, int numSamples) noexcept
{
    takeRequests();

    int i = 0;

    for (; i < numSamples && fadeCounter >= 0; ++i)
        samples[i] = next (samples[i]);

    // The steady state: no fade test per sample, and runs that wrap neither position copied
    // whole. A read is of what the line held before the run, so a run that reads behind where
    // it writes is no longer than the distance between them; at a delay of 0 the read is the
    // sample just written.
    const int delayed = (writeIndex - readIndex) & mask;
    const int size = mask + 1;
    float* line = buffer.data();

    // When the rest of the block and the delay fit in the line, its writes never reach the
    // older samples its reads still need: all of it is written, then all of it read, in at
    // most two copies each however short the delay.
    if (const int rest = numSamples - i; rest > 0 && rest + delayed <= size)
    {
        const int firstWrite = std::min (rest, size - writeIndex);
        std::copy (samples + i, samples + i + firstWrite, line + writeIndex);
        std::copy (samples + i + firstWrite, samples + numSamples, line);

        if (delayed != 0)
        {
            const int firstRead = std::min (rest, size - readIndex);
            std::copy (line + readIndex, line + readIndex + firstRead, samples + i);
            std::copy (line, line + rest - firstRead, samples + i + firstRead);
        }

        writeIndex = (writeIndex + rest) & mask;
        readIndex = (readIndex + rest) & mask;
        return;
    }

    while (i < numSamples)
    {
        int n = std::min ({ numSamples - i, size - writeIndex, size - readIndex, runLength });
        if (readIndex < writeIndex)
            n = std::min (n, writeIndex - readIndex);

        if (delayed != 0)
        {
            float run[runLength];
            std::copy (line + readIndex, line + readIndex + n, run);
            std::copy (samples + i, samples + i + n, line + writeIndex);
            std::copy (run, run + n, samples + i);
        }
        else
        {
            std::copy (samples + i, samples + i + n, line + writeIndex);
        }

        i += n;
        writeIndex = (writeIndex + n) & mask;
        readIndex = (readIndex + n) & mask;
    }
}

float DelayLine::processSample (float input) noexcept
{
    takeRequests();
    return next (input);
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

void DelayLine::reset() noexcept
{
    fadeTimeSamples = requestedFadeLength.load (std::memory_order_relaxed);

    if (const int requested = requestedDelay.exchange (noRequest, std::memory_order_acquire); requested != noRequest)
        currentDelay = requested;

    // Only the part the next reads reach before new input arrives needs to be silent.
    std::fill (buffer.begin(), buffer.begin() + currentDelay, 0.0f);
    writeIndex = currentDelay;
    readIndex = 0;
    oldReadIndex = 0;
    fadeCounter = -1;
    pendingDelay = noRequest;
}

} // namespace vezu
