// Coalesced update requests from any thread, delivered on the message thread by one 30 ms
// timer: each listener's request costs one queue entry however often it is repeated before
// the tick. Requests go through a lock-free multi-producer queue of weak references, so a
// listener may be deleted while an entry for it waits.

#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vezu
{

class MainController;

class UpdateDispatcher : private juce::Timer
{
public:
    static constexpr int intervalMs = 30;
    static constexpr size_t queueCapacity = 8192;

    class Listener
    {
    public:
        explicit Listener (UpdateDispatcher* dispatcher);
        virtual ~Listener();

        // Any thread, the audio thread included. Nothing while an update is pending. The
        // dispatcher's own description names it so; the components' summary calls it requestUpdate.
        void triggerAsyncUpdate();

        // Any thread. The queued entry stays and is skipped at the tick.
        void cancelPendingUpdate();

        bool isUpdatePending() const noexcept { return pending.load (std::memory_order_acquire); }

        // Message thread.
        virtual void handleAsyncUpdate() = 0;

    private:
        friend class UpdateDispatcher;

        std::atomic<bool> cancelled{ false };
        std::atomic<bool> pending{ false };
        juce::WeakReference<UpdateDispatcher> dispatcher;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
        JUCE_DECLARE_NON_COPYABLE (Listener)
    };

    // Message thread. The main controller is only carried for the listeners' use. Made
    // suspended, requests wait until the first suspend (false).
    explicit UpdateDispatcher (MainController* mc, bool startSuspended = false);
    ~UpdateDispatcher() override;

    // Message thread. Suspended, requests wait in the queue.
    void suspend (bool shouldBeSuspended);
    bool isSuspended() const { return !isTimerRunning(); }

    MainController* getMainController() const noexcept { return mainController; }

private:
    void timerCallback() override;
    bool enqueue (Listener* l) noexcept;

    struct Queue;
    std::unique_ptr<Queue> queue;
    std::atomic<bool> nonEmpty{ false };
    MainController* mainController;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateDispatcher)
    JUCE_DECLARE_NON_COPYABLE (UpdateDispatcher)
};

// Watches a value tree and hands changed properties to its owner on the message thread, each
// pair of tree and property at most once per delivery, in the order of their first change.
class AsyncValueTreePropertyListener : public juce::ValueTree::Listener
{
public:
    // Message thread.
    AsyncValueTreePropertyListener (juce::ValueTree state, UpdateDispatcher* dispatcher);
    ~AsyncValueTreePropertyListener() override;

    // Any thread that changes the tree.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) final;

    // Message thread.
    virtual void asyncValueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) = 0;

    // Message thread: hands over the pending changes oldest first, including ones added meanwhile.
    // The main controller's description of these listeners, which places them, names it so; the
    // widgets' description calls it dispatchPendingPropertyChanges.
    void handlePendingChanges();

    int getNumPendingChanges() const;

private:
    struct PendingChange
    {
        juce::ValueTree tree;
        juce::Identifier id;

        bool operator== (const PendingChange& other) const { return tree == other.tree && id == other.id; }
    };

    struct AsyncHandler final : UpdateDispatcher::Listener
    {
        AsyncHandler (AsyncValueTreePropertyListener& o, UpdateDispatcher* d) : Listener (d), owner (o) {}
        void handleAsyncUpdate() override { owner.handlePendingChanges(); }
        AsyncValueTreePropertyListener& owner;
    };

    juce::ValueTree state;
    juce::WeakReference<UpdateDispatcher> dispatcher;
    AsyncHandler handler;
    juce::CriticalSection lock;
    juce::Array<PendingChange> pendingChanges;
};

// A one-shot timer that calls a function after a delay and deletes itself. Create it with new
// on the message thread.
class DelayedFunctionCaller final : private juce::Timer
{
public:
    DelayedFunctionCaller (std::function<void()> f, int delayMs);

private:
    void timerCallback() override;

    std::function<void()> function;
};

} // namespace vezu
