/*
 * Estimates the pitch of a mono signal from the distances between its peaks and troughs, and
 * steadies a series of estimates with a tracker. computeWaveletPitch looks for a distance that two
 * successive, halved resolutions agree on; trackPitch then holds or corrects it using the pitches
 * before. The entry points at the end choose the samples, run initTracker before the first
 * computePitch, and scale the result, because the estimator works as if all input ran at 44100 Hz.
 * A result of 0 means no pitch.
 */
#include "runtime/math/PitchDetection.h"
#include "runtime/containers/ExternalDataHolder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vezu
{

namespace
{
constexpr double referenceRate = 44100.0;
constexpr double maxFrequency = 3000.0;
constexpr int maxLevels = 6;
constexpr int comparedExtrema = 2;
constexpr double amplitudeRatio = 0.75;
// The float constant is widened on purpose of type, so the limit is the float nearest to 0.2,
// slightly above the double 0.2.
constexpr double relativeError = (double) 0.2f;
constexpr int maxConfidence = 5;
constexpr int octaveConfidence = maxConfidence - 2;

// The error is relative to b, so the order matters: near (100, 124) holds with 0.19, near (124,
// 100) fails with 0.24. b has to be positive.
bool near (double a, double b) noexcept
{
    return std::abs (a - b) / b < relativeError;
}
} // namespace

// Integer helpers ----------------------------------------------------------------------------------

int PitchDetection::bitCount (int v) noexcept
{
    int n = 0;

    while (v != 0 && v != 1 && v != 2)
    {
        v /= 2;
        ++n;
    }

    // The loop stops at 1 or 2, which add their own 1 or 2 bits: 5 halves once to 2 and gives 3, 8
    // halves twice to 2 and gives 4.
    return n + (v == 0 ? 0 : v);
}

// 0 counts as a power of two and 1 does not, which is why both rounding functions below treat 1
// separately. 12 halves to 3 and fails.
bool PitchDetection::isPowerOfTwo (int v) noexcept
{
    for (;;)
    {
        if (v == 0 || v == 2)
            return true;

        if ((v & 1) != 0)
            return false;

        v /= 2;
    }
}

int PitchDetection::ceilPowerOfTwo (int v) noexcept
{
    if (isPowerOfTwo (v))
        return v;

    if (v == 1)
        return 2;

    // 5 has 3 bits and gives 8. The shift is done in 64 bits and capped at 2^30, so the result
    // fits an int.
    return (int) juce::jmin<juce::int64> ((juce::int64) 1 << juce::jmin (bitCount (v), 62), 1 << 30);
}

int PitchDetection::floorPowerOfTwo (int v) noexcept
{
    if (isPowerOfTwo (v))
        return v;

    if (v == 1)
        return 1;

    return ceilPowerOfTwo (v) / 2;
}

// Estimator ----------------------------------------------------------------------------------------

double PitchDetection::computeWaveletPitch (const float* samples, int start, int numSamples)
{
    if (samples == nullptr || start < 0 || numSamples < 3)
        return 0.0;

    // Only the first n samples are used, 512 of 1000 for example. A power of two lets every level
    // halve evenly.
    const int n = floorPowerOfTwo (numSamples);
    std::vector<double> work (samples + start, samples + start + n);
    std::vector<int> histogram ((size_t) n), minima ((size_t) n), maxima ((size_t) n);

    double dc = 0.0, maxValue = 0.0, minValue = 0.0;

    for (const auto s : work)
    {
        dc += s;
        maxValue = std::max (maxValue, s);
        minValue = std::min (minValue, s);
    }

    dc /= n;
    // Three quarters of the largest deviation from the mean, for both directions: with a mean of 0
    // and extremes of 0.6 and -0.2 the limit is 0.45, and no trough passes. It is not recomputed
    // for the averaged levels.
    const auto threshold = amplitudeRatio * std::max (maxValue - dc, -(minValue - dc));

    int m = n;
    double previousMode = -1.0;

    for (int level = 0;; ++level)
    {
        // The smallest distance accepted, in samples of this level: 14, then 7, then 3, as the
        // rate halves each time.
        const auto d = (int) (referenceRate / (std::pow (2.0, level) * maxFrequency));

        if (m < 3)
            return 0.0;

        // The extrema after each zero crossing, at least d apart and loud enough.
        int numMinima = 0, numMaxima = 0;
        // Far enough below 0 for the first extremum to pass the distance test.
        int lastMin = -1000000, lastMax = -1000000;
        bool findMin = false, findMax = false, hasPreviousDv = false;
        double previousDv = 0.0;

        for (int k = 2; k < m; ++k)
        {
            const auto si = work[(size_t) k] - dc;
            const auto sPrev = work[(size_t) k - 1] - dc;

            // A zero crossing arms the search for one extremum, and finding it disarms the search,
            // so ripples before the next crossing in the same direction are not counted.
            if (sPrev <= 0.0 && si > 0.0)
                findMax = true;

            if (sPrev >= 0.0 && si < 0.0)
                findMin = true;

            const auto dv = si - sPrev;

            if (hasPreviousDv)
            {
                // The turn shows one sample late: the trough lies at k - 1 but k is stored. The
                // shift is the same for every extremum, so the distances are unaffected.
                if (findMin && previousDv < 0.0 && dv >= 0.0 && std::abs (si) >= threshold && k > lastMin + d)
                {
                    minima[(size_t) numMinima++] = k;
                    lastMin = k;
                    findMin = false;
                }

                if (findMax && previousDv > 0.0 && dv <= 0.0 && std::abs (si) >= threshold && k > lastMax + d)
                {
                    maxima[(size_t) numMaxima++] = k;
                    lastMax = k;
                    findMax = false;
                }
            }

            previousDv = dv;
            hasPreviousDv = true;
        }

        if (numMinima == 0 && numMaxima == 0)
            return 0.0;

        // The distances between each extremum and the next two of its kind.
        std::fill (histogram.begin(), histogram.end(), 0);

        auto count = [&] (const std::vector<int>& extrema, int num)
        {
            // Troughs at 10, 60 and 110 count the distance 50 twice and 100 once. Comparing with
            // the second next as well lets the period show even when an extra extremum lies
            // between.
            for (int i = 0; i < num; ++i)
                for (int j = 1; j <= comparedExtrema && i + j < num; ++j)
                    ++histogram[(size_t) std::abs (extrema[(size_t) i] - extrema[(size_t) (i + j)])];
        };

        count (minima, numMinima);
        count (maxima, numMaxima);

        // The distance with the most neighbours within d; a tie goes to its double.
        int bestIndex = -1, bestValue = -1;

        for (int i = 0; i < m; ++i)
        {
            int summed = 0;

            for (int j = std::max (0, i - d); j <= std::min (m - 1, i + d); ++j)
                summed += histogram[(size_t) j];

            // The strict comparison keeps the smallest distance on a tie, apart from the double
            // handled below. Starting at -1 makes index 0 always accepted, so bestIndex is valid
            // afterwards.
            if (summed > bestValue)
            {
                bestValue = summed;
                bestIndex = i;
            }
            else if (summed == bestValue && i == 2 * bestIndex)
            {
                bestIndex = i;
            }
        }

        double weighted = 0.0, weights = 0.0;

        // The mode is the weighted mean around the best distance: two counts at 50 and one at 53
        // give 51.
        for (int j = std::max (0, bestIndex - d); j <= std::min (n - 1, bestIndex + d); ++j)
        {
            if (histogram[(size_t) j] != 0)
            {
                weighted += (double) j * histogram[(size_t) j];
                weights += histogram[(size_t) j];
            }
        }

        // Without any counted distance there is no mode to compare with the next level.
        const auto mode = weights > 0.0 ? weighted / weights : -1.0;

        // One level down the same period spans half as many samples. A previous mode of 100 and
        // one of 49 at level 1 differ by 2, within 14, and give 44100 / 100 = 441 Hz. The previous
        // mode is used because its level has the finer resolution.
        if (previousMode > 0.0 && mode > 0.0 && std::abs (2.0 * mode - previousMode) <= 2.0 * d)
            return referenceRate / (std::pow (2.0, level - 1) * previousMode);

        if (level + 1 >= maxLevels)
            return 0.0;

        m /= 2;

        // Averaging in place works because the pair read at 2 * i is never behind the element
        // written at i.
        for (int i = 0; i < m; ++i)
            work[(size_t) i] = (work[(size_t) (2 * i)] + work[(size_t) (2 * i + 1)]) * 0.5;

        previousMode = mode;
    }
}

// Tracker ------------------------------------------------------------------------------------------

void PitchDetection::initTracker (PitchTracker& t) noexcept
{
    // -1 marks that there is no earlier pitch; trackPitch tests for exactly this value.
    t.prevPitch = -1.0;
    t.confidence = -1;
}

double PitchDetection::trackPitch (PitchTracker& t, double pitch) noexcept
{
    if (pitch == 0.0)
        pitch = -1.0;

    double estimate = -1.0;

    if (pitch != -1.0)
    {
        if (t.prevPitch == -1.0)
        {
            estimate = t.prevPitch = pitch;
            t.confidence = 1;
        }
        else if (near (t.prevPitch, pitch))
        {
            estimate = t.prevPitch = pitch;
            t.confidence = std::min (maxConfidence, t.confidence + 1);
        }
        else if (t.confidence >= octaveConfidence)
        {
            // A trusted pitch absorbs octave jumps: after 200, a new 100 is doubled to 200 and a
            // new 410 halved to 205, with the confidence unchanged. Any other jump costs one step
            // and the old pitch is kept.
            if (near (t.prevPitch, 2.0 * pitch))
                t.prevPitch = 2.0 * pitch;
            else if (near (t.prevPitch, pitch * 0.5))
                t.prevPitch = pitch * 0.5;
            else
                t.confidence = std::max (0, t.confidence - 1);

            estimate = t.prevPitch;
        }
        else if (t.confidence >= 1)
        {
            // At confidence 1 this drops to 0, so the final test returns 0 for this call; another
            // differing pitch is then adopted as new.
            estimate = t.prevPitch;
            --t.confidence;
        }
        else
        {
            estimate = t.prevPitch = pitch;
            t.confidence = 1;
        }
    }
    else if (t.prevPitch != -1.0)
    {
        // Bridges gaps: from confidence 5, four calls without a pitch still return the old one,
        // the fifth returns 0 and the sixth forgets it.
        if (t.confidence >= 1)
        {
            estimate = t.prevPitch;
            --t.confidence;
        }
        else
        {
            t.prevPitch = -1.0;
            t.confidence = 0;
        }
    }

    return t.confidence > 0 && estimate != -1.0 ? estimate : 0.0;
}

// Callers ------------------------------------------------------------------------------------------

int PitchDetection::getWindowLength (double sampleRate) noexcept
{
    if (!(sampleRate > 0.0))
        return 0;

    // Three periods of 50 Hz at 44100 Hz, in units of the rate's 50 Hz steps.
    const auto steps = std::floor (referenceRate / sampleRate * 50.0);

    if (!(steps >= 1.0))
        return 0;

    // 44100 Hz gives 50 steps, 2646 samples and a window of 4096. The upper limit on steps keeps
    // the quotient at 1 or more and so the window at 2 or more, which the half-window hop of
    // detectPitchOverWindows needs to advance.
    return ceilPowerOfTwo (132300 / (int) std::min (steps, 132300.0));
}

double PitchDetection::detectPitchOverWindows (const float* samples, int numSamples, double sampleRate)
{
    const auto w = getWindowLength (sampleRate);

    if (samples == nullptr || w == 0)
        return 0.0;

    PitchTracker tracker;
    initTracker (tracker);
    std::vector<double> estimates;

    // Windows overlap by half and share one tracker, so they have to run in time order. The strict
    // comparison requires a sample after the window: exactly w samples give no estimate.
    for (int s = 0; s + w < numSamples; s += w / 2)
        estimates.push_back (computePitch (tracker, samples, s, w) * sampleRate / referenceRate);

    if (estimates.empty())
        return 0.0;

    std::sort (estimates.begin(), estimates.end());
    // The median, or the upper middle value for an even count. Windows without a pitch take part
    // as 0, so 0, 0 and 440 give 0.
    return estimates[estimates.size() / 2];
}

double PitchDetection::detectPitchOverWindows (const diza::ExternalData& record)
{
    using DataType = diza::ExternalData::DataType;

    // A record with an object but no value pointer has nothing to read here; a multi-sample
    // audio file points at its entry list, not at channel pointers.
    if (record.isEmpty() || record.isXYZ != 0)
        return 0.0;

    // These two types hold an array of channel pointers, of which the first channel is read; for
    // the others data is the float array itself.
    const bool hasChannels = record.dataType == DataType::AudioFile || record.dataType == DataType::DisplayBuffer;
    const auto* samples =
        hasChannels ? static_cast<const float* const*> (record.data)[0] : static_cast<const float*> (record.data);

    return detectPitchOverWindows (samples, record.numSamples, record.sampleRate);
}

double PitchDetection::detectPitch (const juce::AudioBuffer<float>& buffer, int start, int numSamples,
                                    double sampleRate)
{
    // start is limited first because the room left for numSamples depends on it.
    start = juce::jlimit (0, buffer.getNumSamples(), start);
    numSamples = juce::jlimit (0, buffer.getNumSamples() - start, numSamples);

    if (buffer.getNumChannels() == 0 || numSamples < 3 || !(sampleRate > 0.0))
        return 0.0;

    std::vector<float> mono (buffer.getReadPointer (0, start), buffer.getReadPointer (0, start) + numSamples);

    // Two channels are averaged; with any other number only the first is used.
    if (buffer.getNumChannels() == 2)
    {
        const auto* right = buffer.getReadPointer (1, start);

        for (int i = 0; i < numSamples; ++i)
            mono[(size_t) i] = (mono[(size_t) i] + right[i]) * 0.5f;
    }

    PitchTracker tracker;
    initTracker (tracker);
    return computePitch (tracker, mono.data(), 0, numSamples) * sampleRate / referenceRate;
}

} // namespace vezu
