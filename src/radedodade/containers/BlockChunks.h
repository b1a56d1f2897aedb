// Splitting a block into shorter pieces for containers that must not run their children on
// more samples than they hold buffers for (or that run them on fixed-length pieces): each piece
// gets its channel pointers and the events that fall into it, with time stamps made relative to
// the piece and put back afterwards.

#pragma once

#include "radedodade/core/NodeContainer.h"
#include "runtime/events/VezuEvent.h"

namespace radedodade
{

/** Calls f (ProcessDataDyn&) for each piece of at most pieceSize samples, in order; the whole
    block at once when it fits. Events are assumed to be sorted by time stamp. Audio thread: no
    allocation. */
template <typename F> void forEachBlockPiece (ProcessDataDyn& d, int pieceSize, F&& f)
{
    if (pieceSize <= 0 || d.numSamples <= pieceSize)
    {
        f (d);
        return;
    }

    const auto numChannels = juce::jmin (d.numChannels, NodeContainer::maxChannels);
    float* channels[NodeContainer::maxChannels] = {};
    int nextEvent = 0;

    for (int start = 0; start < d.numSamples; start += pieceSize)
    {
        const auto numSamples = juce::jmin (pieceSize, d.numSamples - start);
        const auto end = start + numSamples;

        for (int c = 0; c < numChannels; ++c)
            channels[c] = d.channels[c] + start;

        const auto firstEvent = nextEvent;

        if (end == d.numSamples)
            nextEvent = d.numEvents;
        else
            while (nextEvent < d.numEvents && d.events[nextEvent].getTimeStamp() < end)
                ++nextEvent;

        for (int e = firstEvent; e < nextEvent; ++e)
            d.events[e].addToTimeStamp (-start);

        ProcessDataDyn piece;
        piece.channels = channels;
        piece.numChannels = numChannels;
        piece.numSamples = numSamples;
        piece.events = d.events + firstEvent;
        piece.numEvents = nextEvent - firstEvent;
        f (piece);

        for (int e = firstEvent; e < nextEvent; ++e)
            d.events[e].addToTimeStamp (start);
    }
}

} // namespace radedodade
