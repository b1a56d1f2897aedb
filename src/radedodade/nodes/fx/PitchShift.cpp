#include "radedodade/nodes/fx/PitchShift.h"

#include "runtime/realtime/BlockSplitter.h"

#include <cmath>

namespace radedodade::fx
{

template <int NV> juce::Identifier pitch_shift<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("pitch_shift");
    return id;
}

template <int NV> pitch_shift<NV>::pitch_shift() : polyphonic_base (getNodeTypeId()) {}

template <int NV> bool pitch_shift<NV>::isPrepared() const noexcept
{
    return channelSize > 0 && numStretchChannels > 0 && lastSpecs.sampleRate > 0.0 && lastSpecs.blockSize > 0;
}

template <int NV> void pitch_shift<NV>::prepare (PrepareSpecs specs)
{
    lastSpecs = specs;
    states.prepare (specs.voiceIndex);
    numStretchChannels = juce::jlimit (0, 2, specs.numChannels);

    if (specs.blockSize <= 0 || specs.sampleRate <= 0.0 || numStretchChannels == 0)
    {
        channelSize = 0;
        return;
    }

    // At the smallest ratio a block of n samples resamples into 4 n (+ 1 for the fraction).
    const int needed = (int) std::ceil ((double) specs.blockSize / minRatio) + 1;

    if (needed > channelSize)
    {
        channelSize = needed;
        workBuffer.assign ((size_t) (2 * channelSize + specs.blockSize), 0.0f);
    }

    const double r = juce::jlimit (minRatio, maxRatio, freqRatio.load());

    for (auto& s : states)
    {
        s.stretcher.configure (numStretchChannels, specs.sampleRate);
        s.stretcher.setResampleBuffer (1.0, nullptr, 0);
        s.ratio.store (r);
    }

    reset();
}

template <int NV> void pitch_shift<NV>::reset()
{
    states.forEachAddressed (
        [] (State& s)
        {
            s.stretcher.reset();
            s.position = 0.0;
            s.lastSamples[0] = s.lastSamples[1] = 0.0f;
        });
}

template <int NV> void pitch_shift<NV>::setFreqRatio (double v)
{
    if (v == 0.0 || !std::isfinite (v))
        return;

    freqRatio.store (v);

    if (!isPrepared())
        return;

    const double r = juce::jlimit (minRatio, maxRatio, v);
    states.forEachAddressed ([r] (State& s) { s.ratio.store (r); });
}

template <int NV>
int pitch_shift<NV>::resample (const float* x, int n, double r, double p, float last, float* out) noexcept
{
    // Output i interpolates at p + i r, one sample behind: between x[k - 1] and x[k]. The count
    // is the reads that fall inside the block, ceil ((n - p) / r): ceil (n / r - p) would read
    // past x[n - 1] for a ratio below 1 whenever p is not 0.
    int m = 0;

    for (double a = p; a < (double) n; a = p + (double) ++m * r)
    {
        const int k = (int) a;
        const float f = (float) (a - (double) k);
        const float previous = k > 0 ? x[k - 1] : last;
        out[m] = f * x[k] + (1.0f - f) * previous;
    }

    return m;
}

template <int NV> void pitch_shift<NV>::processChunk (State& s, float* const* channels, int numChannels, int n) noexcept
{
    const double r = s.ratio.load (std::memory_order_relaxed);
    float* resampled[2] = { workBuffer.data(), workBuffer.data() + channelSize };
    int m = 0;

    for (int c = 0; c < numChannels; ++c)
    {
        m = resample (channels[c], n, r, s.position, s.lastSamples[c], resampled[c]);
        s.lastSamples[c] = channels[c][n - 1];
    }

    // The next block goes on where this one's reads ended: keeping only the fraction of the
    // last read position would drop (or repeat) whole input samples at every block's end, a
    // jump in the shifted signal each block for a ratio above 1.
    s.position = s.position + (double) m * r - (double) n;

    // A stretcher of two channels given one: the second hears the first and writes aside.
    float* outputs[2] = { channels[0], numChannels > 1 ? channels[1] : workBuffer.data() + 2 * channelSize };

    if (numChannels < numStretchChannels)
        resampled[1] = resampled[0];

    const float* inputs[2] = { resampled[0], resampled[1] };

    // While a reset or a configure holds the stretcher, the block keeps its input: the
    // stretcher's own skip would clear it. The lock is re-entrant, so process takes it again.
    const juce::ScopedTryLock stretcherFree (s.stretcher.getLock());

    if (stretcherFree.isLocked())
        s.stretcher.process (inputs, m, outputs, n);
}

template <int NV> void pitch_shift<NV>::process (ProcessDataDyn& d) noexcept
{
    if (!isPrepared() || d.numChannels <= 0 || d.numSamples <= 0 || d.channels == nullptr)
        return;

    auto& s = states.getCurrent();
    const int numChannels = juce::jmin (2, d.numChannels, numStretchChannels);
    float* channels[2] = { d.channels[0], numChannels > 1 ? d.channels[1] : nullptr };

    // A block longer than the prepared one runs in pieces the work buffer holds.
    vezu::BlockSplitter::forEachPiece (
        d.numSamples, lastSpecs.blockSize,
        [&] (int start, int n)
        {
            float* chunk[2] = { channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr };
            processChunk (s, chunk, numChannels, n);
        });
}

template <int NV> void pitch_shift<NV>::createParameters (ParameterDataList& list)
{
    ParameterRange range (minRatio, maxRatio);
    range.setSkewForCentre (1.0);
    list.add (createParameterData<&pitch_shift::setFreqRatio> (*this, 0, "FreqRatio", range, 1.0));
}

template class pitch_shift<1>;
template class pitch_shift<256>;

} // namespace radedodade::fx
