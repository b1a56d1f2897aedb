// The network a node belongs to: its description tree, its node list, its error list and the
// settings that nodes read. This holds what the node base needs; the building of nodes from
// the description and the audio entry sit on top of it.

#pragma once

#include "radedodade/core/NetworkErrorHandler.h"
#include "radedodade/core/NodeBase.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{
class JavascriptProcessor;
}

namespace radedodade
{

class DspNetwork : public NodeBase::Holder
{
public:
    DspNetwork (juce::ValueTree data, vezu::JavascriptProcessor* processor = nullptr, bool polyphonic = false);
    ~DspNetwork() override;

    juce::ValueTree getValueTree() const { return data; }
    vezu::JavascriptProcessor* getScriptProcessor() const noexcept { return processor; }
    bool isPolyphonic() const noexcept { return polyphonic; }

    NetworkErrorHandler& getExceptionHandler() noexcept { return errorHandler; }

    /** Null while undo is disabled (networks are built so), and while an undo or redo runs
        unless returnIfPending. */
    juce::UndoManager* getUndoManager (bool returnIfPending = false);
    void setUndoEnabled (bool shouldBeEnabled) noexcept { undoEnabled = shouldBeEnabled; }

    /** The holder nodes are being created for (a preview, for example) while it lives, else
        this network. */
    NodeBase::Holder* getCurrentHolder() noexcept;
    void setCurrentHolder (NodeBase::Holder* h) noexcept { currentHolder = h; }

    NodeBase* getRootNode() const noexcept { return root.get(); }

    /** Prepares the root node with the specs; the error it throws goes to the error list. Runs
        under the holder's write lock. */
    void prepareToPlay (PrepareSpecs specs);

    /** Prepares again with the specs of the last preparation; nothing before the first one. */
    void prepareAgain();

    /** The sample rate of the last preparation (0 before it). */
    double getOriginalSampleRate() const noexcept { return currentSpecs.sampleRate; }

    /** The thread that is setting parameter values now, so per-voice data addresses every voice. */
    juce::Thread::ThreadID getParameterThread() const noexcept { return parameterThread; }
    void setParameterThread (juce::Thread::ThreadID t) noexcept { parameterThread = t; }

private:
    juce::ValueTree data;
    vezu::JavascriptProcessor* processor;
    bool polyphonic;
    bool undoEnabled = false;
    juce::UndoManager undoManager;
    NetworkErrorHandler errorHandler;
    juce::WeakReference<NodeBase::Holder> currentHolder;
    PrepareSpecs currentSpecs;
    juce::Thread::ThreadID parameterThread = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DspNetwork)
};

} // namespace radedodade
