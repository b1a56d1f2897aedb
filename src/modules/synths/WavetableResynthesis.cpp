#include "modules/synths/WavetableResynthesis.h"

#include "runtime/fft/RealFft.h"
#include "runtime/math/PitchDetection.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

// Options -----------------------------------------------------------------------------------------

juce::var WavetableResynthesisOptions::toJSON() const
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);

    const auto names = getPhaseModeNames();
    o->setProperty ("PhaseMode",
                    juce::isPositiveAndBelow (phaseMode, (int) numPhaseModes) ? names[phaseMode] : juce::String());
    o->setProperty ("MipMapSize", mipMapSize);
    o->setProperty ("CycleMultiplier", cycleMultiplier);
    o->setProperty ("UseTransientMode", useTransientMode);
    o->setProperty ("NumCycles", numCycles);
    o->setProperty ("ForceResynthesis", forceResynthesis);
    o->setProperty ("UseLoris", useLoris);
    o->setProperty ("ReverseOrder", reverseOrder);
    o->setProperty ("RemoveNoise", removeNoise);
    o->setProperty ("DenoiseSettings", denoiseSettings.toVar());
    o->setProperty ("RootNote", rootNote);
    return result;
}

void WavetableResynthesisOptions::fromJSON (const juce::var& obj)
{
    auto* o = obj.getDynamicObject();

    if (o != nullptr)
    {
        if (o->hasProperty ("PhaseMode"))
        {
            const auto idx = getPhaseModeNames().indexOf (o->getProperty ("PhaseMode").toString());

            if (idx >= 0)
                phaseMode = idx;
        }

        auto readInt = [o] (const char* key, int& field)
        {
            if (o->hasProperty (key))
                field = (int) o->getProperty (key);
        };
        auto readBool = [o] (const char* key, bool& field)
        {
            if (o->hasProperty (key))
                field = (bool) o->getProperty (key);
        };

        readInt ("MipMapSize", mipMapSize);
        readInt ("CycleMultiplier", cycleMultiplier);
        readBool ("UseTransientMode", useTransientMode);
        readInt ("NumCycles", numCycles);
        readBool ("ForceResynthesis", forceResynthesis);
        readBool ("ReverseOrder", reverseOrder);
        readBool ("RemoveNoise", removeNoise);
        readInt ("RootNote", rootNote);
    }

    const auto ds = o != nullptr ? o->getProperty ("DenoiseSettings") : juce::var();
    denoiseSettings =
        ds.isObject() ? SpectralAnalysisBuffer::Parameters::fromVar (ds) : SpectralAnalysisBuffer::Parameters();

    if (numCycles != -1)
    {
        // Counts below one have no power of two to round to; they become one table.
        const int n = juce::jlimit (1, maxNumCycles, numCycles);
        int p = 1;

        while (p < n)
            p <<= 1;

        numCycles = p;
    }
}

int WavetableResynthesisOptions::getHash() const
{
    const auto text = juce::JSON::toString (toJSON(), true, 15);
    return (int) (juce::uint32) (juce::uint64) text.hashCode64();
}

// Mip-maps ----------------------------------------------------------------------------------------

namespace
{
double periodInSamples (int noteNumber, double sampleRate)
{
    return sampleRate / (440.0 * std::pow (2.0, (noteNumber - 69) / 12.0));
}
} // namespace

int WavetableMipMap::getTableLength (int noteNumber, double sampleRate, bool roundToPowerOfTwo)
{
    const auto r = (int) periodInSamples (noteNumber, sampleRate);

    if (!roundToPowerOfTwo)
        return r;

    const int e = r > 0 ? juce::jlimit (7, 11, (int) std::ceil (std::log2 ((double) r))) : 7;
    return 1 << e;
}

WavetableMipMap WavetableMipMap::build (int rootNote, int loKey, int hiKey, const WavetableTableSet& set)
{
    WavetableMipMap m;
    const int L = getTableLength (rootNote, set.sampleRate, true);
    const int numTables = (int) set.tables.size();

    m.buffer.setSize (juce::jmax (1, set.numChannels), L * numTables);
    m.buffer.clear();

    for (int j = 0; j < numTables; ++j)
        resampleTable (set.tables[(size_t) j], m.buffer, set.sampleRate, rootNote, j * L);

    m.rootNote = rootNote;
    m.loKey = loKey;
    m.hiKey = hiKey;
    m.numChannelsToWrite = set.numChannels == 2 ? 2 : 1;
    m.bankTree = set.bankTree;
    m.sampleRate = set.sampleRate;
    m.tableCount = numTables;
    return m;
}

void WavetableMipMap::resampleTable (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& target,
                                     double sampleRate, int rootNote, int writePosition)
{
    const int S = source.getNumSamples();
    const int L = getTableLength (rootNote, sampleRate, true);
    const int numChannels = juce::jmin (source.getNumChannels() == 2 ? 2 : 1, target.getNumChannels());

    if (S <= 0 || source.getNumChannels() == 0 || writePosition < 0 || writePosition + L > target.getNumSamples())
        return;

    if (S == L)
    {
        for (int c = 0; c < numChannels; ++c)
            target.copyFrom (c, writePosition, source, c, 0, L);

        return;
    }

    const double d = (double) S / (double) L;
    const int e = juce::roundToInt (2.0 / d);

    // Three periods in a row, so the middle one is free of the interpolator's edges. A few
    // extra samples of the next period keep its look-ahead inside the work buffer.
    constexpr int pad = 8;
    std::vector<float> a ((size_t) (3 * S + pad));
    std::vector<float> b ((size_t) (3 * L + e));

    for (int c = 0; c < numChannels; ++c)
    {
        const float* src = source.getReadPointer (c);

        if (d > 1.5)
            bandLimit (src, a.data(), S, rootNote, sampleRate);
        else
            std::copy (src, src + S, a.begin());

        for (int k = S; k < 3 * S + pad; ++k)
            a[(size_t) k] = a[(size_t) (k % S)];

        std::fill (b.begin(), b.end(), 0.0f);

        juce::LagrangeInterpolator interpolator;
        interpolator.reset();
        interpolator.process (d, a.data(), b.data(), 3 * L);

        target.copyFrom (c, writePosition, b.data() + e + L, L);
    }
}

void WavetableMipMap::bandLimit (const float* source, float* output, int numSamples, int rootNote, double sampleRate)
{
    const int S = numSamples;
    std::copy (source, source + S, output);

    if (S < 2 || !PitchDetection::isPowerOfTwo (S))
        return;

    const int order = (int) std::log2 ((double) S);
    auto fft = RealFft::create (order, RealFft::Implementation::fftw);

    if (fft == nullptr)
        return;

    std::vector<float> spectrum ((size_t) fft->getNumSpectrumFloats());
    fft->forward (source, spectrum.data());

    const int m = (int) periodInSamples (rootNote, sampleRate) / 2;

    // Bins m ... S - m - 1 of the full spectrum are m ... S / 2 of the half one (and their
    // mirrors).
    for (int bin = juce::jmax (0, m); bin <= S / 2; ++bin)
    {
        spectrum[(size_t) (2 * bin)] = 0.0f;
        spectrum[(size_t) (2 * bin + 1)] = 0.0f;
    }

    fft->inverse (spectrum.data(), output);
    juce::FloatVectorOperations::multiply (output, 1.0f / (float) S, S);
}

juce::ValueTree WavetableMipMap::writeTree (const WavetableWriteOptions& options)
{
    juce::ValueTree v ("wavetable");

    if (numChannelsToWrite == -1)
        numChannelsToWrite = buffer.getNumChannels();

    if (sampleRate == -1.0)
        sampleRate = 48000.0;

    v.setProperty ("LoKey", loKey, nullptr);
    v.setProperty ("HiKey", hiKey, nullptr);
    v.setProperty ("Root", rootNote, nullptr);
    v.setProperty ("amount", tableCount, nullptr);
    v.setProperty ("sampleRate", sampleRate, nullptr);
    v.setProperty ("reversed", options.reversed, nullptr);
    v.setProperty ("dynamic_phase", options.phaseMode == WavetableResynthesisOptions::DynamicPhase, nullptr);

    // The bank builder never asks for compression; the tables are kept as raw floats.
    v.setProperty ("useCompression", false, nullptr);

    const int channels = juce::jmin (numChannelsToWrite, buffer.getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        juce::MemoryBlock mb (buffer.getReadPointer (c), (size_t) buffer.getNumSamples() * sizeof (float));
        v.setProperty (c == 0 ? juce::Identifier ("data") : juce::Identifier ("data" + juce::String (c)), mb, nullptr);
    }

    bankTree.appendChild (v, nullptr);
    return v;
}

// Measuring ---------------------------------------------------------------------------------------

std::vector<float> WavetableResynthesis::autocorrelate (const juce::AudioBuffer<float>& buffer, int channel, int minLag,
                                                        int maxLag, int numSamples)
{
    if (!juce::isPositiveAndBelow (channel, buffer.getNumChannels()) || minLag > maxLag)
        return {};

    const int n = juce::jlimit (0, buffer.getNumSamples(), numSamples);

    if (n == 0)
        return {};

    const float* x = buffer.getReadPointer (channel);

    double mean = 0.0;

    for (int k = 0; k < n; ++k)
        mean += x[k];

    mean /= n;

    std::vector<double> centred ((size_t) n);
    double energy = 0.0;

    for (int k = 0; k < n; ++k)
    {
        centred[(size_t) k] = x[k] - mean;
        energy += centred[(size_t) k] * centred[(size_t) k];
    }

    if (energy < 1e-10)
        return {};

    std::vector<float> result;
    result.reserve ((size_t) (maxLag - minLag + 1));

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const int w = n - juce::jmax (0, lag);
        double cross = 0.0, e0 = 0.0, e1 = 0.0;

        for (int k = 0; k < w; ++k)
        {
            const double a = centred[(size_t) (k + lag)];
            const double b = centred[(size_t) k];
            cross += a * b;
            e0 += a * a;
            e1 += b * b;
        }

        result.push_back (w > 0 ? (float) (cross / (std::sqrt (e0 * e1) + 1e-10)) : 0.0f);
    }

    return result;
}

std::vector<WavetableResynthesis::Peak> WavetableResynthesis::findPeaks (const std::vector<float>& v, float lagOffset)
{
    std::vector<Peak> peaks;
    const int M = (int) v.size();

    if (M < 3)
        return peaks;

    for (int i = 0; i < M; ++i)
    {
        const int prev = i == 0 ? M - 1 : i - 1;
        const int next = i == M - 1 ? 0 : i + 1;
        const float y0 = v[(size_t) prev], y1 = v[(size_t) i], y2 = v[(size_t) next];

        if (!(y1 > y0 && y1 > y2))
            continue;

        const float c = y0 - 2.0f * y1 + y2;
        const float d = c != 0.0f ? 0.5f * (y0 - y2) / c : 0.0f;

        Peak p;
        p.position = (float) i + lagOffset + d;
        p.height = (next == 0 || prev == 0) ? y1 : y1 - 0.25f * (y0 - y2) * d;
        peaks.push_back (p);
    }

    std::stable_sort (peaks.begin(), peaks.end(), [] (const Peak& a, const Peak& b) { return a.height > b.height; });
    return peaks;
}

std::vector<WavetableResynthesis::Peak> WavetableResynthesis::filterHarmonics (const std::vector<Peak>& sortedPeaks,
                                                                               float tolerance)
{
    std::vector<Peak> kept;

    // A ratio that rounds to 0 says nothing about harmonics; only whole multiples count.
    auto isWhole = [tolerance] (double ratio)
    {
        const double nearest = std::floor (ratio + 0.5);
        return nearest >= 1.0 && std::abs (ratio - nearest) < tolerance;
    };

    for (const auto& p : sortedPeaks)
    {
        bool harmonic = false;

        for (const auto& q : kept)
        {
            if (p.position <= 0.0f || q.position <= 0.0f)
                continue;

            const double r = (double) p.position / (double) q.position;

            if (isWhole (r) || isWhole (1.0 / r))
            {
                harmonic = true;
                break;
            }
        }

        if (!harmonic)
            kept.push_back (p);
    }

    return kept;
}

int WavetableResynthesis::detectCycleLength (const juce::AudioBuffer<float>& buffer)
{
    constexpr int minLag = 128, maxLag = 2048;
    const auto corr = autocorrelate (buffer, 0, minLag, maxLag, juce::jmin (buffer.getNumSamples(), 8192));
    const auto peaks = filterHarmonics (findPeaks (corr, (float) minLag), 0.05f);

    if (peaks.empty() || peaks.front().position <= 0.0f)
        return 0;

    const double l = std::log2 ((double) peaks.front().position);
    const double a = std::floor (l + 0.5);

    if (std::abs (a - l) < 0.003)
        return 1 << (int) a;

    return 0;
}

double WavetableResynthesis::detectRootPeriod (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int L = buffer.getNumSamples();

    if (L <= 0 || buffer.getNumChannels() == 0 || !(sampleRate > 0.0))
        return 0.0;

    const float* x = buffer.getReadPointer (0);
    int c = 0;
    float maxAbs = -1.0f;

    for (int k = 0; k < L; ++k)
    {
        if (std::abs (x[k]) > maxAbs)
        {
            maxAbs = std::abs (x[k]);
            c = k;
        }
    }

    const int start = c - L / 4 >= 1 ? c - L / 4 : 0;
    const double f = PitchDetection::detectPitch (buffer, start, L / 4, sampleRate);

    if (f != 0.0 && std::isfinite (f))
        return sampleRate / f;

    // The fallback reads at most the first 4096 samples the source has.
    const int minLag = (int) (sampleRate / 1500.0);
    const int maxLag = (int) (sampleRate / 40.0);
    const int n = juce::jmin (4096, L);
    const auto corr = autocorrelate (buffer, 0, minLag, juce::jmin (maxLag, n - 1), n);
    const auto peaks = filterHarmonics (findPeaks (corr, (float) minLag), 0.05f);

    return peaks.empty() ? 0.0 : (double) peaks.front().position;
}

} // namespace vezu
