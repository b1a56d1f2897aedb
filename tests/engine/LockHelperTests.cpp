/*
 * Checks which locks a thread may take while it holds others, both through getCheckedLock(), which
 * throws with an exact text, and through the scoped LockHelper, which records a refusal and
 * reports it on the console. The kinds form an order from message lock to audio lock, and the
 * verdict depends on what the calling thread itself holds. Guards created in a test stay in force
 * until their block ends, so the scopes are part of what is tested.
 */
#include "EngineTestSupport.h"
#include "engine/MainController.h"

#include <optional>

namespace vezu::test
{

using LockType = LockHelpers::Type;
using KSH = KillStateHandler;

namespace
{
// Turns the outcome into text so that a test can compare one string: "granted" if nothing was
// thrown, the exception's message otherwise. On the way it checks that the exception carries the
// requested kind and that what() and getErrorMessage() agree.
juce::String checkedLockError (MainController& mc, LockType t)
{
    try
    {
        mc.getCheckedLock (t);
        return "granted";
    }
    catch (const LockHelpers::BadLockException& e)
    {
        EXPECT_EQ (e.lockType, (int) t);
        EXPECT_EQ (juce::String (e.what()), e.getErrorMessage());
        return e.getErrorMessage();
    }
}
} // namespace

TEST (LockHelpers, LockNamesFollowTheLockOrder)
{
    // The empty sixth entry belongs to numLockTypes itself, which is why the loop below runs up to
    // and including that value.
    const char* names[] = { "MessageLock", "ScriptLock", "SampleLock", "IteratorLock", "AudioLock", "" };

    for (int i = 0; i <= LockHelpers::numLockTypes; ++i)
        EXPECT_EQ (LockHelper::getLockName ((LockType) i).toString(), juce::String (names[i]));

    // With no name to insert, the text keeps the space before the colon.
    EXPECT_EQ (
        LockHelpers::BadLockException (LockType::numLockTypes, LockHelpers::Reason::PossibleDeadlock).getErrorMessage(),
        "Error at acquiring : PossibleDeadlock");

    // Names are pooled identifiers: equal to one made elsewhere, and null outside the table.
    EXPECT_EQ (LockHelper::getLockName (LockType::AudioLock), juce::Identifier ("AudioLock"));
    // The values -1 and 5 lie just outside the valid range of 0 to 4.
    EXPECT_TRUE (LockHelper::getLockName ((LockType) -1).isNull());
    EXPECT_TRUE (LockHelper::getLockName ((LockType) 5).isNull());

    EXPECT_EQ (LockHelpers::BadLockException (LockType::SampleLock, LockHelpers::Reason::SampleLockWhileIterating)
                   .getErrorMessage(),
               "Error at acquiring SampleLock: SampleLockWhileIterating");
    // An unknown reason leaves its part of the text empty and must not read past the table of
    // reasons.
    EXPECT_EQ (LockHelpers::BadLockException (LockType::SampleLock, (LockHelpers::Reason) 9).getErrorMessage(),
               "Error at acquiring SampleLock: ");
}

TEST (LockHelpers, CheckedLockRefusesWrongOrdersWithTheExactTexts)
{
    HeadlessMainController mc;

    struct Case
    {
        const char* name;
        // Empty means that the thread holds no guard of its own when it makes the request.
        std::optional<LockType> held;
        LockType requested;
        const char* expected;
    };

    // With positions message 0, script 1, sample 2, iterator 3 and audio 4, holding audio and
    // asking for script goes backwards (4 to 1) and is refused, while script to audio (1 to 4) is
    // granted. Sample to iterator (2 to 3) goes forwards and is refused all the same, with a
    // reason of its own.
    const Case cases[] = {
        { "message lock on the message thread",
          {},
          LockType::MessageLock,
          "Error at acquiring MessageLock: LockedBySameThread" },
        { "same kind twice", LockType::ScriptLock, LockType::ScriptLock,
          "Error at acquiring ScriptLock: LockedBySameThread" },
        { "earlier kind while holding the audio lock", LockType::AudioLock, LockType::ScriptLock,
          "Error at acquiring ScriptLock: PossibleDeadlock" },
        { "sample lock while iterating", LockType::IteratorLock, LockType::SampleLock,
          "Error at acquiring SampleLock: PossibleDeadlock" },
        { "iterator lock while holding the sample lock", LockType::SampleLock, LockType::IteratorLock,
          "Error at acquiring IteratorLock: SampleLockWhileIterating" },
        { "iterator lock while holding the audio lock", LockType::AudioLock, LockType::IteratorLock, "granted" },
        { "later kind in order", LockType::ScriptLock, LockType::AudioLock, "granted" },
    };

    for (auto& c : cases)
    {
        // Lives for one round, so the held lock is released before the next case begins.
        std::unique_ptr<LockHelper> holder;

        if (c.held)
        {
            holder = std::make_unique<LockHelper> (&mc, *c.held);
            // Without the lock really held, a "granted" further down would prove nothing.
            ASSERT_TRUE (holder->holdsLock()) << c.name;
        }

        EXPECT_EQ (checkedLockError (mc, c.requested), juce::String (c.expected)) << c.name;
    }
}

TEST (LockHelpers, MessageLockDependsOnTheCallingThread)
{
    HeadlessMainController mc;

    juce::String fromWorker;
    // A worker without the message manager's lock gets a different reason than the message thread
    // does in the table above.
    runOnOtherThread ([&] { fromWorker = checkedLockError (mc, LockType::MessageLock); });
    EXPECT_EQ (fromWorker, "Error at acquiring MessageLock: WhyULockMessageThread");

    // A worker that holds the message manager's lock counts as holding the message lock and may
    // take nothing else.
    juce::String messageLockResult, scriptLockResult;
    std::atomic<bool> done{ false };

    std::thread worker (
        [&]
        {
            const juce::MessageManagerLock mml;
            messageLockResult = checkedLockError (mc, LockType::MessageLock);
            // Script comes after message in the order, so by position alone this would be granted;
            // holding the message lock off the message thread overrides that.
            scriptLockResult = checkedLockError (mc, LockType::ScriptLock);
            done = true;
        });

    // Has to come before join(): the worker gets the message manager's lock only while this thread
    // runs its loop.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return done.load(); }));
    worker.join();

    EXPECT_EQ (messageLockResult, "Error at acquiring MessageLock: LockedBySameThread");
    EXPECT_EQ (scriptLockResult, "Error at acquiring ScriptLock: MessageThreadIsLocked");
}

TEST (LockHelpers, NestedGuardOfTheSameKindNeitherBlocksNorReleases)
{
    HeadlessMainController mc;
    auto& ksh = mc.getKillStateHandler();

    {
        LockHelper outer (&mc, LockType::AudioLock);
        EXPECT_TRUE (outer.holdsLock());
        EXPECT_EQ (ksh.getLockHolder (LockType::AudioLock), (int) KSH::MessageThread);

        {
            LockHelper inner (&mc, LockType::AudioLock);
            // Two flags are needed to tell the cases apart: a nested guard holds nothing itself
            // and yet was not refused, because the thread is already protected by the outer one.
            EXPECT_FALSE (inner.holdsLock());
            EXPECT_FALSE (inner.wasRefused());
        }

        // The end of the inner guard must leave the lock alone, or the rest of the outer scope
        // would run unprotected.
        EXPECT_EQ (ksh.getLockHolder (LockType::AudioLock), (int) KSH::MessageThread);

        // Another thread is kept out while the outer guard holds the lock.
        bool couldEnter = true;
        // Tried from another thread because a re-entrant lock would let its owner in again.
        runOnOtherThread ([&] { couldEnter = mc.getLockForKind (LockType::AudioLock).tryEnter(); });
        EXPECT_FALSE (couldEnter);
    }

    EXPECT_EQ (ksh.getLockHolder (LockType::AudioLock), (int) KSH::Free);

    // With false as the last argument the guard takes no lock, and the holder stays Free.
    LockHelper off (&mc, LockType::AudioLock, false);
    EXPECT_FALSE (off.holdsLock());
    EXPECT_EQ (ksh.getLockHolder (LockType::AudioLock), (int) KSH::Free);
}

TEST (LockHelpers, RefusedGuardIsReportedInsteadOfRunningSilentlyUnlocked)
{
    HeadlessMainController mc;
    // Discards lines written while the controller was built.
    mc.drainConsole();

    {
        LockHelper audio (&mc, LockType::AudioLock);
        // Refused because script comes before audio in the order. The constructor does not throw,
        // so code that relies on the guard has to ask holdsLock().
        LockHelper script (&mc, LockType::ScriptLock);

        EXPECT_FALSE (script.holdsLock());
        EXPECT_TRUE (script.wasRefused());
        EXPECT_EQ (mc.getKillStateHandler().getLockHolder (LockType::ScriptLock), (int) KSH::Free);
    }

    {
        // The message thread counts as holding this lock already, yet here that is a refusal,
        // unlike the nested audio guard in the test above.
        LockHelper message (&mc, LockType::MessageLock);
        EXPECT_FALSE (message.holdsLock());
        EXPECT_TRUE (message.wasRefused());
    }

    auto lines = mc.drainConsole();
    EXPECT_TRUE (lines.contains ("1:Lock refused: Error at acquiring ScriptLock: PossibleDeadlock"));
    EXPECT_TRUE (lines.contains ("1:Lock refused: Error at acquiring MessageLock: LockedBySameThread"));
}

} // namespace vezu::test

namespace vezu::test
{

TEST (LockHelpers, TwoThreadsOfTheSameKindExcludeEachOther)
{
    HeadlessMainController mc;
    juce::WaitableEvent firstHolds;
    std::atomic<bool> firstDone{ false };
    // Each starts with the opposite of the expected value. Plain bools are enough, as they are
    // read only after join().
    bool secondSawFirstDone = false, secondHeld = false, secondRefused = true;
    juce::String otherThreadRequest;

    // All of these are "unknown" threads: the second must wait for the lock, not skip it.
    std::thread first (
        [&]
        {
            LockHelper sl (&mc, LockType::SampleLock);
            // Signalled once the lock is held, so the second thread cannot get there first.
            firstHolds.signal();
            // Holds the lock long enough for the second thread to arrive and block on it.
            juce::Thread::sleep (100);
            firstDone = true;
        });

    firstHolds.wait();

    // Another thread's sample lock does not make this thread's script lock a possible deadlock.
    runOnOtherThread ([&] { otherThreadRequest = checkedLockError (mc, LockType::ScriptLock); });

    std::thread second (
        [&]
        {
            LockHelper sl (&mc, LockType::SampleLock);
            secondHeld = sl.holdsLock();
            secondRefused = sl.wasRefused();
            // Read while holding the lock: true shows that this thread waited until the first had
            // finished its work.
            secondSawFirstDone = firstDone.load();
        });

    first.join();
    second.join();

    EXPECT_EQ (otherThreadRequest, "granted");
    EXPECT_TRUE (secondHeld);
    EXPECT_FALSE (secondRefused);
    EXPECT_TRUE (secondSawFirstDone);
}

} // namespace vezu::test
