/*
 * Runs a note through bell filters tuned to its root and harmonics, one after another, each adding
 * its scaled band output to the signal. The message thread leaves only atomic values and a clear
 * request, which the audio thread picks up at the next tuning or block. Tuning decides how many
 * filters run, and gains and processing reach no further than that count.
 */
#include "dsp/filters/HarmonicFilterBank.h"

#include <cmath>

namespace vezu
{

void HarmonicPeakFilter::updateCoefficients() noexcept
{
    // At the centre the band output is x / k, so adding m1 times it gives a gain of A * A. For 6
    // dB, A is about 1.41 and the gain about 2; at 0 dB m1 is 0. A Q of 0 would divide by zero.
    k = 1.0f / (A * q);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    m1 = k * (A * A - 1.0f);
}

void HarmonicPeakFilter::setGain (float dB) noexcept
{
    if (dB == gainDb)
        return;

    gainDb = dB;
    A = std::pow (10.0f, dB / 40.0f);
    updateCoefficients();
}

void HarmonicPeakFilter::tune (double newFrequency, double sampleRate, double newQ) noexcept
{
    frequency = (float) newFrequency;
    g = (float) std::tan (juce::MathConstants<double>::pi * newFrequency / sampleRate);
    q = (float) newQ;
    updateCoefficients();
}

void HarmonicFilterBank::setNumBands (int numBands) noexcept
{
    const int n = juce::jlimit (1, maxBands, numBands);
    bandLimit.store (n, std::memory_order_relaxed);
    activeBands.store (n, std::memory_order_relaxed);
    // Stored last, with release order, so the acquire that takes the flag also sees the new count.
    clearPending.store (true, std::memory_order_release);
}

void HarmonicFilterBank::applyPendingClear() noexcept
{
    if (clearPending.exchange (false, std::memory_order_acquire))
        clearState();
}

void HarmonicFilterBank::clearState() noexcept
{
    const int n = getNumActiveBands();

    for (int i = 0; i < n; ++i)
        filters[(size_t) i].clearState();
}

void HarmonicFilterBank::setRootFrequency (double frequency) noexcept
{
    applyPendingClear();
    rootFrequency = frequency;

    // Written as negations so that NaN is refused too. The root is already stored, but the filters
    // and their count keep the previous tuning.
    if (!(frequency > 0.0) || !(sampleRate > 0.0))
        return;

    // Ties go to the even count, as nearbyint does in the default rounding mode.
    const double wanted = juce::jlimit (1.0, (double) maxBands, 0.4 * sampleRate / frequency);
    // Rounding up can pass half the rate: 11500 Hz at 44100 gives 1.53, so 2, but 23000 is above
    // 22050 and the loop below drops to 1.
    int n = juce::jmin ((int) std::nearbyint (wanted), getBandLimit());

    // A harmonic at or above half the rate has no stable tuning (tan turns negative); a root
    // up there runs no filter at all.
    while (n > 0 && frequency * n >= sampleRate * 0.5)
        --n;

    activeBands.store (n, std::memory_order_relaxed);
    const double bandQ = getQ();

    for (int i = 0; i < n; ++i)
        filters[(size_t) i].tune (frequency * (i + 1), sampleRate, bandQ);
}

void HarmonicFilterBank::setGain (int band, float dB) noexcept
{
    if (juce::isPositiveAndBelow (band, getNumActiveBands()))
        filters[(size_t) band].setGain (dB);
}

void HarmonicFilterBank::processSamples (juce::AudioSampleBuffer& buffer, int startSample, int numSamples) noexcept
{
    applyPendingClear();

    if (buffer.getNumChannels() == 0 || numSamples <= 0)
        return;

    buffer.setNotClear();
    float* data = buffer.getWritePointer (0, startSample);
    const int n = getNumActiveBands();

    // Sample after sample through the series: neighbouring filters work on neighbouring
    // samples at once, which a filter-after-filter loop would serialise.
    float c1[maxBands], c2[maxBands];

    for (int b = 0; b < n; ++b)
    {
        c1[b] = filters[(size_t) b].ic1;
        c2[b] = filters[(size_t) b].ic2;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        float x = data[i];

        for (int b = 0; b < n; ++b)
        {
            // The same recurrence as HarmonicPeakFilter::processSample(), on local state; a change
            // to one must be made in the other.
            const auto& f = filters[(size_t) b];
            const float d = x - c2[b];
            const float band = f.a1 * c1[b] + f.a2 * d;
            const float low = c2[b] + f.a2 * c1[b] + f.a3 * d;
            c1[b] = 2.0f * band - c1[b];
            c2[b] = 2.0f * low - c2[b];
            x += f.m1 * band;
        }

        data[i] = x;
    }

    // Without this write-back the next block would start from old state and click.
    for (int b = 0; b < n; ++b)
    {
        filters[(size_t) b].ic1 = c1[b];
        filters[(size_t) b].ic2 = c2[b];
    }

    if (buffer.getNumChannels() > 1)
        buffer.copyFrom (1, startSample, data, numSamples);
}

} // namespace vezu
