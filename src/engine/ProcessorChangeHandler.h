// Tells listeners on the message thread that the list of modules below a processor changed, and
// finishes the insertion and removal of modules (ProcessorChangeNotifier).
#pragma once

#include "control/SafeFunctionCall.h"

#include <juce_events/juce_events.h>

namespace vezu
{

class EngineModule;
class MainController;

namespace dispatch
{
class RootObject;
}

class ProcessorChangeHandler : private juce::AsyncUpdater
{
public:
    enum EventType
    {
        ProcessorAdded = 0,
        ProcessorRemoved,
        ProcessorCreated,
        TreeCleared,
        Nothing
    };

    class Listener
    {
    public:
        virtual ~Listener();

        /** Message thread. */
        virtual void moduleListChanged (EngineModule* changedProcessor, int eventType) = 0;

    private:
        friend class ProcessorChangeHandler;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    /** With a root, its notifications wait while the listeners rebuild (it must outlive this). */
    explicit ProcessorChangeHandler (dispatch::RootObject* root = nullptr);
    ~ProcessorChangeHandler() override;

    /** Any thread. Stores the change (a newer one overwrites a pending one) and delivers it on
        the message thread; on the message thread with synchronous set it is delivered at once. */
    void sendProcessorChangeMessage (EngineModule* p, int eventType, bool synchronous);

    void addProcessorChangeListener (Listener* l);
    void removeProcessorChangeListener (Listener* l);

    /** Message thread: delivers a pending change now. */
    void handleAsyncUpdate() override;

private:
    dispatch::RootObject* root;
    juce::SpinLock pendingLock;
    juce::WeakReference<Dispatchable> pendingProcessor;
    int pendingEventType = Nothing;
    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;
};

/** Finishes insertions and removals of modules on the message thread. */
class ProcessorChangeNotifier
{
public:
    enum ChangeKind
    {
        Removed = 0,
        Added = 1
    };

    explicit ProcessorChangeNotifier (MainController* mc) : mc (mc) {}

    /** Any thread. Added: the parent gets a deferred update. Removed: the module (marked as
        waiting for deletion at once) sends its delete message, its parent gets a deferred
        update, and it is deleted. Both happen on the message thread, or at once while the
        instance shuts down; a removal still queued when the instance goes is finished then. */
    void sendChange (EngineModule* p, ChangeKind kind);

    /** Runs f for the module on the sample-loading thread (at once on the scripting thread),
        then announces the insertion. */
    void insertOnLoadingThread (EngineModule* p, const SafeFunctionCall::Function& f);

private:
    MainController* mc;
};

} // namespace vezu
