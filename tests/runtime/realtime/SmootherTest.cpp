/*
 * Feeds constant targets to an exponential smoother and compares the output with a closed formula,
 * an exact end value or a second smoother set up to match. The coefficient needs a rate and a
 * time, which may come in either order. Without a usable time values pass through unchanged, while
 * a time without a rate gives 0. resetToValue moves the state at once, whereas requestResetToValue
 * leaves a value for the next smoothing step. smooth and smoothBuffer share that state, so the
 * tests mix them freely.
 */
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/realtime/Smoother.h"

namespace vezu
{
namespace
{

TEST (Smoother, AtTheBlockRateAStepMovesByTheSameFractionEveryBlock)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    Smoother smoother;
    // One call per block of 512 samples means 44100 / 512, about 86.13 steps a second, and the
    // smoother has to be told that rate.
    smoother.setSampleRate (sampleRate / blockSize);
    smoother.setSmoothingTime (1000.0);

    // The share of the distance left after one step: exp (-2 pi * 512 / 44100) is about 0.93 for a
    // time of 1000 ms. After n blocks e to the power n is left, so the first block gives about 7.0
    // of 100.
    const double e = std::exp (-2.0 * M_PI * blockSize / sampleRate);
    ASSERT_NEAR (e, 0.93, 0.005);

    for (int block = 1; block <= 50; ++block)
        EXPECT_NEAR (smoother.smooth (100.0f), 100.0 * (1.0 - std::pow (e, block)), 1e-3) << "block " << block;
}

// Smoothed in single precision, a value heading for 1 stalls at 0.99999: the steps fall below
// the float's resolution. The smoother reaches its target.
TEST (Smoother, AConstantTargetIsReachedExactly)
{
    for (const float target : { 1.0f, 0.8f, -3.0f })
    {
        Smoother smoother;
        smoother.prepareToPlay (44100.0);
        smoother.setSmoothingTime (40.0);

        float y = 0.0f;

        // One second is 25 times the smoothing time, so what remains of the distance is far below
        // a float's resolution and the exact comparison holds.
        for (int i = 0; i < 44100; ++i)
            y = smoother.smooth (target);

        EXPECT_EQ (y, target);
    }
}

TEST (Smoother, UnusableTimesPassTheValueThrough)
{
    for (double time : { 0.0, -5.0, std::nan (""), static_cast<double> (INFINITY) })
    {
        Smoother smoother;
        smoother.setSampleRate (48000.0);
        smoother.setSmoothingTime (time);

        EXPECT_FALSE (smoother.isActive()) << time;
        EXPECT_EQ (smoother.smooth (7.0f), 7.0f) << time;
        // A second value far from the first shows that nothing of the 7 lingers in the output.
        EXPECT_EQ (smoother.smooth (-3.0f), -3.0f) << time;
    }
}

TEST (Smoother, TheRateCanArriveAfterTheTime)
{
    // On without a rate: no coefficient yet, so it gives 0 until it is prepared.
    Smoother early;
    early.setSmoothingTime (50.0);
    EXPECT_TRUE (early.isActive());
    EXPECT_EQ (early.smooth (1.0f), 0.0f);
    EXPECT_EQ (early.smooth (-4.0f), 0.0f);

    float block[3] = { 2.0f, 3.0f, 4.0f };
    early.smoothBuffer (block, 3);
    for (float v : block)
        EXPECT_EQ (v, 0.0f);

    // The same rate and time as late below, but set in the opposite order. The reset puts both at
    // 0, so all 20 steps must agree.
    early.setSmoothingTime (10.0);
    early.prepareToPlay (1000.0);
    early.resetToValue (0.0f);

    Smoother late;
    late.setSampleRate (1000.0);
    late.setSmoothingTime (10.0);

    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ (early.smooth (1.0f), late.smooth (1.0f)) << i;
}

TEST (Smoother, AResetAskedForFromAnotherThreadIsTakenUpAtTheNextStep)
{
    Smoother smoother;
    smoother.setSampleRate (1000.0);
    smoother.setSmoothingTime (10.0);
    smoother.resetToValue (0.0f);

    Smoother reference;
    reference.setSampleRate (1000.0);
    reference.setSmoothingTime (10.0);
    reference.resetToValue (0.5f);

    // Joined at once, so the request is complete before the value is read and an unchanged 0 is no
    // matter of timing.
    std::thread ([&] { smoother.requestResetToValue (0.5f); }).join();
    EXPECT_EQ (smoother.getCurrentValue(), 0.0f); // not before the audio thread's next step

    float block[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    smoother.smoothBuffer (block, 4);
    for (float v : block)
        EXPECT_FLOAT_EQ (v, reference.smooth (1.0f));

    // A reset on the audio thread drops a request made before it.
    smoother.requestResetToValue (0.25f);
    // Had the request of 0.25 survived, the next step would start there and fall behind the
    // reference, which starts from 0.75.
    smoother.resetToValue (0.75f);
    reference.resetToValue (0.75f);
    EXPECT_FLOAT_EQ (smoother.smooth (1.0f), reference.smooth (1.0f));
}

TEST (Smoother, SwitchingOffAndOnResumesFromTheLastSmoothedValue)
{
    Smoother smoother;
    smoother.setSampleRate (1000.0);
    smoother.setSmoothingTime (50.0);

    float last = 0.0f;
    for (int i = 0; i < 10; ++i)
        last = smoother.smooth (1.0f);

    smoother.setSmoothingTime (0.0);
    // Passed through without entering the state.
    EXPECT_EQ (smoother.smooth (-1.0f), -1.0f);

    smoother.setSmoothingTime (50.0);
    const float resumed = smoother.smooth (1.0f);
    // Ten steps reach about 0.72 and the next gives about 0.75. Had the -1 been taken as state,
    // the result would be about -0.76, below last.
    EXPECT_GT (resumed, last);
    EXPECT_LT (resumed, 1.0f);
}

} // namespace
} // namespace vezu

namespace vezu
{
namespace
{

TEST (Smoother, ABufferIsSmoothedLikeValueByValueCalls)
{
    Smoother byValue, byBuffer;

    for (auto* s : { &byValue, &byBuffer })
    {
        s->setSmoothingTime (50.0);
        s->prepareToPlay (44100.0);
    }

    std::vector<float> values (37, 1.0f);
    byBuffer.smoothBuffer (values.data(), (int) values.size());

    // One step of 50 ms at 44.1 kHz moves a step from 0 to 1 by 1 - exp (-2 pi 20 / 44100).
    EXPECT_NEAR (values[0], 0.00285f, 1e-5f);

    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_FLOAT_EQ (values[i], byValue.smooth (1.0f)) << i;

    // One more single step on each side compares the states after 37 values, which the buffer
    // contents alone do not show.
    EXPECT_FLOAT_EQ (byBuffer.smooth (1.0f), byValue.smooth (1.0f)) << "the buffer leaves its state behind";

    // A smoother that was never given a time is off.
    Smoother off;
    std::vector<float> untouched{ 3.0f, -2.0f };
    off.smoothBuffer (untouched.data(), 2);
    EXPECT_EQ (untouched, (std::vector<float>{ 3.0f, -2.0f }));
}

} // namespace
} // namespace vezu
