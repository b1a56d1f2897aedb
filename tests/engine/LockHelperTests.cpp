#include "EngineTestSupport.h"

#include <optional>

namespace vezu::test
{

using Type = LockHelpers::Type;
using KSH = MainController::KillStateHandler;

namespace
{
juce::String checkedLockError (MainController& mc, Type t)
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
    const char* names[] = { "MessageLock", "ScriptLock", "SampleLock", "IteratorLock", "AudioLock", "" };

    for (int i = 0; i <= LockHelpers::numLockTypes; ++i)
        EXPECT_EQ (LockHelper::getLockName ((Type) i).toString(), juce::String (names[i]));

    EXPECT_EQ (
        LockHelpers::BadLockException (Type::numLockTypes, LockHelpers::Reason::PossibleDeadlock).getErrorMessage(),
        "Error at acquiring : PossibleDeadlock");

    // Names are pooled identifiers: equal to one made elsewhere, and null outside the table.
    EXPECT_EQ (LockHelper::getLockName (Type::AudioLock), juce::Identifier ("AudioLock"));
    EXPECT_TRUE (LockHelper::getLockName ((Type) -1).isNull());
    EXPECT_TRUE (LockHelper::getLockName ((Type) 5).isNull());

    EXPECT_EQ (LockHelpers::BadLockException (Type::SampleLock, LockHelpers::Reason::SampleLockWhileIterating)
                   .getErrorMessage(),
               "Error at acquiring SampleLock: SampleLockWhileIterating");
    EXPECT_EQ (LockHelpers::BadLockException (Type::SampleLock, (LockHelpers::Reason) 9).getErrorMessage(),
               "Error at acquiring SampleLock: ");
}

TEST (LockHelpers, CheckedLockRefusesWrongOrdersWithTheExactTexts)
{
    HeadlessMainController mc;

    struct Case
    {
        const char* name;
        std::optional<Type> held;
        Type requested;
        const char* expected;
    };

    const Case cases[] = {
        { "message lock on the message thread",
          {},
          Type::MessageLock,
          "Error at acquiring MessageLock: LockedBySameThread" },
        { "same kind twice", Type::ScriptLock, Type::ScriptLock, "Error at acquiring ScriptLock: LockedBySameThread" },
        { "earlier kind while holding the audio lock", Type::AudioLock, Type::ScriptLock,
          "Error at acquiring ScriptLock: PossibleDeadlock" },
        { "sample lock while iterating", Type::IteratorLock, Type::SampleLock,
          "Error at acquiring SampleLock: PossibleDeadlock" },
        { "iterator lock while holding the sample lock", Type::SampleLock, Type::IteratorLock,
          "Error at acquiring IteratorLock: SampleLockWhileIterating" },
        { "iterator lock while holding the audio lock", Type::AudioLock, Type::IteratorLock, "granted" },
        { "later kind in order", Type::ScriptLock, Type::AudioLock, "granted" },
    };

    for (auto& c : cases)
    {
        std::unique_ptr<LockHelper> holder;

        if (c.held)
        {
            holder = std::make_unique<LockHelper> (&mc, *c.held);
            ASSERT_TRUE (holder->holdsLock()) << c.name;
        }

        EXPECT_EQ (checkedLockError (mc, c.requested), juce::String (c.expected)) << c.name;
    }
}

TEST (LockHelpers, MessageLockDependsOnTheCallingThread)
{
    HeadlessMainController mc;

    juce::String fromWorker;
    runOnOtherThread ([&] { fromWorker = checkedLockError (mc, Type::MessageLock); });
    EXPECT_EQ (fromWorker, "Error at acquiring MessageLock: WhyULockMessageThread");

    // A worker that holds the message manager's lock counts as holding the message lock and may
    // take nothing else.
    juce::String messageLockResult, scriptLockResult;
    std::atomic<bool> done{ false };

    std::thread worker (
        [&]
        {
            const juce::MessageManagerLock mml;
            messageLockResult = checkedLockError (mc, Type::MessageLock);
            scriptLockResult = checkedLockError (mc, Type::ScriptLock);
            done = true;
        });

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
        LockHelper outer (&mc, Type::AudioLock);
        EXPECT_TRUE (outer.holdsLock());
        EXPECT_EQ (ksh.getLockHolder (Type::AudioLock), (int) KSH::MessageThread);

        {
            LockHelper inner (&mc, Type::AudioLock);
            EXPECT_FALSE (inner.holdsLock());
            EXPECT_FALSE (inner.wasRefused());
        }

        EXPECT_EQ (ksh.getLockHolder (Type::AudioLock), (int) KSH::MessageThread);

        // Another thread is kept out while the outer guard holds the lock.
        bool couldEnter = true;
        runOnOtherThread ([&] { couldEnter = mc.getLockForKind (Type::AudioLock).tryEnter(); });
        EXPECT_FALSE (couldEnter);
    }

    EXPECT_EQ (ksh.getLockHolder (Type::AudioLock), (int) KSH::Free);

    LockHelper off (&mc, Type::AudioLock, false);
    EXPECT_FALSE (off.holdsLock());
    EXPECT_EQ (ksh.getLockHolder (Type::AudioLock), (int) KSH::Free);
}

TEST (LockHelpers, RefusedGuardIsReportedInsteadOfRunningSilentlyUnlocked)
{
    HeadlessMainController mc;
    mc.drainConsole();

    {
        LockHelper audio (&mc, Type::AudioLock);
        LockHelper script (&mc, Type::ScriptLock);

        EXPECT_FALSE (script.holdsLock());
        EXPECT_TRUE (script.wasRefused());
        EXPECT_EQ (mc.getKillStateHandler().getLockHolder (Type::ScriptLock), (int) KSH::Free);
    }

    {
        LockHelper message (&mc, Type::MessageLock);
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
    bool secondSawFirstDone = false, secondHeld = false, secondRefused = true;
    juce::String otherThreadRequest;

    // All of these are "unknown" threads: the second must wait for the lock, not skip it.
    std::thread first (
        [&]
        {
            LockHelper sl (&mc, Type::SampleLock);
            firstHolds.signal();
            juce::Thread::sleep (100);
            firstDone = true;
        });

    firstHolds.wait();

    // Another thread's sample lock does not make this thread's script lock a possible deadlock.
    runOnOtherThread ([&] { otherThreadRequest = checkedLockError (mc, Type::ScriptLock); });

    std::thread second (
        [&]
        {
            LockHelper sl (&mc, Type::SampleLock);
            secondHeld = sl.holdsLock();
            secondRefused = sl.wasRefused();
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
