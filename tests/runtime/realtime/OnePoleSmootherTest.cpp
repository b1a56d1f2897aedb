// The one-pole smoother of the real-time kit: its glide takes the same time at every sample
// rate, and a rate or time it cannot use makes it follow its target at once.
#include "runtime/realtime/OnePoleSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vezu
{
namespace
{

// Steps from 0 until the value passes 1 - 1/e of the way to 1.
int stepsToTimeConstant (OnePoleSmoother<double>& s)
{
    s.setCurrentAndTarget (0.0);
    s.setTarget (1.0);

    int steps = 0;
    while (s.next() < 1.0 - std::exp (-1.0) && steps < 1000000)
        ++steps;
    return steps + 1;
}

TEST (OnePoleSmoother, TheGlideTakesItsTimeConstantAtEverySampleRate)
{
    const struct
    {
        double rate, seconds;
    } cases[] = { { 44100.0, 0.002 }, { 96000.0, 0.002 }, { 48000.0, 0.05 }, { 192000.0, 0.05 }, { 86.1, 0.2 } };

    for (const auto& c : cases)
    {
        OnePoleSmoother<double> s;
        s.prepare (c.rate, c.seconds);
        EXPECT_NEAR (stepsToTimeConstant (s) / c.rate, c.seconds, 1.0 / c.rate) << c.rate << " Hz, " << c.seconds;
    }
}

TEST (OnePoleSmoother, APerSampleFactorAtOneRateIsItsTimeAtThatRate)
{
    // The gains that glided by 0.99 per sample keep that step at 44.1 kHz, in both precisions.
    constexpr double timeOf099At44k = 2.2562168361320196e-3;

    OnePoleSmoother<float> f;
    f.prepare (44100.0, timeOf099At44k);
    EXPECT_EQ (f.getFeedback(), 0.99f);
    f.setTarget (1.0f);
    EXPECT_EQ (f.next(), 1.0f - 0.99f);

    OnePoleSmoother<double> d;
    d.prepare (44100.0, timeOf099At44k);
    EXPECT_EQ (d.getFeedback(), 0.99);

    d.prepare (88200.0, timeOf099At44k);
    EXPECT_NEAR (d.getFeedback() * d.getFeedback(), 0.99, 1e-12) << "twice the rate, two steps per old one";
}

TEST (OnePoleSmoother, WithoutAUsableRateOrTimeItFollowsAtOnce)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double rate, seconds;
    } cases[] = { { 0.0, 0.01 },    { 44100.0, 0.0 }, { 44100.0, -1.0 },  { nan, 0.01 },
                  { 44100.0, nan }, { inf, 0.01 },    { -44100.0, -0.01 } };

    for (const auto& c : cases)
    {
        OnePoleSmoother<float> s;
        s.prepare (c.rate, c.seconds);
        s.setTarget (0.5f);
        EXPECT_EQ (s.next(), 0.5f) << c.rate << " Hz, " << c.seconds;
        EXPECT_FALSE (s.isSmoothing());
    }

    OnePoleSmoother<float> unprepared;
    unprepared.setTarget (2.0f);
    EXPECT_EQ (unprepared.next(), 2.0f);
}

TEST (OnePoleSmoother, ANewRateKeepsTheValueAndTheTarget)
{
    OnePoleSmoother<float> s;
    s.prepare (44100.0, 0.01);
    s.setCurrentAndTarget (0.25f);
    s.setTarget (1.0f);
    s.next();
    const float reached = s.getCurrent();

    s.prepare (96000.0, 0.01);
    EXPECT_EQ (s.getCurrent(), reached);
    EXPECT_EQ (s.getTarget(), 1.0f);
    EXPECT_TRUE (s.isSmoothing());

    s.snapToTarget();
    EXPECT_FALSE (s.isSmoothing());
    EXPECT_EQ (s.next(), 1.0f);
}

} // namespace
} // namespace vezu
