/*
 * Spreads control values over the clones of a clone container, one value per clone. setParameter
 * takes a target in the first clone, binds to the container above it and subscribes to its
 * changes; rebuild then looks up the matching parameter in every clone, and callEachClone sends a
 * value to the target at the same index. The target list is swapped under the write lock, while
 * senders only try the read lock and give up if they can't have it. Each value is stored before
 * that try, and rebuild sends the stored values again after its swap, so one given up during the
 * swap still arrives.
 */
#include "radedodade/core/CloneHolder.h"

#include "radedodade/containers/CloneNode.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"

namespace radedodade::parameter
{

namespace
{

const juce::String notFirstClone ("You need to connect the first clone");

/** The entries of a chain target (both kinds), or none for a single target. */
struct ChainEntries
{
    // A null or single target matches neither cast and leaves isChain false. isChain is needed
    // because an empty chain has no entries either.
    explicit ChainEntries (dynamic_base* t)
    {
        if (auto* c1 = dynamic_cast<dynamic_chain<1>*> (t))
            fill (*c1);
        else if (auto* c0 = dynamic_cast<dynamic_chain<0>*> (t))
            fill (*c0);
    }

    template <typename C> void fill (C& c)
    {
        isChain = true;

        for (int i = 0; i < c.getNumTargets(); ++i)
            entries.add (c.getTarget (i));
    }

    bool isChain = false;
    juce::ReferenceCountedArray<dynamic_base> entries;
};

bool isUnscaled (Parameter* p)
{
    return NodePropertyRegistry::hasEntryForFactoryPath (p->getTreeData());
}

} // namespace

clone_holder::clone_holder() = default;

clone_holder::~clone_holder()
{
    // The container's broadcaster and count listeners must be let go while the holder still
    // exists.
    unbind();
}

NodeBase* clone_holder::getCloneNode() const
{
    return cloneNode.get();
}

double clone_holder::getCloneValue (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, maxCloneValues) ? cloneValues[(size_t) index].load() : 0.0;
}

void clone_holder::unbind()
{
    // A container that is already gone reads as null here, so there is nothing to remove and a
    // second call does nothing.
    if (auto* c = dynamic_cast<CloneNode*> (cloneNode.get()))
    {
        // The holder was added as a dynamic_base, so it has to be removed through the same pointer
        // type.
        c->cloneChangeBroadcaster.removeListener (static_cast<dynamic_base*> (this));

        if (auto* l = cloneListener.get())
            c->getCloneManager().removeNumClonesListener (l);
    }

    cloneNode = nullptr;
}

void clone_holder::reportError (NodeBase* node, const juce::String& text)
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (network == nullptr)
        return;

    network->getErrorHandler().addError (node, Error{ Error::CloneMismatch, 0, 0 }, text);
    errorNode = node;
    errorText = text;

    // Holder and node may both be gone by the time the function runs, hence the weak references.
    // The error is added again only if the holder still records the same node and text, so one
    // cleared in between stays cleared.
    juce::WeakReference<dynamic_base> safeThis (this);
    juce::WeakReference<NodeBase> safeNode (node);

    network->addPostInitFunction (
        [safeThis, safeNode, text]
        {
            auto* h = static_cast<clone_holder*> (safeThis.get());

            if (h != nullptr && safeNode != nullptr && h->errorNode == safeNode && h->errorText == text)
                if (auto* n = safeNode->getRootNetwork())
                    n->getErrorHandler().addError (safeNode.get(), Error{ Error::CloneMismatch, 0, 0 }, text);

            return true;
        });
}

void clone_holder::clearReportedError()
{
    if (auto* node = errorNode.get())
        if (auto* network = node->getRootNetwork())
            if (network->getErrorHandler().getErrorMessageForNode (node).endsWith (errorText))
                network->getErrorHandler().removeError (node, Error::CloneMismatch);

    errorNode = nullptr;
    errorText = {};
}

void clone_holder::clearCloneTargets()
{
    juce::ReferenceCountedArray<dynamic_base> old;

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        // old outlives the inner scope, so the lock covers just the swap and the targets are
        // released after it.
        old.swapWith (cloneTargets);
    }
}

void clone_holder::setParameter (NodeBase* node, dynamic_base::Ptr target)
{
    // One connection arrives as a chain of one: the holder keeps its entry.
    if (ChainEntries e (target.get()); e.isChain && e.entries.size() == 1)
        target = e.entries.getFirst();

    dynamic_base::Ptr old;

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        old = base;
        base = target;
    }

    // The previous target is released here, outside the lock. Unbinding comes before the new
    // binding, so the holder is never registered with two containers.
    old = nullptr;
    unbind();
    clearReportedError();

    if (node == nullptr || target == nullptr)
    {
        // A disconnect drops the targets but not the stored values; the next connection's rebuild
        // sends them.
        clearCloneTargets();
        return;
    }

    auto* container = dynamic_cast<CloneNode*> (node->findParentCloneNode());

    if (container == nullptr)
    {
        // Drops the base that was just stored. This has to come before reportError, because the
        // inner call clears any reported error.
        setParameter (nullptr, nullptr);
        reportError (node, "Can't connect clone source to uncloned node");
        return;
    }

    cloneNode = container;
    rebuild (container);

    container->cloneChangeBroadcaster.addListener<dynamic_base> (
        this, [] (dynamic_base& h, NodeBase* c) { static_cast<clone_holder&> (h).rebuild (c); }, false);

    // Comes last because the manager tells a new listener the count at once, and any values sent
    // in reply need the targets from rebuild. A listener set after this point is not registered
    // until the next setParameter.
    if (auto* l = cloneListener.get())
        container->getCloneManager().addNumClonesListener (l);
}

Parameter* clone_holder::findParameterForTarget (NodeBase* container, const dynamic_base* target)
{
    Parameter* found = nullptr;

    if (container == nullptr || target == nullptr)
        return nullptr;

    container->forEach (
        [&] (juce::WeakReference<NodeBase> n)
        {
            if (auto* node = n.get())
            {
                for (int i = 0; i < node->getNumParameters(); ++i)
                {
                    // Parameters are matched by the identity of their target object, not by name
                    // or value.
                    if (auto* p = node->getParameterFromIndex (i); p->getDynamicParameter().get() == target)
                    {
                        found = p;
                        return true;
                    }
                }
            }

            return false;
        });

    return found;
}

juce::ReferenceCountedArray<dynamic_base> clone_holder::collectCloneTargets (Parameter* p)
{
    juce::ReferenceCountedArray<dynamic_base> result;
    auto* node = p != nullptr ? p->getParentNode() : nullptr;
    auto* c = node != nullptr ? dynamic_cast<CloneNode*> (node->findParentCloneNode()) : nullptr;
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (c == nullptr || network == nullptr)
        return result;

    // Only this holder's own complaint goes: the container's structure errors stay.
    clearReportedError();

    const CloneNode::CloneTreeList clones (*c, node->getValueTree(), false);

    // The connection has to start in the first clone; from any other the list stays empty and the
    // error goes to the container.
    if (clones.getCloneIndex() != 0)
    {
        reportError (c, notFirstClone);
        return result;
    }

    // Clones keep their places: a clone without the parameter gets no target, not the next
    // clone's.
    for (const auto& tree : clones.cloneTrees)
    {
        auto* twin = network->getNodeForValueTree (tree);
        auto* twinParameter = twin != nullptr ? twin->getParameterFromName (p->getId()) : nullptr;
        // If the second of three clones lacks the parameter, the list is target, null, target, and
        // index 2 still reaches the third clone.
        result.add (twinParameter != nullptr ? twinParameter->getDynamicParameter() : nullptr);
    }

    return result;
}

void clone_holder::rebuild (NodeBase* container)
{
    juce::ReferenceCountedArray<dynamic_base> fresh;
    // A chain target becomes one new chain per clone: two entries over three clones give three
    // chains of two targets each. A single target gives the plain list of its counterparts.
    const ChainEntries chain (base.get());

    if (chain.isChain)
    {
        // The first entry decides how many chains there are, so without it no targets are left at
        // all, while later entries that aren't found are just skipped.
        auto* first = findParameterForTarget (container, chain.entries.getFirst().get());

        if (first == nullptr)
        {
            clearCloneTargets();
            return;
        }

        const auto firstTargets = collectCloneTargets (first);
        // fresh owns the new chains; these typed pointers are for adding the later entries and
        // hold only while fresh does.
        juce::Array<dynamic_chain<1>*> chains;
        int numRefused = 0;

        for (auto* t : firstTargets)
        {
            auto* c = new dynamic_chain<1>();
            c->addParameter (t, isUnscaled (first));
            fresh.add (c);
            chains.add (c);
        }

        for (int e = 1; e < chain.entries.size(); ++e)
        {
            auto* p = findParameterForTarget (container, chain.entries[e].get());

            if (p == nullptr)
                continue;

            const auto targets = collectCloneTargets (p);

            // targets is empty when an entry does not lie in the first clone, so the shorter
            // length counts. Refusals are counted per clone: one entry too many over four clones
            // adds 4.
            for (int k = 0; k < juce::jmin (chains.size(), targets.size()); ++k)
                if (targets[k] != nullptr && !chains[k]->addParameter (targets[k], isUnscaled (p)))
                    ++numRefused;
        }

        if (numRefused > 0)
            if (auto* network = container != nullptr ? container->getRootNetwork() : nullptr)
                network->getErrorHandler().addError (
                    container, Error{ Error::InitialisationError, 0, 0 },
                    "A clone source drives at most " + juce::String (dynamic_chain<1>::maxTargets) +
                        " targets per clone; " + juce::String (numRefused) + " are left out");
    }
    else
    {
        auto* p = findParameterForTarget (container, base.get());

        if (p == nullptr)
        {
            clearCloneTargets();
            return;
        }

        fresh = collectCloneTargets (p);
    }

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        fresh.swapWith (cloneTargets);
    }

    // The old targets are released outside the lock.
    fresh.clear();

    // New targets have not heard any value yet, so each stored one is sent again, now that the
    // lock is free.
    for (int i = 0; i < getNumCloneValues(); ++i)
        callEachClone (i, getCloneValue (i));
}

void clone_holder::callEachClone (int index, double value)
{
    // A clone that drives the clone node back sends into this holder again: that stops here.
    const send_scope send;

    if (index < 0 || isInside (send))
        return;

    // The value is stored as it came, before any mapping, so that a later rebuild maps it just
    // once. An index of 128 or more has no place to be stored.
    if (index < maxCloneValues)
    {
        cloneValues[(size_t) index].store (value);

        auto n = numCloneValues.load (std::memory_order_relaxed);

        // Raises the count to index + 1 and never lowers it: index 5 turns 3 into 6 but leaves 8
        // alone. A failed exchange reloads n, so a higher count from another thread ends the loop.
        while (n < index + 1 && !numCloneValues.compare_exchange_weak (n, index + 1))
        {
        }
    }

    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // Without the read lock the send goes on only if this thread is itself the writer or the lock
    // is switched off.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread() && lock.isEnabled())
        return;

    // Null for an index past the list as well as for a clone that lacks the parameter.
    auto* t = cloneTargets.getObjectPointer (index);

    if (t == nullptr || !send.deliver())
        return;

    // With a plain linear range of 0 to 100, 0.25 becomes 25.
    if (normalised)
        value = t->getRange().convertFrom0to1 (value, true);

    const sending_mark mark (*this, send);
    t->call (value);
}

} // namespace radedodade::parameter
