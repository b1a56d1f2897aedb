// The five ordered lock kinds of a plug-in instance and the scoped guard that takes them.
//
// Locks are always taken in the order of LockHelpers::Type. The main controller checks each
// request (ModuleHost::getCheckedLock) and refuses a wrong order with a BadLockException;
// the guard records which thread kind holds which lock in the kill-state handler.
#pragma once

#include "control/ModuleHostOf.h"

#include <juce_core/juce_core.h>
#include <exception>

namespace vezu
{

class ModuleHost;

struct LockHelpers
{
    enum class Type
    {
        MessageLock = 0,
        ScriptLock,
        SampleLock,
        IteratorLock,
        AudioLock,
        numLockTypes
    };

    enum class Reason
    {
        LockedBySameThread = 0,
        WhyULockMessageThread,
        MessageThreadIsLocked,
        PossibleDeadlock,
        SampleLockWhileIterating
    };

    static constexpr int numLockTypes = (int) Type::numLockTypes;

    /** "MessageLock" ... "AudioLock" from the identifier pool; the null identifier for a kind
        outside the table. */
    static juce::Identifier getLockName (Type t);
    static juce::String getReasonName (Reason r);

    class BadLockException : public std::exception
    {
    public:
        BadLockException (Type lockType, Reason reason);

        /** "Error at acquiring " + lock name + ": " + reason name (nothing after ": " for a
            reason outside the table). */
        juce::String getErrorMessage() const { return message; }
        const char* what() const noexcept override { return static_cast<const char*> (utf8.getData()); }

        const int lockType;
        const int reason;

    private:
        juce::String message;
        juce::MemoryBlock utf8;
    };
};

/** Scoped guard for one lock kind; any thread except the audio thread's block processing.

    When the flag is off, or the calling thread kind already holds the kind, nothing is locked.
    A request that breaks the lock order does not lock either: the guard reports it (debug
    assertion and console) and remembers it. Callers that change what the audio thread reads
    ask mustStop() and leave everything as it was. The audio thread never takes the guard: the
    block holds the audio lock through a try-lock and records it, so guards reached from the
    render pass without locking. */
class LockHelper
{
public:
    LockHelper (ModuleHost* host, LockHelpers::Type type, bool shouldLock = true);

    /** The same for a main controller known only by its declaration. */
    LockHelper (MainController* mc, LockHelpers::Type type, bool shouldLock = true)
        : LockHelper (hostOf (mc), type, shouldLock)
    {
    }
    ~LockHelper();

    static juce::Identifier getLockName (LockHelpers::Type t) { return LockHelpers::getLockName (t); }

    /** True when this guard entered the lock and leaves it at its end. */
    bool holdsLock() const noexcept { return holding; }

    /** True when the lock checks refused the request (the guard runs without the lock). */
    bool wasRefused() const noexcept { return refused; }

    /** True when a caller that changes what the audio thread reads must not make its change: the
        lock was refused while the instance runs. Once it shuts down nothing renders any more, and
        the teardown goes on. */
    bool mustStop() const noexcept { return refused && !refusedDuringShutdown; }

private:
    ModuleHost* host;
    LockHelpers::Type type;
    bool holding = false;
    bool refused = false;
    bool refusedDuringShutdown = false;
    juce::CriticalSection* lock = nullptr;

    JUCE_DECLARE_NON_COPYABLE (LockHelper)
};

} // namespace vezu
