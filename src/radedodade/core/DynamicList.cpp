/*
 * Keeps one output per switch target and sends values to them by index. initialise binds the tree
 * and its listeners; after that a change in the number of switch targets ends in rebuildOutputs,
 * which replaces the outputs as a whole. call and the rebuild share two things: slots, guarded by
 * lock, and lastValues, atomics that outlive the outputs. A value is stored before the lock is
 * tried, so one that misses its output is still there for the resend.
 */
#include "radedodade/core/DynamicList.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade::parameter
{

namespace
{

juce::UndoManager* undoManagerOf (NodeBase* n)
{
    return n != nullptr ? n->getUndoManager() : nullptr;
}

juce::ValueTree connectionsOf (juce::ValueTree switchTarget, NodeBase* n)
{
    return switchTarget.getOrCreateChildWithName (PropertyIds::Connections, undoManagerOf (n));
}

dynamic_base_holder::Ptr createOutputHolder()
{
    dynamic_base_holder::Ptr h (new dynamic_base_holder());
    // setParameter looks at this flag when one holder is handed to another: a holder that has it
    // set is replaced by its own inner target, so holders do not stack up.
    h->ignoreRangeUpdates = true;
    return h;
}

} // namespace

dynamic_list::MultiOutputSlot::MultiOutputSlot (NodeBase* parent, juce::ValueTree st)
    : ConnectionSourceManager (parent != nullptr ? parent->getRootNetwork() : nullptr, connectionsOf (st, parent)),
      switchTarget (st), parentNode (parent), p (createOutputHolder())
{
    // Called from the body because a rebuild needs p, which is created after the base class; a
    // virtual call in the base constructor would not reach rebuildConnections either.
    initConnectionSourceListeners();
}

dynamic_list::MultiOutputSlot::~MultiOutputSlot() = default;

void dynamic_list::MultiOutputSlot::rebuildConnections()
{
    p->setParameter (nullptr, createChainFromConnections (parentNode.get(), true));
}

//==============================================================================
dynamic_list::dynamic_list() : numParameters (PropertyIds::NumParameters, 0) {}

dynamic_list::~dynamic_list()
{
    // Comes first, so that no tree change starts a rebuild while the outputs are being cleared.
    switchTargetListener.stopListening();

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        slots.clear();
    }

    masterReference.clear();
}

void dynamic_list::initialise (NodeBase* node)
{
    parentNode = node;

    if (node == nullptr)
        return;

    auto* um = undoManagerOf (node);
    auto tree = node->getValueTree();
    switchTargets = tree.getOrCreateChildWithName (PropertyIds::SwitchTargets, um);

    if (auto single = tree.getChildWithName (PropertyIds::ModulationTargets); single.isValid())
        tree.removeChild (single, um);

    switchTargetListener.setCallback (switchTargets, vezu::valuetree::AsyncMode::Synchronously,
                                      [this] (juce::ValueTree child, bool wasAdded)
                                      { switchTargetChanged (child, wasAdded); });

    numParameters.initialise (node);
    numParameters.setAdditionalCallback ([this] (const juce::Identifier& id, const juce::var& v)
                                         { onNumParametersChanged (id, v); });

    // Needed besides the count callback: onNumParametersChanged returns without a rebuild when the
    // stored children already match the count.
    if (!rebuildOutputs())
    {
        if (auto* network = node->getRootNetwork())
        {
            juce::WeakReference<dynamic_list> safeThis (this);
            network->addPostInitFunction (
                [safeThis]
                {
                    if (auto* l = safeThis.get())
                        return l->rebuildOutputs();

                    return true;
                });
        }
    }
}

void dynamic_list::switchTargetChanged (juce::ValueTree, bool)
{
    if (!updating)
        rebuildOutputs();
}

void dynamic_list::onNumParametersChanged (const juce::Identifier&, const juce::var&)
{
    // Capped: a stored or scripted count in the millions would build that many trees and
    // outputs on the message thread and could take the host's memory with it.
    const auto n = juce::jlimit (0, maxOutputs, numParameters.getValue());

    if (n == switchTargets.getNumChildren())
        return;

    {
        // The child listener is synchronous, so each tree change below calls switchTargetChanged
        // at once. With the flag set, going from 2 to 5 outputs rebuilds once instead of four
        // times.
        const juce::ScopedValueSetter<bool> guard (updating, true);
        auto* um = undoManagerOf (parentNode);

        while (switchTargets.getNumChildren() > n)
            switchTargets.removeChild (switchTargets.getNumChildren() - 1, um);

        while (switchTargets.getNumChildren() < n)
        {
            juce::ValueTree st (PropertyIds::SwitchTarget);
            // Needs no undo step, since the new tree is not part of the node yet; the append below
            // records both together.
            st.appendChild (juce::ValueTree (PropertyIds::Connections), nullptr);
            switchTargets.appendChild (st, um);
        }
    }

    rebuildOutputs();
}

bool dynamic_list::rebuildOutputs()
{
    // The old outputs go first: their records let their targets go ("Automated"), which the
    // new ones then claim again.
    juce::OwnedArray<MultiOutputSlot> old;

    {
        // Only the swap happens under the lock, as call gives up when it cannot get it. Until the
        // second swap slots is empty and call just stores its value.
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        old.swapWith (slots);
    }

    old.clear();

    juce::OwnedArray<MultiOutputSlot> fresh;

    for (auto st : switchTargets)
        fresh.add (new MultiOutputSlot (parentNode, st));

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        fresh.swapWith (slots);
    }

    // The resend below waits until every output that has connections also has a target.
    for (auto* s : slots)
        if (s->p->getInnerTarget() == nullptr && connectionsOf (s->switchTarget, parentNode).getNumChildren() > 0)
            return false;

    for (int i = 0; i < slots.size(); ++i)
    {
        // Stored values survive the removal of an output: going from 4 outputs to 2 and back
        // resends the old values of 2 and 3.
        const auto v = getLastValue (i);
        auto* h = slots.getUnchecked (i)->p.get();
        h->setLastValue (v);

        // setParameter needs the write lock, so the inner target cannot be exchanged during the
        // call.
        vezu::SimpleReadWriteLock::ScopedReadLock sl (h->lock);

        if (auto t = h->getInnerTarget())
            t->call (v);
    }

    return true;
}

double dynamic_list::getLastValue (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, maxOutputs) ? lastValues[(size_t) index].load() : 0.0;
}

dynamic_base_holder* dynamic_list::getOutput (int index) const noexcept
{
    if (auto* s = slots[index])
        return s->p.get();

    return nullptr;
}

void dynamic_list::call (int index, double value)
{
    if (juce::isPositiveAndBelow (index, maxOutputs))
        lastValues[(size_t) index].store (value);

    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return;

    if (auto* s = slots[index])
        s->p->call (value);
}

} // namespace radedodade::parameter
