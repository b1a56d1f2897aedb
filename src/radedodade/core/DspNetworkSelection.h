// The graph editor's node selection and the updater that forwards its change messages to the
// network's weakly held selection listeners.
//
// The selection is shared with the message thread's change messages: the network releases it
// there, so a network may be destroyed on any thread without waiting for the message thread.
// The updater never waits either: it detaches from the selection under a short lock that the
// forwarding only holds to copy the listener list, and a message that comes later finds no
// updater and forwards nothing. Waiting for the message manager's lock instead would deadlock
// a network destroyed on the loading thread while the message thread waits for that thread to
// finish (a state restored under the kill-state handler).

#pragma once

#include "radedodade/core/DspNetwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

namespace radedodade
{

class DspNetwork::Selection : public juce::SelectedItemSet<juce::WeakReference<NodeBase>>,
                              public juce::ReferenceCountedObject,
                              private juce::ChangeListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Selection>;

    Selection();
    ~Selection() override;

private:
    friend class DspNetwork::SelectionUpdater;

    /** Message thread: the updater's listeners that still exist, in registration order. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::mutex updaterLock;
    SelectionUpdater* updater = nullptr;
};

class DspNetwork::SelectionUpdater
{
public:
    /** Registers with the selection on the next run of the message loop; changes before that
        are not forwarded. */
    explicit SelectionUpdater (DspNetwork& network);

    /** Any thread, never waiting for the message thread. */
    ~SelectionUpdater();

    juce::Array<juce::WeakReference<SelectionListener>> listeners;
    DspNetwork* network;

private:
    Selection::Ptr selection;

    JUCE_DECLARE_NON_COPYABLE (SelectionUpdater)
};

} // namespace radedodade
