// The bypass delay line: its delay applies with or without a cross-fade, and long delays are
// clamped to the ring.

#include "engine/automation/PluginParameterAudioProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu
{
namespace
{

// Index of the first output sample that carries the impulse, pushed after the delay settled.
int impulseDelay (BypassDelayLine& line, int settleSamples)
{
    std::vector<float> block (static_cast<size_t> (settleSamples), 0.0f);
    line.processBlock (block.data(), settleSamples);

    std::vector<float> probe (40000, 0.0f);
    probe[0] = 1.0f;
    line.processBlock (probe.data(), static_cast<int> (probe.size()));

    for (size_t i = 0; i < probe.size(); ++i)
        if (probe[i] > 0.5f)
            return static_cast<int> (i);

    return -1;
}

TEST (BypassDelayLine, TheDelayAppliesWithAndWithoutCrossfade)
{
    struct Case
    {
        int fade, requested, expected;
    };

    const Case cases[] = {
        { 0, 64, 64 },
        { 1024, 64, 64 }, // with the default fade the change lands once the fade has run
        { 0, 40000, 32767 },
        { 256, 0, 0 },
    };

    for (const auto& c : cases)
    {
        BypassDelayLine line;
        line.setFadeTimeSamples (c.fade);
        line.setDelayTimeSamples (c.requested);
        EXPECT_EQ (impulseDelay (line, 2048), c.expected) << c.fade << " " << c.requested;
    }
}

TEST (BypassDelayLine, AChangeDuringAFadeKeepsOnlyTheLatestRequest)
{
    BypassDelayLine line;
    line.setFadeTimeSamples (512);
    line.setDelayTimeSamples (100);

    std::vector<float> block (64, 0.0f);
    line.processBlock (block.data(), 64); // the fade to 100 runs

    line.setDelayTimeSamples (300);
    line.setDelayTimeSamples (200);
    EXPECT_EQ (impulseDelay (line, 4096), 200);
}

} // namespace
} // namespace vezu
