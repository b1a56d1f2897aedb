/*
 * Drives MasterClock block by block and checks where its grid ticks fall, who drives it and which
 * tempo it picks. Positions made by hostAt go to processAndCheckGrid, while
 * updateFromExternalPlayback gets either such a position or the clock's own
 * createInternalPlayHead. changeState asks for a start or a stop at a sample offset, and the tests
 * run a block before they read the resulting state. The clock carries position, state and next
 * tick from call to call, so the order and number of blocks belong to each expectation. The table
 * tests use a fresh clock per row to keep rows apart.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "runtime/clock/MasterClock.h"

using vezu::MasterClock;
using Mode = MasterClock::SyncModes;
using State = MasterClock::State;

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double samplesPerQuarter = 24000.0; // 120 bpm at 48 kHz
// An index into the clock's grid lengths, not a length itself. At 120 bpm and 48 kHz index 5 gives
// 24000 samples, 8 gives 12000 and 18 gives 1000.
constexpr int quarterGrid = 5;

// Sets just tempo, quarter position and play flag; the remaining fields keep their defaults.
MasterClock::PositionInfo hostAt (double ppq, bool playing, double tempo = 120.0)
{
    MasterClock::PositionInfo p;
    p.bpm = tempo;
    p.ppqPosition = ppq;
    p.isPlaying = playing;
    return p;
}

struct ClockFixture : ::testing::Test
{
    // Configures the clock but starts nothing. Tests of the internal clock have to call
    // changeState next, while with ExternalOnly a playing host position is enough.
    void prepare (Mode mode, bool grid = true)
    {
        clock.prepareToPlay (sampleRate, blockSize);
        clock.setBpm (120.0);
        clock.setSyncMode (mode);
        clock.setClockGrid (grid, quarterGrid);
    }

    /** Runs the host from ppq start for numBlocks blocks; returns the ticks. */
    std::vector<MasterClock::GridInfo> playHost (double start, int numBlocks)
    {
        std::vector<MasterClock::GridInfo> ticks;
        for (int b = 0; b < numBlocks; ++b)
        {
            // The division is done in double, so no fraction of a quarter is lost. The step is
            // right for 120 bpm only, which is also hostAt's default tempo; another tempo needs
            // another samplesPerQuarter.
            const double ppq = start + b * blockSize / samplesPerQuarter;
            auto gi = clock.processAndCheckGrid (blockSize, hostAt (ppq, true));
            // Blocks without a tick are dropped, so an index into the result counts ticks, not
            // blocks.
            if (gi.change)
                ticks.push_back (gi);
        }
        return ticks;
    }

    std::vector<MasterClock::GridInfo> runInternal (int numBlocks)
    {
        std::vector<MasterClock::GridInfo> ticks;
        for (int b = 0; b < numBlocks; ++b)
        {
            // The argument is evaluated before the update runs, so the block receives the position
            // at which it starts.
            auto gi = clock.updateFromExternalPlayback (blockSize, clock.createInternalPlayHead());
            if (gi.change)
                ticks.push_back (gi);
        }
        return ticks;
    }

    MasterClock clock;
};

} // namespace

TEST_F (ClockFixture, ExternalStartOnTheGridTicksAtOnceAndAtEveryQuarter)
{
    prepare (Mode::ExternalOnly);
    const auto ticks = playHost (0.0, 100); // 100 blocks = 51200 samples, a bit over two quarters

    // The last block starts at sample 50688 and ends at 51200: ticks at 0, 24000 and 48000 fit,
    // the one at 72000 does not.
    ASSERT_EQ (3u, ticks.size());
    EXPECT_TRUE (ticks[0].firstGridInPlayback);
    EXPECT_EQ (0, ticks[0].gridIndex);
    EXPECT_EQ (0, ticks[0].timestamp);
    EXPECT_EQ (State::ExternalClockPlay, clock.getState());

    // ppq 1.0 is sample 24000: block 46 starts at 23552, so the tick is at offset 448.
    EXPECT_EQ (1, ticks[1].gridIndex);
    EXPECT_NEAR (448, ticks[1].timestamp, 1); // the offset is worked out in single precision
    EXPECT_FALSE (ticks[1].firstGridInPlayback);
    EXPECT_EQ (2, ticks[2].gridIndex);
    // Block 93 starts at sample 47616, which leaves an offset of 384.
    EXPECT_NEAR (48000 - 93 * 512, ticks[2].timestamp, 1);
}

TEST_F (ClockFixture, ExternalStartOffTheGridMarksTheNextTickAsFirst)
{
    prepare (Mode::ExternalOnly);
    const auto ticks = playHost (0.5, 30);

    // Thirty blocks cover 15360 samples. Quarter 1 lies 12000 samples after the start, in block 23
    // (from 11776) at offset 224; quarter 2 would need 36000.
    ASSERT_EQ (1u, ticks.size());
    EXPECT_EQ (1, ticks[0].gridIndex);
    EXPECT_TRUE (ticks[0].firstGridInPlayback);
    EXPECT_NEAR (12000 - 23 * 512, ticks[0].timestamp, 1);
}

TEST_F (ClockFixture, TickOffsetsFollowTheHostTempo)
{
    prepare (Mode::ExternalOnly);
    // At 90 bpm a quarter has 32000 samples and the tick below would land at 320 instead of 288,
    // so the tolerance of 1 tells the two tempos apart.
    clock.setBpm (90.0); // the clock's own tempo differs from the host's

    clock.processAndCheckGrid (blockSize, hostAt (0.99, true, 100.0));
    const auto gi = clock.processAndCheckGrid (blockSize, hostAt (1.99, true, 100.0));

    // 100 bpm at 48 kHz: 28800 samples per quarter, ppq 2.0 lies 0.01 quarters in.
    ASSERT_TRUE (gi.change);
    EXPECT_EQ (2, gi.gridIndex);
    EXPECT_NEAR (288, gi.timestamp, 1);
    EXPECT_LT (gi.timestamp, blockSize);
}

TEST_F (ClockFixture, AJumpBackInTheHostPositionIsAResync)
{
    prepare (Mode::ExternalOnly);
    // Ten blocks bring the host from 7.9 to about 8.11, where the following block would continue.
    playHost (7.9, 10);

    // Each position is judged against the block before it. Going to 0.0 breaks the run, while the
    // next call, exactly one block later, continues it, so the flag must not stick. Reordering
    // these calls changes what they test.
    EXPECT_TRUE (clock.processAndCheckGrid (blockSize, hostAt (0.0, true)).resync);
    EXPECT_FALSE (clock.processAndCheckGrid (blockSize, hostAt (blockSize / samplesPerQuarter, true)).resync);
    EXPECT_TRUE (clock.processAndCheckGrid (blockSize, hostAt (4.0, true)).resync) << "a jump ahead of three blocks";
}

TEST_F (ClockFixture, SyncModesDecideWhoDrivesTheClock)
{
    const struct
    {
        Mode mode;
        bool stopOnExternalStop;
        State afterHostStarts, afterHostStops;
        // True where the block in which the host starts must carry tick 0, marked as the first of
        // a new playback.
        bool firstTickOnTakeover;
    } cases[] = {
        { Mode::PreferInternal, false, State::InternalClockPlay, State::InternalClockPlay, false },
        { Mode::InternalOnly, false, State::InternalClockPlay, State::InternalClockPlay, false },
        { Mode::SyncInternal, false, State::InternalClockPlay, State::InternalClockPlay, false },
        { Mode::PreferExternal, false, State::ExternalClockPlay, State::InternalClockPlay, true },
        { Mode::PreferExternal, true, State::ExternalClockPlay, State::Stopped, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.mode);
        MasterClock clk;
        clk.prepareToPlay (sampleRate, blockSize);
        clk.setSyncMode (c.mode);
        clk.setClockGrid (true, quarterGrid);
        clk.setStopInternalClockOnExternalStop (c.stopOnExternalStop);

        // Gets the internal clock running first, so that each row shows what a host does to a
        // clock already in motion. The ASSERT stops the test if that start failed, as the later
        // states would then mean nothing.
        ASSERT_TRUE (clk.changeState (0, true, true));
        clk.updateFromExternalPlayback (blockSize, clk.createInternalPlayHead());
        ASSERT_EQ (State::InternalClockPlay, clk.getState());

        // The host starts on the grid, at ppq 0.0, so a clock that follows it has to tick in this
        // very block. In the PreferInternal, InternalOnly and SyncInternal rows the internal clock
        // keeps the lead and no such first tick is due.
        const auto takeover = clk.processAndCheckGrid (blockSize, hostAt (0.0, true));
        EXPECT_EQ (c.afterHostStarts, clk.getState());
        EXPECT_EQ (c.firstTickOnTakeover, takeover.change && takeover.firstGridInPlayback && takeover.gridIndex == 0);

        // The host stop arrives as a position with isPlaying false. The internal block after it
        // gives the clock a chance to run on by itself, and stopOnExternalStop then separates the
        // two PreferExternal rows: run on, or end up stopped.
        clk.processAndCheckGrid (blockSize, hostAt (0.1, false));
        clk.updateFromExternalPlayback (blockSize, clk.createInternalPlayHead());
        EXPECT_EQ (c.afterHostStops, clk.getState());
    }
}

TEST_F (ClockFixture, InactiveClockDoesNothing)
{
    prepare (Mode::Inactive);
    EXPECT_FALSE (clock.changeState (0, true, true));

    // A refused request does not prove that a playing host is ignored too, so both processing
    // calls are tried with one.
    const auto gi = clock.processAndCheckGrid (blockSize, hostAt (0.0, true));
    EXPECT_FALSE (gi.change || gi.resync);
    EXPECT_FALSE (clock.updateFromExternalPlayback (blockSize, hostAt (0.0, true)).change);
    EXPECT_EQ (State::Stopped, clock.getState());
    EXPECT_FALSE (clock.shouldCreateInternalInfo (hostAt (0.0, false)));
}

TEST_F (ClockFixture, StartAndStopRequestsFollowTheModeRules)
{
    // Each row is a state, a request and whether it is accepted. The rows cover a repeated stop,
    // host requests made to an internal mode, and internal requests made while the host clock
    // plays.
    const struct
    {
        Mode mode;
        State current;
        bool internal, start, accepted;
    } cases[] = {
        { Mode::InternalOnly, State::Stopped, true, true, true },
        { Mode::InternalOnly, State::Stopped, true, false, false }, // already stopped
        { Mode::InternalOnly, State::InternalClockPlay, false, true, false },
        { Mode::SyncInternal, State::InternalClockPlay, false, false, false },
        { Mode::ExternalOnly, State::ExternalClockPlay, true, true, false },
        { Mode::ExternalOnly, State::Stopped, false, true, true },
        { Mode::PreferExternal, State::ExternalClockPlay, true, false, false },
    };

    for (const auto& c : cases)
    {
        MasterClock clk;
        // Neither rate nor grid is set, because the rows look only at states and return values.
        clk.setSyncMode (c.mode);

        if (c.current == State::InternalClockPlay)
        {
            clk.changeState (0, true, true);
            clk.updateFromExternalPlayback (blockSize, clk.createInternalPlayHead());
        }
        else if (c.current == State::ExternalClockPlay)
        {
            // A playing host alone puts the clock in this state; no start request is needed.
            clk.processAndCheckGrid (blockSize, hostAt (0.0, true));
        }

        // Checks the setup, since a refusal from some other state would pass or fail for the wrong
        // reason.
        ASSERT_EQ (c.current, clk.getState());
        EXPECT_EQ (c.accepted, clk.changeState (10, c.internal, c.start))
            << (int) c.mode << " " << c.internal << c.start;
    }
}

TEST_F (ClockFixture, InternalStartTicksAtItsTimestamp)
{
    prepare (Mode::InternalOnly);
    ASSERT_TRUE (clock.changeState (100, true, true));

    const auto gi = clock.updateFromExternalPlayback (blockSize, clock.createInternalPlayHead());
    EXPECT_TRUE (gi.change);
    EXPECT_TRUE (gi.firstGridInPlayback);
    EXPECT_EQ (100, gi.timestamp);
    EXPECT_EQ (0, gi.gridIndex);
    // The clock starts 100 samples into the block, so just 512 - 100 = 412 samples count as
    // uptime.
    EXPECT_EQ (412, clock.getUptime());

    // The next tick comes 24000 samples after the start, at offset 100 of a later block.
    const auto ticks = runInternal (100);
    // Counted from the first block, ticks are due at samples 24100 and 48100. The 101 blocks run
    // so far end at 51712, before the next one at 72100.
    ASSERT_EQ (2u, ticks.size());
    EXPECT_EQ (1, ticks[0].gridIndex);
    // 24100 is 47 blocks of 512 (24064) plus 36, so the expected offset is 36.
    EXPECT_EQ ((24000 + 100) % 512, ticks[0].timestamp);
    EXPECT_FALSE (ticks[0].firstGridInPlayback);
    EXPECT_EQ (2, ticks[1].gridIndex);

    // Marks the next tick as first without a restart. The 50 blocks that follow reach sample 77312
    // and so contain the tick at 72100.
    clock.setNextGridIsFirst();
    const auto more = runInternal (50);
    ASSERT_FALSE (more.empty());
    EXPECT_TRUE (more[0].firstGridInPlayback);

    // The stop shows in isPlaying after one block. The uptime is read after a second, stopped
    // block, so do not merge the two updates.
    clock.changeState (0, true, false);
    clock.updateFromExternalPlayback (blockSize, clock.createInternalPlayHead());
    EXPECT_FALSE (clock.isPlaying());
    clock.updateFromExternalPlayback (blockSize, clock.createInternalPlayHead());
    EXPECT_EQ (0, clock.getUptime());
}

TEST_F (ClockFixture, AGridShorterThanABlockTicksOncePerBlockInsideTheBlock)
{
    prepare (Mode::InternalOnly);
    clock.setClockGrid (true, 18); // "1/64T": 1000 samples at 120 bpm, 48 kHz
    // Raises the block size after the grid was chosen; the assertion below shows that the grid
    // length survives this. A block of 2048 now spans at least two steps of 1000, yet one GridInfo
    // can report just one tick.
    clock.prepareToPlay (sampleRate, 2048);
    ASSERT_EQ (1000, clock.getSamplesPerGrid());

    clock.changeState (0, true, true);
    clock.updateFromExternalPlayback (2048, clock.createInternalPlayHead());

    // The run is long on purpose. A next-tick position that moved by a single step per block would
    // fall 1048 samples further behind each time, and such an error needs many blocks to show.
    for (int b = 0; b < 5000; ++b)
    {
        const auto gi = clock.updateFromExternalPlayback (2048, clock.createInternalPlayHead());
        // ASSERT rather than EXPECT, so that a failure ends the test at its first block instead of
        // being repeated thousands of times.
        ASSERT_TRUE (gi.change) << b;
        ASSERT_LT (gi.timestamp, 2048) << b;
    }
}

TEST_F (ClockFixture, SyncInternalLocksToThePlayingHost)
{
    prepare (Mode::SyncInternal);
    clock.changeState (0, true, true);
    clock.updateFromExternalPlayback (blockSize, hostAt (0.0, false));

    clock.updateFromExternalPlayback (blockSize, hostAt (2.5, true));
    // The host's 2.5 quarters are 60000 samples, and the block just processed adds 512: 60512. The
    // clock takes over the host's position but stays in its internal state.
    EXPECT_EQ ((int64_t) (2.5 * samplesPerQuarter) + blockSize, clock.getUptime());
    EXPECT_EQ (State::InternalClockPlay, clock.getState());
}

TEST_F (ClockFixture, HostStopStopsTheTargetPosition)
{
    prepare (Mode::ExternalOnly);
    auto target = hostAt (1.0, true);

    // The first argument is changed in place: it keeps playing while the host plays and is cleared
    // once the host has stopped.
    clock.checkHostStop (target, hostAt (1.0, true));
    EXPECT_TRUE (target.isPlaying);

    clock.checkHostStop (target, hostAt (1.0, false));
    EXPECT_FALSE (target.isPlaying);
}

TEST (MasterClock, PicksTheTempoToUse)
{
    // Without the link, a tempo above zero of the clock's own wins, then the host's, then 120.
    // With the link, ExternalOnly takes the host's 100 even though 140 is set, while the two
    // internal modes keep 140.
    const struct
    {
        Mode mode;
        bool link;
        double host, internal, expected;
    } cases[] = {
        { Mode::ExternalOnly, false, 0.0, 0.0, 120.0 },       { Mode::ExternalOnly, false, 0.0, 90.0, 90.0 },
        { Mode::ExternalOnly, false, 100.0, 0.0, 100.0 },     { Mode::ExternalOnly, false, 100.0, 140.0, 140.0 },
        { Mode::PreferExternal, false, 100.0, 140.0, 140.0 }, { Mode::ExternalOnly, true, 100.0, 140.0, 100.0 },
        { Mode::PreferInternal, true, 100.0, 140.0, 140.0 },  { Mode::InternalOnly, true, 100.0, 140.0, 140.0 },
    };

    for (const auto& c : cases)
    {
        MasterClock clk;
        clk.setSyncMode (c.mode);
        clk.setLinkBpmToSyncMode (c.link);
        // Exact comparison is fine here, as the expected tempo is one of the inputs or the
        // constant 120.
        EXPECT_EQ (c.expected, clk.getBpmToUse (c.host, c.internal)) << (int) c.mode << " " << c.link;
    }
}

TEST (MasterClock, ModeQueries)
{
    // allowExternal is false for InternalOnly alone. It is true even for Inactive, so it does not
    // tell whether the clock runs. PreferExternal is the row where the host matters: internal info
    // is wanted while the host is stopped and not while it plays.
    const struct
    {
        Mode mode;
        bool allowExternal, internalMode, internalInfoWhenHostStopped, internalInfoWhenHostPlays;
    } cases[] = {
        { Mode::Inactive, true, false, false, false },      { Mode::ExternalOnly, true, false, false, false },
        { Mode::InternalOnly, false, true, true, true },    { Mode::PreferInternal, true, true, true, true },
        { Mode::PreferExternal, true, false, true, false }, { Mode::SyncInternal, true, true, true, true },
    };

    for (const auto& c : cases)
    {
        MasterClock clk;
        clk.setSyncMode (c.mode);
        EXPECT_EQ (c.allowExternal, clk.allowExternalSync()) << (int) c.mode;
        EXPECT_EQ (c.internalMode, clk.isInternalClockMode()) << (int) c.mode;
        EXPECT_EQ (c.internalInfoWhenHostStopped, clk.shouldCreateInternalInfo (hostAt (0.0, false))) << (int) c.mode;
        EXPECT_EQ (c.internalInfoWhenHostPlays, clk.shouldCreateInternalInfo (hostAt (0.0, true))) << (int) c.mode;
    }
}

TEST (MasterClock, ResetKeepsTempoRateAndGridLength)
{
    MasterClock clk;
    clk.prepareToPlay (48000.0, 256);
    clk.setBpm (120.0);
    clk.setSyncMode (Mode::InternalOnly);
    clk.setClockGrid (true, 8);
    clk.changeState (0, true, true);
    clk.updateFromExternalPlayback (256, clk.createInternalPlayHead());

    clk.reset();
    EXPECT_EQ (Mode::Inactive, clk.getSyncMode());
    EXPECT_FALSE (clk.isPlaying());
    EXPECT_FALSE (clk.isGridEnabled());
    EXPECT_EQ (0, clk.getUptime());
    // Index 8 was half a quarter, 12000 samples; the length stays although the grid is now
    // disabled.
    EXPECT_EQ (12000, clk.getSamplesPerGrid());

    // Choosing a new grid without another prepareToPlay or setBpm gives the right length only if
    // rate and tempo outlived the reset.
    clk.setClockGrid (true, 5);
    EXPECT_EQ (24000, clk.getSamplesPerGrid());
    EXPECT_EQ (120.0, clk.getBpm());
}

TEST (MasterClock, InternalPlayHeadReportsTheClockPosition)
{
    MasterClock clk;
    clk.prepareToPlay (48000.0, 512);
    clk.setSyncMode (Mode::InternalOnly);
    clk.changeState (0, true, true);

    for (int i = 0; i < 94; ++i)
        clk.updateFromExternalPlayback (512, clk.createInternalPlayHead());

    // 48128 samples are 1002.67 ms. The position is built from the whole 1002 ms, at 500 ms a
    // quarter, which gives 2.004; dividing samples by 24000 would give about 2.0053.
    const auto p = clk.createInternalPlayHead();
    EXPECT_TRUE (p.isPlaying);
    EXPECT_EQ (120.0, p.bpm);
    EXPECT_EQ (4, p.timeSigNumerator);
    EXPECT_EQ (4, p.timeSigDenominator);
    EXPECT_EQ (94 * 512, p.timeInSamples);
    EXPECT_DOUBLE_EQ (1002.0 / 500.0, p.ppqPosition); // 48128 samples = 1002 ms
}

// Casting NaN or a huge double to an integer is undefined in C++, so such positions have to be
// caught before they become sample counts. The value -0.25 is an ordinary position just before
// zero.
TEST_F (ClockFixture, NonsenseHostPositionsAreSurvived)
{
    for (Mode mode : { Mode::ExternalOnly, Mode::PreferExternal, Mode::SyncInternal })
    {
        // The same clock is configured again for each mode, so whatever the previous bad positions
        // left in it is carried on and tested as well.
        prepare (mode);
        clock.changeState (0, true, true);

        for (double ppq : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1.0e30,
                            1.0e300, -0.25 })
        {
            for (double tempo : { 0.0, 120.0, -5.0, std::numeric_limits<double>::quiet_NaN() })
            {
                const auto gi = clock.processAndCheckGrid (blockSize, hostAt (ppq, true, tempo));
                // A timestamp at or past the block size would point outside the block's samples.
                // This upper bound is what the test asks for, whether or not there is a tick.
                EXPECT_LT (gi.timestamp, blockSize);
                const auto gi2 = clock.updateFromExternalPlayback (blockSize, hostAt (ppq, true, tempo));
                EXPECT_LT (gi2.timestamp, blockSize);
                clock.createInternalPlayHead();
            }
        }
    }
}
