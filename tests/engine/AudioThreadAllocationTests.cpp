/*
 * Runs four audio blocks on a second thread while a suspension ticket is held, and counts what
 * tick, the buffer gate, the watchdog and the console writes allocate. The main thread joins
 * before it reads the plain Result, so the struct needs no atomics.
 */
#include "support/AllocationCounter.h"
#include "engine/MainController.h"
#include "EngineTestSupport.h"

#include "engine/PluginBypassHandler.h"

namespace vezu::test
{

using KSH = KillStateHandler;

TEST (AudioThread, BlockStepsAndConsoleWritesAllocateNothing)
{
    HeadlessMainController mc;
    StandInModule source;
    auto& ksh = mc.getKillStateHandler();
    juce::AudioSampleBuffer buffer (2, 512);

    struct Result
    {
        // Starts at -1, so a thread body that never reached its last line cannot pass for zero
        // allocations.
        int allocations = -1;
        bool rendered[4] = {};
    };
    Result result;

    // Taken before the thread starts and ended only after join, so all four counted blocks stay
    // silent.
    const auto ticket = ksh.beginSuspension();
    std::thread audio (
        [&]
        {
            // The first block registers the thread and sees the ticket (fade-out); everything after it
            // must not allocate.
            ksh.tick();

            ScopedAllocationCounter counter;

            for (int i = 0; i < 4; ++i)
            {
                ksh.tick();
                buffer.clear();
                result.rendered[i] = ksh.applyStateToBuffer (buffer);
                mc.getPluginBypassHandler().bumpWatchDog();
                mc.getConsoleHandler().writeToConsole ("block done", CodeHandler::Normal, &source);
                juce::ignoreUnused (ksh.getCurrentThread(), ksh.isClear(), ksh.voicesAreRunning());
            }

            result.allocations = counter.getCount();
        });
    audio.join();
    ksh.endSuspension (ticket);

    EXPECT_EQ (result.allocations, 0);
    for (auto rendered : result.rendered)
        EXPECT_FALSE (rendered); // held by the ticket
    // One line per block; no message loop runs here that could drain them.
    EXPECT_EQ (mc.getConsoleHandler().getNumPendingMessages(), 4u);
}

} // namespace vezu::test
