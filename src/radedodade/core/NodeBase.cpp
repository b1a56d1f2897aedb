/*
 * Keeps a live DSP node in step with its tree and gives scripts, containers and the audio thread
 * their ways into it. Construction fills in missing tree properties, attaches the bypass listener
 * and registers script functions that forward to ordinary methods. Edits of the tree go through
 * the network's undo manager when there is one, while the bypass state also lives in an atomic
 * flag. Peak levels reach the display through relaxed atomics, measured per block or gathered
 * frame by frame inside a FramePeakScope. Lookups of the parent prefer the explicit link and fall
 * back to the node's place in the tree.
 */
#include "radedodade/core/NodeBase.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/ui/HelpManager.h"

namespace radedodade
{

namespace
{

// Sizes the constant table in the base constructor and limits the loop that fills it, so both
// places have to use this one value.
constexpr int nodeBaseNumConstantSlots = 8;

// Unchecked downcast: it relies on the object being the node that registered the function in
// registerScriptMethods.
NodeBase* asNodeBase (vezu::ApiClass* o)
{
    return static_cast<NodeBase*> (o);
}

/** Calls on a node whose network's holder is gone stop with the network's script error. */
void checkNetworkOf (vezu::ApiClass* o)
{
    // A node without a network, or one whose weak link to it has cleared, passes without a check.
    if (auto* n = asNodeBase (o)->getRootNetwork())
        n->checkValid();
}

} // namespace

NodeBase::Holder::~Holder()
{
    // The nodes go before the weak references are cleared, so a node destroyed here can still
    // reach the holder through its link. The derived part is gone by then, so the cast in
    // getRootNetwork gives null for such a node.
    root = nullptr;
    nodes.clear();
    masterReference.clear();
}

NodeBase::NodeBase (DspNetwork* network, juce::ValueTree d)
    : ConstScriptingObject (network != nullptr ? network->getScriptProcessorReference() : ProcessorReference(),
                            nodeBaseNumConstantSlots),
      data (d), parent (network), rootNetwork (network)
{
    // Null without a network; the tree writes below then happen without undo.
    auto* um = getUndoManager();

    // Written before the listener is attached, so that its first report carries a stored value.
    if (!data.hasProperty (PropertyIds::Bypassed))
        data.setProperty (PropertyIds::Bypassed, false, um);

    // Only a missing "Name" is filled. One that is present but empty stays empty, and getName
    // falls back to the id.
    if (!data.hasProperty (PropertyIds::Name))
        data.setProperty (PropertyIds::Name, data[PropertyIds::ID], um);

    currentId = data[PropertyIds::ID].toString();
    helpManager = std::make_unique<HelpManager> (*this, data);

    // Reports the stored value at once; only the base's setBypassed is in effect here, so the
    // first prepare applies the state again for the node kind.
    bypassListener.setCallback (data, { PropertyIds::Bypassed }, vezu::valuetree::AsyncMode::Synchronously,
                                [this] (const juce::Identifier&, const juce::var& v) { setBypassed ((bool) v); });

    setDefaultValue (PropertyIds::NodeColour, 0);
    setDefaultValue (PropertyIds::Comment, juce::String());

    registerScriptMethods();

    // Counts registered constants, not visited properties: an entry without an id uses no slot.
    // With ten named properties the first eight are added and the last two skipped.
    int numConstants = 0;

    // getPropertyTree creates the "Properties" child when it is missing, so this loop also makes
    // sure that the node has one.
    for (auto p : getPropertyTree())
    {
        const auto id = p[PropertyIds::ID].toString();

        // The constant table has room for a fixed number; the rest are dropped.
        if (id.isEmpty() || numConstants == nodeBaseNumConstantSlots)
            continue;

        // The constant's value is its own name, so a script can pass it as the id to "get" and
        // "set".
        addConstant (id, id);
        ++numConstants;
    }
}

// Binds each script name to a lambda without captures, which receives the object and its arguments
// as vars. The digit in addFunction is the number of script arguments and has to match the
// lambda's parameters after the object.
void NodeBase::registerScriptMethods()
{
    using V = const juce::var&;

    addFunction0 ("reset",
                  [] (vezu::ApiClass* o) -> juce::var
                  {
                      asNodeBase (o)->resetFromScript();
                      return juce::var::undefined();
                  });
    addFunction2 ("set",
                  [] (vezu::ApiClass* o, V id, V value) -> juce::var
                  {
                      asNodeBase (o)->setScriptProperty (id.toString(), value);
                      return juce::var::undefined();
                  });
    addFunction1 ("get",
                  [] (vezu::ApiClass* o, V id) -> juce::var
                  {
                      checkNetworkOf (o);
                      const auto key = id.toString();

                      if (key.isEmpty())
                          return juce::var::undefined();

                      // The node's own tree properties ("Bypassed", "Name") are no node properties.
                      auto value = asNodeBase (o)->getNodeProperty (key);
                      // getNodeProperty gives a void var both for a missing property and for one
                      // without a "Value", so presence is asked separately to return undefined
                      // only for the missing one.
                      return asNodeBase (o)->hasNodeProperty (key) ? value : juce::var::undefined();
                  });
    addFunction1 ("setBypassed",
                  [] (vezu::ApiClass* o, V shouldBeBypassed) -> juce::var
                  {
                      asNodeBase (o)->setBypassed ((bool) shouldBeBypassed);
                      return juce::var::undefined();
                  });
    addFunction0 ("isBypassed",
                  [] (vezu::ApiClass* o) -> juce::var
                  {
                      checkNetworkOf (o);
                      return asNodeBase (o)->isBypassed();
                  });
    addFunction2 ("setParent",
                  [] (vezu::ApiClass* o, V parentNode, V index) -> juce::var
                  {
                      checkNetworkOf (o);
                      asNodeBase (o)->setParentFromScript (parentNode, (int) index);
                      return juce::var::undefined();
                  });
    addFunction1 ("getOrCreateParameter",
                  [] (vezu::ApiClass* o, V key) -> juce::var
                  {
                      // The var holds a counted reference, so the parameter object stays alive
                      // while the script keeps it, even after removeParameter.
                      if (auto* p = asNodeBase (o)->getOrCreateParameter (key))
                          return juce::var (p);

                      return juce::var();
                  });
    addFunction1 ("getParameter",
                  [] (vezu::ApiClass* o, V key) -> juce::var
                  {
                      if (auto* p = asNodeBase (o)->getParameterForScriptKey (key))
                          return juce::var (p);

                      return juce::var::undefined();
                  });
    addFunction2 ("connectTo",
                  [] (vezu::ApiClass* o, V target, V sourceInfo) -> juce::var
                  {
                      // A target that is no Parameter object makes no connection, and the script
                      // gets undefined.
                      if (auto* p = dynamic_cast<Parameter*> (target.getObject()))
                          return asNodeBase (o)->addModulationConnection (sourceInfo, p);

                      return juce::var::undefined();
                  });
    addFunction1 ("connectToBypass",
                  [] (vezu::ApiClass* o, V sourceInfo) -> juce::var
                  {
                      asNodeBase (o)->connectToBypass (sourceInfo);
                      return juce::var::undefined();
                  });
    addFunction3 ("setComplexDataIndex",
                  [] (vezu::ApiClass* o, V type, V slot, V index) -> juce::var
                  { return asNodeBase (o)->setComplexDataIndex (type.toString(), (int) slot, (int) index); });
    addFunction0 ("getNumParameters",
                  [] (vezu::ApiClass* o) -> juce::var { return asNodeBase (o)->getNumParameters(); });
    addFunction1 ("getChildNodes",
                  [] (vezu::ApiClass* o, V recursive) -> juce::var
                  { return asNodeBase (o)->getChildNodesForScript ((bool) recursive); });
}

void NodeBase::setScriptProperty (const juce::String& id, const juce::var& value)
{
    // Has to come before the Identifier is made, since JUCE does not allow one from an empty
    // string.
    if (id.isEmpty())
        return;

    const juce::Identifier key (id);

    // Only an existing "Properties" child is written; the node's own tree property as well.
    if (data.getChildWithName (PropertyIds::Properties).isValid() && hasNodeProperty (key))
        setNodeProperty (key, value);

    // Independent of the write above, so an id found in both places is written twice. For
    // "Bypassed" this write sets the tree property, and the synchronous listener has called
    // setBypassed before the method returns.
    if (data.hasProperty (key))
        setValueTreeProperty (key, value);
}

Parameter* NodeBase::getParameterForScriptKey (const juce::var& key) const
{
    // An object without an "ID" property is looked up by the empty text.
    if (auto* obj = key.getDynamicObject())
        return getParameterFromName (obj->getProperty (PropertyIds::ID).toString());

    // Text is taken as an id even when it holds digits: "1" looks for a parameter with the id "1",
    // while the number 1 takes the second parameter.
    if (key.isString())
        return getParameterFromName (key.toString());

    // Any other key is an index as the var converts it: undefined reads 0, true reads 1.
    return getParameterFromIndex ((int) key);
}

NodeBase::~NodeBase()
{
    // The parameters are released while weak references to this node still resolve; after the next
    // line those read null. The listener's callback captures this, so it is detached before the
    // members go.
    parameters.clear();
    masterReference.clear();
    parentNode = nullptr;
    helpManager = nullptr;
    bypassListener.clear();
}

//==============================================================================
bool NodeBase::isRecordingSignalPeaks() const noexcept
{
    // The network runs its nodes, so while one runs it exists: no look through the weak parent.
    return rootNetwork != nullptr && rootNetwork->isSignalDisplayEnabled();
}

void NodeBase::processRecordingPeaks (ProcessDataDyn& d)
{
    // Tested once per block, so a change of the display setting during process cannot record an
    // input without its output.
    if (!isRecordingSignalPeaks())
    {
        process (d);
        return;
    }

    // The input has to be measured first, because process writes its result into the same
    // channels.
    recordSignalPeaks (0, d);
    process (d);
    recordSignalPeaks (1, d);
}

void NodeBase::recordSignalPeaks (int io, const ProcessDataDyn& d) noexcept
{
    auto& levels = signalLevels[(size_t) io];
    // Channels past the sixteenth are processed but not shown.
    const auto numChannels = juce::jlimit (0, numSignalChannels, d.numChannels);

    // Runs over all slots, not just the block's channels: after a stereo block, slots 2 to 15 hold
    // zero instead of levels left from a wider one.
    for (int c = 0; c < numSignalChannels; ++c)
    {
        const auto range = c < numChannels && d.numSamples > 0 && d.channels[c] != nullptr
                               ? juce::FloatVectorOperations::findMinAndMax (d.channels[c], d.numSamples)
                               : juce::Range<float>();
        // The larger distance from zero: samples between -0.8 and 0.5 give 0.8, and samples
        // between 0.2 and 0.6 give 0.6. The empty range gives 0. Relaxed order is enough, since
        // each level is read on its own.
        levels[(size_t) c].store (juce::jmax (-range.getStart(), range.getEnd()), std::memory_order_relaxed);
    }
}

//==============================================================================
namespace
{

// Every node inside the container, depth first; containers that hold no children answer none.
template <typename F> void forEachNodeBelow (NodeBase& node, F&& f)
{
    if (auto* c = dynamic_cast<NodeContainer*> (&node))
        for (auto* child : c->getChildNodes())
        {
            // The child is visited before its own children, and the starting node itself is not
            // passed to f. f is handed on as an lvalue because the next siblings still need it.
            f (*child);
            forEachNodeBelow (*child, f);
        }
}

} // namespace

NodeBase::FramePeakScope::FramePeakScope (NodeBase& c) noexcept : container (c.isRecordingSignalPeaks() ? &c : nullptr)
{
    // The member keeps the decision made at construction, so the destructor ends gathering for
    // what was begun here even if the display is switched in between.
    if (container != nullptr)
        forEachNodeBelow (*container, [] (NodeBase& n) { n.beginFramePeaks(); });
}

NodeBase::FramePeakScope::~FramePeakScope()
{
    if (container != nullptr)
        forEachNodeBelow (*container, [] (NodeBase& n) { n.endFramePeaks(); });
}

// Clears the sums and arms the node. signalLevels stays untouched until endFramePeaks, so the
// display keeps its last values during the block.
void NodeBase::beginFramePeaks() noexcept
{
    for (auto& levels : framePeaks)
        levels.fill (0.0f);

    gatheringFramePeaks = true;
    ranFramesWhileGathering = false;
}

void NodeBase::endFramePeaks() noexcept
{
    // A node whose gathering was already ended by another scope is left alone, as is one that saw
    // no frame; otherwise its zeroed peaks would replace the last shown ones.
    if (gatheringFramePeaks && ranFramesWhileGathering)
        for (size_t io = 0; io < 2; ++io)
            for (size_t c = 0; c < (size_t) numSignalChannels; ++c)
                signalLevels[io][c].store (framePeaks[io][c], std::memory_order_relaxed);

    gatheringFramePeaks = false;
    ranFramesWhileGathering = false;
}

void NodeBase::gatherFramePeaks (int io, const float* frame, int numChannels) noexcept
{
    auto& levels = framePeaks[(size_t) io];
    const auto n = juce::jlimit (0, numSignalChannels, numChannels);

    // Keeps a running maximum: frames of -0.3, 0.7 and -0.5 leave 0.3, then 0.7, then 0.7.
    // Channels beyond n keep the zero from beginFramePeaks.
    for (int c = 0; c < n; ++c)
        levels[(size_t) c] = juce::jmax (levels[(size_t) c], std::abs (frame[c]));

    ranFramesWhileGathering = true;
}

void NodeBase::processFrameGatheringPeaks (FrameView& f)
{
    // The view as the caller passed it: a node may narrow its own copy.
    const auto frame = f;
    gatherFramePeaks (0, frame.data, frame.numChannels);
    processFrame (f);
    // The copied view still points at the same samples, so this reads what processFrame wrote.
    gatherFramePeaks (1, frame.data, frame.numChannels);
}

// Calls the mono form rather than processFrame, so a node kind with its own mono version runs the
// same code whether or not peaks are gathered. The stereo overload does likewise.
void NodeBase::processFrameGatheringPeaks (MonoFrame& f)
{
    gatherFramePeaks (0, f.data(), 1);
    processMonoFrame (f);
    gatherFramePeaks (1, f.data(), 1);
}

void NodeBase::processFrameGatheringPeaks (StereoFrame& f)
{
    gatherFramePeaks (0, f.data(), 2);
    processStereoFrame (f);
    gatherFramePeaks (1, f.data(), 2);
}

void NodeBase::prepare (PrepareSpecs specs)
{
    // Zero channels marks a node that has not been prepared, so the test has to come before
    // lastSpecs is stored. The call is virtual and now reaches the override of the node kind,
    // which the constructor's call could not. An override that reads lastSpecs here still sees the
    // old values.
    if (lastSpecs.numChannels == 0)
        setBypassed (isBypassed());

    lastSpecs = specs;
    // Drops the time measured under the previous specs.
    processingTime = 0.0;

    auto* network = getRootNetwork();

    for (auto* p : parameters)
    {
        // Automated parameters are left to the sources connected to them.
        if (p->isAutomated())
            continue;

        const DspNetwork::ScopedParameterThread spt (network);
        p->sendValueToTarget();
    }
}

// Fallback for node kinds without their own mono form. The view wraps the caller's array without a
// copy, so what processFrame writes lands in d; the stereo form below works the same way.
void NodeBase::processMonoFrame (MonoFrame& d)
{
    FrameView f{ d.data(), 1 };
    processFrame (f);
}

void NodeBase::processStereoFrame (StereoFrame& d)
{
    FrameView f{ d.data(), 2 };
    processFrame (f);
}

bool NodeBase::forEach (const std::function<bool (juce::WeakReference<NodeBase>)>& f)
{
    // The result of f is passed on, so that a caller walking several nodes knows whether to stop.
    return f (this);
}

juce::Rectangle<int> NodeBase::getPositionInCanvas (juce::Point<int> topLeft) const
{
    // A fixed box with a margin of 10 on the left and top: a topLeft of (20, 50) gives a box at
    // (30, 60), 108 wide and 28 high.
    return juce::Rectangle<int> (108, 28).withPosition (topLeft).translated (10, 10);
}

// Default for node kinds that do not override it: no connection is made, and the script's
// "connectTo" gets a void var.
juce::var NodeBase::addModulationConnection (juce::var, Parameter*)
{
    return {};
}

void NodeBase::setBypassed (bool shouldBeBypassed)
{
    // Changes the flag alone and leaves the "Bypassed" property as it is. The audio thread may
    // come through here by way of a bypass target, so no tree write or undo step belongs in this
    // method.
    bypassed.store (shouldBeBypassed, std::memory_order_relaxed);
}

void NodeBase::writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) const
{
    writeJSON (out, vezu::valuetree::Helpers::toJSON (data), indentLevel, allOnOneLine, maximumDecimalPlaces);
}

//==============================================================================
juce::String NodeBase::getId() const
{
    return data[PropertyIds::ID].toString();
}

juce::String NodeBase::getName() const
{
    const auto name = data[PropertyIds::Name].toString();
    return name.isNotEmpty() ? name : getId();
}

DspNetwork* NodeBase::getRootNetwork() const
{
    // Goes through the weak link, so the result turns null once the holder is deleted, and callers
    // have to expect that. The raw rootNetwork does not turn null and suits only code that runs
    // while the network exists.
    return dynamic_cast<DspNetwork*> (parent.get());
}

juce::UndoManager* NodeBase::getUndoManager (bool returnIfPending) const
{
    if (auto* n = getRootNetwork())
        return n->getUndoManager (returnIfPending);

    return nullptr;
}

NamespacedIdentifier NodeBase::getPath() const
{
    // Turns a path such as "a.b" into "a::b", the separator that fromString is given.
    return NamespacedIdentifier::fromString (data[PropertyIds::FactoryPath].toString().replace (".", "::"));
}

NodeBase* NodeBase::findParentThroughTree() const
{
    // Nodes nest as Node, "Nodes", Node, so the parent is two levels up. A detached tree gives an
    // invalid tree at each step and ends at the test below.
    const auto grandParent = data.getParent().getParent();

    if (!grandParent.isValid() || grandParent.getType() != PropertyIds::Node)
        return nullptr;

    auto* network = getRootNetwork();

    if (network == nullptr)
        return nullptr;

    // Searches the current holder, which may be a preview instead of the network. Comparing
    // ValueTrees tests whether both refer to the same data, not whether the contents are equal.
    for (auto* n : network->getCurrentHolder()->nodes)
        if (n->getValueTree() == grandParent)
            return n;

    // Inside a creation target (a preview being built) the parent may not exist yet.
    if (network->getCurrentHolder() != network)
        return network->buildNodeFromTree (network->isPolyphonic(), grandParent, true);

    return nullptr;
}

NodeBase* NodeBase::getParentNode() const
{
    // The link is weak and reads null once the container is deleted. The fallback searches the
    // holder's node list, so a walk upwards without links repeats that search at each level.
    if (auto* p = parentNode.get())
        return p;

    return findParentThroughTree();
}

NodeBase* NodeBase::findParentCloneNode() const
{
    for (auto* p = getParentNode(); p != nullptr; p = p->getParentNode())
        if (auto* c = dynamic_cast<NodeContainer*> (p); c != nullptr && c->isCloneContainer())
            return p;

    return nullptr;
}

void NodeBase::setParentNode (juce::WeakReference<NodeBase> newParent)
{
    if (newParent == nullptr)
    {
        if (auto* network = getRootNetwork())
        {
            auto& handler = network->getExceptionHandler();

            // forEach visits this node and, for a container, every node below it.
            forEach (
                [&handler] (juce::WeakReference<NodeBase> n)
                {
                    // Returning false keeps the walk going; true would end it at the first node
                    // and leave the errors of the nodes below in the list.
                    handler.removeError (n.get(), Error::AllClearable);
                    return false;
                });
        }
    }

    // Stored last, so during the clean-up above getParentNode can still find the old container.
    parentNode = newParent;
}

//==============================================================================
juce::ValueTree NodeBase::getPropertyTree()
{
    return data.getOrCreateChildWithName (PropertyIds::Properties, getUndoManager());
}

juce::ValueTree NodeBase::getParameterTree()
{
    return data.getOrCreateChildWithName (PropertyIds::Parameters, getUndoManager());
}

juce::var NodeBase::getNodeProperty (const juce::Identifier& id)
{
    const auto child = getPropertyTree().getChildWithProperty (PropertyIds::ID, id.toString());
    return child.isValid() ? child[PropertyIds::Value] : juce::var();
}

juce::Value NodeBase::getNodePropertyAsValue (const juce::Identifier& id)
{
    auto child = getPropertyTree().getChildWithProperty (PropertyIds::ID, id.toString());

    // The default Value is bound to nothing, so writing to it does not reach the tree.
    if (!child.isValid())
        return {};

    // Bound to the tree: writes go through the undo manager, and the last argument makes listeners
    // of the Value hear changes at once instead of later.
    return child.getPropertyAsValue (PropertyIds::Value, getUndoManager(), true);
}

bool NodeBase::hasNodeProperty (const juce::Identifier& id) const
{
    const auto properties = data.getChildWithName (PropertyIds::Properties);
    return properties.isValid() && properties.getChildWithProperty (PropertyIds::ID, id.toString()).isValid();
}

void NodeBase::setNodeProperty (const juce::Identifier& id, const juce::var& value)
{
    auto child = getPropertyTree().getChildWithProperty (PropertyIds::ID, id.toString());

    // An unknown id is ignored; this method does not create properties.
    if (child.isValid())
        child.setProperty (PropertyIds::Value, value, getUndoManager());
}

void NodeBase::setValueTreeProperty (const juce::Identifier& id, const juce::var& value)
{
    data.setProperty (id, value, getUndoManager());
}

void NodeBase::setDefaultValue (const juce::Identifier& id, const juce::var& value)
{
    // A value loaded with the tree is kept. The null undo manager keeps the filling in of defaults
    // out of the undo history.
    if (!data.hasProperty (id))
        data.setProperty (id, value, nullptr);
}

//==============================================================================
void NodeBase::addParameter (Parameter* p)
{
    // Reads the position from the tree at each call. A detached parameter has no parent tree and
    // gets -1, so it sorts to the front.
    const auto positionOf = [] (const Parameter* x)
    {
        const auto tree = x->getTreeData();
        return tree.getParent().indexOf (tree);
    };

    const auto position = positionOf (p);

    // The first entry placed after p: equal positions keep the order they were added in.
    int lo = 0, hi = parameters.size();

    // Binary search that relies on the list still being in tree order. With positions -1, -1, 0, 3
    // and a new -1: mid 2 holds 0 and sets hi to 2, mid 1 holds -1 and sets lo to 2, so the new
    // one goes in at index 2, after its equals.
    while (lo < hi)
    {
        const auto mid = (lo + hi) / 2;

        if (positionOf (parameters.getUnchecked (mid).get()) <= position)
            lo = mid + 1;
        else
            hi = mid;
    }

    parameters.insert (lo, p);
}

void NodeBase::removeParameter (int index)
{
    // An index out of range is ignored. After a removal the later parameters move down by one, so
    // an index kept from before may name another parameter.
    if (juce::isPositiveAndBelow (index, parameters.size()))
        parameters.remove (index);
}

Parameter* NodeBase::getParameterFromName (const juce::String& id) const
{
    for (auto* p : parameters)
        if (p->getId() == id)
            return p;

    return nullptr;
}

Parameter* NodeBase::getParameterFromIndex (int index) const
{
    // The array gives null for an index out of range, negative ones included, so script keys need
    // no test of their own. The raw pointer is not an owner; the list keeps the parameter.
    return parameters[index].get();
}

//==============================================================================
NodeBase::ScopedMovingMark::ScopedMovingMark (NodeBase& n) : node (n), wasMoved (n.beingMoved)
{
    // wasMoved was read in the initialiser list, before this write. Marks can therefore nest: an
    // inner one puts back true, and only the outermost puts back false.
    node.beingMoved = true;
}

NodeBase::ScopedMovingMark::~ScopedMovingMark()
{
    node.beingMoved = wasMoved;
}

NodeBase::ScopedMoveGuard::ScopedMoveGuard (NodeBase& n) : mark (n), wasReparented (n.isBeingReparented)
{
    n.isBeingReparented = true;
}

NodeBase::ScopedMoveGuard::~ScopedMoveGuard()
{
    // The member mark is destroyed after this body, so the reparenting flag is restored first and
    // the moving flag last, the reverse of the order they were set in.
    mark.node.isBeingReparented = wasReparented;
}

bool NodeBase::isBeingMovedRecursive (const NodeBase* node)
{
    // Begins with the node itself; a null node gives false.
    for (; node != nullptr; node = node->getParentNode())
        if (node->isBeingMoved())
            return true;

    return false;
}

bool NodeBase::isBeingReparentedRecursive() const
{
    for (auto* p = getParentNode(); p != nullptr;)
    {
        if (p->isBeingReparented)
            return true;

        // The same choice as in getParentNode: explicit link first, then the tree.
        if (auto* explicitParent = p->parentNode.get())
            p = explicitParent;
        else
            p = p->findParentThroughTree();
    }

    // The node's own flag is read last, after no node above was found with it set.
    return isBeingReparented;
}

juce::String NodeBase::getDynamicBypassSource (bool searchAgain)
{
    // The stored text may be out of date after connections change; only a new search refreshes it.
    if (!searchAgain)
        return dynamicBypassSource;

    // Cleared first, so that a connection since removed, or a missing network, leaves an empty
    // text instead of the old source.
    dynamicBypassSource = {};

    auto* network = getRootNetwork();

    if (network == nullptr)
        return {};

    const auto id = getId();

    vezu::valuetree::Helpers::forEach (
        network->getValueTree(),
        [&] (juce::ValueTree& t)
        {
            // The record is stored with the source and names its target by id, so the whole
            // network tree is searched for a connection to this node's "Bypassed".
            if (t.getType() != PropertyIds::Connection || t[PropertyIds::NodeId].toString() != id ||
                t[PropertyIds::ParameterId].toString() != PropertyIds::Bypassed.toString())
                return false;

            juce::ValueTree switchTarget, parameterTree;

            // Climbs from the record to the nearest Node, the source, noting the nearest switch
            // target and parameter on the way. A record below parameter P of node c gives "c.P",
            // one in the third switch target of node s gives "s[2]", and one with neither gives
            // just the node id.
            for (auto p = t.getParent(); p.isValid(); p = p.getParent())
            {
                if (p.getType() == PropertyIds::SwitchTarget && !switchTarget.isValid())
                    switchTarget = p;
                else if (p.getType() == PropertyIds::Parameter && !parameterTree.isValid())
                    parameterTree = p;
                else if (p.getType() == PropertyIds::Node)
                {
                    dynamicBypassSource = p[PropertyIds::ID].toString();

                    if (parameterTree.isValid())
                        dynamicBypassSource << "." << parameterTree[PropertyIds::ID].toString();
                    else if (switchTarget.isValid() && switchTarget.getParent().getType() == PropertyIds::SwitchTargets)
                        dynamicBypassSource << "[" << switchTarget.getParent().indexOf (switchTarget) << "]";

                    break;
                }
            }

            return true;
        });

    return dynamicBypassSource;
}

bool NodeBase::hasNoFoldedAncestor() const
{
    // Starts at this node, so its own "Folded" counts as well. A missing property reads as false.
    for (auto* n = this; n != nullptr; n = n->getParentNode())
        if ((bool) n->data[PropertyIds::Folded])
            return false;

    return true;
}

bool NodeBase::isConnectedToNetwork (bool checkRecursively) const
{
    // Asks only whether the tree has a parent. A node in a branch that was cut from the network
    // still passes here but fails the recursive test below.
    if (!checkRecursively)
        return data.getParent().isValid();

    for (auto p = data.getParent(); p.isValid(); p = p.getParent())
        if (p.getType() == PropertyIds::Network)
            return true;

    return false;
}

int NodeBase::getIndexInParent() const
{
    // Gives -1 for a detached tree.
    return data.getParent().indexOf (data);
}

void NodeBase::checkNetworkSampleRate (double sampleRate) const
{
    if (auto* network = getRootNetwork())
    {
        const auto original = network->getOriginalSampleRate();

        // The rates are compared exactly and turned into whole numbers only for the error's
        // arguments. Without a network nothing is checked.
        if (original != sampleRate)
            Error::throwError (Error::SampleRateMismatch, (int) original, (int) sampleRate);
    }
}

//==============================================================================
NodeBase::DynamicBypassParameter::DynamicBypassParameter (NodeBase* n)
    : node (n), savedBypassSource (n != nullptr ? n->dynamicBypassSource : juce::String())
{
}

// Puts back the source text the node had when this object was made. The bypass flag is not
// restored and keeps the state of the last call.
NodeBase::DynamicBypassParameter::~DynamicBypassParameter()
{
    if (auto* n = node.get())
        n->dynamicBypassSource = savedBypassSource;
}

// A Range excludes its end, hence the separate test for it: 0.49 bypasses, 0.5 and 1.0 keep the
// node active, and 1.01 bypasses again.
void NodeBase::DynamicBypassParameter::call (double value)
{
    setLastValue (value);

    // The end of the range counts as enabled.
    bypassed = !(enabledRange.contains (value) || value == enabledRange.getEnd());

    // The node is held weakly; once it is gone, a call only updates this object's own value and
    // flag. setBypassed is virtual, so node kinds that react to bypass do so here too.
    if (auto* n = node.get())
        n->setBypassed (bypassed);
}

} // namespace radedodade
