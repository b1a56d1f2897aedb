// The outputs of a control node with several modulation outputs: one "SwitchTarget" child of
// the node's "SwitchTargets" per output, whose "Connections" make that output's target. The
// number of outputs follows the node property "NumParameters".
//
// Outputs are sent on the audio thread; the list is rebuilt on the thread that changes the
// tree. A rebuild swaps the outputs under the list's own lock, which the sending side only
// tries: a value sent meanwhile is stored and reaches the output when the rebuild resends the
// stored values.

#pragma once

#include "radedodade/core/ConnectionSourceManager.h"
#include "radedodade/core/NodeProperty.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/valuetree/ValueTreeListeners.h"

#include <array>
#include <atomic>

namespace radedodade::parameter
{

class dynamic_list
{
public:
    /** At most this many outputs: a larger "NumParameters" keeps this many. */
    static constexpr int maxOutputs = 128;

    struct MultiOutputSlot : public ConnectionSourceManager
    {
        /** Builds the target from the "Connections" of the switch target (created when missing)
            before it returns. */
        MultiOutputSlot (NodeBase* parent, juce::ValueTree switchTarget);
        ~MultiOutputSlot() override;

        /** A "Connection" was added or removed: the target is built again. Named as the
            connection manager's own description names its hook; the description of the output
            lists calls it rebuildCallback. */
        void rebuildConnections() override;

        juce::ValueTree switchTarget;
        juce::WeakReference<NodeBase> parentNode;
        dynamic_base_holder::Ptr p;
    };

    dynamic_list();
    virtual ~dynamic_list();

    /** Binds the list to its node: its "SwitchTargets" (created when missing; a single-output
        "ModulationTargets" child goes), "NumParameters" and one output per switch target. A
        target that does not exist yet is looked for again in the network's post-initialisation
        pass. Message or scripting thread. */
    void initialise (NodeBase* node);

    /** Adds or removes switch targets until there are "NumParameters" of them, then rebuilds. */
    void onNumParametersChanged (const juce::Identifier& id, const juce::var& newValue);

    /** Recreates the outputs and resends the stored values; false when an output has
        connections whose target is not available yet. */
    bool rebuildOutputs();

    int getNumOutputs() const noexcept { return slots.size(); }

    /** Output index with its connections; null outside 0 ... getNumOutputs() - 1. Message thread. */
    MultiOutputSlot* getSlot (int index) const noexcept { return slots[index]; }

    /** Sends the value to output index and stores it. Any thread, the audio thread included. */
    void call (int index, double value);

    double getLastValue (int index) const noexcept;
    dynamic_base_holder* getOutput (int index) const noexcept;
    int getNumParameters() const { return numParameters.getValue(); }

    /** The node the list was bound to; null before. */
    NodeBase* getParentNode() const noexcept { return parentNode; }

private:
    void switchTargetChanged (juce::ValueTree child, bool wasAdded);

    vezu::valuetree::ChildListener switchTargetListener;
    NodePropertyT<int> numParameters;
    bool updating = false;
    juce::ValueTree switchTargets;
    NodeBase* parentNode = nullptr;
    std::array<std::atomic<double>, maxOutputs> lastValues{};
    juce::OwnedArray<MultiOutputSlot> slots;
    mutable vezu::SimpleReadWriteLock lock{ true };

    JUCE_DECLARE_WEAK_REFERENCEABLE (dynamic_list)
};

} // namespace radedodade::parameter
