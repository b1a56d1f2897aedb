/*
 * Carries audio from a send to its receives through a ring per voice that is one block long.
 * prepareBlocks sizes the rings and has to run first; then writeBlock fills the current voice's
 * ring and addBlock mixes it into the reader's block. Both positions start at 0 and advance by the
 * samples processed, so whichever side runs first decides if the reader hears this block or the
 * previous one. Frames skip the ring and use one stored value per channel.
 */
#include "radedodade/routing/RoutingBases.h"

#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace radedodade
{
namespace cable
{

template <int NV, int MC> void block_base<NV, MC>::connect (routing::receive_base& r)
{
    // A receive of another voice count would read every one of its voices from one ring
    // position of ours (or one of our voices' rings from each of its voices): wrong audio.
    if (r.numVoices == NV)
        r.setSource (this);
}

template <int NV, int MC> void block_base<NV, MC>::disconnect (routing::receive_base& r)
{
    // Only from this cable: a receive that another send took over keeps that connection.
    if (r.getSource() == this)
        r.setSource (r.getIdleCable());
}

template <int NV, int MC> void block_base<NV, MC>::prepareBlocks (const PrepareSpecs& specs)
{
    voices.prepare (specs.voiceIndex);

    const int numChannels = juce::jlimit (0, MC, specs.numChannels);
    const int blockSize = juce::jmax (0, specs.blockSize);
    // One allocation holds the channels back to back: 2 channels of 512 samples need 1024 floats,
    // and channel 1 starts at index 512.
    const auto needed = (size_t) numChannels * (size_t) blockSize;

    voices.forEachAddressed (
        [&] (Voice& v)
        {
            if (v.capacity < needed)
            {
                v.buffer.free();
                v.buffer.calloc (needed);
                v.capacity = needed;
            }

            // Channels beyond the prepared count become null, so the read and write loops must
            // stay below numPreparedChannels.
            for (int k = 0; k < MC; ++k)
                v.channels[(size_t) k] = k < numChannels ? v.buffer.get() + (size_t) k * (size_t) blockSize : nullptr;

            // Length 0 makes writeBlock and addBlock return early when there is nothing to carry.
            v.length = numChannels > 0 ? blockSize : 0;
            v.writePosition = v.readPosition = 0;
        });

    numPreparedChannels = numChannels;
}

template <int NV, int MC> void block_base<NV, MC>::resetBlocks() noexcept
{
    voices.forEachAddressed (
        [] (Voice& v)
        {
            // Clears the whole capacity, not just the part in use, so a later prepare that reuses
            // the buffer with a larger layout finds no old samples.
            if (v.capacity > 0)
                std::fill (v.buffer.get(), v.buffer.get() + v.capacity, 0.0f);

            v.frame.fill (0.0f);
            v.writePosition = v.readPosition = 0;
        });
}

template <int NV, int MC> void block_base<NV, MC>::writeBlock (const ProcessDataDyn& d) noexcept
{
    auto& v = voices.getCurrent();
    const int L = v.length;

    // With a length of 0 the loop below would copy 0 samples per turn and not end.
    if (L <= 0)
        return;

    const int numChannels = juce::jmin (d.numChannels, numPreparedChannels);
    int remaining = d.numSamples, offset = 0;

    while (remaining > 0)
    {
        // Copies up to the ring's end, then wraps: with length 512, position 384 and 256 samples,
        // it writes 128 at 384 and 128 at 0.
        const int k = juce::jmin (L - v.writePosition, remaining);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::copy (v.channels[(size_t) c] + v.writePosition, d.channels[c] + offset, k);

        v.writePosition += k;

        if (v.writePosition == L)
            v.writePosition = 0;

        remaining -= k;
        offset += k;
    }
}

template <int NV, int MC> void block_base<NV, MC>::addBlock (ProcessDataDyn& d, float gain) noexcept
{
    auto& v = voices.getCurrent();
    const int L = v.length;

    if (L <= 0 || v.capacity == 0)
        return;

    const int numChannels = juce::jmin (d.numChannels, numPreparedChannels);
    int remaining = d.numSamples, offset = 0;

    while (remaining > 0)
    {
        const int k = juce::jmin (L - v.readPosition, remaining);

        // A gain of 0 skips the mixing but still moves the read position, which keeps it in step
        // with the writer.
        if (gain != 0.0f)
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::addWithMultiply (d.channels[c] + offset,
                                                              v.channels[(size_t) c] + v.readPosition, gain, k);

        v.readPosition += k;

        if (v.readPosition == L)
            v.readPosition = 0;

        remaining -= k;
        offset += k;
    }
}

template <int NV, int MC> void block_base<NV, MC>::writeFrame (const float* values, int numValues) noexcept
{
    auto& v = voices.getCurrent();

    // Channels past numValues keep the value of an earlier frame.
    for (int c = 0; c < juce::jmin (numValues, numPreparedChannels); ++c)
        v.frame[(size_t) c] = values[c];
}

template <int NV, int MC> void block_base<NV, MC>::addFrame (float* values, int numValues, float gain) const noexcept
{
    auto& v = voices.getCurrent();

    for (int c = 0; c < juce::jmin (numValues, numPreparedChannels); ++c)
        values[c] += gain * v.frame[(size_t) c];
}

// The member templates are defined in this file, so another voice or channel count needs its own
// line here to link.
template class block_base<1, 16>;
template class block_base<256, 16>;

} // namespace cable

namespace routing
{

base::base (const juce::Identifier& nodeId) : polyphonic_base (nodeId)
{
    NodePropertyRegistry::addNodeToProperty (nodeId, PropertyIds::IsRoutingNode);
}

base::~base() = default;

// The source stays null until a subclass calls setIdleCable; block_base::connect compares the
// voice count stored here.
receive_base::receive_base (const juce::Identifier& nodeId, int voices) : base (nodeId), numVoices (voices) {}

receive_base::~receive_base() = default;

send_base::~send_base() = default;

selector_base::~selector_base() = default;

} // namespace routing
} // namespace radedodade
