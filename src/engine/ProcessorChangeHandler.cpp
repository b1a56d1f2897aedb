/*
 * Announces changes of the module list and completes insertions and removals.
 * ProcessorChangeHandler keeps a single pending change, which handleAsyncUpdate takes and hands to
 * the listeners. ProcessorChangeNotifier works on the modules themselves: insertOnLoadingThread
 * runs the caller's function and then calls sendChange, which queues either an update of the
 * parent or the deletion on the dispatcher. During shutdown sendChange queues nothing and does
 * that work on the calling thread. A queued removal is carried by a PendingRemoval, so it is
 * completed whether its job runs or is dropped.
 */
#include "engine/ProcessorChangeHandler.h"
#include "engine/MainController.h"
#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "engine/SampleManager.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/dispatch/RootObject.h"

#include <optional>

namespace vezu
{

using ChangeHandler = ProcessorChangeHandler;

ChangeHandler::Listener::~Listener()
{
    masterReference.clear();
}

ChangeHandler::ProcessorChangeHandler (dispatch::RootObject* r) : root (r) {}

ChangeHandler::~ProcessorChangeHandler()
{
    cancelPendingUpdate();
}

void ChangeHandler::sendProcessorChangeMessage (EngineModule* p, int eventType, bool synchronous)
{
    {
        const juce::SpinLock::ScopedLockType sl (pendingLock);
        pendingProcessor = p;
        pendingEventType = eventType;
    }

    if (synchronous && MainController::isMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void ChangeHandler::addProcessorChangeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (l);
}

void ChangeHandler::removeProcessorChangeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeAllInstancesOf (l);
}

void ChangeHandler::handleAsyncUpdate()
{
    juce::WeakReference<Dispatchable> processor;
    int eventType = Nothing;

    {
        const juce::SpinLock::ScopedLockType sl (pendingLock);
        processor = pendingProcessor;
        eventType = pendingEventType;
        // The slot is emptied as it is read: a synchronous delivery can leave an older trigger
        // queued, and that one then finds null and returns.
        pendingProcessor = nullptr;
        pendingEventType = Nothing;
    }

    auto* p = static_cast<EngineModule*> (processor.get());

    // Also null when the module was deleted after the change was posted; the listeners then hear
    // nothing.
    if (p == nullptr)
        return;

    // Listeners rebuild what shows the modules; no notification reaches them half built.
    std::optional<dispatch::ScopedGlobalSuspender> suspender;

    if (root != nullptr)
        suspender.emplace (*root, "processor added / removed");

    // The suspender is declared before this lock, so the lock is released before the suspension
    // ends.
    const juce::ScopedLock sl (listenerLock);

    for (int i = 0; i < listeners.size();)
    {
        if (auto* l = listeners[i].get())
        {
            l->moduleListChanged (p, eventType);
            ++i;
        }
        else
        {
            listeners.remove (i);
        }
    }
}

namespace
{
// The module and everything below it leave the macros they drive.
void removeMacroConnections (MainController* mc, Processor* p)
{
    auto* chain = mc->getMainSynthChain();

    if (chain == nullptr || p == nullptr)
        return;

    // Depth first: a container with two childless modules has both of them cleared before itself.
    for (int i = 0; i < p->getNumChildProcessors(); ++i)
        removeMacroConnections (mc, p->getChildProcessor (i));

    // The module is deleted right after this, on this thread: listeners are told now.
    chain->removeAllConnectionsOf (p, dispatch::sendNotificationSync);
}

void finishRemoval (MainController* mc, EngineModule* p)
{
    // Both calls use the module, so they have to come before the delete.
    p->sendDeleteMessage();
    p->postDeferredUpdateOfParent();

    // A deferred call that began before the module was marked for deletion may still run in it.
    const SampleManager::ScopedModuleDeletion deletion (mc->getSampleManager(), p);
    // The deletion guard lives until the function returns. While it holds the manager's slot, the
    // preload job ends a queued call for this module with processorWasDeleted instead of running
    // it.
    delete p;
}

// The deletion job owns the module: a job dropped without running (the instance torn down while
// the audio stays suspended, so that the dispatcher never ran it) still deletes it.
struct PendingRemoval
{
    PendingRemoval (MainController* m, EngineModule* p) : mc (m), module (p) {}

    ~PendingRemoval()
    {
        // Null after take(), or when the module was deleted elsewhere; there is nothing left to
        // finish then.
        if (auto* p = static_cast<EngineModule*> (module.get()))
            finishRemoval (mc, p);
    }

    EngineModule* take()
    {
        auto* p = static_cast<EngineModule*> (module.get());
        // Leaves the destructor nothing to do, as the caller now owns the module.
        module = nullptr;
        return p;
    }

    MainController* mc;
    juce::WeakReference<Dispatchable> module;
};
} // namespace

void ProcessorChangeNotifier::sendChange (EngineModule* p, ChangeKind kind)
{
    if (p == nullptr)
        return;

    if (kind == Added)
    {
        if (mc->isBeingShutDown())
        {
            p->postDeferredUpdateOfParent();
            return;
        }

        mc->getLockFreeDispatcher().dispatchJob (p,
                                                 [] (Dispatchable* d)
                                                 {
                                                     static_cast<EngineModule*> (d)->postDeferredUpdateOfParent();
                                                     return Dispatchable::Status::OK;
                                                 });

        return;
    }

    if (mc->isBeingShutDown())
    {
        finishRemoval (mc, p);
        return;
    }

    // Set before the job is queued, so the mark is there however long the dispatcher takes to run
    // it.
    p->setIsWaitingForDeletion();

    auto* host = mc;
    // Shared, so that copies of the lambda refer to one PendingRemoval and the module is finished
    // once, by the job or by the last copy to go.
    auto pending = std::make_shared<PendingRemoval> (mc, p);

    mc->getLockFreeDispatcher().dispatchJob (p,
                                             [host, pending] (Dispatchable*)
                                             {
                                                 if (auto* module = pending->take())
                                                 {
                                                     removeMacroConnections (host, module->getProcessor());
                                                     finishRemoval (host, module);
                                                 }

                                                 return Dispatchable::Status::OK;
                                             });
}

void ProcessorChangeNotifier::insertOnLoadingThread (EngineModule* p, const SafeFunctionCall::Function& f)
{
    auto& ksh = mc->getKillStateHandler();

    if (ksh.getCurrentThread() == KillStateHandler::ScriptingThread)
    {
        // A null module is allowed here: f receives null and sendChange returns at once.
        f (p != nullptr ? p->getProcessor() : nullptr);
        sendChange (p, Added);
        return;
    }

    auto* m = mc;
    juce::WeakReference<Dispatchable> ref (p);

    ksh.killVoicesAndCall (
        p,
        [f, m, ref] (Processor* processor)
        {
            auto status = f (processor);

            // Looked up again after f has run, so a module deleted by then is not announced. The
            // notifier is reached through m, which spares the lambda from capturing this.
            if (auto* target = static_cast<EngineModule*> (ref.get()))
                m->getProcessorChangeNotifier().sendChange (target, Added);

            return status;
        },
        KillStateHandler::SampleLoadingThread);
}

} // namespace vezu
