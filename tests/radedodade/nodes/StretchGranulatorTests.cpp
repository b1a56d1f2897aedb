// The time stretcher, core.stretch_player with its tempo syncer and core.granulator.

#include "streaming/stretch/TimeStretcher.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/core/CoreDataNodes.h"
#include "support/radedodade/TestNodes.h"
#include "support/radedodade/NodeTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace radedodade::core
{
namespace
{

// Fixes the channel count at 2, so nodes prepared with it expect stereo blocks. The default null
// handler means no voice handling and no tempo relay; a test that needs the host's tempo passes
// its own handler.
PrepareSpecs stretchGranulatorSpecsAt (double sampleRate, int blockSize = 64, PolyHandler* handler = nullptr)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = blockSize;
    ps.numChannels = 2;
    ps.voiceIndex = handler;
    return ps;
}

// The phase starts at zero and is computed in double, so long signals do not drift. Sample 0 is
// exactly 0, which the crossing search counts as already non-negative.
std::vector<float> sine (double frequency, double sampleRate, int length)
{
    std::vector<float> v ((size_t) length);

    for (int i = 0; i < length; ++i)
        v[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);

    return v;
}

/** The frequency from the median distance of rising zero crossings (a crossing lost where the
    engine's read heads cross-fade does not count). */
double frequencyOf (const float* x, int length, double sampleRate)
{
    std::vector<double> periods;
    // A negative value marks that no crossing was found yet. Crossing times are never below 0, so
    // the first one only sets the start of a period and adds none.
    double last = -1.0;

    for (int i = 1; i < length; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Places the crossing between two samples by linear interpolation: from -0.25 to 0.75
            // it lies 0.25 of a sample after i - 1. The condition above makes the divisor greater
            // than zero.
            const double t = (double) (i - 1) + (double) (-x[i - 1] / (x[i] - x[i - 1]));

            if (last >= 0.0)
                periods.push_back (t - last);

            last = t;
        }
    }

    // Fewer than two crossings give no period. Silence therefore yields 0 Hz, which fails a
    // comparison with an expected pitch instead of dividing by nothing.
    if (periods.empty())
        return 0.0;

    // Only the middle element has to be in its sorted place, so a partial ordering is enough. With
    // an even count this takes the upper of the two middle periods.
    std::nth_element (periods.begin(), periods.begin() + (long) periods.size() / 2, periods.end());
    return sampleRate / periods[periods.size() / 2];
}

// Both channels get the same samples. The tests hand file.get() to the node, so they keep the
// returned pointer in a variable of their own while the node plays.
vezu::MultiChannelAudioBuffer::Ptr makeFile (const std::vector<float>& samples, double sampleRate)
{
    juce::AudioBuffer<float> b (2, (int) samples.size());

    for (int c = 0; c < 2; ++c)
        b.copyFrom (c, 0, samples.data(), (int) samples.size());

    vezu::MultiChannelAudioBuffer::Ptr file (new vezu::MultiChannelAudioBuffer());
    file->loadBuffer (b, sampleRate);
    return file;
}

// A note-off has to carry the id of its note-on, so callers pass the same id for both. Velocity
// and channel are fixed at 100 and 1.
vezu::VezuEvent note (bool on, int number, uint16_t id)
{
    vezu::VezuEvent e (on ? vezu::VezuEvent::Type::NoteOn : vezu::VezuEvent::Type::NoteOff, (uint8_t) number, 100, 1);
    e.setEventId (id);
    return e;
}

// Controller 64 is the MIDI sustain pedal; the tests send 127 for down and 0 for up.
vezu::VezuEvent pedal (int value)
{
    return vezu::VezuEvent (vezu::VezuEvent::Type::Controller, 64, (uint8_t) value, 1);
}

//==============================================================================
TEST (TimeStretcherEngine, KeepsPitchWhileStretchingAndTransposesWithoutStretching)
{
    // The expected frequency depends on the transposition alone: 441 · 2^(semitones / 12), so 12
    // gives 882 and -12 gives 220.5. The ratio of the two lengths must not show up in it.
    struct Case
    {
        double semitones;
        int numInput, numOutput;
        double expectedFrequency;
    };

    // In and out per block: the output lasts numOutput samples whatever the input was.
    const Case cases[] = {
        { 0.0, 64, 128, 441.0 },  // twice as long, same pitch
        { 0.0, 128, 64, 441.0 },  // half as long
        { 12.0, 64, 64, 882.0 },  // an octave up, same length
        { -12.0, 64, 64, 220.5 }, // an octave down
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.semitones);
        vezu::TimeStretcher stretcher;
        stretcher.configure (1, 44100.0);
        stretcher.getEngine()->setTransposition (c.semitones, 0.17);

        const auto input = sine (441.0, 44100.0, c.numInput * 400);
        // 99 lies far above the limit checked below, so a sample that the stretcher failed to
        // write makes the test fail.
        std::vector<float> output ((size_t) (c.numOutput * 400), 99.0f);

        // Input and output advance by their own block lengths, so both signals stay continuous
        // across blocks even where the lengths differ.
        for (int b = 0; b < 400; ++b)
        {
            const float* in[1] = { input.data() + b * c.numInput };
            float* out[1] = { output.data() + b * c.numOutput };
            stretcher.process (in, c.numInput, out, c.numOutput);
        }

        for (float s : output)
            ASSERT_LT (std::abs (s), 1.5f);

        // After the start-up window.
        const int skip = c.numOutput * 100;
        // Skips 100 of the 400 blocks and measures the other 300. The tolerance is two percent,
        // about 8.8 Hz at 441 Hz.
        EXPECT_NEAR (frequencyOf (output.data() + skip, (int) output.size() - skip, 44100.0), c.expectedFrequency,
                     c.expectedFrequency * 0.02);
    }
}

TEST (TimeStretcherEngine, ResamplesIntoTheOutputAndPrefillsItsLatency)
{
    vezu::TimeStretcher stretcher;
    stretcher.configure (2, 48000.0);
    std::vector<float> buffer (2 * 80);
    // The ratio is file samples per output sample, about 1.088. A block of 64 thus needs 69.7
    // samples, rounded up to 70, and the 160 floats given here hold that for both channels.
    stretcher.setResampleBuffer (48000.0 / 44100.0, buffer.data(), (int) buffer.size());

    const auto input = sine (441.0, 48000.0, 4096);
    const float* in[2] = { input.data(), input.data() };
    std::vector<float> l (80, 7.0f), r (80, 7.0f);
    float* out[2] = { l.data(), r.data() };

    // 70 samples at the file's rate fill 64 at the output's, and never more than asked.
    stretcher.process (in, 70, out, 70, 64);
    // 7 is outside the range of a sine, so it marks untouched samples: index 63 must be written
    // and index 64 must not.
    EXPECT_NE (l[63], 7.0f);
    EXPECT_EQ (l[64], 7.0f);

    const int consumed = stretcher.preRoll (in, 4096, 1.0);
    // The pre-roll reports how many input samples it took, which is the engine's latency at that
    // ratio rounded to a whole sample. A caller has to advance its read position by this amount.
    EXPECT_EQ (consumed, (int) std::round (stretcher.getEngine()->getLatency (1.0)));
    EXPECT_GT (consumed, 0);
    EXPECT_EQ (stretcher.preRoll (in, 10, 1.0), 10); // no more than there is
}

TEST (TimeStretcherEngine, AResetStretcherSoundsLikeAFreshOne)
{
    // A short history (partly written) and one that has wrapped round: after the reset both
    // give what a stretcher that never sounded gives.
    const auto noise = sine (1234.5, 48000.0, 96000);
    const auto signal = sine (441.0, 48000.0, 8192 + 80);

    // Blocks of 64 output samples from 80 input samples (a stretch), so the heads jump.
    auto run = [&] (vezu::TimeStretcher& s)
    {
        std::vector<float> out (8192);
        float* o[1] = { out.data() };

        for (size_t start = 0; start < out.size(); start += 64)
        {
            // The start moves by 64 while 80 samples are read, so neighbouring blocks overlap by
            // 16. That is harmless because only two identical runs are compared. The last block
            // starts at 8128 and ends at 8208, inside the 8272 samples.
            const float* in[1] = { signal.data() + start };
            float* block[1] = { o[0] + start };
            s.process (in, 80, block, 64);
        }

        return out;
    };

    vezu::TimeStretcher fresh;
    fresh.configure (1, 48000.0);
    const auto expected = run (fresh);

    // The history comes from another frequency than the compared signal, so anything that survives
    // the reset changes the output.
    for (const int used : { 4800, 96000 })
    {
        vezu::TimeStretcher s;
        s.configure (1, 48000.0);
        std::vector<float> scratch ((size_t) used);
        const float* in[1] = { noise.data() };
        float* out[1] = { scratch.data() };
        s.process (in, used, out, used);
        s.reset();
        // Compares floats exactly, without a tolerance: the reset has to restore the complete
        // state, read positions included.
        EXPECT_EQ (run (s), expected) << used;
    }
}

//==============================================================================
TEST (StretchPlayerNode, TempoSyncerSnapsToQuartersAndFollowsTheHost)
{
    struct Case
    {
        double sampleRate;
        int numSamples;
        double tempo;
        double quarters, sourceTempo;
    };

    // The source tempo follows from the snapped count, not from the host: 8 quarters in 3 s are 8
    // · 60 / 3 = 160 BPM.
    const Case cases[] = {
        { 44100.0, 88200, 120.0, 4.0, 120.0 },  // 2 s at 120 BPM
        { 44100.0, 132300, 120.0, 8.0, 160.0 }, // 3 s: 6 quarters snap to 8
        { 48000.0, 192000, 120.0, 8.0, 120.0 }, // a two-bar loop of 4 s
    };

    for (const auto& c : cases)
    {
        stretch_player<1>::tempo_syncer t;
        t.tempoChanged (c.tempo);
        t.setSourceLength (c.sampleRate, c.numSamples);
        auto& slot = t.slots[0];
        EXPECT_DOUBLE_EQ (slot.numQuarters, c.quarters);
        EXPECT_NEAR (slot.sourceTempo, c.sourceTempo, 1.0e-9);
    }

    stretch_player<1>::tempo_syncer t;
    t.setSourceLength (44100.0, 88200);
    EXPECT_EQ (t.getTempoRatio (0.7), 0.7); // sync off
    t.clockSync = true;

    // The source stays at 120 BPM, 4 quarters in 2 s, while the host's tempo moves. 300 / 120
    // would be 2.5 and is limited to 2.
    const std::pair<double, double> ratios[] = { { 140.0, 140.0 / 120.0 }, { 150.0, 1.25 }, { 300.0, 2.0 } };

    for (auto [tempo, ratio] : ratios)
    {
        t.tempoChanged (tempo);
        EXPECT_NEAR (t.getTempoRatio (0.7), ratio, 1.0e-12) << tempo;
    }

    // A position before the start wraps into the loop: -1 of 4 quarters becomes quarter 3, so
    // playback should continue at 0.75 of the length, sample 66150.
    t.onResync (-1.0);
    EXPECT_FLOAT_EQ (t.slots[0].resyncPosition.load(), 0.75f * 88200.0f);
    EXPECT_EQ (t.slots[0].positionChanged.load(), 1);

    // A loop without length asks for nothing.
    stretch_player<1>::tempo_syncer empty;
    empty.clockSync = true;
    empty.setSourceLength (44100.0, 0);
    empty.onResync (3.0);
    EXPECT_EQ (empty.slots[0].positionChanged.load(), 0);
    EXPECT_EQ (empty.getTempoRatio (1.0), 1.0);
}

TEST (StretchPlayerNode, ParametersAndTheHostsTempoRelay)
{
    stretch_player<1> player;
    testing::applyDefaultParameters (player);

    // The ratio is limited to 0.5..2, and values inside that range pass unchanged.
    const std::pair<double, double> ratios[] = { { 0.3, 0.5 }, { 2.5, 2.0 }, { 3.0, 2.0 }, { 1.3, 1.3 } };

    for (auto [value, expected] : ratios)
    {
        testing::setNodeParameter (player, "TimeRatio", value);
        EXPECT_EQ (player.getState().timeRatio, expected);
    }

    // Pitch is limited to 24 semitones, and the engine must get the limited value: 2^(24 / 12) =
    // 4.
    testing::setNodeParameter (player, "Pitch", 30.0);
    EXPECT_EQ (player.getState().pitchSemitones, 24.0);
    auto* engine = dynamic_cast<vezu::signal_smith_stretcher*> (player.getState().stretcher.getEngine());
    ASSERT_NE (engine, nullptr);
    EXPECT_NEAR (engine->getTranspositionFactor(), 4.0, 1.0e-6);

    // The network's relay tells the player the tempo once it is prepared.
    diza::Types::DllBoundaryTempoSyncer relay;
    // The tempo is set before the player knows the relay, so the player has to receive the current
    // value when it registers, not just later changes.
    relay.tempoChanged (140.0);
    PolyHandler handler (false);
    handler.tempoSyncer = &relay;

    auto file = makeFile (sine (441.0, 44100.0, 88200), 44100.0);
    player.prepare (stretchGranulatorSpecsAt (44100.0, 64, &handler));
    player.setExternalData (diza::ExternalData (file.get()), 0);
    testing::setNodeParameter (player, "ClockSync", 1.0);
    EXPECT_NEAR (player.getTempoSyncer().getTempoRatio (1.0), 140.0 / 120.0, 1.0e-12);
    EXPECT_EQ (relay.getNumListeners(), 1);

    relay.tempoChanged (90.0);
    EXPECT_NEAR (player.getTempoSyncer().getTempoRatio (1.0), 0.75, 1.0e-12);
}

TEST (StretchPlayerNode, ReadsStayInsideShortFilesAndBuffersFollowTheBlockSize)
{
    for (bool stretch : { true, false })
    {
        SCOPED_TRACE (stretch);
        stretch_player<1> player;
        testing::applyDefaultParameters (player);
        testing::setNodeParameter (player, "Enable", stretch ? 1.0 : 0.0);
        testing::setNodeParameter (player, "TimeRatio", 2.0);

        // Fifty samples at 48 kHz, far shorter than one block's input.
        auto file = makeFile (sine (441.0, 48000.0, 50), 48000.0);
        player.prepare (stretchGranulatorSpecsAt (44100.0, 64));
        player.setExternalData (diza::ExternalData (file.get()), 0);
        // 64 output samples at 44.1 kHz need 69.7 file samples at 48 kHz, rounded up to 70. The
        // final factor of 2 is for the channels.
        EXPECT_GE (player.getWrapBufferSize(), (size_t) (4 * 70 * 2));

        // A larger block at the same ratio finds buffers large enough.
        player.prepare (stretchGranulatorSpecsAt (44100.0, 1024));
        // Here 1024 · 48000 / 44100 = 1114.6 rounds up to 1115. The file is not set again, so
        // prepare alone has to enlarge the buffers.
        EXPECT_GE (player.getWrapBufferSize(), (size_t) (4 * 1115 * 2));

        std::vector<float> l (1024), r (1024);
        float* channels[2] = { l.data(), r.data() };
        ProcessDataDyn d{ channels, nullptr, 1024, 0, 2 };

        for (int i = 0; i < 20; ++i)
        {
            player.process (d);
            // At the original speed one block already reads about 1115 file samples, over 22
            // passes through this loop. The position must be wrapped fully, not just reduced once
            // by the length.
            ASSERT_GE (player.getState().position, 0.0);
            ASSERT_LT (player.getState().position, 50.0);
        }
    }
}

TEST (StretchPlayerNode, ABusyDataLockPassesTheBlockUnchanged)
{
    stretch_player<1> player;
    testing::applyDefaultParameters (player);
    testing::setNodeParameter (player, "Enable", 0.0);
    auto file = makeFile (sine (441.0, 44100.0, 4410), 44100.0);
    player.prepare (stretchGranulatorSpecsAt (44100.0));
    player.setExternalData (diza::ExternalData (file.get()), 0);

    // The two flags order the threads: the block is processed only after the lock is really held,
    // and the lock is released only after the block is done.
    std::atomic<bool> held{ false }, done{ false };
    std::thread writer (
        [&]
        {
            const vezu::SimpleReadWriteLock::ScopedWriteLock wl (file->getDataLock());
            held = true;

            while (!done)
                std::this_thread::yield();
        });

    while (!held)
        std::this_thread::yield();

    std::vector<float> l (64, 0.5f), r (64, 0.5f);
    float* channels[2] = { l.data(), r.data() };
    ProcessDataDyn d{ channels, nullptr, 64, 0, 2 };
    // The writer lets go only after this call returns, so a process that waited for the lock would
    // hang here.
    player.process (d);
    done = true;
    writer.join();

    EXPECT_EQ (l, std::vector<float> (64, 0.5f));

    // The writer has been joined and the lock is free, so the same buffers now receive the file's
    // signal.
    player.process (d);
    EXPECT_NE (l, std::vector<float> (64, 0.5f));
}

//==============================================================================
TEST (GranulatorNode, GrainTimingTable)
{
    struct Case
    {
        double grainSize, sampleRate, pitch, density;
        double length;
        int spacing;
    };

    // Length is the grain size in whole milliseconds, limited to 20..800, times the rate: 80.7
    // counts as 80 and gives 3528. Spacing is length / 2 · (1 - density) / pitch, truncated, with
    // a minimum of 400: 3840 / 2 · 0.5 / 2 = 480. Pitch 0 gives a huge fixed spacing instead of a
    // division by zero.
    const Case cases[] = {
        { 80.0, 44100.0, 1.0, 0.0, 3528.0, 1764 },       { 80.0, 44100.0, 1.0, 0.99, 3528.0, 400 },
        { 80.0, 48000.0, 1.0, 0.5, 3840.0, 960 },        { 80.0, 48000.0, 2.0, 0.5, 3840.0, 480 },
        { 100.0, 44100.0, 1.0, 0.5, 4410.0, 1102 },      { 10.0, 44100.0, 1.0, 0.0, 882.0, 441 },
        { 1000.0, 44100.0, 1.0, 0.0, 35280.0, 17640 },   { 80.7, 44100.0, 1.0, 1.0, 3528.0, 400 },
        { 80.0, 44100.0, 0.0, 0.0, 3528.0, 1000000000 },
    };

    for (const auto& c : cases)
    {
        granulator g;
        testing::applyDefaultParameters (g);
        testing::setNodeParameter (g, "GrainSize", c.grainSize);
        testing::setNodeParameter (g, "Pitch", c.pitch);
        testing::setNodeParameter (g, "Density", c.density);
        g.prepare (stretchGranulatorSpecsAt (c.sampleRate));
        EXPECT_DOUBLE_EQ (g.getGrainLength(), c.length) << c.grainSize;
        EXPECT_EQ (g.getGrainSpacing(), c.spacing) << c.grainSize << " " << c.pitch << " " << c.density;
        // The closer the grains, the lower the gain: at density 0 the spacing is half the length,
        // giving 0.5^0.3, about 0.81.
        EXPECT_FLOAT_EQ (g.getGainCompensation(), std::pow ((float) c.spacing / (float) c.length, 0.3f));
    }
}

struct GranulatorTest : public ::testing::Test
{
    GranulatorTest()
    {
        testing::applyDefaultParameters (g);
        g.prepare (stretchGranulatorSpecsAt (44100.0));
    }

    void load (int length)
    {
        file = makeFile (sine (441.0, 44100.0, length), 44100.0);
        g.setExternalData (diza::ExternalData (file.get()), 0);
    }

    /** The most grains that sounded after any of the blocks. */
    int run (int numBlocks)
    {
        int most = 0;

        for (int i = 0; i < numBlocks; ++i)
        {
            std::vector<float> l (64), r (64);
            float* channels[2] = { l.data(), r.data() };
            ProcessDataDyn d{ channels, nullptr, 64, 0, 2 };
            g.process (d);
            most = juce::jmax (most, g.getNumActiveGrains());
        }

        return most;
    }

    // The end pointer is one past the last sample, so a window may touch it but not pass it. Only
    // the left channel is compared.
    void expectWindowsInside() const
    {
        const float* begin = file->getBuffer().getReadPointer (0);
        const float* end = begin + file->getBuffer().getNumSamples();

        for (const auto& grain : g.getGrains())
        {
            // An idle record does not sound, so its window is not checked.
            if (grain.state == granulator::Grain::Idle)
                continue;

            ASSERT_GE (grain.left.data, begin);
            ASSERT_LE (grain.left.data + grain.left.size, end);
        }
    }

    granulator g;
    vezu::MultiChannelAudioBuffer::Ptr file;
};

TEST_F (GranulatorTest, GrainsFollowTheHeldNotesAndThePedal)
{
    load (44100);
    EXPECT_EQ (run (100), 0); // no note, no grain

    auto on = note (true, 76, 1);
    g.handleVezuEvent (on);
    ASSERT_GT (run (100), 0);

    // Root 64 for a single file: note 76 plays an octave up.
    for (const auto& grain : g.getGrains())
    {
        if (grain.state != granulator::Grain::Idle)
        {
            // 12 semitones above the root give 2^(12 / 12) = 2. File and output share one rate, so
            // no resampling factor comes in.
            EXPECT_DOUBLE_EQ (grain.increment, 2.0);
        }
    }

    auto down = pedal (127), up = pedal (0), off = note (false, 76, 1);
    // The pedal has to go down before the note-off; only then is the released note still counted
    // as held.
    g.handleVezuEvent (down);
    g.handleVezuEvent (off);
    EXPECT_EQ (g.getNumHeldNotes(), 1);
    run (100); // longer than any grain: only new grains can sound after it
    EXPECT_GT (run (100), 0);

    g.handleVezuEvent (up);
    EXPECT_EQ (g.getNumHeldNotes(), 0);
    // Lets the grains that already sound run out, so the next run would count only newly started
    // ones.
    run (100);
    EXPECT_EQ (run (100), 0);

    // Eight notes: seven are counted.
    for (int i = 0; i < 8; ++i)
    {
        auto e = note (true, 60 + i, (uint16_t) (10 + i));
        g.handleVezuEvent (e);
    }

    EXPECT_EQ (g.getNumHeldNotes(), 7);
}

TEST_F (GranulatorTest, GrainWindowsStayInsideTheFile)
{
    auto on = note (true, 64, 1);

    // Shorter than one grain: no grain starts at all.
    load (3000);
    g.handleVezuEvent (on);
    EXPECT_EQ (run (200), 0);

    // Shorter than two grains, at the end and with the widest spread.
    load (5000);
    g.handleVezuEvent (on);
    testing::setNodeParameter (g, "Position", 1.0);
    testing::setNodeParameter (g, "Spread", 1.0);
    testing::setNodeParameter (g, "Density", 0.99);

    int most = 0;

    // Checks the windows after every 10 blocks, so grains are caught at many start positions and
    // not just at the end.
    for (int i = 0; i < 50; ++i)
    {
        most = juce::jmax (most, run (10));
        expectWindowsInside();
    }

    // Without a sounding grain the window checks above would pass without having compared
    // anything.
    EXPECT_GT (most, 0);
}

TEST_F (GranulatorTest, PitchScalesTheGainOfEveryGrainRecord)
{
    testing::setNodeParameter (g, "Pitch", 2.0);
    testing::setNodeParameter (g, "Pitch", 2.0);

    for (const auto& grain : g.getGrains())
    {
        // Each Pitch call multiplies the stored gain by 2^0.3, so two calls give about 1.52, while
        // the increment is simply set to 2. Idle records are changed as well.
        EXPECT_FLOAT_EQ (grain.gain, (float) std::pow (2.0, 0.3) * (float) std::pow (2.0, 0.3));
        EXPECT_EQ (grain.increment, 2.0);
    }

    // A mono block is left alone.
    load (44100);
    auto on = note (true, 64, 1);
    g.handleVezuEvent (on);
    std::vector<float> mono (64, 0.5f);
    float* channels[1] = { mono.data() };
    ProcessDataDyn d{ channels, nullptr, 64, 0, 1 };
    g.process (d);
    // A note is held and a file is loaded, so the channel count is what keeps the node from
    // writing.
    EXPECT_EQ (mono, std::vector<float> (64, 0.5f));
}

TEST (GeneratorNodesII, NetworkBuildsTheStretchPlayerAndTheGranulator)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork poly{ juce::ValueTree (PropertyIds::Network), nullptr, true };

    const std::pair<const char*, const char*> cases[] = {
        { "core.stretch_player", "A buffer player with timestretching" },
        { "core.granulator", "A granular synthesiser" },
    };

    int counter = 0;

    for (auto [path, description] : cases)
    {
        SCOPED_TRACE (path);
        auto tree = testing::makeNodeTree ("n" + juce::String (++counter), path);
        // The tree joins the network's own tree before the node is built from it; the counter
        // gives each node its own id.
        poly.getValueTree().appendChild (tree, nullptr);
        auto* node = poly.buildNodeFromTree (true, tree, true);
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->getNodeDescription(), description);
        // The network itself is polyphonic, yet both nodes must still report that they are not.
        EXPECT_FALSE (node->isPolyphonic());
    }
}

} // namespace
} // namespace radedodade::core
