// Splitting a block into shorter pieces for containers that must not run their children on
// more samples than they hold buffers for (or that run them on fixed-length pieces): each piece
// gets its channel pointers and the events that fall into it, with time stamps made relative to
// the piece and put back afterwards.

#pragma once

#include "radedodade/core/NodeContainer.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/realtime/BlockSplitter.h"

namespace radedodade
{

/** Samples start ... start + numSamples of d's first numChannels channels, with the piece's
    channel pointers written into channels; no events. */
inline ProcessDataDyn viewOfPiece (const ProcessDataDyn& d, float** channels, int numChannels, int start,
                                   int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        channels[c] = d.channels[c] + start;

    ProcessDataDyn piece;
    piece.channels = channels;
    piece.numChannels = numChannels;
    piece.numSamples = numSamples;
    return piece;
}

/** Calls f (ProcessDataDyn&) for each piece of at most pieceSize samples, in order; the whole
    block at once when it fits. Events are assumed to be sorted by time stamp; those at or past
    the end of a cut block go as late says. Audio thread: no allocation. */
template <typename F>
void forEachBlockPiece (ProcessDataDyn& d, int pieceSize, F&& f,
                        vezu::BlockSplitter::LateEvents late = vezu::BlockSplitter::LateEvents::toLastPiece)
{
    if (pieceSize <= 0 || d.numSamples < pieceSize ||
        (d.numSamples == pieceSize && late == vezu::BlockSplitter::LateEvents::toLastPiece))
    {
        f (d);
        return;
    }

    const auto numChannels = juce::jmin (d.numChannels, NodeContainer::maxChannels);
    float* channels[NodeContainer::maxChannels] = {};

    vezu::BlockSplitter::forEachEventPiece (
        d.events, d.numEvents, d.numSamples, pieceSize,
        [&] (int start, int numSamples, vezu::VezuEvent* events, int numEvents)
        {
            auto piece = viewOfPiece (d, channels, numChannels, start, numSamples);
            piece.events = events != nullptr ? events : d.events + d.numEvents;
            piece.numEvents = numEvents;
            f (piece);
        },
        late);
}

} // namespace radedodade
