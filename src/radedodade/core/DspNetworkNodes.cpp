// Node creation, lookup, unique ids and the node list's tree order.

#include "radedodade/core/DspNetwork.h"
#include "runtime/containers/ExternalDataHolder.h"

#include <functional>

namespace radedodade
{

// Redirects node creation into target while this object lives: buildNodeFromTree and
// getNodeForValueTree read currentHolder. The destructor puts back the earlier value, so scopes
// can be nested as long as they end in reverse order.
DspNetwork::ScopedCreationTarget::ScopedCreationTarget (DspNetwork& n, NodeBase::Holder* target)
    : network (n), previous (n.currentHolder)
{
    // The network itself as target is stored as null, because buildNodeFromTree takes a null
    // holder to mean the network's own node list, where ids are made unique.
    network.currentHolder = target == static_cast<NodeBase::Holder*> (&n) ? nullptr : target;
}

DspNetwork::ScopedCreationTarget::~ScopedCreationTarget()
{
    network.currentHolder = previous;
}

// Builds the child nodes first, so they are already listed when a factory creates their container.
// A known id returns the existing node unless forceCreation is set, and null comes back when no
// factory accepts the tree. After the return the node lives on through the list it was added to,
// as newNode lets go of its reference.
NodeBase* DspNetwork::buildNodeFromTree (bool createPolyIfAvailable, juce::ValueTree tree, bool forceCreation)
{
    createPolyIfAvailable = createPolyIfAvailable && polyphonic;
    const auto id = tree[PropertyIds::ID].toString();

    if (!forceCreation)
        if (auto* existing = getNodeWithId (id))
            return existing;

    auto* target = currentHolder.get();

    for (auto child : tree.getChildWithName (PropertyIds::Nodes))
    {
        if (auto* c = buildNodeFromTree (createPolyIfAvailable, child, forceCreation))
        {
            if (target != nullptr)
                target->nodes.addIfNotAlreadyThere (c);
        }
        else
        {
            // A child that can't be built is reported and the loop goes on: its siblings and the
            // container itself are still built.
            showChildBuildError ("Error at node `" + child[PropertyIds::ID].toString() +
                                 "`:  \n> Can't create node with factory path `" +
                                 child[PropertyIds::FactoryPath].toString() + "`");
        }
    }

    NodeBase::Ptr newNode;

    for (auto& f : factoryList)
    {
        if (auto* factory = f.get())
        {
            // The factory is handed this network before it creates anything. The first one that
            // returns a node ends the search, so the order of factoryList decides when two accept
            // the same path.
            factory->setNetwork (this);

            if (auto* n = factory->createNode (tree, createPolyIfAvailable))
            {
                newNode = n;
                break;
            }
        }
    }

    if (newNode == nullptr)
        return nullptr;

    if (preparedSampleRate > 0.0)
    {
        auto* n = newNode.get();
        catchPrepareErrors (n, [&] { n->prepare (currentSpecs); });
    }

    if (target != nullptr)
    {
        target->nodes.addIfNotAlreadyThere (newNode.get());
    }
    else
    {
        // With forceCreation the id may already belong to another node, so the new one is renamed:
        // if osc1 exists, it becomes osc2 when that is free. While there is no root,
        // getNonExistentId hands the id back unchanged.
        juce::StringArray used;
        const auto uniqueId = getNonExistentId (id, used);

        if (uniqueId != id)
            newNode->setValueTreeProperty (PropertyIds::ID, uniqueId);

        nodes.addIfNotAlreadyThere (newNode.get());
    }

    return newNode.get();
}

// A node object comes back as it is, the network's own id gives the root, and other ids are
// searched in the current holder's list, so the result depends on an active ScopedCreationTarget.
// An empty or unknown id gives a void value.
juce::var DspNetwork::get (juce::var key)
{
    if (auto* o = dynamic_cast<NodeBase*> (key.getObject()))
        return juce::var (o);

    const auto id = key.toString();

    if (id.isEmpty())
        return {};

    if (id == getId())
        return juce::var (root.get());

    for (auto* n : getCurrentHolder()->nodes)
        if (n->getId() == id)
            return juce::var (n);

    return {};
}

NodeBase* DspNetwork::getNodeWithId (const juce::String& id)
{
    return dynamic_cast<NodeBase*> (get (id).getObject());
}

void DspNetwork::setParameterDataFromJSON (const juce::var& values)
{
    auto* obj = values.getDynamicObject();

    if (obj == nullptr)
        return;

    for (const auto& entry : obj->getProperties())
    {
        const auto key = entry.name.toString();
        // The first dot splits the key: osc1.Gain gives node osc1 and parameter Gain, and a.b.c
        // gives a and b.c. Without a dot the parameter part is empty and the entry is skipped.
        const auto nodeId = key.upToFirstOccurrenceOf (".", false, false);
        const auto parameterId = key.fromFirstOccurrenceOf (".", false, false);

        if (nodeId.isEmpty() || parameterId.isEmpty())
            continue;

        if (auto* node = getNodeWithId (nodeId))
            if (auto* p = node->getParameterFromName (parameterId))
            {
                p->setValueProperty ((double) entry.value);
                p->setInParameterList (true);
            }
    }
}

// Matches by identity, not content: ValueTree equality asks whether both refer to the same
// underlying tree, so a copy with equal properties isn't found.
NodeBase* DspNetwork::getNodeForValueTree (const juce::ValueTree& tree, bool createIfMissing)
{
    if (!tree.isValid())
        return nullptr;

    for (auto* n : getCurrentHolder()->nodes)
        if (n->getValueTree() == tree)
            return n;

    // Building on demand happens only while a creation target is set. It is forced so that the id
    // lookup can't return a node that belongs to another tree.
    if (createIfMissing && currentHolder != nullptr)
        return buildNodeFromTree (polyphonic, tree, true);

    return nullptr;
}

// Finds a free id by counting up the number at the end of wanted. Candidates found in usedIds,
// which may not belong to a node yet, are passed over, and the chosen candidate is added, so
// repeated calls with one list produce different candidates.
juce::String DspNetwork::getNonExistentId (const juce::String& wanted, juce::StringArray& usedIds)
{
    if (root == nullptr)
    {
        usedIds.add (wanted);
        return wanted;
    }

    if (getNodeWithId (wanted) == nullptr)
        return wanted;

    // osc3 gives 3 and the base osc, so counting starts at osc4. A name without a trailing number
    // gives 0 and keeps its full text, so osc goes on to osc1.
    const auto digits = wanted.getTrailingIntValue();
    auto base = wanted;

    if (digits != 0)
        base = wanted.upToLastOccurrenceOf (juce::String (digits), false, false);

    for (int n = digits + 1;; ++n)
    {
        const auto candidate = base + juce::String (n);

        if (getNodeWithId (candidate) == nullptr && !usedIds.contains (candidate))
        {
            usedIds.add (candidate);
            return candidate;
        }
    }
}

// A node counts as in the signal path when its tree is the root's or lies below it at any depth;
// being listed in nodes is not enough.
bool DspNetwork::isInSignalPath (NodeBase* node) const
{
    if (root == nullptr || node == nullptr)
        return false;

    if (node == root.get())
        return true;

    return node->getValueTree().isAChildOf (root->getValueTree());
}

bool DspNetwork::deleteIfUnused (const juce::String& id)
{
    for (int i = 0; i < nodes.size(); ++i)
    {
        auto* n = nodes.getObjectPointerUnchecked (i);

        if (n->getId() == id && !isInSignalPath (n))
        {
            nodes.remove (i);
            return true;
        }
    }

    return false;
}

// The order of the two steps matters: emptying the root's lists first detaches the trees of its
// nodes, so with both flags set the second step finds those nodes and removes them.
void DspNetwork::clear (bool removeNodesFromSignalChain, bool removeDetachedNodes)
{
    if (removeNodesFromSignalChain && root != nullptr)
    {
        auto* um = getUndoManager();
        auto rootTree = root->getValueTree();
        rootTree.getOrCreateChildWithName (PropertyIds::Nodes, um).removeAllChildren (um);
        rootTree.getOrCreateChildWithName (PropertyIds::Parameters, um).removeAllChildren (um);
    }

    if (removeDetachedNodes)
    {
        for (int i = 0; i < nodes.size();)
        {
            auto* n = nodes.getObjectPointerUnchecked (i);

            if (!n->getValueTree().isAChildOf (data))
            {
                const juce::MessageManagerLock mm;

                // After a removal the next node slides into index i, so i advances only when
                // nothing was deleted.
                if (deleteIfUnused (n->getId()))
                    continue;
            }

            ++i;
        }

        // The deleted nodes' filters leave their links behind in the host's filter objects.
        if (auto* holder = getExternalDataHolder())
            holder->removeDeadFilterSources();
    }
}

// Rewrites references to a renamed node in two forms: the NodeId of connection and target entries,
// and the Value of a property whose ID is Connection. Node ids themselves are left to the caller,
// and the changes bypass the undo manager.
void DspNetwork::updateIdsInValueTree (juce::ValueTree tree, const juce::String& oldId, const juce::String& newId)
{
    vezu::valuetree::Helpers::forEach (tree,
                                       [&] (juce::ValueTree& t)
                                       {
                                           const auto type = t.getType();

                                           if ((type == PropertyIds::Connection ||
                                                type == PropertyIds::ModulationTarget ||
                                                type == PropertyIds::SwitchTarget) &&
                                               t[PropertyIds::NodeId].toString() == oldId)
                                               t.setProperty (PropertyIds::NodeId, newId, nullptr);

                                           return false;
                                       });

    vezu::valuetree::Helpers::forEach (tree,
                                       [&] (juce::ValueTree& t)
                                       {
                                           if (t.getType() == PropertyIds::Property &&
                                               t[PropertyIds::ID].toString() == "Connection" &&
                                               t[PropertyIds::Value].toString() == oldId)
                                               t.setProperty (PropertyIds::Value, newId, nullptr);

                                           return false;
                                       });
}

juce::ValueTree DspNetwork::cloneValueTreeWithNewIds (const juce::ValueTree& tree, juce::Array<IdChange>& changes,
                                                      bool renameReferences)
{
    auto copy = tree.createCopy();

    vezu::valuetree::Helpers::forEach (copy,
                                       [] (juce::ValueTree& t)
                                       {
                                           if ((bool) t.getProperty (PropertyIds::Automated, false))
                                               t.removeProperty (PropertyIds::Automated, nullptr);

                                           return false;
                                       });

    juce::StringArray used;

    for (auto* n : nodes)
        used.add (n->getId());

    // The array is both input and output: ids handed out by earlier calls with the same array stay
    // reserved even if their nodes don't exist yet.
    for (auto& c : changes)
        used.add (c.newId);

    vezu::valuetree::Helpers::forEach (copy,
                                       [&] (juce::ValueTree& t)
                                       {
                                           if (t.getType() != PropertyIds::Node)
                                               return false;

                                           const auto oldId = t[PropertyIds::ID].toString();

                                           if (getNodeWithId (oldId) != nullptr)
                                           {
                                               // With osc1 and osc2 both in the network and in the
                                               // copy, osc1 becomes osc3, which is added to used,
                                               // so osc2 then skips osc3 and becomes osc4.
                                               const auto newId = getNonExistentId (oldId, used);
                                               changes.add ({ oldId, newId });
                                               t.setProperty (PropertyIds::ID, newId, nullptr);
                                           }

                                           return false;
                                       });

    // References are rewritten after all ids are settled, because a connection can come before its
    // target node in the tree.
    if (renameReferences)
        for (auto& c : changes)
            updateIdsInValueTree (copy, c.oldId, c.newId);

    return copy;
}

void DspNetwork::sortNodeList()
{
    if (root == nullptr)
        return;

    // The reference order: the root, then depth first through every "Nodes" list.
    juce::Array<juce::ValueTree> order;

    std::function<void (const juce::ValueTree&)> visit = [&] (const juce::ValueTree& t)
    {
        order.add (t);

        for (auto child : t.getChildWithName (PropertyIds::Nodes))
            visit (child);
    };

    visit (root->getValueTree());

    struct Sorter
    {
        const juce::Array<juce::ValueTree>& order;

        // Nodes outside the tree (created, not added, or removed) keep their order after the
        // placed ones, so the root stays first: index 0, and the index a script's unknown key
        // reads, would otherwise give a node that is not processed.
        int rank (NodeBase* n) const
        {
            const auto i = order.indexOf (n->getValueTree());
            return i < 0 ? order.size() : i;
        }

        int compareElements (NodeBase* a, NodeBase* b) const { return rank (a) - rank (b); }
    } sorter{ order };

    // The true keeps equal elements in their present order, which the nodes sharing the last rank
    // depend on.
    nodes.sort (sorter, true);
}

juce::Array<juce::WeakReference<Parameter>> DspNetwork::getParameterList() const
{
    juce::Array<juce::WeakReference<Parameter>> list;

    for (auto* n : nodes)
        if (isInSignalPath (n))
            for (int i = 0; i < n->getNumParameters(); ++i)
                if (auto* p = n->getParameterFromIndex (i); p != nullptr && p->isInParameterList())
                    list.add (p);

    return list;
}

juce::StringArray DspNetwork::listAllNodePaths() const
{
    juce::StringArray paths;

    for (auto& f : factoryList)
        if (f != nullptr)
            paths.addArray (f->getModuleList());

    return paths;
}

} // namespace radedodade
