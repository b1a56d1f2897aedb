// The linear ramp of the real-time kit: its length is a time at a rate, so a ramp lasts as long
// at every sample rate.
#include "runtime/realtime/LinearRamp.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

TEST (LinearRamp, ARampLastsItsTimeAtEverySampleRate)
{
    const struct
    {
        double rate, seconds;
        int steps;
    } cases[] = { { 44100.0, 0.05, 2205 },
                  { 96000.0, 0.05, 4800 },
                  { 44100.0 / 512.0, 0.05, 4 },
                  { 96000.0 / 512.0, 0.05, 9 },
                  { 48000.0, 0.02, 960 } };

    for (const auto& c : cases)
    {
        LinearRamp<float> r;
        r.setValueWithoutRamp (0.0f);
        r.setTargetAndRampLength (1.0f, c.rate, c.seconds);
        EXPECT_EQ (r.getRampLength(), c.steps) << c.rate;

        int steps = 0;
        while (r.isRamping())
        {
            r.advance();
            ++steps;
        }

        EXPECT_EQ (steps, c.steps) << c.rate;
        EXPECT_EQ (r.getValue(), 1.0f) << "the last step lands on the target";
    }
}

} // namespace
} // namespace vezu
