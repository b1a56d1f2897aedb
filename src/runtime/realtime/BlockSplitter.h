// Cutting a block and its events into pieces of at most a given length: the host block into
// the engine's chunks, control-rate chunks of modulated networks, containers that hold buffers
// of a fixed size. One walk, so that every cutter agrees on where the cuts fall and which piece
// an event belongs to.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

struct BlockSplitter
{
    /** Where a cut block's events stamped at or past its end go. */
    enum class LateEvents
    {
        toLastPiece, ///< as they would in a block not cut at all
        dropped      ///< to no piece: a piece only ever sees events of its own samples
    };

    /** Calls f (start, length) for each piece of [0, numSamples), in order, each pieceSize long
        but the last; a pieceSize of 0 or less gives one piece. Nothing for an empty block.
        Any thread; no allocation. */
    template <typename F> static void forEachPiece (int numSamples, int pieceSize, F&& f)
    {
        if (numSamples <= 0)
            return;

        if (pieceSize <= 0)
            pieceSize = numSamples;

        for (int start = 0; start < numSamples; start += pieceSize)
            f (start, juce::jmin (pieceSize, numSamples - start));
    }

    /** The same walk over a block with time-ordered events (anything with getTimeStamp() and
        addToTimeStamp()): f (start, length, firstEvent, numEvents) gets the events of each piece,
        their time stamps relative to the piece while f runs and put back after it. Events
        stamped before the block go to the first piece, those at or past its end as late says.
        firstEvent is null for a piece without events. When the block fits into one piece, f
        sees it whole (even when empty), events and all; one of exactly pieceSize with dropped
        late events is a cut block of one piece. Audio thread; no allocation. */
    template <typename Event, typename F>
    static void forEachEventPiece (Event* events, int numEvents, int numSamples, int pieceSize, F&& f,
                                   LateEvents late = LateEvents::toLastPiece)
    {
        if (events == nullptr)
            numEvents = 0;

        if (pieceSize <= 0 || numSamples < pieceSize || (numSamples == pieceSize && late == LateEvents::toLastPiece))
        {
            f (0, numSamples, numEvents > 0 ? events : nullptr, numEvents);
            return;
        }

        int nextEvent = 0;

        forEachPiece (numSamples, pieceSize,
                      [&] (int start, int length)
                      {
                          const int first = nextEvent;
                          const int end = start + length;

                          if (end >= numSamples && late == LateEvents::toLastPiece)
                              nextEvent = numEvents;
                          else
                              while (nextEvent < numEvents && events[nextEvent].getTimeStamp() < end)
                                  ++nextEvent;

                          for (int i = first; i < nextEvent; ++i)
                              events[i].addToTimeStamp (-start);

                          f (start, length, first < nextEvent ? events + first : nullptr, nextEvent - first);

                          for (int i = first; i < nextEvent; ++i)
                              events[i].addToTimeStamp (start);
                      });
    }

    /** The host's walk: f (start, length, pieceMidi) for each piece. A block that fits into one
        piece passes midi itself (what f adds to it stays); otherwise each piece gets the events
        of [start, start + length) copied into scratch with time stamps relative to the piece,
        and events outside the block go nowhere. scratch needs room for a piece's events
        (ensureSize() off the audio thread) or the copy allocates. Audio thread. */
    template <typename F>
    static void forEachMidiPiece (juce::MidiBuffer& midi, juce::MidiBuffer& scratch, int numSamples, int pieceSize,
                                  F&& f)
    {
        if (pieceSize <= 0 || numSamples <= pieceSize)
        {
            f (0, numSamples, midi);
            return;
        }

        forEachPiece (numSamples, pieceSize,
                      [&] (int start, int length)
                      {
                          scratch.clear();
                          scratch.addEvents (midi, start, length, -start);
                          f (start, length, scratch);
                      });
    }
};

} // namespace vezu
