// The part of a clone container that knows how many of its clones run, and tells the control
// nodes that spread values over the clones whenever that number changes.

#pragma once

#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace radedodade::wrap
{

class clone_manager
{
public:
    class Listener
    {
    public:
        virtual ~Listener();

        /** The number of clones in use, on the thread that changed it (the audio thread
            included, when a connection drives the count). */
        virtual void numClonesChanged (int numClonesInUse) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    clone_manager() = default;
    virtual ~clone_manager();

    /** Stores a weak reference unless the listener is registered already, then tells it the
        current number at once. Message or scripting thread. */
    void addNumClonesListener (Listener* l);
    void removeNumClonesListener (Listener* l);

    /** All clones, in use or not. */
    virtual int getTotalNumClones() const = 0;

    /** Any thread. */
    int getNumClones() const noexcept { return numClones.load (std::memory_order_acquire); }

protected:
    /** Stores the number and, when it changed, tells the listeners. Any thread, never waits:
        while the list is being changed on another thread the change is kept and told by that
        change's end, or by the next call (with any number). */
    void setNumClones (int newNumClones);

    /** Guards the listener list; changing the list takes its write side. */
    vezu::SimpleReadWriteLock lock{ true };

private:
    /** Tells every listener the current number, unless the list is being changed elsewhere. */
    void tellListeners();

    std::atomic<int> numClones{ 1 };
    std::atomic<bool> tellPending{ false };
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (clone_manager)
};

} // namespace radedodade::wrap
