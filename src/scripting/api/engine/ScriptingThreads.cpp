/*
 * Answers a script's questions about the engine's threads by translating between two numberings:
 * the kill-state handler's thread kinds and the ids in the Threads enum. The queries for the
 * current thread, running voices, an export and a held lock go from the registered function
 * through the script processor to the controller and its handler, and have a fixed answer when one
 * of the first two is null. The naming functions need no controller, as they work on the id alone.
 * killVoicesAndCall is the one entry that hands a script function to the handler, to run as a
 * task.
 */
#include "scripting/api/engine/ScriptingThreads.h"

#include "control/LockHelpers.h"
#include "control/SafeFunctionCall.h"
#include "engine/KillStateHandler.h"
#include "control/ModuleHost.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingApi
{

namespace
{
MainController* scriptingThreadsControllerOf (ApiClass* o)
{
    // The cast goes down from ApiClass, the second base of Threads, and shifts the pointer
    // accordingly. It holds only because these functions are registered by a Threads object.
    auto* p = static_cast<Threads*> (o)->getScriptProcessor();
    return p != nullptr ? p->getScriptMainController() : nullptr;
}

// Without a controller the answer is Unknown (5), not the -1 that getIdForKind gives for a kind it
// does not know.
int currentThreadId (ApiClass* o)
{
    auto* mc = scriptingThreadsControllerOf (o);
    return mc != nullptr ? Threads::getIdForKind ((int) hostOf (mc)->getKillStateHandler().getCurrentThread())
                         : Threads::Unknown;
}
} // namespace

Threads::Threads (JavascriptProcessor* p) : ScriptingObject (p), ApiClass (6)
{
    // Six constants, the number handed to ApiClass above; change the two together.
    addConstant ("Audio", Audio);
    addConstant ("Scripting", Scripting);
    addConstant ("Loading", Loading);
    addConstant ("UI", UI);
    addConstant ("Unknown", Unknown);
    addConstant ("Free", Free);

    registerMethods();
}

Threads::~Threads()
{
    // Weak references to this object read as null from here on, before its bases are torn down.
    masterReference.clear();
}

juce::Identifier Threads::getObjectTypeName() const
{
    static const juce::Identifier id ("Threads");
    return id;
}

int Threads::getIdForKind (int kind) noexcept
{
    switch (kind)
    {
    case KillStateTypes::MessageThread:
        return UI;
    case KillStateTypes::SampleLoadingThread:
        return Loading;
    case KillStateTypes::AudioThread:
    // Two kinds fold into one id, so the way back is not exact: getKindForId (Audio) gives
    // AudioThread for both.
    case KillStateTypes::AudioThread + 1:
        return Audio; // the second audio kind
    case KillStateTypes::ScriptingThread:
        return Scripting;
    case KillStateTypes::UnknownThread:
        return Unknown;
    case KillStateTypes::Free:
        return Free;
    default:
        return -1;
    }
}

// Has an answer for every number: 3, 5, -1 or 99 all end as UnknownThread.
int Threads::getKindForId (int id) noexcept
{
    switch (id)
    {
    case UI:
        return KillStateTypes::MessageThread;
    case Scripting:
        return KillStateTypes::ScriptingThread;
    case Loading:
        return KillStateTypes::SampleLoadingThread;
    case Audio:
        return KillStateTypes::AudioThread;
    case Free:
        return KillStateTypes::Free;
    default:
        return KillStateTypes::UnknownThread;
    }
}

int Threads::normaliseThreadId (int id) noexcept
{
    // The round trip drops ids without a thread kind of their own: 4 becomes AudioThread and then
    // 4 again, while 3 becomes UnknownThread and then 5. It never yields -1, since getKindForId
    // returns only kinds that getIdForKind knows.
    return getIdForKind (getKindForId (id));
}

// Takes the id as it comes, without normaliseThreadId, so 3 still gets a text of its own; 5, -1
// and other numbers share the last one.
juce::String Threads::getThreadName (int id)
{
    switch (id)
    {
    case UI:
        return "Message Thread";
    case Scripting:
        return "Scripting Thread";
    case Loading:
        return "Sample Thread";
    case Iterator:
        return "Iterator Thread (never used)";
    case Audio:
        return "Audio Thread";
    case Free:
        return "Free (unlocked)";
    default:
        return "Unknown Thread";
    }
}

void Threads::registerMethods()
{
    using V = const juce::var&;

    addFunction0 ("getCurrentThread", [] (ApiClass* o) { return juce::var (currentThreadId (o)); });
    addFunction0 ("isAudioRunning",
                  [] (ApiClass* o)
                  {
                      auto* mc = scriptingThreadsControllerOf (o);
                      return juce::var (mc != nullptr && hostOf (mc)->getKillStateHandler().voicesAreRunning());
                  });
    addFunction0 ("isCurrentlyExporting",
                  [] (ApiClass* o)
                  {
                      auto* mc = scriptingThreadsControllerOf (o);
                      return juce::var (mc != nullptr && hostOf (mc)->getKillStateHandler().isCurrentlyExporting());
                  });
    addFunction1 ("isLockedByCurrentThread",
                  [] (ApiClass* o, V thread)
                  {
                      auto* mc = scriptingThreadsControllerOf (o);
                      const auto id = (int) thread;

                      // The range is checked before the cast to a lock type: a negative id, or one
                      // from numLockTypes upwards, names no lock and answers false.
                      if (mc == nullptr || !juce::isPositiveAndBelow (id, LockHelpers::numLockTypes))
                          return juce::var (false);

                      return juce::var (
                          hostOf (mc)->getKillStateHandler().isLockHeldByCurrentThread ((LockHelpers::Type) id));
                  });
    addFunction1 ("getLockerThread", [] (ApiClass*, V thread) { return juce::var (normaliseThreadId ((int) thread)); });
    addFunction1 ("isLocked",
                  [] (ApiClass*, V thread) { return juce::var (normaliseThreadId ((int) thread) != Free); });
    addFunction1 ("killVoicesAndCall",
                  [] (ApiClass* o, V functionToExecute)
                  {
                      auto* self = static_cast<Threads*> (o);
                      auto* p = self->getScriptProcessor();
                      auto* mc = scriptingThreadsControllerOf (o);

                      if (p == nullptr || mc == nullptr)
                          return juce::var (false);

                      WeakCallbackHolder callback (p, self, functionToExecute, 0);
                      callback.incRefCount();

                      // The task owns a copy of the holder, because the local one ends with this
                      // call while the task may run later on the sample loading thread. For the
                      // same reason validity is tested inside the task: the script function may be
                      // gone by then.
                      const auto task = [callback, mc] (Processor*) mutable
                      {
                          if (!callback.isValid())
                              return SafeFunctionCall::nullPointerCall;

                          // Held until the task returns, so the whole script function runs under
                          // the script lock.
                          LockHelper scriptLock (mc, LockHelpers::Type::ScriptLock);
                          callback.callSyncWithArgs (nullptr, 0);
                          return SafeFunctionCall::OK;
                      };

                      return juce::var (hostOf (mc)->getKillStateHandler().killVoicesAndCall (
                          p->getScriptModule(), task, KillStateTypes::SampleLoadingThread));
                  });
    addFunction1 ("toString", [] (ApiClass*, V thread) { return juce::var (getThreadName ((int) thread)); });
    addFunction0 ("getCurrentThreadName", [] (ApiClass* o) { return juce::var (getThreadName (currentThreadId (o))); });
    addFunction2 ("startProfiling",
                  [] (ApiClass* o, V, V)
                  {
                      // Both arguments are ignored; the call only reports and returns undefined.
                      ScriptReports::report (static_cast<Threads*> (o)->getScriptProcessor(),
                                             "Profiling is not enabled");
                      return juce::var::undefined();
                  });
}

} // namespace vezu::ScriptingApi
