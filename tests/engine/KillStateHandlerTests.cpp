/*
 * Exercises the suspension and thread rules of KillStateHandler by driving a headless controller
 * with simulated audio blocks and checking gain, state and thread kind. The engine's state moves
 * on when a block is rendered, so a test takes a ticket, renders by hand or lets the audio run
 * freely, and then looks at the result. Ending the ticket lets later blocks fade the sound back
 * in. Work passed to the handler either runs before the call returns or is deferred, and atomics
 * shared with the job record where and in which state it ran. Tests that defer work keep blocks
 * coming and pump the message loop meanwhile.
 */
#include "EngineTestSupport.h"
#include "engine/MainController.h"

#include "engine/ProcessorChangeHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"

namespace vezu::test
{

using KSH = KillStateHandler;

namespace
{
// The ramp divides by the block size, not by size minus one, so the end gain is never reached
// inside the block. With four samples from 1 to 0 the expected values are 1, 0.75, 0.5 and 0.25;
// the next block carries on at 0. It assumes that the ungained signal is a constant 1.
void expectRamp (const std::vector<float>& samples, float startGain, float endGain)
{
    const auto n = (float) samples.size();

    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR (samples[i], startGain + (endGain - startGain) * (float) i / n, 1.0e-5f) << "sample " << i;
}

// Compares exactly, with no tolerance: a held or running block must not carry even a tiny
// remainder of a ramp. An empty block passes without any check.
void expectConstant (const std::vector<float>& samples, float value)
{
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ (samples[i], value) << "sample " << i;
}

// The returned job holds references to the controller and both atomics, so they must outlive the
// moment it runs, which may be after the scheduling call has returned. Callers start the atomics
// at -1 to tell "not run yet" from a recorded value.
SafeFunctionCall::Function recordThread (MainController& mc, std::atomic<int>& kind, std::atomic<int>& stateWhenRun)
{
    return [&mc, &kind, &stateWhenRun] (Processor*)
    {
        kind = mc.getKillStateHandler().getCurrentThread();
        stateWhenRun = mc.getKillStateHandler().getState();
        return SafeFunctionCall::OK;
    };
}
} // namespace

TEST (KillStateHandler, FirstBlockStartsTheEngineAndRegistersTheAudioThread)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();
    EXPECT_EQ (ksh.getState(), KSH::Uninitialised);
    EXPECT_FALSE (ksh.isEngineActive());

    SimulatedAudioThread first (mc), second (mc);
    // The first block takes the engine from Uninitialised to Running and is already at full gain,
    // with no fade-in.
    auto blocks = first.render (1);

    EXPECT_EQ (blocks[0].stateAfter, KSH::Running);
    EXPECT_TRUE (blocks[0].rendered);
    expectConstant (blocks[0].samples, 1.0f);
    EXPECT_TRUE (ksh.isEngineActive());
    EXPECT_EQ (ksh.getNumRegisteredAudioThreads(), 1);

    // Registration goes by thread, so a block from a second thread raises the count to two.
    second.render (1);
    EXPECT_EQ (ksh.getNumRegisteredAudioThreads(), 2);
    // The rendering threads are registered as audio threads, but the test body itself still counts
    // as the message thread.
    EXPECT_EQ (ksh.getCurrentThread(), KSH::MessageThread);

    int kindOnAudio = -1;
    runOnOtherThread ([&] { kindOnAudio = ksh.getCurrentThread(); });
    EXPECT_EQ (kindOnAudio, KSH::UnknownThread);
}

TEST (KillStateHandler, TicketFadesOutHoldsSilenceAndFadesBackIn)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();
    SimulatedAudioThread audio (mc);
    audio.render (1);

    // Taking a ticket on its own renders nothing; the fade starts with the next block.
    const auto ticket = ksh.beginSuspension();
    auto down = audio.render (3);

    // The whole fade takes one block, and the state after that block is still FadingOut. Suspended
    // is reached by the block that follows, which is why the silent checks start at index 1.
    EXPECT_EQ (down[0].stateAfter, KSH::FadingOut);
    EXPECT_TRUE (down[0].rendered);
    expectRamp (down[0].samples, 1.0f, 0.0f);

    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ (down[i].stateAfter, KSH::Suspended);
        EXPECT_FALSE (down[i].rendered);
        expectConstant (down[i].samples, 0.0f);
    }

    EXPECT_FALSE (ksh.voicesAreRunning());
    // True means that the ticket was known and has been removed. As it was the last one, the next
    // block may fade in.
    EXPECT_TRUE (ksh.endSuspension (ticket));

    auto up = audio.render (2);
    EXPECT_EQ (up[0].stateAfter, KSH::FadingIn);
    EXPECT_TRUE (up[0].rendered);
    expectRamp (up[0].samples, 0.0f, 1.0f);

    // Mirrors the way down: one block of ramp, then Running at a constant gain of 1.
    EXPECT_EQ (up[1].stateAfter, KSH::Running);
    expectConstant (up[1].samples, 1.0f);
}

TEST (KillStateHandler, TicketBetweenTwoBlocksCausesNoFade)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();
    SimulatedAudioThread audio (mc);
    audio.render (1);

    // The ticket begins and ends before any block can see it, so the following blocks stay at full
    // gain instead of dipping.
    EXPECT_TRUE (ksh.endSuspension (ksh.beginSuspension()));

    auto blocks = audio.render (2);
    for (auto& b : blocks)
    {
        EXPECT_EQ (b.stateAfter, KSH::Running);
        expectConstant (b.samples, 1.0f);
    }
}

TEST (KillStateHandler, ExportThreadRendersWhileTheHostAudioIsHeld)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();
    SimulatedAudioThread host (mc), exporter (mc);
    // Both threads render once while the engine runs, so each has been seen as an audio thread
    // before the suspension starts.
    host.render (1);
    exporter.render (1);

    const auto ticket = ksh.beginSuspension();
    // Two blocks are needed: the first fades out, the second arrives at Suspended.
    host.render (2);
    ASSERT_EQ (ksh.getState(), KSH::Suspended);

    ksh.setAudioExportThread (exporter.getThreadId());
    EXPECT_TRUE (ksh.isCurrentlyExporting());

    // The engine state is still Suspended here, yet the chosen export thread gets a full-gain
    // block with no ramp. The hold depends on which thread is asking, as the silent host block
    // below shows.
    auto exported = exporter.render (1);
    EXPECT_TRUE (exported[0].rendered);
    expectConstant (exported[0].samples, 1.0f);

    auto held = host.render (1);
    EXPECT_FALSE (held[0].rendered);
    expectConstant (held[0].samples, 0.0f);

    // Passing nullptr ends the export role. The ticket is separate and has to be ended by itself.
    ksh.setAudioExportThread (nullptr);
    EXPECT_FALSE (ksh.isCurrentlyExporting());
    ksh.endSuspension (ticket);
}

TEST (KillStateHandler, TicketIdsSkipZeroAndUnknownTicketsChangeNothing)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();

    // An id that was never handed out is rejected with false and leaves the handler as it was.
    EXPECT_FALSE (ksh.endSuspension (1234));

    juce::uint16 last = 0;
    // Runs once through every non-zero 16-bit id: counting up from 1, the 65535th ticket is 65535.
    // Each ticket is ended at once, so the limit on pending tickets never comes into play.
    for (int i = 0; i < 65535; ++i)
    {
        last = ksh.beginSuspension();
        ASSERT_NE (last, 0);
        ksh.endSuspension (last);
    }

    EXPECT_EQ (last, 65535);
    // A plain 16-bit increment of 65535 would give 0, the value a refused request returns. The
    // counter has to step over it to 1.
    const auto wrapped = ksh.beginSuspension();
    EXPECT_EQ (wrapped, 1);
    EXPECT_FALSE (ksh.isClear());
    EXPECT_TRUE (ksh.endSuspension (wrapped));
    // Ending the same ticket twice fails the second time, so a repeated call cannot release
    // somebody else's suspension.
    EXPECT_FALSE (ksh.endSuspension (wrapped));
    EXPECT_TRUE (ksh.isClear());
}

TEST (KillStateHandler, TicketOverflowIsRefusedLoudly)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();

    std::vector<juce::uint16> tickets;
    for (int i = 0; i < KSH::maxTickets; ++i)
        tickets.push_back (ksh.beginSuspension());

    EXPECT_EQ (ksh.getNumPendingTickets(), KSH::maxTickets);
    // With all slots taken the request returns 0 and the pending count stays put. A caller that
    // gets 0 holds no ticket and has nothing to end.
    EXPECT_EQ (ksh.beginSuspension(), 0);
    EXPECT_EQ (ksh.getNumPendingTickets(), KSH::maxTickets);
    EXPECT_TRUE (mc.drainConsole().contains ("1:Too many suspension tickets: a further ticket was refused"));

    // The tickets that were granted before the refusal must all still be valid, and ending them
    // must leave nothing pending.
    for (auto t : tickets)
        EXPECT_TRUE (ksh.endSuspension (t));

    EXPECT_TRUE (ksh.isClear());
}

TEST (KillStateHandler, AudioThreadOverflowIsRefusedLoudly)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();

    std::vector<std::unique_ptr<SimulatedAudioThread>> threads;
    // One thread more than the handler has room for. The vector keeps them all in existence
    // together, so an earlier one does not make room for a later one.
    for (int i = 0; i < KSH::maxAudioThreads + 1; ++i)
    {
        threads.push_back (std::make_unique<SimulatedAudioThread> (mc, 16));
        threads.back()->render (1);
    }

    EXPECT_EQ (ksh.getNumRegisteredAudioThreads(), KSH::maxAudioThreads);
    EXPECT_TRUE (mc.drainConsole().contains ("1:Too many audio threads: a further audio thread was not registered"));
}

TEST (KillStateHandler, WaitForVoicesKilledByThreadKind)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();

    // The timeout is passed by pointer and also carries the result: it becomes 0 when the voices
    // have stopped and keeps its value when the wait gives up.
    int timeout = 1000;
    EXPECT_FALSE (ksh.waitForVoicesKilled (&timeout)); // message thread never waits

    bool result = false;
    // No block has been rendered yet, so there are no voices to wait for and the loading thread
    // succeeds straight away.
    runOnSampleLoadingThread (mc, [&] { result = ksh.waitForVoicesKilled (&timeout); });
    EXPECT_TRUE (result);
    EXPECT_EQ (timeout, 0);

    SimulatedAudioThread audio (mc);
    audio.render (1);

    // The host stopped calling: voices never stop, the wait gives up after 60 polls.
    timeout = 1000;
    const auto start = juce::Time::getMillisecondCounter();
    runOnSampleLoadingThread (mc, [&] { result = ksh.waitForVoicesKilled (&timeout); });
    EXPECT_FALSE (result);
    EXPECT_EQ (timeout, 1000);
    // Only a lower bound is checked, so a slow machine cannot fail the test. The wait lasts longer
    // than the 1000 passed in, which shows that this value does not cut it short. Unsigned
    // subtraction keeps the difference right even if the counter wraps.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 1150u);

    const auto ticket = ksh.beginSuspension();
    // One block to fade and one to reach Suspended. No further blocks are needed, since the state
    // stays there and the wait can see it.
    audio.render (2);
    timeout = 1000;
    runOnSampleLoadingThread (mc, [&] { result = ksh.waitForVoicesKilled (&timeout); });
    EXPECT_TRUE (result);
    EXPECT_EQ (timeout, 0);
    ksh.endSuspension (ticket);
}

TEST (KillStateHandler, KillVoicesAndCallRunsAtOnceWhileTheEngineIsInactive)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();

    struct Case
    {
        const char* name;
        // A runner must not return before the function it was given has finished, because the
        // function writes to locals that are read right afterwards.
        std::function<void (std::function<void()>)> runner;
    };
    const Case cases[] = {
        { "message thread", [] (std::function<void()> f) { f(); } },
        { "other thread", [] (std::function<void()> f) { runOnOtherThread (f); } },
        { "sample loading thread", [&] (std::function<void()> f) { runOnSampleLoadingThread (mc, f); } },
    };

    for (auto& c : cases)
    {
        // The two flags are checked apart: one says that the job ran, the other that the call
        // reported it as dealt with before returning.
        bool ran = false, result = false;
        c.runner (
            [&]
            {
                result = ksh.killVoicesAndCall (
                    &mc.chain,
                    [&] (Processor*)
                    {
                        ran = true;
                        return SafeFunctionCall::OK;
                    },
                    KSH::SampleLoadingThread);
            });
        EXPECT_TRUE (ran) << c.name;
        EXPECT_TRUE (result) << c.name;
    }

    // A host state restore makes every call synchronous too.
    SimulatedAudioThread audio (mc);
    // The engine is now Running, where the same call from the message thread would be deferred.
    // The flag set next is what makes it run at once.
    audio.render (1);
    ksh.setStateLoadInProgress (true);
    bool ran = false;
    EXPECT_TRUE (ksh.killVoicesAndCall (
        &mc.chain,
        [&] (Processor*)
        {
            ran = true;
            return SafeFunctionCall::OK;
        },
        KSH::ScriptingThread));
    EXPECT_TRUE (ran);
    ksh.setStateLoadInProgress (false);
}

TEST (KillStateHandler, DeferredCallsLandOnTheirTargetThreadOnceTheAudioIsSuspended)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();
    SimulatedAudioThread audio (mc);
    audio.render (1);
    // A deferred job waits for Suspended, and only blocks can bring the state there. The audio
    // therefore has to keep rendering while this thread pumps messages.
    audio.startFreeRunning();

    struct Case
    {
        KSH::TargetThread target;
        int expectedKind;
    };
    const Case cases[] = { { KSH::SampleLoadingThread, KSH::SampleLoadingThread },
                           { KSH::ScriptingThread, KSH::ScriptingThread } };

    for (auto& c : cases)
    {
        std::atomic<int> kind{ -1 }, stateWhenRun{ -1 };
        // False means that the job was not dealt with before the call returned; it is still to
        // come on its target thread.
        EXPECT_FALSE (ksh.killVoicesAndCall (&mc.chain, recordThread (mc, kind, stateWhenRun), c.target));
        // Waits for the job before leaving the loop body, as the job writes to atomics that live
        // there.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return kind.load() != -1; }));
        EXPECT_EQ (kind.load(), c.expectedKind);
        EXPECT_EQ (stateWhenRun.load(), KSH::Suspended);

        // The audio comes back once the job has run.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ksh.getState() == KSH::Running; }));
    }

    for (auto target : { KSH::MessageThread, KSH::AudioThread })
    {
        std::atomic<int> kind{ -1 }, stateWhenRun{ -1 };
        // For these two targets the call also returns false, but the job has still not run after
        // the pause.
        EXPECT_FALSE (ksh.killVoicesAndCall (&mc.chain, recordThread (mc, kind, stateWhenRun), target));
        juce::Thread::sleep (50);
        EXPECT_EQ (kind.load(), -1);
    }

    audio.stopFreeRunning();
}

TEST (KillStateHandler, CallOnItsOwnTargetThreadWaitsForTheFadeOut)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();
    SimulatedAudioThread audio (mc);
    audio.render (1);
    audio.startFreeRunning();

    std::atomic<int> kind{ -1 }, stateWhenRun{ -1 }, stateAfterSomeBlocks{ -1 };
    auto record = recordThread (mc, kind, stateWhenRun);

    // The audio stays suspended for the whole job, not only at its start.
    auto job = [&] (Processor* p)
    {
        record (p);
        // Blocks keep arriving during this pause. Were the ticket released when the job starts,
        // they would begin to fade in and the second reading would no longer be Suspended.
        juce::Thread::sleep (30);
        stateAfterSomeBlocks = ksh.getState();
        return SafeFunctionCall::OK;
    };

    bool result = false;
    // Caller and target are the same thread, so the call blocks through the fade-out, runs the job
    // in place and returns true. The audio must be running freely, or the wait would give up.
    runOnSampleLoadingThread (mc, [&] { result = ksh.killVoicesAndCall (&mc.chain, job, KSH::SampleLoadingThread); });
    EXPECT_TRUE (result);
    EXPECT_EQ (kind.load(), KSH::SampleLoadingThread);
    EXPECT_EQ (stateWhenRun.load(), KSH::Suspended);
    EXPECT_EQ (stateAfterSomeBlocks.load(), KSH::Suspended);

    audio.stopFreeRunning();
}

TEST (KillStateHandler, CallWhoseWaitTimesOutIsDealtWithOnItsThreadAndDoesNotRun)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();
    SimulatedAudioThread audio (mc);
    audio.render (1); // then the host stops calling

    bool ran = false, result = false;
    // Starts as the opposite of what is expected, so the check proves that the call wrote the
    // outcome.
    auto outcome = KSH::CallOutcome::Ran;
    runOnSampleLoadingThread (mc,
                              [&]
                              {
                                  result = ksh.killVoicesAndCall (
                                      &mc.chain,
                                      [&] (Processor*)
                                      {
                                          ran = true;
                                          return SafeFunctionCall::OK;
                                      },
                                      KSH::SampleLoadingThread, &outcome);
                              });
    // True here says that the call was settled on this thread, not that the job ran. A caller that
    // needs to know which must look at the outcome.
    EXPECT_TRUE (result);
    EXPECT_EQ (outcome, KSH::CallOutcome::TimedOut);
    EXPECT_FALSE (ran);
    EXPECT_TRUE (ksh.isClear()); // its ticket ended
}

TEST (KillStateHandler, GuardHandlerNamesTheIllegalOperations)
{
    // Covers the named codes 7 to 13, the code just above them and 0; the last two give an empty
    // string rather than an error.
    const std::pair<int, const char*> names[] = { { 7, "Processor insertion" },
                                                  { 8, "Processor destructor" },
                                                  { 9, "ValueTree operation" },
                                                  { 10, "Sample creation" },
                                                  { 11, "Sample deletion" },
                                                  { 12, "Iterator creation" },
                                                  { 13, "Script compilation" },
                                                  { 14, "" },
                                                  { 0, "" } };

    for (auto& [type, name] : names)
        EXPECT_EQ (KSH::getOperationName (type), juce::String (name)) << type;

    HeadlessMainController mc;
    // The answer depends on the engine and the chain: false before the first block, true once the
    // engine runs with the chain on air, and false again when the chain is taken off air.
    EXPECT_FALSE (mc.getKillStateHandler().test());
    SimulatedAudioThread audio (mc);
    audio.render (1);
    EXPECT_TRUE (mc.getKillStateHandler().test());
    mc.chain.onAir = false;
    EXPECT_FALSE (mc.getKillStateHandler().test());
}

} // namespace vezu::test

namespace vezu::test
{

TEST (KillStateHandler, PendingCallEndsItsTicketEvenIfAHostRestoreStartedMeanwhile)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();
    SimulatedAudioThread audio (mc);
    audio.render (1);

    {
        KSH::ScopedPendingCall call (&mc);
        EXPECT_NE (call.getTicket(), 0);

        // Reading the moved-from object is intended: it must hold 0, or both destructors would try
        // to end the same ticket.
        KSH::ScopedPendingCall moved (std::move (call));
        EXPECT_EQ (call.getTicket(), 0);
        EXPECT_FALSE (ksh.isClear());

        // Swapping hands the ticket over; only its holder ends it.
        const auto ticket = moved.getTicket();
        call.swap (moved);
        EXPECT_EQ (call.getTicket(), ticket);
        EXPECT_EQ (moved.getTicket(), 0);

        // Set before the closing brace so that both destructors run while the engine counts as
        // inactive. The ticket was taken earlier and must be ended regardless, or the audio would
        // stay suspended after the restore.
        ksh.setStateLoadInProgress (true);
    }

    ksh.setStateLoadInProgress (false);
    EXPECT_TRUE (ksh.isClear());

    // The ticket came and went without a block in between, so the engine is expected to be Running
    // rather than part way through a fade.
    auto blocks = audio.render (2);
    EXPECT_EQ (blocks[1].stateAfter, KSH::Running);

    // No ticket is taken while the engine is inactive.
    ksh.setStateLoadInProgress (true);
    // With no ticket taken, the destructor at the end of the test has nothing to end, even though
    // the flag has been cleared by then.
    KSH::ScopedPendingCall none (&mc);
    EXPECT_EQ (none.getTicket(), 0);
    ksh.setStateLoadInProgress (false);
}

} // namespace vezu::test

namespace vezu::test
{

// A host's thread is an audio thread while its block runs, and a caller like any other between
// blocks: a main thread that primed the instance, or a one-thread host, may wait and be ducked
// for. A thread registered before (a stand-in, the export thread) stays registered.
TEST (KillStateHandler, AThreadIsAnAudioThreadOnlyWhileItsBlockRuns)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();

    // Uses a separate thread because the test's own thread is known as the message thread and
    // would not be reported as unknown between blocks.
    runOnOtherThread (
        [&]
        {
            // Several rounds show that registering and unregistering balance out: the count goes
            // 1, 0, 1, 0 and does not creep up.
            for (int block = 0; block < 3; ++block)
            {
                {
                    const KSH::ScopedAudioBlock outer (ksh);
                    EXPECT_EQ (ksh.getCurrentThread(), KSH::AudioThread);

                    {
                        // The inner scope finds the thread already registered, so its end must
                        // leave the registration to the outer scope.
                        const KSH::ScopedAudioBlock nested (ksh);
                        ksh.tick();
                    }

                    EXPECT_EQ (ksh.getCurrentThread(), KSH::AudioThread) << "a nested scope keeps the outer one's";
                    EXPECT_EQ (ksh.getNumRegisteredAudioThreads(), 1);
                }

                EXPECT_EQ (ksh.getCurrentThread(), KSH::UnknownThread) << "between blocks " << block;
                EXPECT_EQ (ksh.getNumRegisteredAudioThreads(), 0);
            }

            // Registered by hand, the thread does not belong to the scope below. The scope must
            // leave it registered, and it takes an explicit call to remove it.
            ksh.registerAudioThread();

            {
                const KSH::ScopedAudioBlock block (ksh);
            }

            EXPECT_EQ (ksh.getCurrentThread(), KSH::AudioThread) << "registered before the block";
            ksh.unregisterAudioThread();
            EXPECT_EQ (ksh.getNumRegisteredAudioThreads(), 0);
        });
}

} // namespace vezu::test

namespace vezu::test
{
TEST (KillStateHandler, CallNowOrOnLoadingThreadRunsOnTheScriptingThreadOrTheLoadingThreadAndTellsTheListeners)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();
    SimulatedAudioThread audio (mc);
    audio.render (1);
    audio.startFreeRunning();

    // Records the last event it hears. It lives on the stack, so it has to be removed from the
    // handler before the test returns.
    struct Heard final : ProcessorChangeHandler::Listener
    {
        void moduleListChanged (EngineModule* p, int kind) override
        {
            module = p;
            eventKind = kind;
        }
        EngineModule* module = nullptr;
        int eventKind = -1;
    } heard;

    mc.getProcessorChangeHandler().addProcessorChangeListener (&heard);

    for (const bool fromScriptingThread : { true, false })
    {
        SCOPED_TRACE (fromScriptingThread ? "scripting thread" : "message thread");
        // Cleared for each round; otherwise the event from the first round would satisfy the wait
        // in the second.
        heard.module = nullptr;
        heard.eventKind = -1;
        std::atomic<int> kind{ -1 }, stateWhenRun{ -1 };
        std::atomic<bool> ranBeforeReturn{ false };
        const auto call = [&]
        {
            ksh.callNowOrOnLoadingThread (&mc.chain, recordThread (mc, kind, stateWhenRun));
            // Sampled right after the call returns, which separates a job run in place from one
            // handed to the loading thread.
            ranBeforeReturn = kind.load() != -1;
        };

        if (fromScriptingThread)
            mc.getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, &mc.chain,
                                                 [&] (Processor*)
                                                 {
                                                     call();
                                                     return SafeFunctionCall::OK;
                                                 });
        else
            call();

        // Waits for the job and the notification together, since the listener may hear of the
        // change after the job has run.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return kind.load() != -1 && heard.module != nullptr; }));
        EXPECT_EQ (kind.load(), fromScriptingThread ? KSH::ScriptingThread : KSH::SampleLoadingThread);
        EXPECT_EQ (ranBeforeReturn.load(), fromScriptingThread);

        // The suspended state is checked just for the handed-over job; the job run in place on the
        // scripting thread is not held to it.
        if (!fromScriptingThread)
        {
            EXPECT_EQ (stateWhenRun.load(), KSH::Suspended);
        }

        EXPECT_EQ (heard.module, &mc.chain);
        EXPECT_EQ (heard.eventKind, 1);
        // Lets the fade-in finish, so the next round starts from a running engine and not from a
        // suspension left over from this one.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ksh.getState() == KSH::Running; }));
    }

    mc.getProcessorChangeHandler().removeProcessorChangeListener (&heard);
    audio.stopFreeRunning();
}
} // namespace vezu::test
