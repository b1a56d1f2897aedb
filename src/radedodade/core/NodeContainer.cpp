/*
 * Keeps a container's child nodes and parameters in step with its value tree, and passes
 * preparation, resets, processing and layout on to the children. Listeners set up by initListeners
 * turn tree edits into changes of the child list and into macro parameters. The child list changes
 * under the network's write lock; adding or removing a child also prepares the container again
 * with the specs it was last given. A child that throws while being prepared gets the error stored
 * against it, and its siblings are still prepared. Macro parameters send their value through a
 * holder whose chain can be replaced.
 */
#include "radedodade/core/NodeContainer.h"

#include "radedodade/core/DefaultNodeBounds.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/PropertyIds.h"

#include <optional>

namespace radedodade
{

namespace
{

using NetworkWriteLock = NodeContainer::ScopedNetworkWriteLock;

/** Whatever a child's prepare throws is stored for the child; true when nothing was thrown. */
bool prepareChild (NetworkErrorHandler* handler, NodeBase* child, const PrepareSpecs& specs)
{
    try
    {
        child->prepare (specs);
        // Reset stands inside the try block too, so an exception from it also marks the child as
        // failed.
        child->reset();
        return true;
    }
    catch (const Error& e)
    {
        // Only this branch keeps the error code that was thrown; the others store
        // InitialisationError with whatever text they have.
        if (handler != nullptr)
            handler->addError (child, e);
    }
    catch (const juce::String& s)
    {
        if (handler != nullptr)
            handler->addError (child, Error{ Error::InitialisationError, 0, 0 }, s);
    }
    catch (const std::exception& e)
    {
        if (handler != nullptr)
            handler->addError (child, Error{ Error::InitialisationError, 0, 0 }, juce::String (e.what()));
    }
    catch (...)
    {
        if (handler != nullptr)
            handler->addError (child, Error{ Error::InitialisationError, 0, 0 }, "Unknown error while preparing");
    }

    return false;
}

} // namespace

//==============================================================================
// Synchronous: additions, removals and moves of the children of "Nodes".
class NodeContainer::NodeTreeListener : private juce::ValueTree::Listener
{
public:
    NodeTreeListener (NodeContainer& c, juce::ValueTree t) : container (c), tree (t) { tree.addListener (this); }
    ~NodeTreeListener() override { tree.removeListener (this); }

    // Children already in the tree when the listener is attached cause no callback, so they are
    // reported here as if just added.
    void sendAddMessageForAllChildren()
    {
        for (auto child : tree)
            container.nodeAddedOrRemoved (child, true);
    }

private:
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        // JUCE also reports changes further down the tree. Without this test a grandchild would be
        // added to this container as well as to its own.
        if (parent == tree)
            container.nodeAddedOrRemoved (child, true);
    }

    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override
    {
        if (parent == tree)
            container.nodeAddedOrRemoved (child, false);
    }

    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override
    {
        if (parent == tree)
            container.nodesReordered();
    }

    NodeContainer& container;
    // JUCE ties listeners to the ValueTree object, not to the data it refers to, so this copy has
    // to live as long as the listening.
    juce::ValueTree tree;
};

//==============================================================================
NodeContainer::ToolbarFactory NodeContainer::macroToolbarFactory;

std::unique_ptr<juce::Component> NodeContainer::createMacroToolbar()
{
    // Without a factory there is no toolbar, and the caller gets null.
    return macroToolbarFactory ? macroToolbarFactory (*this) : nullptr;
}

//==============================================================================
NodeContainer::ScopedNetworkWriteLock::ScopedNetworkWriteLock (DspNetwork* n, bool markPendingBeforeInitialisation)
{
    // With no network there is nothing to lock, so callers may pass a null pointer.
    if (n == nullptr)
        return;

    auto& lock = n->getNetworkLock();

    // An initialised network is locked for the life of this object. Before that, the lock is only
    // marked as pending, if the caller asks for it. A mark already set is left alone, so in nested
    // scopes only the one that set it clears it.
    if (n->isInitialised())
        sl.emplace (lock);
    else if (markPendingBeforeInitialisation && !lock.isWritePending())
    {
        lock.setWritePending();
        marked = &lock;
    }
}

NodeContainer::ScopedNetworkWriteLock::~ScopedNetworkWriteLock()
{
    if (marked != nullptr)
        marked->clearWritePending();
}

//==============================================================================
NodeContainer::NodeContainer() = default;

NodeContainer::~NodeContainer()
{
    // The listeners call back into this object, so they are detached before anything else of it
    // goes away.
    nodeListener = nullptr;
    parameterListener.clear();
    masterReference.clear();
}

// Attaches the child listener and reports the children already present, then deals with the
// parameters. A container with fixed parameters creates them from its own list and does not listen
// for parameter trees; the others follow every tree added or removed.
void NodeContainer::initListeners()
{
    auto* node = asNode();

    nodeListener = std::make_unique<NodeTreeListener> (*this, getNodeTree());
    nodeListener->sendAddMessageForAllChildren();

    if (hasFixedParameters())
    {
        createInternalParameters();
        return;
    }

    parameterListener.setCallback (node->getParameterTree(), vezu::valuetree::AsyncMode::Synchronously,
                                   [this] (juce::ValueTree child, bool wasAdded)
                                   { parameterAddedOrRemoved (child, wasAdded); });
}

juce::ValueTree NodeContainer::getNodeTree()
{
    // A missing "Nodes" child is created through the undo manager, so merely asking for it can
    // change the tree.
    auto* node = asNode();
    return node->getValueTree().getOrCreateChildWithName (PropertyIds::Nodes, node->getUndoManager());
}

bool NodeContainer::isLockedContainer() const
{
    return (bool) asNode()->getValueTree()[PropertyIds::Locked];
}

ModulationSourceNode* NodeContainer::getLockedModNode() const
{
    // Looks at direct children only, and the first match decides: if it is no modulation source
    // the result is null, even if a later child would fit.
    for (auto* c : nodes)
        if (c->getPath().toString().contains ("locked_mod"))
            return dynamic_cast<ModulationSourceNode*> (c);

    return nullptr;
}

bool NodeContainer::isMidiForwarded() const
{
    // Climbs from container to container; the outermost one asks the network, and without a
    // network the answer is false.
    if (auto* p = dynamic_cast<NodeContainer*> (asNode()->getParentNode()))
        return p->isMidiForwarded();

    auto* network = asNode()->getRootNetwork();
    return network != nullptr && network->isForwardingMidi();
}

//==============================================================================
void NodeContainer::nodeAddedOrRemoved (juce::ValueTree child, bool wasAdded)
{
    auto* self = asNode();
    auto* network = self->getRootNetwork();

    if (network == nullptr)
        return;

    // This reference is released after the lock below, so a node whose last owner was the child
    // list is not destroyed while the lock is held.
    NodeBase::Ptr node = network->getNodeForValueTree (child);

    // A tree added by hand (not built through the network) gets its node here.
    if (node == nullptr && wasAdded)
        node = network->buildNodeFromTree (network->isPolyphonic(), child, true);

    if (node == nullptr)
        return;

    if (wasAdded)
    {
        // The same child can be reported twice, for instance if building its node has already
        // added it; the second report must not insert it again.
        if (nodes.contains (node.get()))
            return;

        node->setParentNode (self);
        // The tree can be ahead of the list when a tree has no node yet. With one node in the
        // list, a child at tree index 2 goes in at 1.
        const auto index = juce::jlimit (0, nodes.size(), getNodeTree().indexOf (child));

        // The lock spans both the insertion and the preparation, so processing never meets the new
        // child in the list before it is prepared.
        NetworkWriteLock sl (network, true);
        nodes.insert (index, node.get());
        updateAfterChildChange();
    }
    else
    {
        if (!nodes.contains (node.get()))
            return;

        node->setParentNode (nullptr);

        NetworkWriteLock sl (network, true);
        nodes.removeObject (node.get());
        updateAfterChildChange();
    }

    // Both branches have closed their lock scope by now, so these functions run without the lock
    // taken there.
    network->runPostInitFunctions();
}

// A move within "Nodes" re-sorts the children too: a list left in its old order would process
// in an order the tree does not hold, and the sound would change after a save and reload.
void NodeContainer::nodesReordered()
{
    auto tree = getNodeTree();
    auto* network = asNode()->getRootNetwork();

    struct Sorter
    {
        const juce::ValueTree& tree;

        int compareElements (NodeBase* a, NodeBase* b) const
        {
            // Negative when a comes before b in the tree, which sorts the list into tree order.
            return tree.indexOf (a->getValueTree()) - tree.indexOf (b->getValueTree());
        }
    } sorter{ tree };

    // Sorted into a copy, so the list the audio thread walks changes only under the lock.
    auto sorted = nodes;
    sorted.sort (sorter, true);

    NetworkWriteLock sl (network, true);
    // Swapping exchanges the contents of the two arrays, so the time under the lock does not grow
    // with the number of children.
    nodes.swapWith (sorted);

    // The released references are the same nodes; no node is freed under the lock.
}

void NodeContainer::updateAfterChildChange()
{
    // Callers hold the write lock. The container adapts to its new children first, so that the
    // preparation after it works with the updated state.
    childrenChanged();
    prepareWithStoredSpecs();
}

void NodeContainer::prepareAgain()
{
    auto* network = asNode()->getRootNetwork();

    {
        // The inner block ends the lock before the post-init functions run.
        NetworkWriteLock sl (network);
        prepareWithStoredSpecs();

        if (network != nullptr)
            network->countPreparation();
    }

    if (network != nullptr)
        network->runPostInitFunctions();
}

void NodeContainer::prepareWithStoredSpecs()
{
    // Written as a negated comparison so that NaN is turned away too. Until usable specs have been
    // stored, a change of children prepares nothing.
    if (!(originalSampleRate > 0.0) || originalBlockSize <= 0)
        return;

    auto* self = asNode();

    PrepareSpecs ps;
    // These are the values the container itself received, not those it hands on. If it gave its
    // children twice the rate, 88200 for 44100, starting from the children's value would double it
    // again with each preparation.
    ps.sampleRate = originalSampleRate;
    ps.blockSize = originalBlockSize;
    ps.numChannels = self->getLastSpecs().numChannels;
    ps.voiceIndex = voiceIndex;

    auto* network = self->getRootNetwork();
    auto* handler = network != nullptr ? &network->getErrorHandler() : nullptr;

    try
    {
        self->prepare (ps);
    }
    catch (const Error& e)
    {
        // Failures of children are stored by prepareChild; what arrives here is the container's
        // own, such as exceeding the channel limit. Exceptions of other types pass on to the
        // caller.
        if (handler != nullptr)
            handler->addError (self, e);
    }
}

void NodeContainer::parameterAddedOrRemoved (juce::ValueTree child, bool wasAdded)
{
    auto* self = asNode();
    auto* network = self->getRootNetwork();

    if (network != nullptr)
        network->getErrorHandler().removeError (self, Error::CloneMismatch);

    if (wasAdded)
    {
        // A container directly inside a clone container gets an error stored for having its own
        // parameter, but the parameter is still added below.
        if (auto* p = dynamic_cast<NodeContainer*> (self->getParentNode()); p != nullptr && p->isCloneContainer())
            if (network != nullptr)
                network->getErrorHandler().addError (self, Error{ Error::CloneMismatch, 0, 0 },
                                                     "A cloned container must not have any parameters of its own");

        self->addParameter (new MacroParameter (self, child));
    }
    else
    {
        for (int i = 0; i < self->getNumParameters(); ++i)
        {
            // Comparing value trees checks for the same underlying data, not equal content, so a
            // parameter with identical properties is not taken by mistake. The loop ends after the
            // removal because the indexes behind it have shifted.
            if (self->getParameterFromIndex (i)->getTreeData() == child)
            {
                self->removeParameter (i);
                break;
            }
        }
    }
}

void NodeContainer::createInternalParameters()
{
    auto* self = asNode();
    auto parameters = self->getParameterTree();

    for (auto& d : self->createInternalParameterList())
    {
        const auto id = d.info.getId();

        // A tree that is already there, as after loading, is kept with its stored values. Only
        // missing ones are appended, and the parameter object is created in both cases.
        if (!parameters.getChildWithProperty (PropertyIds::ID, id).isValid())
            parameters.appendChild (d.createParameterTree(), self->getUndoManager());

        Parameter::createFromDescription (*self, d);
    }
}

//==============================================================================
void NodeContainer::storeSpecs (const PrepareSpecs& specs) noexcept
{
    originalSampleRate = specs.sampleRate;
    originalBlockSize = specs.blockSize;
    voiceIndex = specs.voiceIndex;
}

void NodeContainer::checkChannelLimit (const PrepareSpecs& specs)
{
    // Exactly maxChannels is still accepted. The error carries the limit first and the requested
    // count second.
    if (specs.numChannels > maxChannels)
        Error::throwError (Error::ChannelMismatch, maxChannels, specs.numChannels);
}

// Changes the caller's specs: on return they hold the children's sample rate and block size. The
// received values are stored before that, since prepareWithStoredSpecs needs them.
void NodeContainer::prepareContainer (PrepareSpecs& specs)
{
    checkChannelLimit (specs);
    storeSpecs (specs);

    specs.sampleRate = getSampleRateForChildren();
    specs.blockSize = getBlockSizeForChildren();

    auto* network = asNode()->getRootNetwork();
    auto* handler = network != nullptr ? &network->getErrorHandler() : nullptr;

    for (auto* c : nodes)
    {
        // Old clearable errors go before each attempt, so an error found afterwards belongs to
        // this preparation.
        if (handler != nullptr)
            handler->removeError (c, Error::AllClearable);

        prepareChild (handler, c, specs);
    }
}

void NodeContainer::resetChildren()
{
    for (auto* c : nodes)
        c->reset();
}

// Visits the container itself, then each child with everything below it. The callback returns true
// to stop the walk, and that true is passed up through all levels.
bool NodeContainer::forEachInContainer (const std::function<bool (juce::WeakReference<NodeBase>)>& f)
{
    if (f (asNode()))
        return true;

    for (auto* c : nodes)
        if (c->forEach (f))
            return true;

    return false;
}

juce::Array<juce::WeakReference<NodeBase>> NodeContainer::getChildNodesRecursive() const
{
    juce::Array<juce::WeakReference<NodeBase>> list;

    for (auto* c : nodes)
    {
        // A container comes before its contents: A holding B and C, followed by D, gives A, B, C,
        // D. The references are weak, so the list keeps no node alive.
        list.add (c);

        if (auto* sub = dynamic_cast<NodeContainer*> (c))
            list.addArray (sub->getChildNodesRecursive());
    }

    return list;
}

juce::var NodeContainer::addMacroConnection (const juce::var& sourceName, Parameter* target)
{
    // An unknown name, or a parameter that is not a macro parameter, gives undefined and connects
    // nothing.
    if (auto* m = dynamic_cast<MacroParameter*> (asNode()->getParameterFromName (sourceName.toString())))
        return m->addTarget (target);

    return juce::var::undefined();
}

//==============================================================================
void NodeContainer::assignByIndex (int index, const juce::var& newValue)
{
    auto* self = asNode();
    auto* network = self->getRootNetwork();
    // Held across removal and insertion, so processing cannot run between the two halves of a
    // move. The tree callbacks take the same lock again on this thread, so it has to allow
    // re-entry.
    NetworkWriteLock sl (network);
    auto* um = self->getUndoManager();
    auto tree = getNodeTree();

    if (auto* n = dynamic_cast<NodeBase*> (newValue.getObject()))
    {
        auto t = n->getValueTree();
        const NodeBase::ScopedMoveGuard guard (*n);

        // The node leaves its old place first, so within the same container the index counts
        // positions after the removal.
        if (t.getParent().isValid())
            t.getParent().removeChild (t, um);

        tree.addChild (t, index, um);
    }
    else
    {
        // Any value that is not a node clears the slot: the child at this index is removed.
        tree.removeChild (index, um);
    }
}

juce::var NodeContainer::getByIndex (int index) const
{
    // The cast makes one comparison cover both ends: -1 turns into 4294967295 and fails like an
    // index past the end.
    if ((unsigned int) index < (unsigned int) nodes.size())
        return juce::var (nodes.getObjectPointerUnchecked (index));

    return juce::var::undefined();
}

int NodeContainer::getIndexForKey (const juce::var& key) const
{
    return (int) key;
}

//==============================================================================
void SerialNode::DynamicSerialProcessor::process (ProcessDataDyn& d, int first) const
{
    // Starting above zero lets a caller handle the first children itself and leave the rest to
    // this loop.
    for (int i = first; i < parent->getChildNodes().size(); ++i)
        processChild (i, d);
}

void SerialNode::DynamicSerialProcessor::processChild (int i, ProcessDataDyn& d) const
{
    // The index is not checked here, so it must lie within the child list.
    parent->getChildNodes().getObjectPointerUnchecked (i)->processRecordingPeaks (d);
}

void SerialNode::DynamicSerialProcessor::processFrame (FrameView& f) const
{
    for (auto* c : parent->getChildNodes())
    {
        // Each child gets its own copy of the view, so a change to the view itself does not reach
        // the next child. The samples are shared, which is what makes the chain serial.
        FrameView copy = f;
        c->processFrameRecordingPeaks (copy);
    }
}

void SerialNode::DynamicSerialProcessor::processFrameMono (float* data) const
{
    FrameView f{ data, 1 };
    processFrame (f);
}

void SerialNode::DynamicSerialProcessor::processFrameStereo (float* data) const
{
    // The pointer must lead to two adjacent floats, one for each channel; the mono version needs
    // just one.
    FrameView f{ data, 2 };
    processFrame (f);
}

void SerialNode::DynamicSerialProcessor::handleVezuEvent (vezu::VezuEvent& e) const
{
    // All children get the same event object, so a change one of them makes is seen by those after
    // it.
    for (auto* c : parent->getChildNodes())
        c->handleVezuEvent (e);
}

void SerialNode::DynamicSerialProcessor::reset() const
{
    parent->resetChildren();
}

//==============================================================================
SerialNode::SerialNode (DspNetwork* network, juce::ValueTree d) : NodeBase (network, d)
{
    isVertical.initialise (this);
}

SerialNode::~SerialNode() = default;

void SerialNode::prepare (PrepareSpecs specs)
{
    // Checked ahead of NodeBase::prepare, so specs with too many channels are refused before the
    // base class sees them.
    checkChannelLimit (specs);
    NodeBase::prepare (specs);
    prepareContainer (specs);
}

bool SerialNode::forEach (const std::function<bool (juce::WeakReference<NodeBase>)>& f)
{
    return forEachInContainer (f);
}

juce::var SerialNode::addModulationConnection (juce::var source, Parameter* target)
{
    return addMacroConnection (source, target);
}

juce::Rectangle<int> SerialNode::getExtraComponentBounds() const
{
    if (!isLockedContainer())
        return {};

    // getDefaultNodeBounds builds on this size: a locked container without parameters or a
    // modulation node becomes 128 + 20 wide and 32 + 44 high, before the display adjustments.
    return getLockedModNode() != nullptr ? juce::Rectangle<int> (0, 0, 256, 70) : juce::Rectangle<int> (0, 0, 128, 32);
}

juce::Rectangle<int> SerialNode::getPositionInCanvas (juce::Point<int> topLeft) const
{
    // A locked container takes the box of a plain node; otherwise the box is measured around its
    // children.
    if (isLockedContainer())
        return getBoundsToDisplay (getDefaultNodeBounds (*this, topLeft));

    return getContainerPositionInCanvas (topLeft, isVertical.getValue());
}

//==============================================================================
ParallelNode::ParallelNode (DspNetwork* network, juce::ValueTree d) : NodeBase (network, d) {}

ParallelNode::~ParallelNode() = default;

void ParallelNode::prepare (PrepareSpecs specs)
{
    checkChannelLimit (specs);
    NodeBase::prepare (specs);
    prepareContainer (specs);
}

bool ParallelNode::forEach (const std::function<bool (juce::WeakReference<NodeBase>)>& f)
{
    return forEachInContainer (f);
}

juce::var ParallelNode::addModulationConnection (juce::var source, Parameter* target)
{
    return addMacroConnection (source, target);
}

juce::Rectangle<int> ParallelNode::getPositionInCanvas (juce::Point<int> topLeft) const
{
    // Also when locked: the container's placement rule boxes a locked container like a plain
    // node, but its editor rule (and the graph editor's) shows every parallel container with
    // its children, which a box of a node's size would cut off. The editor's rule holds here.
    return getContainerPositionInCanvas (topLeft, false);
}

//==============================================================================
juce::Rectangle<int> NodeContainer::getContainerPositionInCanvas (juce::Point<int> topLeft, bool vertical) const
{
    constexpr int parameterWidth = 100;
    constexpr int clonesBand = 128;

    const auto* self = asNode();
    const auto tree = self->getValueTree();
    const auto nameWidth = (int) (juce::Font (14.0f).getStringWidthFloat (self->getName()) + 96.0f);
    // The widest of three needs counts: the fixed minimum, the name with its margin, or the
    // toolbar plus 100 for each parameter.
    const auto baseWidth =
        juce::jmax (128, nameWidth, getMacroToolbarWidth() + parameterWidth * self->getNumParameters());
    const auto headerHeight = (bool) tree[PropertyIds::ShowParameters] ? 164 : 58;

    int skipped = 0;
    int w, h;

    if (vertical)
    {
        // Stacks the children: the widest sets the width and the heights add up. With a 58 header,
        // children of 200 x 100 and 300 x 50 give 58 + 110 + 60 + 24 = 252 high and, if the base
        // width is no larger, 320 wide.
        auto widest = baseWidth;
        auto y = 10;
        h = headerHeight;

        for (int i = 0; i < nodes.size(); ++i)
        {
            if (!isChildDisplayed (i))
            {
                ++skipped;
                continue;
            }

            const auto r = nodes[i]->getPositionInCanvas ({ 10, y });
            widest = juce::jmax (widest, r.getWidth());
            y += r.getHeight();
            h += r.getHeight() + 10;
        }

        w = widest + 20;
        h += 24;
    }
    else
    {
        // Sets the children side by side: widths add up and the lowest bottom edge sets the
        // height. The same two children give x = 10 + 210 + 310 = 530 and, below a 58 header, a
        // height of 158 + 34 = 192.
        auto x = 10;
        auto bottom = headerHeight;

        for (int i = 0; i < nodes.size(); ++i)
        {
            if (!isChildDisplayed (i))
            {
                ++skipped;
                continue;
            }

            const auto r = nodes[i]->getPositionInCanvas ({ x, headerHeight });
            x += r.getWidth() + 10;
            bottom = juce::jmax (bottom, r.getBottom());
        }

        w = juce::jmax (baseWidth, x);
        h = bottom + 34;
    }

    // The band where the hidden clones are counted.
    if (skipped > 0 || (!(bool) tree[PropertyIds::ShowClones] && tree.hasProperty (PropertyIds::DisplayedClones)))
    {
        // The band extends the box in the direction in which the children are laid out.
        if (vertical)
            h += clonesBand;
        else
            w += clonesBand;
    }

    // Folding, help margins and the error height are applied to the finished box, which means a
    // folded container drops the size measured above.
    return self->getBoundsToDisplay ({ topLeft.x, topLeft.y, w, h });
}

//==============================================================================
NodeContainer::MacroParameter::MacroParameter (NodeBase* parentNode, const juce::ValueTree& d)
    : Parameter (parentNode, d),
      ConnectionSourceManager (parentNode != nullptr ? parentNode->getRootNetwork() : nullptr,
                               getOrCreateConnectionTree (d, parentNode)),
      holder (new parameter::dynamic_base_holder())
{
    // The holder gets the value first, so the chains built below start from it.
    setDynamicParameter (holder.get());

    // The chain maps with this parameter's range, so a range change builds it again.
    ownRangeListener.keepLastValuePerProperty (true);
    // Runs synchronously, so the chain already uses the new range when the property change
    // returns.
    ownRangeListener.setCallback (
        d, { PropertyIds::MinValue, PropertyIds::MaxValue, PropertyIds::StepSize, PropertyIds::SkewFactor },
        vezu::valuetree::AsyncMode::Synchronously,
        [this] (const juce::Identifier&, const juce::var&) { rebuildConnections(); });

    // Comes last, because a rebuild writes into the holder, which must be in place by then.
    initConnectionSourceListeners();
}

NodeContainer::MacroParameter::~MacroParameter()
{
    // The callback captures this object, so it is cleared before the members it uses are
    // destroyed.
    ownRangeListener.clear();
}

juce::ValueTree NodeContainer::MacroParameter::getOrCreateConnectionTree (juce::ValueTree data, NodeBase* node)
{
    // Works from its arguments alone, as the constructor calls it while this class's own members
    // do not exist yet. A list created here goes through the node's undo manager if there is a
    // node.
    auto t = data.getChildWithName (PropertyIds::Connections);

    if (!t.isValid())
    {
        t = juce::ValueTree (PropertyIds::Connections);
        data.appendChild (t, node != nullptr ? node->getUndoManager() : nullptr);
    }

    return t;
}

juce::ValueTree NodeContainer::MacroParameter::getConnectionTree()
{
    return getOrCreateConnectionTree (getTreeData(), getParentNode());
}

void NodeContainer::MacroParameter::rebuildConnections()
{
    // Only the chain inside the holder is replaced. The holder stays the same object, so the
    // dynamic parameter set in the constructor remains valid.
    holder->setParameter (getParentNode(), createChainFromConnections (getParentNode(), true));
}

} // namespace radedodade
