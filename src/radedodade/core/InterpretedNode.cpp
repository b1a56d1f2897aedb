/*
 * Ties nodes that run their DSP through an opaque node to the network. The core does the shared
 * work: it turns a parameter list into trees and live targets, sets up the extra component, and
 * connects the opaque node to runtime targets of the host processor. The three node classes
 * forward prepare, bypass and connection calls; two of them reach the opaque node through a
 * wrapper with a bypass flag, the cable node uses it directly. runtimeTargetHost remembers a
 * connection, so that teardown can undo it before the opaque node is deinitialised.
 */
#include "radedodade/core/InterpretedNode.h"

#include "processors/core/Processor.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/data/OpaqueNodeDataHolder.h"
#include "radedodade/factory/CompiledLibrary.h"
#include "radedodade/nodes/control/ControlNodeBases.h"

namespace radedodade
{

namespace
{
juce::ValueTree getOrCreateParameterTree (WrapperNode& node)
{
    auto data = node.getValueTree();
    auto p = data.getChildWithName (PropertyIds::Parameters);

    if (!p.isValid())
    {
        // A ValueTree is a handle to shared data, so the p returned here is the same child the
        // node now holds.
        p = juce::ValueTree (PropertyIds::Parameters);
        data.appendChild (p, node.getUndoManager());
    }

    return p;
}

juce::String quoted (const juce::String& s)
{
    return "`" + s + "`, ";
}

juce::String createWrongListText (const juce::ValueTree& node, const juce::ValueTree& stored,
                                  const ParameterDataList& list)
{
    juce::String text;
    text << "Error when loading " << node[PropertyIds::ID].toString() << ": Wrong parameter list in XML data:  \n";
    text << "> ";

    for (auto c : stored)
        text << quoted (c[PropertyIds::ID].toString());

    text << "  \nExpected parameter list:  \n> ";

    for (auto& d : list)
        text << quoted (d.info.getId());

    return text;
}
} // namespace

//==============================================================================
void InterpretedNodeCore::initParameterData (WrapperNode& node, const ParameterDataList& list)
{
    auto stored = getOrCreateParameterTree (node);

    // An empty tree means nothing was stored yet, so there is nothing to compare and the loop
    // below creates the parameters.
    if (stored.getNumChildren() > 0)
    {
        for (int i = 0; i < list.size(); ++i)
        {
            // Compared by position. A stored list that is too short fails too, because a missing
            // child gives an empty ID: stored A against expected A, B fails at index 1. Stored
            // children beyond the expected list are not looked at.
            if (stored.getChild (i)[PropertyIds::ID].toString() != list.getReference (i).info.getId())
            {
                // Reporting does not stop the load; the parameters are still created below.
                if (auto* network = node.getRootNetwork())
                    network->getErrorHandler().addError (&node, Error{ Error::InitialisationError, 0, 0 },
                                                         createWrongListText (node.getValueTree(), stored, list));
            }
        }
    }

    for (auto& d : list)
    {
        auto parameters = getOrCreateParameterTree (node);
        // Looked up by ID, not by position, so a stored parameter keeps its tree when the order
        // differs. Only a missing one gets a new tree from the list entry.
        auto tree = parameters.getChildWithProperty (PropertyIds::ID, d.info.getId());

        if (!tree.isValid())
        {
            tree = d.createParameterTree();
            parameters.appendChild (tree, node.getUndoManager());
        }

        auto* p = new Parameter (&node, tree);
        auto target = new parameter::dynamic_base (d.callback);
        // This range is what getRange answers; dynamic_base::call does not apply it and passes the
        // value on unchanged.
        target->range = ParameterRange (0.0, 1.0);
        // Set before addParameter, so the node does not receive a parameter that still lacks its
        // callback.
        p->setDynamicParameter (target);
        p->valueNames = d.valueNames;
        node.addParameter (p);
    }
}

// Null without a network, or when the network's holder is not a Processor. Callers then leave the
// runtime targets unconnected.
vezu::Processor* InterpretedNodeCore::findHostProcessor (NodeBase& node)
{
    if (auto* network = node.getRootNetwork())
        return dynamic_cast<vezu::Processor*> (network->getParentHolder());

    return nullptr;
}

void InterpretedNodeCore::connectIfRuntimeTarget (OpaqueNode& opaque, const juce::Identifier& nodeId)
{
    // Both lookups run, whatever the first one says.
    const auto isDynamic = NodePropertyRegistry::nodeHasProperty (nodeId, PropertyIds::IsDynamicRuntimeTarget);
    const auto isFix = NodePropertyRegistry::nodeHasProperty (nodeId, PropertyIds::IsFixRuntimeTarget);

    if (!isDynamic && !isFix)
        return;

    if (auto* host = findHostProcessor (self))
    {
        runtimeTargetHost = host;
        connectRuntimeTargets (opaque, true);
    }
}

void InterpretedNodeCore::connectRuntimeTargets (OpaqueNode& opaque, bool add)
{
    // Without a remembered host this does nothing, for connecting as well as disconnecting. The
    // lambda below refers to the opaque node, so a connection has to be removed before that node
    // goes.
    if (runtimeTargetHost == nullptr)
        return;

    // Keyed by the node, so that a source can keep it and tell it when the source goes.
    runtimeTargetHost->connectRuntimeTargets (
        vezu::KeyedRuntimeTargetCallback{ &opaque, [&opaque] (bool connect, const vezu::runtime_target::connection& c)
                                          { opaque.connectToRuntimeTarget (connect, c); } },
        add);
}

bool InterpretedNodeCore::fillFromLibrary (OpaqueNode& opaque, dll::FactoryBase& library, int index)
{
    // Remembered before the outcome is known, so teardown calls deinitOpaqueNode whatever
    // initOpaqueNode answered. A node without a network counts as not polyphonic.
    factory = &library;
    auto* network = self.getRootNetwork();
    const auto polyphonic = network != nullptr && network->isPolyphonic();

    return library.initOpaqueNode (&opaque, index, polyphonic);
}

void InterpretedNodeCore::completeLibraryBinding (OpaqueNode& opaque)
{
    int numDataObjects = 0;

    for (auto n : opaque.numDataObjects)
        numDataObjects += n;

    // Three outcomes: with data objects the node gets a holder and its editor; without them a
    // modulation source gets only the drag display; other nodes get no extra component here.
    // Counts of 1, 0 and 2 add up to 3 and take the first branch.
    if (numDataObjects > 0)
    {
        // dataHolder is an owning raw pointer, so a holder from an earlier binding is deleted
        // before it is replaced.
        delete dataHolder;
        dataHolder = new OpaqueNodeDataHolder (opaque, &self);

        // The holder lives as long as the node; the display may outlive neither.
        const bool withDragSource = dynamic_cast<ModulationSourceNode*> (&self) != nullptr;
        self.extraComponentFunction = [h = juce::WeakReference<OpaqueNodeDataHolder> (dataHolder),
                                       withDragSource] (void*, vezu::PooledUIUpdater* u)
        { return OpaqueNodeDataHolder::createEditor (h.get(), u, withDragSource); };
        self.resetExtraComponentSize();
    }
    else if (dynamic_cast<ModulationSourceNode*> (&self) != nullptr)
    {
        // A modulation output with no data to show gets its drag source alone: without one the
        // graph offers nothing to drag its output from, so it could not be connected there.
        self.extraComponentFunction = [] (void* o, vezu::PooledUIUpdater* u) -> juce::Component*
        {
            auto* c = control::pimpl::modulation_display_factory::create (o, u);

            if (c != nullptr)
                c->setSize (256, 32);

            return c;
        };
        self.resetExtraComponentSize();
    }
}

void InterpretedNodeCore::connectLibraryRuntimeTargets (OpaqueNode& opaque)
{
    // Unlike connectIfRuntimeTarget, this asks for no node property: having a host processor is
    // enough.
    if (auto* host = findHostProcessor (self))
    {
        runtimeTargetHost = host;
        connectRuntimeTargets (opaque, true);
    }
}

void InterpretedNodeCore::teardown (OpaqueNode& opaque)
{
    // Disconnecting comes first, while the opaque node is still initialised, because the host's
    // callback calls into it.
    if (runtimeTargetHost != nullptr)
    {
        connectRuntimeTargets (opaque, false);
        runtimeTargetHost = nullptr;
    }

    if (factory != nullptr)
        factory->deinitOpaqueNode (&opaque);

    delete dataHolder;
    // Cleared because completeLibraryBinding deletes whatever pointer it finds here.
    dataHolder = nullptr;
}

// The core receives the opaque node only as an argument, so cleanup is left to teardown, which has
// to run while that node still exists.
InterpretedNodeCore::~InterpretedNodeCore() = default;

void InterpretedNodeCore::removeOwnErrors()
{
    if (auto* network = self.getRootNetwork())
        network->getErrorHandler().removeError (&self, Error::AllClearable);
}

void InterpretedNodeCore::addOwnError (const Error& e)
{
    // Errors are filed under the node itself, which lets removeOwnErrors clear them without
    // touching those of other nodes. Without a network the error is dropped.
    if (auto* network = self.getRootNetwork())
        network->getErrorHandler().addError (&self, e);
}

//==============================================================================
InterpretedNode::InterpretedNode (DspNetwork* n, juce::ValueTree d)
    : WrapperNode (n, d), InterpretedNodeBase (static_cast<WrapperNode&> (*this))
{
    // Takes over the state the node already has; later changes come through setBypassed.
    obj.bypassed = isBypassed();
}

InterpretedNode::~InterpretedNode() = default;

void InterpretedNode::prepare (PrepareSpecs specs)
{
    // Only the opaque node is prepared inside the guard here, and before the base class.
    // InterpretedModNode runs both inside it, base class first.
    prepareGuarded ([&] { obj.obj.prepare (specs); });
    WrapperNode::prepare (specs);
}

void InterpretedNode::connectToRuntimeTarget (bool shouldConnect)
{
    runtimeTargetHost = findHostProcessor (*this);
    connectRuntimeTargets (obj.obj, shouldConnect);

    // Forgetting the host keeps teardown from disconnecting a second time.
    if (!shouldConnect)
        runtimeTargetHost = nullptr;
}

ParameterDataList InterpretedNode::createInternalParameterList()
{
    ParameterDataList list;
    obj.createParameters (list);
    return list;
}

void InterpretedNode::setBypassed (bool shouldBeBypassed)
{
    WrapperNode::setBypassed (shouldBeBypassed);
    // The wrapper has its own flag, which would keep its old value if only the base class were
    // told.
    obj.bypassed = shouldBeBypassed;
}

//==============================================================================
InterpretedModNode::InterpretedModNode (DspNetwork* n, juce::ValueTree d)
    : ModulationSourceNode (n, d), InterpretedNodeBase (static_cast<WrapperNode&> (*this))
{
    obj.bypassed = isBypassed();
}

InterpretedModNode::~InterpretedModNode() = default;

void InterpretedModNode::prepare (PrepareSpecs specs)
{
    prepareGuarded (
        [&]
        {
            ModulationSourceNode::prepare (specs);
            getOpaqueNode().prepare (specs);
        });
}

void InterpretedModNode::connectToRuntimeTarget (bool shouldConnect)
{
    // Looked up again on each call. A null result makes the next line do nothing.
    runtimeTargetHost = findHostProcessor (*this);
    connectRuntimeTargets (getOpaqueNode(), shouldConnect);

    if (!shouldConnect)
        runtimeTargetHost = nullptr;
}

ParameterDataList InterpretedModNode::createInternalParameterList()
{
    ParameterDataList list;
    obj.createParameters (list);
    return list;
}

void InterpretedModNode::setBypassed (bool shouldBeBypassed)
{
    // The switch only stops processing and reset; the node keeps its state and its output keeps
    // the value it last sent. The wrapper's own description says so; the compiled-node binding's
    // reads a reset on a bypass change into it, but the wrapper belongs to the network core.
    ModulationSourceNode::setBypassed (shouldBeBypassed);
    obj.bypassed = shouldBeBypassed;
}

//==============================================================================
InterpretedCableNode::InterpretedCableNode (DspNetwork* n, juce::ValueTree d)
    : ModulationSourceNode (n, d), InterpretedNodeBase (static_cast<WrapperNode&> (*this))
{
}

InterpretedCableNode::~InterpretedCableNode() = default;

void InterpretedCableNode::prepare (PrepareSpecs specs)
{
    prepareGuarded (
        [&]
        {
            // obj is the opaque node itself, with no bypass wrapper around it, which is why this
            // class copies no bypass flag. It is prepared before the base class, the reverse of
            // InterpretedModNode.
            obj.prepare (specs);
            ModulationSourceNode::prepare (specs);
        });
}

void InterpretedCableNode::connectToRuntimeTarget (bool shouldConnect)
{
    runtimeTargetHost = findHostProcessor (*this);
    connectRuntimeTargets (obj, shouldConnect);

    if (!shouldConnect)
        runtimeTargetHost = nullptr;
}

ParameterDataList InterpretedCableNode::createInternalParameterList()
{
    ParameterDataList list;
    // Filled by the opaque node directly; the two other classes ask their wrapper.
    obj.createParameters (list);
    return list;
}

} // namespace radedodade
