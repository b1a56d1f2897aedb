#include "engine/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "engine/CodeHandler.h"

namespace vezu
{

juce::String LockHelpers::getLockName (Type t)
{
    switch (t)
    {
    case Type::MessageLock:
        return "MessageLock";
    case Type::ScriptLock:
        return "ScriptLock";
    case Type::SampleLock:
        return "SampleLock";
    case Type::IteratorLock:
        return "IteratorLock";
    case Type::AudioLock:
        return "AudioLock";
    case Type::numLockTypes:
        break;
    }

    return {};
}

juce::String LockHelpers::getReasonName (Reason r)
{
    switch (r)
    {
    case Reason::LockedBySameThread:
        return "LockedBySameThread";
    case Reason::WhyULockMessageThread:
        return "WhyULockMessageThread";
    case Reason::MessageThreadIsLocked:
        return "MessageThreadIsLocked";
    case Reason::PossibleDeadlock:
        return "PossibleDeadlock";
    case Reason::SampleLockWhileIterating:
        return "SampleLockWhileIterating";
    }

    return {};
}

LockHelpers::BadLockException::BadLockException (Type t, Reason r)
    : lockType ((int) t), reason ((int) r), message ("Error at acquiring " + getLockName (t) + ": " + getReasonName (r))
{
    utf8 = juce::MemoryBlock (message.toRawUTF8(), message.getNumBytesAsUTF8() + 1);
}

LockHelper::LockHelper (MainController* mc, LockHelpers::Type t, bool shouldLock) : mainController (mc), type (t)
{
    if (!shouldLock || mainController == nullptr)
        return;

    auto& ksh = mainController->getKillStateHandler();

    // Already held further up on this thread: neither enter nor leave it. (Another thread of the
    // same kind, a second host audio thread say, waits for the lock like any other.)
    if (ksh.isLockHeldByCurrentThread (type))
        return;

    try
    {
        lock = &mainController->getCheckedLock (type);
    }
    catch (const LockHelpers::BadLockException& e)
    {
        // The caller goes on without the lock; make sure that never passes unnoticed.
        refused = true;
        refusedDuringShutdown = mainController->isBeingShutDown();

        // A teardown under the host's message manager lock is refused by design and goes on.
        if (!refusedDuringShutdown)
        {
            mainController->writeToConsole ("Lock refused: " + e.getErrorMessage(), 1);
            jassertfalse;
        }

        return;
    }

    lock->enter();
    ksh.setLockState (type, true);
    holding = true;
}

LockHelper::~LockHelper()
{
    if (holding)
    {
        mainController->getKillStateHandler().setLockState (type, false);
        lock->exit();
    }
}

} // namespace vezu
