// The block splitter of the real-time kit: where the cuts fall, which piece each event goes to
// and the time stamps a piece sees, for host MIDI and for the engine's own events.
#include "runtime/realtime/BlockSplitter.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vezu
{
namespace
{

// Runs the splitter with callbacks that note each piece's start, length and event stamps, then
// compares the notes with tables. One table serves both the engine's events and host MIDI, whose
// rules differ at the edges of a cut block. Engine events are shifted in place to be relative to
// their piece and shifted back afterwards, while MIDI pieces are filled through a scratch buffer
// and leave the source alone. The last test repeats both ways under an allocation counter.
struct StampedEvent
{
    int stamp = 0;
    int getTimeStamp() const noexcept { return stamp; }
    void addToTimeStamp (int delta) noexcept { stamp += delta; }
};

// One block and its expected cuts. pieces and pieceStamps run in parallel, with an empty inner
// list for a piece that gets no event.
struct SplitterCase
{
    int numSamples, pieceSize;
    std::vector<int> stamps;
    std::vector<std::pair<int, int>> pieces;   // start, length
    std::vector<std::vector<int>> pieceStamps; // the stamps each piece sees
};

// In the row of 100 by 32, the cuts fall at 32, 64 and 96: stamp 32 becomes 0 in the second piece
// and 99 becomes 3 in the last, which is 4 long. In the row of 96 by 32, stamp 200 goes to the
// piece starting at 64 and reads 136. A piece size of 0 or less means no cut.
const SplitterCase splitterCases[] = {
    // Fits into one piece: the block whole, events untouched wherever they are stamped.
    { 64, 64, { 0, 63, 70 }, { { 0, 64 } }, { { 0, 63, 70 } } },
    { 100, 0, { 5 }, { { 0, 100 } }, { { 5 } } },
    { 100, -8, { 5 }, { { 0, 100 } }, { { 5 } } },
    // Exact multiples and a short last piece; an event on a cut belongs to the later piece.
    { 128, 64, { 0, 63, 64, 127 }, { { 0, 64 }, { 64, 64 } }, { { 0, 63 }, { 0, 63 } } },
    { 100, 32, { 31, 32, 99 }, { { 0, 32 }, { 32, 32 }, { 64, 32 }, { 96, 4 } }, { { 31 }, { 0 }, {}, { 3 } } },
    { 5, 1, { 2, 2, 4 }, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } }, { {}, {}, { 0, 0 }, {}, { 0 } } },
    // Stamped before the block: the first piece; at or past its end: the last, as uncut.
    { 96, 32, { -3, 40, 96, 200 }, { { 0, 32 }, { 32, 32 }, { 64, 32 } }, { { -3 }, { 8 }, { 32, 136 } } },
};

TEST (BlockSplitter, EventPiecesCutWhereTheTableSaysWithStampsRelativeToEachPiece)
{
    for (const auto& c : splitterCases)
    {
        std::vector<StampedEvent> events;
        for (auto s : c.stamps)
            events.push_back ({ s });

        std::vector<std::pair<int, int>> pieces;
        std::vector<std::vector<int>> seen;

        BlockSplitter::forEachEventPiece (events.data(), (int) events.size(), c.numSamples, c.pieceSize,
                                          [&] (int start, int length, StampedEvent* first, int count)
                                          {
                                              pieces.emplace_back (start, length);
                                              // The pointer is null exactly when the piece has no
                                              // events, so a callback has to go by the count
                                              // before it reads first.
                                              EXPECT_EQ (first == nullptr, count == 0);
                                              // An entry is added for empty pieces too, so that
                                              // the lists line up with the table.
                                              seen.emplace_back();
                                              // The stamps have to be copied during the callback,
                                              // as they are relative to the piece only until the
                                              // splitter restores them.
                                              for (int i = 0; i < count; ++i)
                                                  seen.back().push_back (first[i].stamp);
                                          });

        const auto label = ::testing::Message() << c.numSamples << " by " << c.pieceSize;
        EXPECT_EQ (pieces, c.pieces) << label;
        EXPECT_EQ (seen, c.pieceStamps) << label;

        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ (events[i].stamp, c.stamps[i]) << label << ": stamps put back";
    }
}

TEST (BlockSplitter, DroppedLateEventsReachNoPieceAlsoWhenTheBlockIsOnePieceLong)
{
    struct Case
    {
        int numSamples, pieceSize;
        std::vector<int> stamps;
        std::vector<std::vector<int>> pieceStamps;
    };

    // In the first case 95 is the last stamp inside the block and becomes 31, while 96 and 200 are
    // dropped. -3 stays, since dropping concerns the late end alone. A block exactly one piece
    // long drops its stamp 64, but a block of 63 is handed on whole and keeps it.
    const Case cases[] = {
        { 96, 32, { -3, 40, 95, 96, 200 }, { { -3 }, { 8 }, { 31 } } },
        { 64, 64, { 0, 63, 64 }, { { 0, 63 } } },
        { 63, 64, { 0, 63, 64 }, { { 0, 63, 64 } } }, // shorter than a piece: whole, as uncut
    };

    for (const auto& c : cases)
    {
        std::vector<StampedEvent> events;
        for (auto s : c.stamps)
            events.push_back ({ s });

        std::vector<std::vector<int>> seen;

        BlockSplitter::forEachEventPiece (
            events.data(), (int) events.size(), c.numSamples, c.pieceSize,
            [&] (int, int, StampedEvent* first, int count)
            {
                seen.emplace_back();
                for (int i = 0; i < count; ++i)
                    seen.back().push_back (first[i].stamp);
            },
            BlockSplitter::LateEvents::dropped);

        EXPECT_EQ (seen, c.pieceStamps) << c.numSamples << " by " << c.pieceSize;

        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ (events[i].stamp, c.stamps[i]) << "stamps put back";
    }
}

TEST (BlockSplitter, MidiPiecesGetTheirEventsCopiedAndALoneBlockItsOwnBuffer)
{
    for (const auto& c : splitterCases)
    {
        juce::MidiBuffer midi, scratch;
        // Room is reserved up front, as the real-time caller has to do to keep the cutting free of
        // allocations.
        scratch.ensureSize (1024);

        for (auto s : c.stamps)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), s);

        const auto original = midi;
        std::vector<std::pair<int, int>> pieces;
        std::vector<std::vector<int>> seen;

        BlockSplitter::forEachMidiPiece (midi, scratch, c.numSamples, c.pieceSize,
                                         [&] (int start, int length, juce::MidiBuffer& piece)
                                         {
                                             pieces.emplace_back (start, length);
                                             // A block that isn't cut is passed as the caller's
                                             // own buffer, so the callback may be working on midi
                                             // itself. With several pieces it sees a different
                                             // buffer.
                                             EXPECT_EQ (&piece == &midi, c.pieces.size() == 1);
                                             seen.emplace_back();
                                             for (const auto m : piece)
                                                 seen.back().push_back (m.samplePosition);
                                         });

        // Host MIDI outside a cut block goes nowhere.
        auto expected = c.pieceStamps;
        if (c.pieces.size() > 1)
        {
            // Unlike engine events, MIDI stamped before the block isn't given to the first piece:
            // the table's -3 is removed here.
            expected.front().erase (
                std::remove_if (expected.front().begin(), expected.front().end(), [] (int s) { return s < 0; }),
                expected.front().end());
            auto& last = expected.back();
            const auto lastLength = c.pieces.back().second;
            // The same holds at the end. In the row of 96 by 32 the last piece is 32 long, so the
            // table's 32 and 136 both go and it expects no events.
            last.erase (std::remove_if (last.begin(), last.end(), [lastLength] (int s) { return s >= lastLength; }),
                        last.end());
        }

        const auto label = ::testing::Message() << c.numSamples << " by " << c.pieceSize;
        EXPECT_EQ (pieces, c.pieces) << label;
        EXPECT_EQ (seen, expected) << label;
        // The source keeps its events, also when they reached no piece.
        EXPECT_EQ (midi.getNumEvents(), original.getNumEvents()) << label;
    }
}

TEST (BlockSplitter, PlainPiecesCoverTheBlockAndAnEmptyBlockHasNone)
{
    std::vector<std::pair<int, int>> pieces;
    const auto collect = [&pieces] (int start, int length) { pieces.emplace_back (start, length); };

    // Zero and negative lengths must not call the function at all, not even with an empty piece.
    BlockSplitter::forEachPiece (0, 64, collect);
    BlockSplitter::forEachPiece (-5, 64, collect);
    EXPECT_TRUE (pieces.empty());

    BlockSplitter::forEachPiece (130, 64, collect);
    // 130 = 64 + 64 + 2, so the remainder forms a short last piece.
    EXPECT_EQ (pieces, (std::vector<std::pair<int, int>>{ { 0, 64 }, { 64, 64 }, { 128, 2 } }));
}

TEST (BlockSplitter, CuttingAllocatesNothingOnceTheScratchBufferHasRoom)
{
    juce::MidiBuffer midi, scratch;
    for (int i = 0; i < 512; i += 7)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), i);
    // Growing the scratch buffer allocates, so it must happen before the counter is created below.
    scratch.ensureSize (4096);

    StampedEvent events[16];
    for (int i = 0; i < 16; ++i)
        events[i].stamp = i * 30;

    int pieces = 0;
    // Created after all the set-up, so that filling the buffers isn't counted, just the two
    // splitting calls.
    const vezu::test::ScopedAllocationCounter allocations;

    BlockSplitter::forEachMidiPiece (midi, scratch, 512, 64, [&pieces] (int, int, juce::MidiBuffer&) { ++pieces; });
    BlockSplitter::forEachEventPiece (events, 16, 512, 64, [&pieces] (int, int, StampedEvent*, int) { ++pieces; });

    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (allocations.getFreeCount(), 0);
    // 512 / 64 = 8 pieces from each of the two calls. This also proves that the cutting really ran
    // while nothing was allocated.
    EXPECT_EQ (pieces, 16);
}

} // namespace
} // namespace vezu
