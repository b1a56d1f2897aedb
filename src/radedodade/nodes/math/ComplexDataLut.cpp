#include "radedodade/nodes/math/ComplexDataLut.h"

#include "radedodade/core/WrapperNode.h"

#include <thread>

namespace radedodade::math
{

template <int N> juce::Identifier complex_data_lut<N>::getNodeTypeId()
{
    static const juce::Identifier nodeId (N == 512 ? "table" : "pack");
    return nodeId;
}

template <int N> const char* complex_data_lut<N>::getDescription()
{
    return N == 512 ? "Processes the signal with the table as LUT function"
                    : "Processes the signal with the slider pack as LUT function";
}

template <int N> complex_data_lut<N>::complex_data_lut() : slot (*this, 0) {}

template <int N> complex_data_lut<N>::~complex_data_lut() = default;

template <int N> void complex_data_lut<N>::initialise (NodeBase* node)
{
    if (auto* w = dynamic_cast<WrapperNode*> (node))
        w->extraComponentOffset = reinterpret_cast<uint8_t*> (&slot) - reinterpret_cast<uint8_t*> (this);

    slot.initialise (node);
}

template <int N> void complex_data_lut<N>::setExternalData (const diza::ExternalData& d, int)
{
    externalData = d;
    d.referBlockTo (values, 0);
    handOvers.fetch_add (1);

    // A block that could not take the read lock may still read the previous values: they stay
    // alive (the caller frees them after this returns) until that block is done.
    while (blocksInProgress.load() != 0)
        std::this_thread::yield();
}

template <int N> float complex_data_lut<N>::lookupIn (const float* v, int numValues, float x) noexcept
{
    // The table always spans 512 steps; never past the values there are.
    const int n = N > 0 ? N : numValues;
    const int m = juce::jmin (juce::jmax (n, 1), numValues) - 1;

    // Beyond -1 and n + 1 the ends are reached anyway; this keeps the cast defined (NaN: start).
    float f = (float) n * x;
    f = f > -1.0f ? (f < (float) n + 1.0f ? f : (float) n + 1.0f) : -1.0f;

    const int i = (int) f;
    const int i0 = juce::jlimit (0, m, i);
    const int i1 = juce::jlimit (0, m, i + 1);
    return v[i0] + (v[i1] - v[i0]) * (f - (float) i);
}

template <int N> float complex_data_lut<N>::lookup (float x) const noexcept
{
    return lookupIn (values.blockData(), values.blockSize(), x);
}

template <int N> template <typename F> void complex_data_lut<N>::withValues (float firstSample, F&& f) noexcept
{
    auto* obj = externalData.obj;

    if (obj == nullptr)
    {
        if (values.blockSize() > 0)
            f (values.blockData(), values.blockSize());

        return;
    }

    // Counted before the lock is tried, so that a hand-over meanwhile waits for this block.
    blocksInProgress.fetch_add (1);

    {
        auto& lock = obj->getDataLock();
        const vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

        // The lock is only tried, and the lookup runs either way: while a writer holds it (a
        // table changing its values in place, a slider pack swapping its buffer) the values of
        // the last readable block are still there, so no block passes unshaped. Only when new
        // values were handed over meanwhile are the old ones left alone.
        if (sl.holdsLock() || !lock.isEnabled() || lock.writeAccessIsLockedByCurrentThread())
            lastRead = { values.blockData(), values.blockSize(), obj, handOvers.load() };
        else if (lastRead.handOver != handOvers.load())
            lastRead = {};

        if (lastRead.size > 0)
        {
            const int numValues = lastRead.size;
            const float position = N > 0
                                       ? juce::jlimit (0.0f, 1.0f, firstSample)
                                       : juce::jlimit (0.0f, (float) (numValues - 1), (float) numValues * firstSample);
            f (lastRead.data, numValues);
            lastRead.obj->setDisplayPosition (std::isfinite (position) ? position : 0.0f);
        }
    }

    blocksInProgress.fetch_sub (1);
}

template <int N> void complex_data_lut<N>::process (ProcessDataDyn& data) noexcept
{
    if (data.numChannels == 0 || data.numSamples == 0)
        return;

    withValues (data.channels[0][0],
                [&] (const float* v, int n)
                {
                    for (int c = 0; c < data.numChannels; ++c)
                        for (int i = 0; i < data.numSamples; ++i)
                            data.channels[c][i] = lookupIn (v, n, data.channels[c][i]);
                });
}

template <int N> void complex_data_lut<N>::processFrame (MonoFrame& frame) noexcept
{
    withValues (frame[0], [&] (const float* v, int n) { frame[0] = lookupIn (v, n, frame[0]); });
}

template <int N> void complex_data_lut<N>::processFrame (StereoFrame& frame) noexcept
{
    withValues (frame[0],
                [&] (const float* v, int n)
                {
                    frame[0] = lookupIn (v, n, frame[0]);
                    frame[1] = lookupIn (v, n, frame[1]);
                });
}

template class complex_data_lut<512>;
template class complex_data_lut<0>;

} // namespace radedodade::math
