// Watches an interface tree and tells one listener, without arguments, when its structure
// changed: a component tree added, removed or moved, or a component's "id" or
// "parentComponent" changed. Other property changes are not reported.
//
// Threads: runs on the thread that changes the tree and takes no lock.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class ValueTreeUpdateWatcher final : private juce::ValueTree::Listener
{
public:
    struct Listener
    {
        virtual ~Listener();
        virtual void valueTreeNeedsUpdate() = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    ValueTreeUpdateWatcher (juce::ValueTree tree, Listener* listener);
    ~ValueTreeUpdateWatcher() override;

    /** Holds notices back while it lives; at its end one notice goes out when one was held
        back (and at the end of every later delay, as the pending mark stays). */
    struct ScopedDelayer
    {
        explicit ScopedDelayer (ValueTreeUpdateWatcher* w);
        ~ScopedDelayer();

        juce::WeakReference<ValueTreeUpdateWatcher> watcher;
    };

    /** Drops notices while it lives. */
    struct ScopedSuspender
    {
        explicit ScopedSuspender (ValueTreeUpdateWatcher* w);
        ~ScopedSuspender();

        juce::WeakReference<ValueTreeUpdateWatcher> watcher;
    };

private:
    void sendPendingUpdate();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { sendPendingUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { sendPendingUpdate(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { sendPendingUpdate(); }
    void valueTreeParentChanged (juce::ValueTree&) override {}

    bool delayed = false, pending = false, notifying = false, suspended = false;
    juce::ValueTree tree;
    juce::WeakReference<Listener> listener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ValueTreeUpdateWatcher)
    JUCE_DECLARE_NON_COPYABLE (ValueTreeUpdateWatcher)
};

} // namespace vezu
