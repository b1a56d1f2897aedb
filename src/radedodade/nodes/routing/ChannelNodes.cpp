/*
 * Moves a run of channels inside a block or a single frame and silences the ones outside the run.
 * Both render paths go through select, which knows only how to copy and clear a channel by number;
 * process passes lambdas for whole sample blocks and processValues passes ones for single values.
 * The setters keep the settings in relaxed atomics, and a render call loads them once on entry, so
 * a change takes effect with the next block or frame.
 */
#include "radedodade/nodes/routing/ChannelNodes.h"

#include <algorithm>
#include <cmath>

namespace radedodade::routing
{

namespace
{
int roundToChannel (double v) noexcept
{
    // NaN and both infinities give 0, and they are sorted out before the cast because converting
    // them to int is undefined. Finite values are clamped: 2.5 gives 2, 20 gives 16.
    const double r = std::nearbyint (v);
    return std::isfinite (r) ? (int) juce::jlimit (0.0, 16.0, r) : 0;
}

/** The moves and clears of a selector over anything that reads and writes whole channels. */
template <typename Copy, typename Clear>
void select (int numChannels, int index, int count, bool toOutput, bool clear, Copy&& copy, Clear&& clearChannel)
{
    if (index != 0)
    {
        // Cuts the run at the last channel; an index past the end makes m negative and nothing
        // moves. With 4 channels, index 3 and count 2, m is 1 and only channel 3 goes to the
        // front.
        const int m = juce::jmin (count, numChannels - index);

        // Ascending: with "SelectOutput" the data that lands on a channel moves on with it.
        for (int k = 0; k < m; ++k)
        {
            if (toOutput)
                copy (k, k + index);
            else
                copy (k + index, k);
        }
    }

    if (!clear)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        // With output selected, index 1 and count 2 on 4 channels, channels 1 and 2 stay while 0
        // and 3 are silenced. This also runs for index 0, where nothing had to move.
        const bool keep = toOutput ? (c >= index && c < index + count) : c < count;

        if (!keep)
            clearChannel (c);
    }
}
} // namespace

template <int NV> juce::Identifier selector<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("selector");
    return id;
}

template <int NV> void selector<NV>::process (ProcessDataDyn& d) noexcept
{
    const int n = d.numSamples;

    select (
        d.numChannels, getChannelIndex(), getNumChannelsToMove(), selectOutput.load (std::memory_order_relaxed),
        clearOthers.load (std::memory_order_relaxed),
        [&d, n] (int from, int to) { std::copy (d.channels[from], d.channels[from] + n, d.channels[to]); },
        [&d, n] (int c) { std::fill (d.channels[c], d.channels[c] + n, 0.0f); });
}

template <int NV> void selector<NV>::processValues (float* values, int count) noexcept
{
    select (
        count, getChannelIndex(), getNumChannelsToMove(), selectOutput.load (std::memory_order_relaxed),
        clearOthers.load (std::memory_order_relaxed), [values] (int from, int to) { values[to] = values[from]; },
        [values] (int c) { values[c] = 0.0f; });
}

template <int NV> void selector<NV>::setChannelIndex (double v) noexcept
{
    const int index = roundToChannel (v);
    channelIndex.forEachAddressed ([index] (std::atomic<int>& i) { i.store (index, std::memory_order_relaxed); });
}

template <int NV> void selector<NV>::setNumChannels (double v) noexcept
{
    numChannels.store (roundToChannel (v), std::memory_order_relaxed);
}

template <int NV> void selector<NV>::createParameters (ParameterDataList& list)
{
    auto onOff = [] (ParameterData d)
    {
        d.valueNames = { "Disabled", "Enabled" };
        return d;
    };

    list.add (createParameterData<&selector::setChannelIndex> (*this, 0, "ChannelIndex",
                                                               ParameterRange (0.0, 16.0, 1.0), 0.0));
    list.add (
        createParameterData<&selector::setNumChannels> (*this, 1, "NumChannels", ParameterRange (1.0, 16.0, 1.0), 1.0));
    list.add (onOff (createParameterData<&selector::setSelectOutput> (*this, 2, "SelectOutput",
                                                                      ParameterRange (0.0, 1.0, 1.0), 0.0)));
    list.add (onOff (createParameterData<&selector::setClearOtherChannels> (*this, 3, "ClearOtherChannels",
                                                                            ParameterRange (0.0, 1.0, 1.0), 1.0)));
}

template class selector<1>;
template class selector<256>;

} // namespace radedodade::routing
