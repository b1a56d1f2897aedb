// Set-up and clean-up of the scoped block statements that do something in this layer.

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "control/ModuleHost.h"

#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "runtime/dispatch/RootObject.h"
#include "scripting/api/broadcasters/ScriptBroadcaster.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

// The target's value is saved before the new one is evaluated and assigned, so the value
// expression may use the target: with x at 1 and a value of x + 1, savedValue holds 1 and the
// block runs with x at 2.
RootObject::Statement::ResultCode RootObject::ScopedSetter::perform (const Scope& scope, juce::var*)
{
    savedValue = target->getResult (scope);
    target->assign (scope, value->getResult (scope));
    return ok;
}

void RootObject::ScopedSetter::cleanUp (const Scope& scope)
{
    target->assign (scope, savedValue);
}

RootObject::Statement::ResultCode RootObject::ScopedBypasser::perform (const Scope& scope, juce::var*)
{
    const auto value = broadcaster->getResult (scope);
    // The cast gives null both for a value that holds no object and for an object of another type,
    // so the one check below covers both.
    auto* b = dynamic_cast<ScriptingObjects::ScriptBroadcaster*> (value.getObject());

    if (b == nullptr)
        throw Error::fromLocation (location, "expression is not a broadcaster");

    target = b;
    // The flag must be read before setBypassed overwrites it. In nested blocks on one broadcaster
    // the inner one saves true and so leaves it bypassed for the rest of the outer block.
    savedBypassFlag = b->isBypassed();
    b->setBypassed (true, false, false);
    return ok;
}

void RootObject::ScopedBypasser::cleanUp (const Scope& scope)
{
    // Evaluated ahead of the early return, so the expression's side effects happen even when there
    // is nothing to restore.
    const bool shouldResend = (bool) resend->getResult (scope);
    auto* b = dynamic_cast<ScriptingObjects::ScriptBroadcaster*> (target.get());

    // A flag that already has its saved value, because the block changed it back itself, means no
    // restoring and no resend.
    if (b == nullptr || b->isBypassed() == savedBypassFlag)
        return;

    b->setBypassed (savedBypassFlag, false, false);

    // A broadcaster that was bypassed before the block stays bypassed and resends nothing.
    if (!savedBypassFlag && shouldResend)
        b->resendCurrentValues (false);
}

void RootObject::ScopedCall::callWithArguments (const Scope& scope)
{
    // Arguments are evaluated anew for each call, so the call on leaving the block can pass other
    // values than the call on entry.
    argumentValues.resize (arguments.size());

    for (int i = 0; i < arguments.size(); ++i)
        argumentValues.getReference (i) = arguments.getUnchecked (i)->getResult (scope);

    const juce::var noThis;
    const juce::var::NativeFunctionArgs args (noThis, argumentValues.getRawDataPointer(), argumentValues.size());

    // Script and inline functions run inside the block's own run, so an error they raise is the
    // block's error; every other callable goes through its call operation.
    if (auto* f = dynamic_cast<FunctionObject*> (callable.get()))
        f->invoke (scope, args);
    else if (auto* inl = dynamic_cast<InlineFunction::Object*> (callable.get()))
        inl->callWithArguments (scope, argumentValues.getRawDataPointer(), argumentValues.size());
    else if (auto* c = callable.get())
        c->call (scope.root != nullptr ? scope.root->ownerEngine : nullptr, args, nullptr);

    // The slots are kept for the next call, but their values are dropped so that the statement
    // holds no script objects between calls.
    for (auto& v : argumentValues)
        v = juce::var();
}

RootObject::Statement::ResultCode RootObject::ScopedCall::perform (const Scope& scope, juce::var*)
{
    const auto value = function->getResult (scope);
    // A value that is not callable leaves this null; the calls on entry and on exit are then both
    // skipped without an error.
    callable = dynamic_cast<WeakCallbackHolder::CallableObject*> (value.getObject());

    if (callable != nullptr)
        callWithArguments (scope);

    return ok;
}

void RootObject::ScopedCall::cleanUp (const Scope& scope)
{
    // Uses the callable found on entry and does not evaluate the function expression again, so
    // both calls reach the same object.
    if (callable != nullptr)
        callWithArguments (scope);

    callable = nullptr;
}

RootObject::Statement::ResultCode RootObject::ScopedLocker::perform (const Scope& scope, juce::var*)
{
    // Cleared first, so that after an early return below cleanUp finds nothing to release.
    holdsLock = false;
    mainController = scope.root != nullptr ? scope.root->ownerMainController : nullptr;

    if (mainController == nullptr || !juce::isPositiveAndBelow (lockType, LockHelpers::numLockTypes))
        return ok;

    const auto kind = (LockHelpers::Type) lockType;

    // A lock this thread already holds is not entered again, and holdsLock stays false so that
    // cleanUp leaves it to the outer holder.
    if (hostOf (mainController)->isLockHeldByThisThread (kind))
        return ok;

    if (kind == LockHelpers::Type::MessageLock)
    {
        auto* thread = juce::Thread::getCurrentThread();

        for (;;)
        {
            // Given a thread, the constructor can return without the lock once that thread is
            // asked to exit, so the result has to be tested and the failed attempt dropped.
            messageLock = std::make_unique<juce::MessageManagerLock> (thread);

            if (messageLock->lockWasGained())
                break;

            messageLock = nullptr;

            // A thread asked to exit gives up and runs the block unlocked.
            if (thread == nullptr || thread->threadShouldExit())
                return ok;
        }
    }
    else
    {
        try
        {
            hostOf (mainController)->getCheckedLock (kind).enter();
        }
        catch (const LockHelpers::BadLockException&)
        {
            // The lock was refused: the block still runs, without it, and cleanUp must not call
            // exit.
            return ok;
        }
    }

    holdsLock = true;
    return ok;
}

void RootObject::ScopedLocker::cleanUp (const Scope&)
{
    if (!holdsLock || mainController == nullptr)
        return;

    holdsLock = false;
    const auto kind = (LockHelpers::Type) lockType;

    if (kind == LockHelpers::Type::MessageLock)
    {
        messageLock = nullptr;
        return;
    }

    // Released before the notify below, so that the woken thread does not find the lock still held
    // here.
    hostOf (mainController)->getLockForKind (kind).exit();

    // Wakes the pool's thread for the jobs that waited on the lock. The pool's wake-up flag
    // is left alone: it ends a breakpoint's pause, which a released lock must not resume.
    if (kind == LockHelpers::Type::ScriptLock)
        hostOf (mainController)->getJavascriptThreadPool().notify();
}

RootObject::Statement::ResultCode RootObject::ScopedSuspender::perform (const Scope& scope, juce::var*)
{
    mainController = scope.root != nullptr ? scope.root->ownerMainController : nullptr;

    if (mainController != nullptr)
        hostOf (mainController)->getRootDispatcher().setStateForAllSources (key, dispatch::Suspended);

    return ok;
}

void RootObject::ScopedSuspender::cleanUp (const Scope&)
{
    // Depends on the controller stored by perform; without one, neither call touches the
    // dispatcher.
    if (mainController != nullptr)
        hostOf (mainController)->getRootDispatcher().setStateForAllSources (key, dispatch::Running);
}

//==============================================================================
template <int checkOnEntry> void ScopedAssert<checkOnEntry>::check (const RootObject::Scope& scope)
{
    // An absent expression counts as an undefined value, so the comparison can still be made.
    const auto e = expected != nullptr ? expected->getResult (scope) : juce::var();
    const auto a = actual != nullptr ? actual->getResult (scope) : juce::var();

    // This is the equality of juce::var, which converts between number types: 1 and 1.0 match.
    if (e == a)
        return;

    // Stored before the console is looked up, so the message is kept even when there is no
    // controller to print it.
    lastFailure = "Expected: " + e.toString() + ", actual: " + a.toString();

    if (scope.root != nullptr && scope.root->ownerMainController != nullptr)
        hostOf (scope.root->ownerMainController)
            ->getConsoleHandler()
            .writeToConsole (RootObject::Error::fromLocation (location, {}).getLocationString() + ": " + lastFailure,
                             CodeHandler::Error);
}

// The member template is defined in this source file, so both variants are instantiated here for
// the other sources to link against.
template struct ScopedAssert<1>;
template struct ScopedAssert<0>;

} // namespace vezu
