/*
 * Runs the gain, smoother and mono2stereo nodes directly, without a network around them. Blocks of
 * ones go in and are overwritten in place, so what comes out of the gain node is its gain curve
 * itself. The gain and smoother nodes need prepare before reset, because their timing depends on
 * the sample rate. Two tests also change settings from a second thread while the test thread
 * processes, and require that processing allocates no memory.
 */
#include "radedodade/nodes/core/Gain.h"
#include "radedodade/nodes/core/Mono2Stereo.h"
#include "radedodade/nodes/core/SmootherNode.h"
#include "runtime/events/VezuEvent.h"
#include "support/AllocationCounter.h"
#include "support/radedodade/NodeTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace radedodade::core
{
namespace
{

// Block size and channel count stay at 64 and 2 even where a test processes other shapes, such as
// 11 channels or blocks of 7. No test passes a handler, so even the nodes with 256 voices run
// without one.
PrepareSpecs specsAt (double sampleRate, PolyHandler* handler = nullptr)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = 64;
    ps.numChannels = 2;
    ps.voiceIndex = handler;
    return ps;
}

/** numChannels channels of numSamples ones; process() runs the node on all of them. */
struct Block
{
    // pointers and d hold addresses into data, so the vectors must not grow and the block must not
    // be copied after construction. Assigning values of the same length, as the tests do, keeps
    // the addresses.
    Block (int numChannels, int numSamples)
        : data ((size_t) numChannels, std::vector<float> ((size_t) numSamples, 1.0f))
    {
        for (auto& c : data)
            pointers.push_back (c.data());

        // Set after the loop, since push_back may move the storage of pointers.
        d.channels = pointers.data();
        d.numChannels = numChannels;
        d.numSamples = numSamples;
    }

    template <typename Node> void process (Node& n) { n.process (d); }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
    ProcessDataDyn d;
};

TEST (CoreGainNode, DecibelsConvertWithExactSilenceAtTheBottom)
{
    // The formula alone would give 0.00001 at -100 dB; from there down the result has to be
    // exactly 0.
    EXPECT_EQ (decibelsToGain (-100.0), 0.0);
    EXPECT_EQ (decibelsToGain (-120.0), 0.0);
    // -99.9 / 20 is -4.995. The check uses the ratio because both numbers are near 0.00001, where
    // a small absolute difference would say little.
    EXPECT_NEAR (decibelsToGain (-99.9) / std::pow (10.0, -4.995), 1.0, 1.0e-12);
    EXPECT_DOUBLE_EQ (decibelsToGain (0.0), 1.0);

    gain<1> g;
    testing::applyDefaultParameters (g);
    g.prepare (specsAt (48000.0));
    g.reset();
    // Smoothing goes off before the gain is set, so the gain jumps and even the first sample must
    // be exactly 0.
    g.setSmoothing (0.0);
    g.setGain (-100.0);
    Block b (2, 32);
    b.process (g);
    for (auto& c : b.data)
        for (float s : c)
            EXPECT_EQ (s, 0.0f);
}

struct RampCase
{
    const char* what;
    double sampleRate, smoothing, resetDb, gainDb;
    int numChannels, blockSize;
    bool frames;
    // Sample rate times milliseconds / 1000, rounded: 48000 · 0.020 = 960 and 44100 · 0.001 =
    // 44.1, so 44. A tie goes to the even number: 1000 · 0.0025 = 2.5 gives 2.
    int expectedSteps;
};

// After a reset each voice ramps from ResetValue to Gain: the first sample is at the reset
// level, the ramp is linear and reaches the gain after expectedSteps samples.
TEST (CoreGainNode, ResetRampsLinearlyFromTheResetLevelToTheGain)
{
    const RampCase cases[] = {
        { "20 ms at 48 kHz", 48000.0, 20.0, -100.0, 0.0, 2, 64, false, 960 },
        { "frames", 48000.0, 20.0, -100.0, 0.0, 2, 1, true, 960 },
        { "mono frames", 48000.0, 20.0, -100.0, 0.0, 1, 1, true, 960 },
        { "more than 8 channels", 48000.0, 20.0, -100.0, 0.0, 11, 64, false, 960 },
        { "half a sample rounds to even", 1000.0, 2.5, -100.0, 0.0, 2, 16, false, 2 },
        { "no smoothing jumps", 48000.0, 0.0, -100.0, 0.0, 2, 64, false, 0 },
        { "downwards", 44100.0, 1.0, 0.0, -100.0, 3, 7, false, 44 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        gain<1> g;
        testing::applyDefaultParameters (g);
        // The values are set before prepare and reset, so the ramp that reset starts already uses
        // the final levels and length.
        g.setSmoothing (c.smoothing);
        g.setResetValue (c.resetDb);
        g.setGain (c.gainDb);
        g.prepare (specsAt (c.sampleRate));
        g.reset();

        const float from = (float) decibelsToGain (c.resetDb), to = (float) decibelsToGain (c.gainDb);
        // The ten extra samples make room for the check one past the end of the ramp. Whole blocks
        // may overshoot: 44 + 10 = 54 takes eight blocks of 7, which is 56.
        const int total = c.expectedSteps + 10;
        std::vector<std::vector<float>> out ((size_t) c.numChannels);

        for (int done = 0; done < total; done += c.blockSize)
        {
            if (c.frames)
            {
                if (c.numChannels == 1)
                {
                    // A new frame of ones every time, so the output is the gain at that sample and
                    // not a product of earlier gains.
                    MonoFrame f{ 1.0f };
                    g.processFrame (f);
                    out[0].push_back (f[0]);
                }
                else
                {
                    StereoFrame f{ 1.0f, 1.0f };
                    g.processFrame (f);
                    out[0].push_back (f[0]);
                    out[1].push_back (f[1]);
                }
            }
            else
            {
                Block b (c.numChannels, c.blockSize);
                b.process (g);
                for (int ch = 0; ch < c.numChannels; ++ch)
                    out[(size_t) ch].insert (out[(size_t) ch].end(), b.data[(size_t) ch].begin(),
                                             b.data[(size_t) ch].end());
            }
        }

        for (auto& ch : out)
        {
            // Exact equality: the gain must advance once per sample and not once per channel.
            ASSERT_EQ (ch, out[0]);

            if (c.expectedSteps == 0)
            {
                // Without a ramp the first sample is at the target. Leaving here also avoids the
                // division by zero steps below.
                EXPECT_EQ (ch[0], to);
                continue;
            }

            EXPECT_EQ (ch[0], from);
            // For 960 steps from 0 to 1 the step is 1/960, so sample 480 is expected at 0.5.
            const float step = (to - from) / (float) c.expectedSteps;
            EXPECT_NEAR (ch[(size_t) c.expectedSteps / 2], from + step * (float) (c.expectedSteps / 2), 1.0e-4f);
            // The last step must still change the value and the one after must not, which together
            // fix the ramp length to the exact sample.
            EXPECT_NE (ch[(size_t) c.expectedSteps - 1], ch[(size_t) c.expectedSteps]);
            EXPECT_NEAR (ch[(size_t) c.expectedSteps], to, 1.0e-4f);
            EXPECT_EQ (ch[(size_t) c.expectedSteps + 1], ch[(size_t) c.expectedSteps]); // no further step
        }
    }
}

TEST (CoreGainNode, ResetBeforePrepareAndSmoothingChangesLeaveTheRampAlone)
{
    gain<1> g;
    testing::applyDefaultParameters (g);
    g.setResetValue (-100.0);
    g.reset(); // sample rate 0: nothing
    // Still at the level of the default gain; a reset that took effect would have put it at 0.
    EXPECT_EQ (g.getCurrentRamp().getValue(), 1.0f);

    g.prepare (specsAt (1000.0));
    g.reset();
    // The default 20 ms at 1000 Hz are 20 samples.
    ASSERT_EQ (g.getCurrentRamp().getRampLength(), 20);
    // Five of the 20 samples leave the ramp under way, so there is a step and a remaining count to
    // preserve.
    Block b (1, 5);
    b.process (g);

    // A copy, so later changes to the node cannot alter it.
    const auto before = g.getCurrentRamp();
    // The new length of 100 samples counts for later ramps; the running one keeps its step and
    // finishes as it began.
    g.setSmoothing (100.0);
    const auto after = g.getCurrentRamp();
    EXPECT_EQ (after.getRampLength(), 100);
    EXPECT_EQ (after.getStep(), before.getStep());
    EXPECT_EQ (after.getStepsLeft(), before.getStepsLeft());
    EXPECT_EQ (after.getValue(), before.getValue());
}

TEST (CoreGainNode, ParametersAreGainSmoothingAndResetValue)
{
    gain<256> g;
    ParameterDataList list;
    g.createParameters (list);
    ASSERT_EQ (list.size(), 3);
    EXPECT_EQ (list[0].info.getId(), "Gain");
    EXPECT_EQ (list[1].info.getId(), "Smoothing");
    EXPECT_EQ (list[2].info.getId(), "ResetValue");
    // The skew that puts -12 dB at the middle of the control. The next one, log(0.5) / log(0.1),
    // puts a tenth of the range there.
    EXPECT_NEAR (list[0].info.skew, 5.42227f, 1.0e-4f);
    EXPECT_NEAR (list[1].info.skew, 0.30103f, 1.0e-4f);
    EXPECT_EQ (list[1].info.defaultValue, 20.0f);
    EXPECT_EQ (list[0].info.min, -100.0f);
    EXPECT_FLOAT_EQ (list[2].info.interval, 0.1f);
}

TEST (CoreGainNode, SettersOnAnotherThreadWhileTheAudioThreadRampsAreRaceFree)
{
    gain<256> g;
    testing::applyDefaultParameters (g);
    g.prepare (specsAt (48000.0));
    g.reset();

    std::atomic<bool> done{ false };
    std::thread setter (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                g.setGain (i % 2 == 0 ? -6.0 : -12.0);
                // Runs through 0 to 49 ms, so jumps and ramps alternate under the audio thread.
                g.setSmoothing ((double) (i % 50));
                g.setResetValue (-20.0);
            }
        });

    // The block is built before the counter starts, because its vectors allocate.
    Block b (2, 64);
    StereoFrame f{ 1.0f, 1.0f };
    vezu::test::ScopedAllocationCounter allocations;

    // The buffers are not refilled, so the levels sink from round to round; this test does not
    // look at them.
    for (int i = 0; i < 3000; ++i)
    {
        b.process (g);
        g.processFrame (f);
        if (i % 100 == 0)
            g.reset();
    }

    // Not fatal, because returning early would destroy a joinable std::thread and terminate the
    // program. The flag must be set before join, or the setter's loop would not end.
    EXPECT_EQ (allocations.getCount(), 0);
    done = true;
    setter.join();
}

//==============================================================================

TEST (CoreSmootherNode, SmoothsTheFirstChannelAndRestartsAtTheDefaultValue)
{
    smoother<1> s;
    ParameterDataList list;
    s.createParameters (list);
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0].info.getId(), "DefaultValue"); // listed first, sorted by the holder
    EXPECT_EQ (list[1].info.index, 0);
    // log(0.5) / log(0.05): the middle of the control lies at a twentieth of the range.
    EXPECT_NEAR (list[1].info.skew, 0.231378f, 1.0e-5f);

    s.setDefaultValue (0.5);
    s.prepare (specsAt (1000.0));
    s.reset();

    Block b (2, 4);
    b.process (s);
    // The default 100 ms act as a 10 Hz one-pole filter. At 1000 Hz c is about 0.939, so the first
    // output is 0.061 · 1 + 0.939 · 0.5, about 0.530.
    const float c = std::exp (-2.0f * juce::MathConstants<float>::pi * 10.0f / 1000.0f); // 100 ms
    EXPECT_NEAR (b.data[0][0], (1.0f - c) * 1.0f + c * 0.5f, 1.0e-6f);
    EXPECT_LT (b.data[0][3], 1.0f);
    EXPECT_EQ (b.data[1][3], 1.0f); // never the second channel

    // The frame goes on from the state the block left: a zero input pulls the output below the
    // last one.
    StereoFrame f{ 0.0f, 0.0f };
    s.processFrame (f);
    EXPECT_LT (f[0], b.data[0][3]);
    EXPECT_EQ (f[1], 0.0f);

    // A changed default waits for the next note-on while smoothing runs.
    s.setDefaultValue (0.0);
    MonoFrame m{ 1.0f };
    s.processFrame (m);
    // The state is about 0.57 before this frame and 0.60 after it. Had the new default applied at
    // once, the output would be about 0.06.
    EXPECT_GT (m[0], 0.5f);
    auto noteOn = vezu::VezuEvent (vezu::VezuEvent::Type::NoteOn, 60, 100, 1);
    s.handleVezuEvent (noteOn);
    // The note-on has put the state at 0, so a zero input gives exactly 0; the earlier state would
    // still be audible here.
    m[0] = 0.0f;
    s.processFrame (m);
    EXPECT_EQ (m[0], 0.0f);
}

TEST (CoreSmootherNode, WithoutSmoothingTheSignalPassesAndADefaultJumpsAtOnce)
{
    smoother<256> s;
    s.setSmoothingTime (0.0);
    s.prepare (specsAt (44100.0));
    s.reset();

    Block b (1, 8);
    b.process (s);
    EXPECT_EQ (b.data[0][7], 1.0f);

    // Set from another thread while smoothing is off; once smoothing is back the state starts there.
    std::thread ([&] { s.setDefaultValue (0.25); }).join();
    MonoFrame m{ 0.7f };
    s.processFrame (m);
    EXPECT_EQ (m[0], 0.7f);
    s.setSmoothingTime (100.0);
    // With an input of 0.25 the output is 0.25 only if the state starts there. A state left at 0.7
    // would give almost 0.7.
    m[0] = 0.25f;
    s.processFrame (m);
    EXPECT_FLOAT_EQ (m[0], 0.25f);
}

TEST (CoreSmootherNode, TimeSetOnAnotherThreadWhileProcessingIsRaceFree)
{
    smoother<1> s;
    s.prepare (specsAt (48000.0));
    s.reset();
    std::atomic<bool> done{ false };
    std::thread setter (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                s.setSmoothingTime ((double) (i % 200));
                s.setDefaultValue (0.5);
            }
        });

    // Ones in, smoothed from the state the reset left (0) or the default set (0.5), or passed
    // while the time is 0: every sample stays between them, whatever time a block meets.
    Block b (1, 64);
    // Each starts at the opposite end of the allowed span, so the first sample replaces it or
    // equals it.
    float lowest = 1.0f, highest = 0.0f;
    vezu::test::ScopedAllocationCounter allocations;

    for (int i = 0; i < 3000; ++i)
    {
        std::fill (b.data[0].begin(), b.data[0].end(), 1.0f);
        b.process (s);

        for (auto x : b.data[0])
        {
            // std::min and std::max would silently drop a NaN here, so a non-finite sample is
            // turned into a value outside the limits, which then stays to the end.
            lowest = std::isfinite (x) ? std::min (lowest, x) : -1.0f;
            highest = std::isfinite (x) ? std::max (highest, x) : 2.0f;
        }
    }

    EXPECT_EQ (allocations.getCount(), 0);
    done = true;
    setter.join();
    // Within a rounding step of the ends.
    EXPECT_GE (lowest, -1.0e-6f);
    EXPECT_LE (highest, 1.0f + 1.0e-6f);

    // The last time set is the one in force: without smoothing the signal passes.
    s.setSmoothingTime (0.0);
    std::fill (b.data[0].begin(), b.data[0].end(), 0.7f);
    b.process (s);
    EXPECT_EQ (b.data[0][63], 0.7f);
}

//==============================================================================

TEST (CoreMono2StereoNode, CopiesTheFirstChannelOverTheSecondOnly)
{
    mono2stereo m;

    // With a single channel there is no second one to write to, so the data must stay as it is.
    Block one (1, 4);
    one.data[0] = { 1, 2, 3, 4 };
    one.process (m);
    EXPECT_EQ (one.data[0], (std::vector<float>{ 1, 2, 3, 4 }));

    // Channel 3 keeps the ones from the constructor, which shows that the copy stops after the
    // second channel.
    Block four (4, 3);
    four.data[0] = { 1, 2, 3 };
    four.data[2] = { 7, 7, 7 };
    four.process (m);
    EXPECT_EQ (four.data[1], (std::vector<float>{ 1, 2, 3 }));
    EXPECT_EQ (four.data[2], (std::vector<float>{ 7, 7, 7 }));
    EXPECT_EQ (four.data[3], (std::vector<float>{ 1, 1, 1 }));

    StereoFrame f{ 0.3f, 0.9f };
    m.processFrame (f);
    EXPECT_EQ (f[1], 0.3f);
}

} // namespace
} // namespace radedodade::core
