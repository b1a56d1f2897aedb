/*
 * Turns a recorded sample into a set of single-cycle tables and packs such sets into mip-maps
 * stored as value trees. The source's period is measured first; it sets the number of tables and
 * the FFT size, and then each window is aligned, resampled to a whole number of cycles, reduced to
 * its harmonics and transformed back. Two work objects carry state from table to table, namely the
 * phases and offsets taken from the first one, so tables must be made in order. A finished set can
 * be kept as a compressed blob, or resampled to the length that suits a root note and written into
 * the bank tree.
 */
#include "modules/synths/WavetableResynthesis.h"

#include "runtime/fft/RealFft.h"
#include "runtime/math/PitchDetection.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace vezu
{

// Options -----------------------------------------------------------------------------------------

juce::var WavetableResynthesisOptions::toJSON() const
{
    // The var takes a reference to the object at once, so it is released with the result and needs
    // no delete.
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
            // A name that isn't in the list leaves the current mode as it was, like a missing key
            // does for the fields below.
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

    // Unlike the other fields, these settings don't keep their current values when the key is
    // missing or isn't an object; they go back to the defaults.
    const auto ds = o != nullptr ? o->getProperty ("DenoiseSettings") : juce::var();
    denoiseSettings =
        ds.isObject() ? SpectralAnalysisBuffer::Parameters::fromVar (ds) : SpectralAnalysisBuffer::Parameters();

    // The value -1 stands for an automatic count and passes through untouched. Other counts are
    // rounded up to a power of two: 5 steps through 1, 2 and 4 to 8, and 0 becomes 1.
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

// The hash is the low 32 bits of a hash of the JSON text, so adding, renaming or reordering a
// property in toJSON changes the hash of every set of options.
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

// Without rounding this is the period cut to whole samples. With it, the length is the next power
// of two between 128 and 2048: note 69 at 48000 Hz gives 109 and so 128, and note 24 gives 1467
// and so 2048. A period below one sample also gives 128, which avoids taking the logarithm of
// zero.
int WavetableMipMap::getTableLength (int noteNumber, double sampleRate, bool roundToPowerOfTwo)
{
    const auto r = (int) periodInSamples (noteNumber, sampleRate);

    if (!roundToPowerOfTwo)
        return r;

    const int e = r > 0 ? juce::jlimit (7, 11, (int) std::ceil (std::log2 ((double) r))) : 7;
    return 1 << e;
}

// Lays all tables end to end in one buffer, with table j starting at j * L. resampleTable works
// out L again from the same root note and rate, and both must agree or the tables would overlap or
// leave gaps.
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

// Writes one table as exactly L samples at the write position. When there is nothing to read or
// the target has no room, it returns without writing, and the target keeps the silence that build
// put there.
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

    // The step d is in source samples per output sample. The interpolator delays its output by two
    // source samples, which is 2 / d output samples: a table of 128 samples stretched to 256 has d
    // = 0.5 and e = 4.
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

        // Shrinking a table this much would fold its upper harmonics back as aliasing, so they are
        // removed before the interpolation.
        if (d > 1.5)
            bandLimit (src, a.data(), S, rootNote, sampleRate);
        else
            std::copy (src, src + S, a.begin());

        // The first period must already be in place, since the repeats are copied from it.
        for (int k = S; k < 3 * S + pad; ++k)
            a[(size_t) k] = a[(size_t) (k % S)];

        std::fill (b.begin(), b.end(), 0.0f);

        juce::LagrangeInterpolator interpolator;
        interpolator.reset();
        interpolator.process (d, a.data(), b.data(), 3 * L);

        // The middle period starts at L, and e further on once the interpolator's delay is
        // skipped, so the table begins at the same phase as its source.
        target.copyFrom (c, writePosition, b.data() + e + L, L);
    }
}

// Removes the harmonics that would lie at or above half the sample rate when the table plays at
// the root note. The output begins as a plain copy, so a length the transform can't take, or a
// missing FFT, yields the unfiltered table.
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

    // The table holds one cycle, so bin b is harmonic b, and it reaches half the sample rate at
    // half the period. For note 69 at 48000 Hz m is 109 / 2 = 54: harmonic 53 lies at 23320 Hz and
    // stays, while 54 and up are cleared.
    const int m = (int) periodInSamples (rootNote, sampleRate) / 2;

    // Bins m ... S - m - 1 of the full spectrum are m ... S / 2 of the half one (and their
    // mirrors).
    for (int bin = juce::jmax (0, m); bin <= S / 2; ++bin)
    {
        spectrum[(size_t) (2 * bin)] = 0.0f;
        spectrum[(size_t) (2 * bin + 1)] = 0.0f;
    }

    // The inverse transform is not normalised, hence the division by the length.
    fft->inverse (spectrum.data(), output);
    juce::FloatVectorOperations::multiply (output, 1.0f / (float) S, S);
}

namespace
{
/** One channel as a complete 24-bit FLAC stream; empty when the encoder refuses it. */
juce::MemoryBlock encodeFlacChannel (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate)
{
    juce::MemoryBlock mb;
    juce::FlacAudioFormat flac;

    if (!flac.getPossibleBitDepths().contains (24) || buffer.getNumSamples() == 0)
        return mb;

    auto* stream = new juce::MemoryOutputStream (mb, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream, sampleRate, 1, 24, {}, 8));

    // The writer takes over the stream when it is created. On failure there is no writer to own
    // it, so it is deleted here.
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }

    const float* data = buffer.getReadPointer (channel);

    if (!writer->writeFromFloatArrays (&data, 1, buffer.getNumSamples()))
        return {};

    // Destroying the writer finishes the FLAC stream and flushes it into the block, so it has to
    // happen before the block is returned.
    writer.reset();
    return mb;
}
} // namespace

// Stores the buffer and its key range as one child of the bank tree. Unset channel count and
// sample rate, both marked by -1, are filled in on the object itself and stay set afterwards.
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

    const int channels = juce::jmin (numChannelsToWrite, buffer.getNumChannels());
    std::vector<juce::MemoryBlock> blobs;

    if (options.useCompression)
    {
        for (int c = 0; c < channels; ++c)
        {
            auto mb = encodeFlacChannel (buffer, c, sampleRate);

            // A rate the encoder refuses keeps every channel raw: one flag covers them all.
            if (mb.isEmpty() && buffer.getNumSamples() > 0)
            {
                blobs.clear();
                break;
            }

            blobs.push_back (std::move (mb));
        }
    }

    // The flag tells a reader how to decode the data properties, so it is settled after encoding,
    // when it is known whether each channel produced a stream.
    const bool compressed = options.useCompression && (int) blobs.size() == channels;
    v.setProperty ("useCompression", compressed, nullptr);

    for (int c = 0; c < channels; ++c)
    {
        // The first channel is stored as "data" and the second as "data1".
        const juce::Identifier id (c == 0 ? juce::String ("data") : "data" + juce::String (c));

        if (compressed)
            v.setProperty (id, blobs[(size_t) c], nullptr);
        else
            v.setProperty (
                id, juce::MemoryBlock (buffer.getReadPointer (c), (size_t) buffer.getNumSamples() * sizeof (float)),
                nullptr);
    }

    // A ValueTree is a reference to a shared node, so the returned tree is the very child that was
    // added, and changes made to it show up in the bank.
    bankTree.appendChild (v, nullptr);
    return v;
}

// Measuring ---------------------------------------------------------------------------------------

std::vector<float> WavetableResynthesis::autocorrelate (const juce::AudioBuffer<float>& buffer, int channel, int minLag,
                                                        int maxLag, int numSamples)
{
    // Element i of the result belongs to lag minLag + i, and callers add minLag back when they
    // look for peaks. An empty result means there was nothing to correlate.
    if (!juce::isPositiveAndBelow (channel, buffer.getNumChannels()) || minLag > maxLag)
        return {};

    const int n = juce::jlimit (0, buffer.getNumSamples(), numSamples);

    if (n == 0)
        return {};

    const float* x = buffer.getReadPointer (channel);

    double mean = 0.0;

    // The mean is removed first, because a constant offset would correlate with itself at every
    // lag and hide the peaks.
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

    // Silence or a constant signal has no period, and dividing by its energy would only magnify
    // rounding noise.
    if (energy < 1e-10)
        return {};

    std::vector<float> result;
    result.reserve ((size_t) (maxLag - minLag + 1));

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        // The overlap shrinks as the lag grows: 8192 samples at a lag of 2048 leave 6144 pairs.
        // Dividing by the energy of just those two stretches keeps long lags comparable with short
        // ones. A lag that leaves no overlap counts as 0.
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

// Finds the points higher than both neighbours, refines each with a parabola and returns them
// strongest first. The lag offset turns an index into a lag.
std::vector<WavetableResynthesis::Peak> WavetableResynthesis::findPeaks (const std::vector<float>& v, float lagOffset)
{
    std::vector<Peak> peaks;
    const int M = (int) v.size();

    if (M < 3)
        return peaks;

    for (int i = 0; i < M; ++i)
    {
        // The ends take their missing neighbour from the other end of the list, so a maximum on
        // the first or last point is still found.
        const int prev = i == 0 ? M - 1 : i - 1;
        const int next = i == M - 1 ? 0 : i + 1;
        const float y0 = v[(size_t) prev], y1 = v[(size_t) i], y2 = v[(size_t) next];

        // Both comparisons are strict, so a flat top gives no peak.
        if (!(y1 > y0 && y1 > y2))
            continue;

        // The vertex of the parabola through the three points. For heights 0.5, 1 and 0.7, c is
        // -0.8 and d is 0.125, which moves the peak towards the higher neighbour.
        const float c = y0 - 2.0f * y1 + y2;
        const float d = c != 0.0f ? 0.5f * (y0 - y2) / c : 0.0f;

        Peak p;
        p.position = (float) i + lagOffset + d;
        p.height = (next == 0 || prev == 0) ? y1 : y1 - 0.25f * (y0 - y2) * d;
        peaks.push_back (p);
    }

    // The sort is stable, so of two equally high peaks the one with the shorter lag stays in
    // front, and callers that take the front peak get the shorter period.
    std::stable_sort (peaks.begin(), peaks.end(), [] (const Peak& a, const Peak& b) { return a.height > b.height; });
    return peaks;
}

// Drops peaks whose lag is a multiple or a simple fraction of a stronger peak's lag. The input
// must be sorted by height, since a peak is compared only with those kept before it and the
// strongest one therefore survives.
std::vector<WavetableResynthesis::Peak> WavetableResynthesis::filterHarmonics (const std::vector<Peak>& sortedPeaks,
                                                                               float tolerance)
{
    std::vector<Peak> kept;

    // Whole numbers from 0: a peak at a lag within the tolerance of 0 times a stronger one goes
    // too (a half rounds up).
    auto isWhole = [tolerance] (double ratio)
    {
        const double nearest = std::floor (ratio + 0.5);
        return std::abs (ratio - nearest) < tolerance;
    };

    for (const auto& p : sortedPeaks)
    {
        bool harmonic = false;

        for (const auto& q : kept)
        {
            if (p.position <= 0.0f || q.position <= 0.0f)
                continue;

            const double r = (double) p.position / (double) q.position;

            // With a peak kept at 100 and a tolerance of 0.05, one at 203 has the ratio 2.03 and
            // goes, one at 50 goes through the inverse ratio of 2, and one at 150 stays.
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

// Tells whether a file already consists of cycles of a power-of-two length, and returns that
// length, or 0 when the strongest period isn't close to one. The search covers lags from 128 to
// 2048 in the first channel.
int WavetableResynthesis::detectCycleLength (const juce::AudioBuffer<float>& buffer)
{
    constexpr int minLag = 128, maxLag = 2048;
    const auto corr = autocorrelate (buffer, 0, minLag, maxLag, juce::jmin (buffer.getNumSamples(), 8192));
    const auto peaks = filterHarmonics (findPeaks (corr, (float) minLag), 0.05f);

    if (peaks.empty() || peaks.front().position <= 0.0f)
        return 0;

    const double l = std::log2 ((double) peaks.front().position);
    const double a = std::floor (l + 0.5);

    // The limit is in octaves, about 0.2 percent of the length: a lag of 1022 passes as 1024,
    // while 1021 gives 0.
    if (std::abs (a - l) < 0.003)
        return 1 << (int) a;

    return 0;
}

// Measures the period in samples, not a frequency; 0 means that none was found. The pitch detector
// is asked first, and the autocorrelation steps in when its answer is 0 or not finite.
double WavetableResynthesis::detectRootPeriod (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int L = buffer.getNumSamples();

    if (L <= 0 || buffer.getNumChannels() == 0 || !(sampleRate > 0.0))
        return 0.0;

    const float* x = buffer.getReadPointer (0);
    int c = 0;
    float maxAbs = -1.0f;

    // Looks for the loudest sample of the first channel. The comparison is strict, so the earliest
    // of several equal ones is taken.
    for (int k = 0; k < L; ++k)
    {
        if (std::abs (x[k]) > maxAbs)
        {
            maxAbs = std::abs (x[k]);
            c = k;
        }
    }

    // The quarter of the file that leads up to the loudest sample is analysed: with 40000 samples
    // and the peak at 15000, that is 5000 to 15000. A peak too near the start moves the window to
    // 0.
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

// Table sets and the cache blob ---------------------------------------------------------------------

juce::MemoryBlock WavetableTableSet::toCacheBlob() const
{
    // The blob is two 32-bit integers, the magic number and the table count, followed by one FLAC
    // stream of all tables in a row. The inner scope ends the header stream before the second
    // stream appends to the same block.
    juce::MemoryBlock mb;
    {
        juce::MemoryOutputStream header (mb, false);
        header.writeInt ((int) cacheMagic);
        header.writeInt ((int) tables.size());
    }

    // A set without tables is written with a count of 0, which fromCacheBlob refuses.
    if (tables.empty())
        return mb;

    const int L = getTableLength();
    const int channels = juce::jmax (1, tables.front().getNumChannels());
    juce::AudioBuffer<float> all (channels, L * (int) tables.size());

    // A table with fewer channels than the first one repeats its last channel, so the interleaved
    // stream has data for each channel.
    for (size_t j = 0; j < tables.size(); ++j)
        for (int c = 0; c < channels; ++c)
            all.copyFrom (c, (int) j * L, tables[j], juce::jmin (c, tables[j].getNumChannels() - 1), 0,
                          juce::jmin (L, tables[j].getNumSamples()));

    juce::FlacAudioFormat flac;

    if (!flac.getPossibleBitDepths().contains (24))
        return mb;

    // The writer owns the stream, which appends to the blob when the writer is done with it.
    auto* stream = new juce::MemoryOutputStream (mb, true);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        flac.createWriterFor (stream, sampleRate, (unsigned int) channels, 24, {}, 8));

    if (writer == nullptr)
    {
        delete stream;
        return mb;
    }

    writer->writeFromAudioSampleBuffer (all, 0, all.getNumSamples());
    writer.reset();
    return mb;
}

// Rebuilds the set from a blob. Everything is decoded into locals and assigned at the very end, so
// a refused blob leaves the set as it was.
bool WavetableTableSet::fromCacheBlob (const juce::MemoryBlock& blob)
{
    if (blob.getSize() < 8)
        return false;

    juce::MemoryInputStream in (blob, false);

    if ((juce::uint32) in.readInt() != cacheMagic)
        return false;

    const int n = in.readInt();

    if (n <= 0)
        return false;

    juce::FlacAudioFormat flac;
    // The stream reads the blob in place, behind the 8 header bytes, so the blob must outlive the
    // reader. The reader owns the stream, and the format deletes it when no reader can be made.
    auto* flacStream = new juce::MemoryInputStream ((const char*) blob.getData() + 8, blob.getSize() - 8, false);
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (flacStream, true));

    if (reader == nullptr || !(reader->sampleRate > 0.0) || reader->numChannels < 1 || reader->numChannels > 2)
        return false;

    const auto total = reader->lengthInSamples;

    // A count above the samples would cut empty tables; one of 0 or below has nothing to divide by.
    if (total <= 0 || total > (juce::int64) WavetableResynthesisOptions::maxNumCycles * (1 << RealFft::maxOrder) ||
        n > total)
        return false;

    juce::AudioBuffer<float> all ((int) reader->numChannels, (int) total);

    if (!reader->read (&all, 0, (int) total, 0, true, true))
        return false;

    // The blob has no field for the table length; it follows from the total and the count, so all
    // tables must have been written with one length. 131072 samples in 64 tables give 2048 each.
    const int L = (int) (total / n);
    std::vector<juce::AudioBuffer<float>> newTables;

    for (int j = 0; j < n; ++j)
    {
        juce::AudioBuffer<float> t (all.getNumChannels(), L);

        for (int c = 0; c < all.getNumChannels(); ++c)
            t.copyFrom (c, 0, all, c, j * L, L);

        newTables.push_back (std::move (t));
    }

    sampleRate = reader->sampleRate;
    numChannels = (int) reader->numChannels;
    tables = std::move (newTables);
    return true;
}

// A single gain for all tables brings the highest peak to 1 and keeps the level differences
// between the tables. Silence or a peak that isn't finite leaves the set unchanged.
void WavetableTableSet::normalise()
{
    float peak = 0.0f;

    for (const auto& t : tables)
        for (int c = 0; c < t.getNumChannels(); ++c)
            peak = juce::jmax (peak, t.getMagnitude (c, 0, t.getNumSamples()));

    if (!(peak > 0.0f) || !std::isfinite (peak))
        return;

    for (auto& t : tables)
        t.applyGain (1.0f / peak);
}

// Resynthesis ---------------------------------------------------------------------------------------

WavetableResynthesis::Sizes WavetableResynthesis::getSizes (const juce::AudioBuffer<float>& buffer, double period,
                                                            int periodsPerWindow)
{
    Sizes s;

    // Written as a negated comparison so that a NaN period is caught as well.
    if (!(period > 0.0))
        return s;

    const double ratio = buffer.getNumSamples() / period;
    // The count is the power of two nearest on a logarithmic scale to the number of periods in the
    // source: 48000 samples with a period of 100 hold 480, which becomes 512. The exponent limit
    // of 9 makes 512 the largest count.
    const int e = ratio > 0.0 ? (int) std::floor (std::log2 (ratio) + 0.5) : 0;
    s.tableCount = juce::jlimit (1, WavetableResynthesisOptions::maxNumCycles, 1 << juce::jlimit (0, 9, e));

    // The FFT size is the smallest power of two that holds the window: four periods of 109.09
    // samples make 436, so 512.
    const int w = juce::jmax (1, (int) (juce::jmax (1, periodsPerWindow) * period));
    s.fftSize = 1;

    while (s.fftSize < w)
        s.fftSize <<= 1;

    return s;
}

// Cuts a source whose cycles already have the right length, without any resampling. Tables are
// appended to those in the list, and channels beyond the second are left out.
juce::Result WavetableResynthesis::splitIntoCycles (const juce::AudioBuffer<float>& buffer, int cycleLength,
                                                    std::vector<juce::AudioBuffer<float>>& tables)
{
    if (cycleLength <= 0 || buffer.getNumSamples() % cycleLength != 0)
        return juce::Result::fail ("ERROR: Sample length is not multiple of cycle size. You probably need to use a "
                                   "resynthesis mode instead.");

    const int channels = juce::jlimit (1, 2, buffer.getNumChannels());
    const int q = buffer.getNumSamples() / cycleLength;

    for (int j = 0; j < q; ++j)
    {
        juce::AudioBuffer<float> t (channels, cycleLength);

        for (int c = 0; c < channels; ++c)
            t.copyFrom (c, 0, buffer, c, j * cycleLength, cycleLength);

        tables.push_back (std::move (t));
    }

    return juce::Result::ok();
}

namespace
{
/** The first upward zero crossing within a period after x (wrapping at the end), or x. */
int findUpwardZeroCrossing (const float* s, int length, int x, int period)
{
    for (int j = 0; j <= period; ++j)
    {
        const int a = (x + j) % length, b = (x + j + 1) % length;

        if (s[a] <= 0.0f && s[b] > 0.0f)
            return a;
    }

    return x;
}
} // namespace

// Appends one table per step through the source. The set should arrive empty, because the table
// made while it is empty supplies the reference phases and offsets for the later ones.
juce::Result WavetableResynthesis::resynthesise (const juce::AudioBuffer<float>& source, double sampleRate,
                                                 const WavetableResynthesisOptions& o, WavetableTableSet& set,
                                                 const Reporter& reporter)
{
    const auto setStatus = [&] (const juce::String& text)
    {
        if (reporter.status)
            reporter.status (text + reporter.sourceName);
    };
    const auto setProgress = [&] (double p)
    {
        if (reporter.progress)
            reporter.progress (p);
    };

    double P = 0.0;

    // A given root note takes the place of pitch detection; -1 asks for detection.
    if (o.rootNote != -1)
        P = sampleRate / (440.0 * std::pow (2.0, (o.rootNote - 69) / 12.0));

    if (!(P > 0.0) || o.rootNote == -1)
        P = detectRootPeriod (source, sampleRate);

    if (!(P > 0.0) || !std::isfinite (P))
        return juce::Result::fail ("Cannot detect root pitch of this sample");

    juce::AudioBuffer<float> analysis;

    if (o.removeNoise && !o.useLoris)
    {
        setStatus ("Remove Noise for ");
        SpectralAnalysisBuffer denoiser (o.denoiseSettings, sampleRate);
        denoiser.pushBlock (source);
        const auto& tonal = denoiser.getResult (0);
        analysis.setSize (source.getNumChannels(), source.getNumSamples());

        for (int c = 0; c < source.getNumChannels(); ++c)
            analysis.copyFrom (c, 0, tonal, juce::jmin (c, tonal.getNumChannels() - 1), 0,
                               juce::jmin (source.getNumSamples(), tonal.getNumSamples()));
    }
    else
        analysis.makeCopyOf (source);

    const int k = juce::jmax (1, o.cycleMultiplier);
    auto sizes = getSizes (analysis, P, k);

    // The count is rounded up again here, as options needn't have come through fromJSON. The FFT
    // size stays as measured.
    if (o.numCycles != -1)
    {
        int n = 1;

        while (n < o.numCycles && n < WavetableResynthesisOptions::maxNumCycles)
            n <<= 1;

        sizes.tableCount = n;
    }

    const int fftSize1 = getSizes (analysis, P, 1).fftSize;

    // A root note far below the audible range gives a period the FFT cannot take (and work
    // buffers of that size); one of a sample or two leaves nothing to analyse.
    if (sizes.fftSize > (1 << RealFft::maxOrder) || fftSize1 < 2)
        return juce::Result::fail ("Cannot detect root pitch of this sample");

    // The second object analyses windows of one cycle, which follow a fast attack more closely
    // than windows of k cycles. Each object keeps its own reference phases.
    ResynthInfo main (analysis, sizes.tableCount, sizes.fftSize);
    main.cyclesPerWindow = k;
    ResynthInfo transientInfo (analysis, sizes.tableCount, fftSize1);
    transientInfo.cyclesPerWindow = 1;

    setStatus ("Resynthesising ");
    setProgress (0.0);

    const int L = analysis.getNumSamples();
    const int N = sizes.fftSize;
    const int channels = juce::jmin (2, analysis.getNumChannels());
    const int periodInt = juce::roundToInt (P);

    for (int v = 0; v < sizes.tableCount; ++v)
    {
        main.progress = (double) v / sizes.tableCount;
        setProgress (main.progress);

        // The product is formed in 64 bits, since a long source times the table index can exceed
        // an int. With 10000 samples, 4 tables and N = 4096, the starts are 0, 2500, 5000 and
        // 7500, and the last is pulled back to 5904 so that a full window fits.
        int X = (int) ((juce::int64) v * L / sizes.tableCount);

        if (L - X < N)
            X = L - N;

        // A source shorter than one window adds no table, and the result is still ok.
        if (X < 0)
            break;

        const bool transient = o.useTransientMode && v < 4;
        // The plain window has to be in the work buffer before refinePeriod, which correlates it.
        // resampleWindow then overwrites it.
        main.copyWindow (analysis, X);

        if (transient)
            transientInfo.copyWindow (analysis, X);

        for (int i = 0; i < channels; ++i)
        {
            const float* s = analysis.getReadPointer (i);
            const int Y = findUpwardZeroCrossing (s, L, X, periodInt);
            const double W = main.refinePeriod (i, P);

            // When the aligned start leaves less than a full window, this channel and the ones
            // after it keep the plain window that copyWindow stored.
            if (L < Y + N)
                break;

            main.resampleWindow (analysis, i, Y, W);

            if (transient)
            {
                const double W1 = transientInfo.refinePeriod (i, P);
                transientInfo.resampleWindow (analysis, i, Y, W1);
            }
        }

        // Read once before the new table is added, so both objects treat the same table as the
        // first.
        const bool first = set.tables.empty();
        main.resynthesise (first, o.phaseMode);
        main.alignStaticPhase (first, o.phaseMode);

        if (transient)
        {
            transientInfo.resynthesise (first, o.phaseMode);
            transientInfo.alignStaticPhase (first, o.phaseMode);
            // The one-cycle table is shorter, so each of its samples is held k times. With a
            // period of 109.09 and k = 4 it has 128 samples, and repeating each four times fills
            // the 512 of the main table. Writing into the main work buffer lets takeTable below
            // pick up the result.
            const auto T = transientInfo.takeTable();
            const int n = juce::jmin (N, fftSize1 * k);

            for (int c = 0; c < channels; ++c)
            {
                auto* w = main.workBuffer.getWritePointer (c);
                const auto* t = T.getReadPointer (c);

                for (int idx = 0; idx < n; ++idx)
                    w[idx] = t[idx / k];
            }
        }

        set.tables.push_back (main.takeTable());
    }

    return juce::Result::ok();
}

// The work buffer is twice the FFT size because resampleWindow fills two windows. The size must be
// a power of two of at least 2 for the logarithm to give its exact order, and the spectrum holds
// fftSize / 2 + 1 complex bins as pairs of floats.
ResynthInfo::ResynthInfo (const juce::AudioBuffer<float>& source, int numTables, int size)
    : tableCount (numTables), fftSize (size), sourceLength (source.getNumSamples())
{
    const int channels = juce::jmax (1, source.getNumChannels());
    workBuffer.setSize (channels, 2 * fftSize);
    magnitudes.setSize (channels, fftSize);
    phases.setSize (channels, fftSize);
    referencePhases.setSize (channels, fftSize);
    workBuffer.clear();
    magnitudes.clear();
    phases.clear();
    referencePhases.clear();

    fft = RealFft::create ((int) std::log2 ((double) fftSize), RealFft::Implementation::fftw);
    spectrum.resize ((size_t) fftSize + 2);
}

void ResynthInfo::copyWindow (const juce::AudioBuffer<float>& source, int start)
{
    const int n = juce::jmin (fftSize, source.getNumSamples() - start);

    for (int c = 0; c < workBuffer.getNumChannels() && c < source.getNumChannels(); ++c)
    {
        // The whole buffer is cleared first, so a window cut short by the end of the source is
        // followed by silence and not by the previous table.
        workBuffer.clear (c, 0, workBuffer.getNumSamples());

        if (n > 0 && start >= 0)
            workBuffer.copyFrom (c, 0, source, c, start, n);
    }
}

// Looks for the strongest correlation within 20 percent of the expected period. The result is the
// length of the whole window, not of one period: a refined period of 110 with four cycles per
// window returns 440. Without a usable peak the given period is used.
double ResynthInfo::refinePeriod (int channel, double period) const
{
    const int n = juce::jmin (workBuffer.getNumSamples(), fftSize);
    double refined = period;

    if (n > 2)
    {
        // A period of 109.09 is searched from lag 87 to 131, with the upper end held within the
        // window.
        const int minLag = juce::roundToInt (0.8 * period);
        const int maxLag = juce::roundToInt (juce::jmin (1.2 * period, (double) fftSize));

        // Correlate only the window that was copied in.
        float* channelData[] = { const_cast<float*> (workBuffer.getReadPointer (channel)) };
        const juce::AudioBuffer<float> window (channelData, 1, n);
        const auto corr = WavetableResynthesis::autocorrelate (window, 0, minLag, maxLag, n);

        if (!corr.empty())
        {
            auto peaks =
                WavetableResynthesis::filterHarmonics (WavetableResynthesis::findPeaks (corr, (float) minLag), 0.05f);

            if (peaks.size() > 5)
                peaks.resize (5);

            if (!peaks.empty())
                refined = peaks.front().position;
        }
    }

    return cyclesPerWindow * refined;
}

// Stretches the window so that its cycles fill the FFT size exactly. Harmonic h then falls on bin
// h * cyclesPerWindow without leaking into its neighbours, which resynthesise depends on.
void ResynthInfo::resampleWindow (const juce::AudioBuffer<float>& source, int channel, int start, double windowLength)
{
    const int L = source.getNumSamples();

    if (!juce::isPositiveAndBelow (channel, source.getNumChannels()) || L == 0)
        return;

    // Source samples per output sample: a window of 440 in 512 points gives about 0.859, so the
    // two windows written here span 880 source samples.
    const double e = windowLength / fftSize;
    const int n = 2 * fftSize;

    // Reads stay inside the source: a short source moves the start back and holds its last
    // sample rather than reading past the end.
    const int s0 = juce::jmax (0, juce::jmin (start, L - juce::roundToInt (n * e)));
    const float* src = source.getReadPointer (channel);
    float* w = workBuffer.getWritePointer (channel);
    workBuffer.clear (channel, 0, n);

    for (int k = 0; k < n; ++k)
    {
        // The position is computed from k each time rather than summed up, so rounding errors
        // don't accumulate over the window.
        const double p = k * e;
        const int i0 = (int) p;
        const double f = p - i0;
        const int a = juce::jmin (L - 1, s0 + i0), b = juce::jmin (L - 1, s0 + i0 + 1);
        w[k] = (float) ((1.0 - f) * src[a] + f * src[b]);
    }
}

// Replaces the window with one cycle built from its harmonics. It transforms the window, moves
// every k-th bin down to the harmonic's own number, sets the phases by mode and transforms back.
// Without an FFT the work buffer stays as it is.
void ResynthInfo::resynthesise (bool isFirstTable, int phaseMode)
{
    if (fft == nullptr)
        return;

    const int k = juce::jmax (1, cyclesPerWindow);
    // The number of harmonics below half the sample rate: 512 points with four cycles give 64,
    // read from bins 0, 4, 8 up to 252.
    const int H = fftSize / (2 * k);
    const int numBins = fftSize / 2 + 1;
    constexpr double pi = juce::MathConstants<double>::pi;

    for (int ch = 0; ch < workBuffer.getNumChannels(); ++ch)
    {
        auto* mag = magnitudes.getWritePointer (ch);
        auto* ph = phases.getWritePointer (ch);
        auto* ref = referencePhases.getWritePointer (ch);

        fft->forward (workBuffer.getReadPointer (ch), spectrum.data());

        // The bins above the half are the mirror of those below it.
        for (int b = 0; b < fftSize; ++b)
        {
            const int m = b < numBins ? b : fftSize - b;
            const float re = spectrum[(size_t) (2 * m)];
            const float im = b < numBins ? spectrum[(size_t) (2 * m + 1)] : -spectrum[(size_t) (2 * m + 1)];
            mag[b] = std::sqrt (re * re + im * im);
            ph[b] = std::atan2 (im, re);
        }

        // Removes the constant offset of the cycle.
        mag[0] = 0.0f;

        // The fundamental's phase distance from the first table. It has to be taken before the
        // loop below, which overwrites the phases in place.
        const double c = (phaseMode == WavetableResynthesisOptions::DynamicPhase && !isFirstTable)
                             ? (double) ref[1] - (double) ph[juce::jmin (k, fftSize - 1)]
                             : 0.0;

        for (int j = 0; j < H; ++j)
        {
            // Working in place is possible because j * k is never below j, so a bin is read before
            // the loop writes over it.
            mag[j] = mag[j * k];

            switch (phaseMode)
            {
            case WavetableResynthesisOptions::DynamicPhase:
            {
                double x = ph[j * k];

                if (j > 0)
                {
                    // Shifting harmonic j by j times the fundamental's shift moves the whole cycle
                    // in time and keeps its shape. With c = 0.3 the third harmonic turns by 0.9.
                    // The steps around fmod bring the angle back to between -pi and pi.
                    x = std::fmod (x + j * c + pi, 2.0 * pi);

                    if (x < 0.0)
                        x += 2.0 * pi;

                    x -= pi;
                }

                ph[j] = (float) x;
                break;
            }
            case WavetableResynthesisOptions::StaticPhase:
                // Later tables take the first table's phases and differ from it in their
                // magnitudes alone, so neighbouring tables don't cancel each other when blended.
                ph[j] = isFirstTable ? ph[j * k] : ref[j];
                break;
            case WavetableResynthesisOptions::ZeroPhase:
                ph[j] = 0.0f;
                break;
            default:
                break;
            }
        }

        // Stored after the loop, so entry j is the phase of harmonic j and not of the original
        // bin.
        if (isFirstTable)
            std::copy (ph, ph + fftSize, ref);

        // These entries still hold the original bins, which would otherwise sound as extra
        // partials in the new cycle.
        for (int j = H; j < fftSize; ++j)
        {
            mag[j] = 0.0f;
            ph[j] = 0.0f;
        }

        for (int b = 0; b < numBins; ++b)
        {
            spectrum[(size_t) (2 * b)] = mag[b] * std::cos (ph[b]);
            // The lowest and the highest bin of a real signal have no imaginary part.
            spectrum[(size_t) (2 * b + 1)] = b == 0 || b == fftSize / 2 ? 0.0f : mag[b] * std::sin (ph[b]);
        }

        auto* w = workBuffer.getWritePointer (ch);
        fft->inverse (spectrum.data(), w);
        juce::FloatVectorOperations::multiply (w, 1.0f / (float) fftSize, fftSize);
    }
}

// Turns each table so that the cycle starts at a rising zero crossing. The offset is found in the
// first table and reused for the later ones: they share its phases, and an offset of their own
// would shift them against each other. It must run after resynthesise, once per table.
void ResynthInfo::alignStaticPhase (bool isFirstTable, int phaseMode)
{
    if (phaseMode != WavetableResynthesisOptions::StaticPhase)
        return;

    for (int ch = 0; ch < juce::jmin (2, workBuffer.getNumChannels()); ++ch)
    {
        auto* s = workBuffer.getWritePointer (ch);

        if (isFirstTable)
        {
            int d = 0;

            for (int j = 0; j < fftSize; ++j)
            {
                if (s[j] <= 0.0f && s[j + 1] > 0.0f)
                {
                    d = j;
                    break;
                }
            }

            zeroCrossingOffsets[ch] = d;
        }

        const int d = zeroCrossingOffsets[ch];

        // With an offset of 3, sample 3 becomes sample 0 and the first three samples move to the
        // end of the cycle. Only the first fftSize samples take part, as they hold the finished
        // cycle.
        if (d != 0 && d != fftSize)
            std::rotate (s, s + d, s + fftSize);
    }
}

// Copies the first half of the work buffer, which is the finished cycle. Being a copy, the table
// stays valid when the next window overwrites the buffer.
juce::AudioBuffer<float> ResynthInfo::takeTable() const
{
    juce::AudioBuffer<float> t (workBuffer.getNumChannels(), fftSize);

    for (int c = 0; c < t.getNumChannels(); ++c)
        t.copyFrom (c, 0, workBuffer, c, 0, fftSize);

    return t;
}

} // namespace vezu
