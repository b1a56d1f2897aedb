// Per-block cost of the kill-state handler on the audio thread, and of a console write.

#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

namespace
{
// Three benchmarks, each on a bare module host of its own that is built before the timed loop: one
// audio block's tick and state change, one suspension opened and closed, and a batch of console
// writes with its drain.
void tickAndApplyState (benchmark::State& state)
{
    vezu::test::BareModuleHost mc;
    auto& ksh = mc.getKillStateHandler();
    juce::AudioSampleBuffer buffer (2, 512);
    buffer.clear();

    for (auto _ : state)
    {
        ksh.tick();
        benchmark::DoNotOptimize (ksh.applyStateToBuffer (buffer));
    }
}
BENCHMARK (tickAndApplyState);

void beginAndEndSuspension (benchmark::State& state)
{
    vezu::test::BareModuleHost mc;
    auto& ksh = mc.getKillStateHandler();

    // endSuspension takes what beginSuspension returned, so each iteration closes the suspension
    // it opened.
    for (auto _ : state)
        ksh.endSuspension (ksh.beginSuspension());
}
BENCHMARK (beginAndEndSuspension);

void writeToConsoleAndDrain (benchmark::State& state)
{
    vezu::test::BareModuleHost mc;
    auto& console = mc.getConsoleHandler();

    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
            console.writeToConsole ("Samplerate: 44100, Buffersize: 512");

        // Draining in each iteration keeps messages from piling up over the run; its cost is
        // shared among the 64 writes.
        console.drainMessages();
    }

    state.SetItemsProcessed (state.iterations() * 64);
}
BENCHMARK (writeToConsoleAndDrain);
} // namespace
