#include "control/LockHelpers.h"
#include "control/ModuleHost.h"

namespace vezu
{

juce::Identifier LockHelpers::getLockName (Type t)
{
    switch (t)
    {
    case Type::MessageLock:
        return juce::Identifier ("MessageLock");
    case Type::ScriptLock:
        return juce::Identifier ("ScriptLock");
    case Type::SampleLock:
        return juce::Identifier ("SampleLock");
    case Type::IteratorLock:
        return juce::Identifier ("IteratorLock");
    case Type::AudioLock:
        return juce::Identifier ("AudioLock");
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
    : lockType ((int) t), reason ((int) r),
      message ("Error at acquiring " + getLockName (t).toString() + ": " + getReasonName (r))
{
    utf8 = juce::MemoryBlock (message.toRawUTF8(), message.getNumBytesAsUTF8() + 1);
}

LockHelper::LockHelper (ModuleHost* h, LockHelpers::Type t, bool shouldLock) : host (h), type (t)
{
    if (!shouldLock || host == nullptr)
        return;

    // Already held further up on this thread: neither enter nor leave it. (Another thread of the
    // same kind, a second host audio thread say, waits for the lock like any other.)
    if (host->isLockHeldByCurrentThread (type))
        return;

    try
    {
        lock = &host->getCheckedLock (type);
    }
    catch (const LockHelpers::BadLockException& e)
    {
        // The caller goes on without the lock; make sure that never passes unnoticed.
        refused = true;
        refusedDuringShutdown = host->isBeingShutDown();

        // A teardown under the host's message manager lock is refused by design and goes on.
        if (!refusedDuringShutdown)
        {
            host->writeToConsole ("Lock refused: " + e.getErrorMessage(), 1);
            jassertfalse;
        }

        return;
    }

    lock->enter();
    host->setLockState (type, true);
    holding = true;
}

LockHelper::~LockHelper()
{
    if (holding)
    {
        host->setLockState (type, false);
        lock->exit();
    }
}

} // namespace vezu
