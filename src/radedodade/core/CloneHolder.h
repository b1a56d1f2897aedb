// The output of the clone control nodes: its connection points at a parameter inside the first
// clone of a clone container, and the holder finds the same parameter in every clone, so that
// each clone can be sent a value of its own. It rebuilds itself whenever the clone set changes.

#pragma once

#include "radedodade/core/CloneManager.h"
#include "radedodade/core/DynamicChain.h"

#include <array>
#include <atomic>

namespace radedodade
{
class CloneNode;
class Parameter;
} // namespace radedodade

namespace radedodade::parameter
{

struct clone_holder : public dynamic_base_holder
{
    using Ptr = juce::ReferenceCountedObjectPtr<clone_holder>;

    /** As many values as a clone container can have clones. */
    static constexpr int maxCloneValues = 128;

    clone_holder();
    ~clone_holder() override;

    /** Replaces the own target and binds the holder to the clone container above node (the
        node of the first connection). A node outside every clone container gets error 23 and
        the holder ends without a target. Message or scripting thread. */
    void setParameter (NodeBase* node, dynamic_base::Ptr target) override;

    /** Finds the own target's parameter in every clone and sends each clone its stored value.
        Thread of the tree change. */
    void rebuild (NodeBase* cloneContainer);

    /** The clone fan-out's own description names this callEachClone; the clone nodes'
        description calls the same operation setValueForClone.
        Sends clone index its value (a 0 ... 1 value mapped into the target's range unless the
        holder is not normalised); the value is stored also when the clone has no target. Any
        thread, the audio thread included: no allocation, one try of the read lock. A value
        that comes back round a ring while this holder is sending is dropped. */
    void callEachClone (int index, double value);

    /** The node that hears the clone count of the container the holder is bound to. */
    void setCloneListener (wrap::clone_manager::Listener* l) { cloneListener = l; }

    NodeBase* getCloneNode() const;
    int getNumCloneTargets() const noexcept { return cloneTargets.size(); }
    dynamic_base* getCloneTarget (int index) const noexcept { return cloneTargets.getObjectPointer (index); }
    int getNumCloneValues() const noexcept { return numCloneValues.load (std::memory_order_acquire); }
    double getCloneValue (int index) const noexcept;

    /** True: values are 0 ... 1 and mapped into each clone target's range. */
    bool normalised = true;

private:
    /** Stores error 23 for the node and keeps it past the preparation that follows (a parent
        clears its children's errors before it prepares them) while it still holds. */
    void reportError (NodeBase* node, const juce::String& text);
    void clearReportedError();

    void unbind();
    void clearCloneTargets();

    /** The first parameter of a node in the container whose target is this one. */
    static Parameter* findParameterForTarget (NodeBase* container, const dynamic_base* target);

    /** The parameter's target in each clone, in clone order (null where a clone lacks it), or
        nothing when the parameter does not lie in the first clone. */
    juce::ReferenceCountedArray<dynamic_base> collectCloneTargets (Parameter* p);

    juce::ReferenceCountedArray<dynamic_base> cloneTargets;
    std::array<std::atomic<double>, maxCloneValues> cloneValues{};
    std::atomic<int> numCloneValues{ 0 };
    juce::WeakReference<NodeBase> cloneNode;
    juce::WeakReference<wrap::clone_manager::Listener> cloneListener;
    juce::WeakReference<NodeBase> errorNode;
    juce::String errorText;
};

} // namespace radedodade::parameter
