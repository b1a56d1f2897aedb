/*
 * Turns a source's "Connection" records into one parameter target and keeps that target current
 * while the records or their targets change. The child listener reports each added or removed
 * record to connectionChildChanged, which makes or retires the record's clean-up listener and then
 * asks the derived source to rebuild. createChainFromConnections does the building: it resolves
 * the records in list order and hands back a bare target, a chain or nothing. Listeners, records
 * and build share the connections tree, and edits to the description use the network's undo
 * manager, so a record removed with its node can be undone along with it.
 */
#include "radedodade/core/ConnectionSourceManager.h"

#include "radedodade/core/ConnectionBase.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/containers/SoftBypassNode.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

namespace
{

// Stands in a record's "ParameterId" for the bypass switch of the target node. Such a record has
// no entry in the node's "Parameters" list, so each lookup by parameter id has to test for it
// first.
const juce::Identifier bypassedId ("Bypassed");

// Starts at the tree itself and climbs through its parents. For a macro parameter's list the path
// is Connections, Parameter, Parameters, Node, and that Node is returned; the result is invalid
// when no ancestor is a node.
juce::ValueTree connectionSourceManagerNearestNodeTree (juce::ValueTree t)
{
    for (; t.isValid(); t = t.getParent())
        if (t.getType() == PropertyIds::Node)
            return t;

    return {};
}

// With a null result the tree edits still happen, but leave no undo step.
juce::UndoManager* undoManagerOf (DspNetwork* n)
{
    return n != nullptr ? n->getUndoManager() : nullptr;
}

} // namespace

//==============================================================================
ConnectionSourceManager::CableRemoveListener::CableRemoveListener (ConnectionSourceManager& p, const juce::ValueTree& c,
                                                                   const juce::ValueTree& source)
    : connection (c), sourceNodeTree (source), parent (p)
{
    // The first lookup only decides whether a later retry has to be queued; initListeners looks
    // the target up again.
    targetNodeTree = findTargetNodeTree();

    if (!sourceNodeTree.isValid() || !targetNodeTree.isValid())
    {
        if (auto* n = parent.getNetwork())
        {
            juce::WeakReference<CableRemoveListener> safeThis (this);
            // The queued function may run long after this listener was deleted, so it holds a weak
            // reference. Returning true then drops it from the queue; false from initListeners
            // keeps it there for the next run.
            n->addPostInitFunction (
                [safeThis]
                {
                    if (auto* l = safeThis.get())
                        return l->initListeners();

                    return true;
                });
        }
    }

    initListeners();
}

ConnectionSourceManager::CableRemoveListener::~CableRemoveListener()
{
    // Weak references are cut first, so the queued post-init function can no longer reach an
    // object that is half destroyed.
    masterReference.clear();
    retire();
}

void ConnectionSourceManager::CableRemoveListener::retire()
{
    // Only the range listener is stopped here. The two remove listeners stay attached, since one
    // of them may be the caller, and removeConnection does nothing once this flag is false.
    active = false;
    rangeListener.stopListening();

    if (targetParameterTree.isValid())
        targetParameterTree.setProperty (PropertyIds::Automated, false, undoManagerOf (parent.getNetwork()));

    // Makes a second call harmless: the destructor calls retire again, and without this reset it
    // could clear "Automated" after a newer listener has set it for the same parameter.
    targetParameterTree = {};
}

juce::ValueTree ConnectionSourceManager::CableRemoveListener::findTargetNodeTree() const
{
    auto* n = parent.getNetwork();

    if (n == nullptr)
        return {};

    // Both ids are read from the record at each search, so a retry works with the record's present
    // content.
    const auto nodeId = connection[PropertyIds::NodeId].toString();
    const auto parameterId = connection[PropertyIds::ParameterId].toString();

    // A depth-first search that calls itself, hence the std::function instead of a plain lambda.
    // The first match in tree order wins.
    std::function<juce::ValueTree (const juce::ValueTree&)> search = [&] (const juce::ValueTree& t) -> juce::ValueTree
    {
        if (t.getType() == PropertyIds::Node && t[PropertyIds::ID].toString() == nodeId)
        {
            // The id alone is not enough: the node must also own the named parameter unless the
            // record is a bypass. A node whose parameters are not there yet therefore counts as
            // not found, and the search goes on among its children.
            if (parameterId == bypassedId.toString() || t.getChildWithName (PropertyIds::Parameters)
                                                            .getChildWithProperty (PropertyIds::ID, parameterId)
                                                            .isValid())
                return t;
        }

        for (const auto& child : t.getChildWithName (PropertyIds::Nodes))
            if (auto found = search (child); found.isValid())
                return found;

        return {};
    };

    return search (n->getValueTree().getChildWithName (PropertyIds::Node));
}

bool ConnectionSourceManager::CableRemoveListener::initListeners()
{
    // A retired listener reports success, so a retry that is still queued ends instead of running
    // at each post-init pass.
    if (!active)
        return true;

    targetNodeTree = findTargetNodeTree();

    if (!targetNodeTree.isValid())
        return false;

    auto* um = undoManagerOf (parent.getNetwork());

    // Older records carried a range of their own.
    removeRangeProperties (connection, um);

    targetRemoveListener.setCallback (targetNodeTree, [this] (juce::ValueTree removed) { removeConnection (removed); });
    sourceRemoveListener.setCallback (sourceNodeTree, [this] (juce::ValueTree removed) { removeConnection (removed); });

    const auto parameterId = connection[PropertyIds::ParameterId].toString();

    if (parameterId != bypassedId.toString())
    {
        targetParameterTree = targetNodeTree.getChildWithName (PropertyIds::Parameters)
                                  .getChildWithProperty (PropertyIds::ID, parameterId);
        // The search above accepted this node only because the parameter exists, so the tree is
        // valid here. A bypass record skips this block: it marks nothing and watches no range.
        targetParameterTree.setProperty (PropertyIds::Automated, true, um);

        // Reports the current range at once, which builds the source with this target.
        rangeListener.setCallback (targetParameterTree, getRangePropertyIds (false, RangeIdSet::RadedodadeIds),
                                   vezu::valuetree::AsyncMode::Synchronously,
                                   [this] (const juce::Identifier&, const juce::var&) { parent.rebuildConnections(); });
    }

    return true;
}

void ConnectionSourceManager::CableRemoveListener::removeConnection (const juce::ValueTree& removed)
{
    // Deleting a source and its target together can call this twice for one record. After the
    // first call the record has no parent, and the listener has been retired by the child
    // listener, so the second one changes nothing.
    auto* n = parent.getNetwork();

    if (n == nullptr || !active)
        return;

    auto* node = n->getNodeForValueTree (removed, true);

    // A moved node comes back; its connections stay.
    if (node == nullptr || node->isBeingReparentedRecursive())
        return;

    if (auto p = connection.getParent(); p.isValid())
        p.removeChild (connection, n->getUndoManager());
}

//==============================================================================
ConnectionSourceManager::ConnectionSourceManager (DspNetwork* n, const juce::ValueTree& tree)
    : network (n), connectionsTree (tree)
{
}

ConnectionSourceManager::~ConnectionSourceManager()
{
    // The derived part is already destroyed here, so rebuildConnections must not be called any
    // more. The clean-up listeners go first, while the network reference is still there, because
    // each one resets "Automated" through it.
    listeners.clear();
    retired.clear();
    childListener.stopListening();
    connectionsTree = {};
}

DspNetwork* ConnectionSourceManager::getNetwork() const
{
    return network.get();
}

void ConnectionSourceManager::initConnectionSourceListeners()
{
    // Cannot be done in the constructor: existing records are reported at once, and each report
    // ends in rebuildConnections, which is pure virtual until the derived class is constructed.
    // Call it once the derived object is ready to install a target.
    childListener.setCallback (connectionsTree, vezu::valuetree::AsyncMode::Synchronously,
                               [this] (juce::ValueTree child, bool wasAdded)
                               { connectionChildChanged (child, wasAdded); });
    initialised = true;
}

void ConnectionSourceManager::connectionChildChanged (const juce::ValueTree& child, bool wasAdded)
{
    if (wasAdded)
    {
        // Listeners retired by earlier removals are deleted here, or at the latest with the
        // manager.
        retired.clear();
        listeners.add (
            new CableRemoveListener (*this, child, connectionSourceManagerNearestNodeTree (connectionsTree)));
    }
    else
    {
        for (auto* l : listeners)
        {
            if (l->connection == child)
            {
                // The removal may come from this listener's own remove callback, which is still
                // running: it is retired now and deleted later.
                listeners.removeObject (l, false);
                // removeObject was told not to delete, so the pointer is still good; ownership
                // passes to the retired list on the next line.
                l->retire();
                retired.add (l);
                // The array has just been changed under the loop, so the iteration must end here.
                break;
            }
        }
    }

    // Needed even though a new range listener has already triggered a build: a removed record, a
    // bypass record and a record without a target yet have no range report to do it.
    rebuildConnections();
}

juce::var ConnectionSourceManager::addTarget (Parameter* target)
{
    if (target == nullptr || target->getParentNode() == nullptr)
        return {};

    // A target without a parent node was turned away above because the record is keyed by that
    // node's id. Adding the same target twice gives a new script object for the same record, not a
    // second record.
    auto* um = undoManagerOf (network.get());
    target->getTreeData().setProperty (PropertyIds::Automated, true, um);

    auto record =
        ConnectionBase::getOrCreateConnection (connectionsTree, target->getParentNode()->getId(), target->getId(), um);
    return juce::var (new ConnectionBase (network.get(), record));
}

bool ConnectionSourceManager::hasConnectionTo (const Parameter* target) const
{
    if (target == nullptr)
        return false;

    // Asks the records, not the built target, so it is true even when the last build failed.
    for (const auto& c : connectionsTree)
        if (target->matchesConnection (c))
            return true;

    return false;
}

parameter::dynamic_base::Ptr ConnectionSourceManager::createChainFromConnections (NodeBase* sourceNode, bool scaleInput)
{
    buildErrors.clearQuick();

    // A source node's own root network is preferred; the manager's network serves callers that
    // pass no node.
    auto* n = sourceNode != nullptr ? sourceNode->getRootNetwork() : network.get();

    if (n == nullptr)
        return nullptr;

    // The errors of the last build go; the records that still cause them add them again.
    for (auto& node : nodesWithErrors)
        if (node != nullptr)
            n->getErrorHandler().removeError (node.get(), Error::IllegalBypassConnection);

    // Only removed when this manager put it there, so an initialisation error of the source with
    // another cause stays visible.
    if (sourceNode != nullptr && nodesWithErrors.contains (sourceNode))
        n->getErrorHandler().removeError (sourceNode, Error::InitialisationError);

    nodesWithErrors.clearQuick();

    if (connectionsTree.getNumChildren() == 0)
        return nullptr;

    // The list sits directly in the tree that describes the source's output, so its parent carries
    // the source range.
    const auto sourceRange = readRangeFromTree (connectionsTree.getParent(), RangeIdSet::RadedodadeIds);

    // All records are resolved into this list before a chain is made, so a bad record near the end
    // leaves no half-filled chain behind.
    struct Resolved
    {
        parameter::dynamic_base::Ptr target;
        ParameterRange range;
        bool unscaled;
        bool needsChain;
    };

    juce::Array<Resolved> resolved;

    for (const auto& c : connectionsTree)
    {
        const auto nodeId = c[PropertyIds::NodeId].toString();
        const auto parameterId = c[PropertyIds::ParameterId].toString();
        auto* node = n->getNodeWithId (nodeId);

        // One unusable record leaves the whole source without targets until its tree is fixed.
        if (node == nullptr)
        {
            buildErrors.add ({ c, "There is no node `" + nodeId + "`" });
            return nullptr;
        }

        n->getErrorHandler().removeError (node, Error::UnscaledModRangeMismatch);

        // Keeps the resolved target alive by reference count until the chain or the caller holds
        // it.
        parameter::dynamic_base::Ptr target;
        ParameterRange targetRange;
        bool unscaled = false;

        if (parameterId != bypassedId.toString())
        {
            auto* p = node->getParameterFromName (parameterId);

            if (p == nullptr || p->getDynamicParameter() == nullptr)
            {
                buildErrors.add ({ c, "`" + nodeId + "` has no parameter `" + parameterId + "`" });
                return nullptr;
            }

            target = p->getDynamicParameter();

            // Read from the tree: this may run inside a range change that the target has not
            // heard of yet.
            targetRange = readRangeFromTree (p->getTreeData(), RangeIdSet::RadedodadeIds);

            // A holder is told to follow ranges again and given the one from the tree, so that it
            // agrees with targetRange used below.
            if (auto* holder = dynamic_cast<parameter::dynamic_base_holder*> (target.get()))
            {
                holder->ignoreRangeUpdates = false;
                holder->updateRange (p->getTreeData());
            }

            unscaled = NodePropertyRegistry::hasEntryForFactoryPath (p->getTreeData());
        }
        else
        {
            if (dynamic_cast<SoftBypassNode*> (node) == nullptr)
            {
                const juce::String text ("Can't add a bypass here");
                n->getErrorHandler().addError (node, { Error::IllegalBypassConnection }, text);
                nodesWithErrors.add (node);
                buildErrors.add ({ c, text });
                return nullptr;
            }

            // A bypass has no parameter tree to read, so its range comes from the new target
            // object itself.
            target = new NodeBase::DynamicBypassParameter (node);
            targetRange = target->getRange();
        }

        const auto path = node->getValueTree()[PropertyIds::FactoryPath].toString();
        const auto isCable = path.contains ("local_cable") || path.contains ("global_cable");
        const auto isContainer = dynamic_cast<NodeContainer*> (node) != nullptr;
        // Direct means the value can be passed on as it is. With scaling on, a 0 to 1 source and a
        // 0 to 1 target are direct, while a 0 to 100 target is not and needs the chain to convert,
        // unless it takes the value unscaled.
        const auto direct = !scaleInput || targetRange.equalsWithError (sourceRange, 0.001) || unscaled;

        // Cables and containers get a chain even when the ranges agree.
        resolved.add ({ target, targetRange, unscaled, isCable || isContainer || !direct });
    }

    // Saves the chain for the plain one-to-one case. Two or more targets need the chain in order
    // to share the value.
    if (resolved.size() == 1 && !resolved.getReference (0).needsChain)
        return resolved.getReference (0).target;

    // Generic because the two chain types below are different classes. The chain gets the source
    // range before its targets are added.
    const auto fill = [&] (auto* chain) -> parameter::dynamic_base::Ptr
    {
        chain->updateRange (connectionsTree.getParent());

        for (int i = 0; i < resolved.size(); ++i)
        {
            const auto& r = resolved.getReference (i);

            if (!chain->addParameter (r.target, r.unscaled, r.range))
            {
                // A worked case with a limit of 32 and 35 records: the add fails at i = 32, the
                // text reports 35 - 32 = 3 left out, and the first 32 targets stay connected.
                const auto limit = juce::String (std::remove_pointer_t<decltype (chain)>::maxTargets);
                const auto text = "A source drives at most " + limit + " targets; " +
                                  juce::String (resolved.size() - i) + " more are left out";

                if (sourceNode != nullptr)
                {
                    n->getErrorHandler().addError (sourceNode, { Error::InitialisationError }, text);
                    nodesWithErrors.add (sourceNode);
                }

                // Belongs to no single record, hence the empty tree. It is listed even when there
                // is no source node to show the error on.
                buildErrors.add ({ {}, text });
                break;
            }
        }

        return chain;
    };

    // The scaling choice is a template argument fixed at compile time, so the run-time flag has to
    // pick between two types.
    if (scaleInput)
        return fill (new parameter::dynamic_chain<1>());

    return fill (new parameter::dynamic_chain<0>());
}

} // namespace radedodade
