/*
 * Holds several copies of one node tree and runs the first few of them, in series on the block or
 * side by side with their outputs summed. Parameter callbacks store the clone count and split mode
 * that processing reads. A listener on the child tree keeps the copies alike: an edit inside one
 * clone is repeated at the same place in the others, with guards that stop those writes from being
 * mirrored again. Changes of the clone list are checked for equal structure and announced at once,
 * or later when the node objects still have to catch up with the tree.
 */
#include "radedodade/containers/CloneNode.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"

#include <cmath>

namespace radedodade
{

namespace
{

using NetworkWriteLock = NodeContainer::ScopedNetworkWriteLock;

// Mirroring is limited to these properties. A node's ID is not among them and must not be, as
// nodes are looked up by it and each clone needs its own.
const juce::Identifier mirroredPropertyIds[] = { PropertyIds::Automated,      PropertyIds::Bypassed,
                                                 PropertyIds::NodeColour,     PropertyIds::Folded,
                                                 PropertyIds::ShowParameters, PropertyIds::IsVertical,
                                                 PropertyIds::Comment,        PropertyIds::Frozen,
                                                 PropertyIds::Index,          PropertyIds::EmbeddedData };

const juce::Identifier propertyValueId ("Value");

bool isMirrored (const juce::Identifier& id)
{
    for (auto& i : mirroredPropertyIds)
        if (i == id)
            return true;

    return false;
}

// Asked only in the Parallel and Copy modes: a block of 5 channels passes unchanged there, while
// Serial hands it to the clones as it is.
bool isSupportedChannelCount (int numChannels)
{
    switch (numChannels)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 16:
        return true;
    default:
        return false;
    }
}

/** Equal when the factory paths match and the "Nodes" children match pairwise, recursively. */
bool haveEqualStructure (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a[PropertyIds::FactoryPath].toString() != b[PropertyIds::FactoryPath].toString())
        return false;

    // A missing "Nodes" child gives an invalid tree with no children, so it compares equal to an
    // empty list. IDs are not compared, since they differ between clones.
    const auto na = a.getChildWithName (PropertyIds::Nodes);
    const auto nb = b.getChildWithName (PropertyIds::Nodes);

    if (na.getNumChildren() != nb.getNumChildren())
        return false;

    for (int i = 0; i < na.getNumChildren(); ++i)
        if (!haveEqualStructure (na.getChild (i), nb.getChild (i)))
            return false;

    return true;
}

/** The clone (a child of nodesTree) the tree lies in and the child indexes from that clone down
    to the tree; -1 outside every clone. */
int findPlaceInClone (const juce::ValueTree& nodesTree, juce::ValueTree t, juce::Array<int>& path)
{
    path.clearQuick();

    // Walks from the tree up to the clone, so the indexes are gathered backwards and then
    // reversed. For child 2 of the "Nodes" tree that is child 1 of clone 3, the path collects 2,
    // 1, becomes 1, 2, and the result is 3. A clone itself gives an empty path. On -1 the path may
    // hold leftovers and must not be used.
    while (t.isValid())
    {
        auto parent = t.getParent();

        if (!parent.isValid())
            return -1;

        if (parent == nodesTree)
        {
            std::reverse (path.begin(), path.end());
            return nodesTree.indexOf (t);
        }

        path.add (parent.indexOf (t));
        t = parent;
    }

    return -1;
}

// Finds the counterpart of a tree in another clone from the path of findPlaceInClone. An index
// past the end gives an invalid tree, so callers have to check the result; an empty path returns
// the start tree itself.
juce::ValueTree followPath (juce::ValueTree t, const juce::Array<int>& path)
{
    for (auto i : path)
    {
        if (!t.isValid())
            return {};

        t = t.getChild (i);
    }

    return t;
}

void collectNodeIds (const juce::ValueTree& t, juce::StringArray& ids)
{
    if (t.getType() == PropertyIds::Node)
        ids.add (t[PropertyIds::ID].toString());

    // Nested containers are followed through their own "Nodes" trees, so the ids of a whole clone
    // are gathered, parents before children.
    for (auto c : t.getChildWithName (PropertyIds::Nodes))
        collectNodeIds (c, ids);
}

} // namespace

//==============================================================================
// One listener for the whole "Nodes" tree: clone list and structure changes, the watched
// properties and the connection records anywhere inside the clones.
class CloneNode::CloneTreeListener : private juce::ValueTree::Listener
{
public:
    CloneTreeListener (CloneNode& o, juce::ValueTree t) : owner (o), nodesTree (t) { nodesTree.addListener (this); }
    ~CloneTreeListener() override { nodesTree.removeListener (this); }

private:
    static bool isConnectionList (const juce::ValueTree& t)
    {
        return t.getType() == PropertyIds::Connections || t.getType() == PropertyIds::ModulationTargets;
    }

    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
    {
        owner.mirrorProperty (t, id);
    }

    // A parent of type "Nodes" that is not the container's own list belongs to a container nested
    // in a clone: the structure changed, but not the number of clones.
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        if (parent == nodesTree || parent.getType() == PropertyIds::Nodes)
            owner.cloneListChanged (parent == nodesTree, ListChange::added);
        else if (isConnectionList (parent))
            owner.mirrorConnection (parent, child, -1, true);
    }

    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override
    {
        if (parent == nodesTree || parent.getType() == PropertyIds::Nodes)
            owner.cloneListChanged (parent == nodesTree, ListChange::removed);
        else if (isConnectionList (parent))
            owner.mirrorConnection (parent, child, index, false);
    }

    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override
    {
        if (parent == nodesTree || parent.getType() == PropertyIds::Nodes)
            owner.cloneListChanged (parent == nodesTree, ListChange::moved);
    }

    CloneNode& owner;
    // Kept as a member because a listener is registered with this particular ValueTree object; it
    // would hear nothing more once that object was gone, even though the shared data lives on.
    juce::ValueTree nodesTree;
};

//==============================================================================
NodeContainer::ToolbarFactory CloneNode::optionsFactory;

CloneNode::CloneNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    if (!d.hasProperty (PropertyIds::ShowClones))
        d.setProperty (PropertyIds::ShowClones, true, nullptr);

    showClones.referTo (d, PropertyIds::ShowClones, nullptr, true);

    // Done before the tree listener exists, so the first clone is not reported as a change of the
    // clone list.
    if (getNodeTree().getNumChildren() == 0)
        createFirstClone();

    initListeners();

    treeListener = std::make_unique<CloneTreeListener> (*this, getNodeTree());
    displayListener.keepLastValuePerProperty (true); // a count of 1 equals a shown flag
    displayListener.setCallback (d, { PropertyIds::DisplayedClones, PropertyIds::ShowClones },
                                 vezu::valuetree::AsyncMode::Synchronously,
                                 [this] (const juce::Identifier&, const juce::var&) { updateDisplayedClones(); });

    validateClones();

    // The upper end of the range follows the clones that are present and stays at 1 for an empty
    // container.
    if (auto p = getParameterTree().getChildWithProperty (PropertyIds::ID, "NumClones"); p.isValid())
        p.setProperty (PropertyIds::MaxValue, juce::jmax (1, getNodeTree().getNumChildren()), nullptr);
}

CloneNode::~CloneNode()
{
    // Everything that can call back into this object is stopped first, while the members those
    // callbacks use still exist.
    displayListener.stopListening();
    treeListener = nullptr;
    cloneChangeBroadcaster.removeAllListeners();
}

void CloneNode::createFirstClone()
{
    auto* network = getRootNetwork();

    if (network == nullptr)
        return;

    juce::StringArray used;
    const auto id = network->getNonExistentId (getId() + "_child", used);

    juce::ValueTree t (PropertyIds::Node);
    t.setProperty (PropertyIds::ID, id, nullptr);
    t.setProperty (PropertyIds::FactoryPath, "container.chain", nullptr);
    t.setProperty (PropertyIds::NodeColour, (juce::int64) 0xff949494, nullptr);

    // The tree is added only after its node could be built. If that fails, the container simply
    // stays empty.
    if (network->buildNodeFromTree (network->isPolyphonic(), t, false) != nullptr)
        getNodeTree().appendChild (t, nullptr);
}

ParameterDataList CloneNode::createInternalParameterList()
{
    ParameterData n ("NumClones", ParameterRange (1.0, 16.0, 1.0));
    n.info.defaultValue = 1.0f;
    n.callback.referTo (this, setNumClonesParameter);

    ParameterData s ("SplitSignal");
    s.setValueNames ({ "Serial", "Parallel", "Copy" });
    // The default 2 is the index of "Copy" in the list of value names.
    s.info.defaultValue = 2.0f;
    s.callback.referTo (this, setSplitSignal);

    return { n, s };
}

//==============================================================================
void CloneNode::setNumClonesParameter (void* o, double v)
{
    auto& self = *static_cast<CloneNode*> (o);

    // Kept in the int range (a connection may send anything); NaN counts as none.
    v = std::isnan (v) ? 0.0 : juce::jlimit (-1.0, 1.0e6, v);
    // The wanted count is stored as received, even when fewer clones exist, so that
    // childrenChanged can apply it again to a longer list.
    self.numClonesValue.store (v, std::memory_order_relaxed);
    self.applyNumClones (v);
}

void CloneNode::applyNumClones (double v)
{
    // The bypass of a clone belongs to the count: only changes are set, so a clone kind that
    // prepares again on a bypass change is not touched by an unchanged count.
    for (int i = 0; i < nodes.size(); ++i)
    {
        auto* c = nodes.getObjectPointerUnchecked (i);
        const auto shouldBeBypassed = (double) i >= v;

        if (c->isBypassed() != shouldBeBypassed)
            c->setBypassed (shouldBeBypassed);
    }

    if (nodes.isEmpty())
        return;

    // With 5 clones, a count of 3 leaves 0 to 2 active, bypasses 3 and 4, and passes 3 on. A count
    // of 8 passes 5 on. A count of 0 bypasses all of them, yet 1 is passed on, so the number never
    // drops below one.
    const auto wanted = (int) v;
    cloneData.setNumClones (wanted > 0 ? juce::jmin (nodes.size(), wanted) : 1);
}

void CloneNode::setSplitSignal (void* o, double v)
{
    auto& self = *static_cast<CloneNode*> (o);
    const auto mode = std::isnan (v) ? 0 : (int) juce::jlimit (-1.0, 1.0e6, v);
    self.splitMode.store (mode, std::memory_order_relaxed);

    // The tree is written on the message thread only.
    self.verticalUpdater.request();
}

void CloneNode::updateVerticalLayout()
{
    const auto vertical = getSplitMode() < 1;

    if (isVertical.getValue() != vertical)
        isVertical.setValue (vertical, getUndoManager());
}

void CloneNode::childrenChanged()
{
    applyNumClones (numClonesValue.load (std::memory_order_relaxed));

    // A prepared container prepares again next, which sends the clones' own values: the
    // clone targets hear of the change after that.
    if (cloneChangePending && !(originalSampleRate > 0.0 && originalBlockSize > 0))
        sendCloneChange();
}

// ValueTrees compare by identity and not by content, so this also notices clones that were
// reordered, or replaced by an equal copy, while their number stayed the same.
bool CloneNode::isChildListUpToDate()
{
    auto list = getNodeTree();

    if (list.getNumChildren() != nodes.size())
        return false;

    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.getObjectPointerUnchecked (i)->getValueTree() != list.getChild (i))
            return false;

    return true;
}

void CloneNode::sendCloneChange()
{
    // Cleared before the message goes out: if a listener changes the clone list again, the flag
    // set by that change is kept.
    cloneChangePending = false;
    cloneChangeBroadcaster.sendMessage (juce::sendNotificationSync, this);
}

//==============================================================================
void CloneNode::prepare (PrepareSpecs specs)
{
    SerialNode::prepare (specs);

    // The parent clears its children's errors before it prepares them: the structure is
    // checked again.
    validateClones();

    // Both buffers whatever the mode, so that a mode change never allocates. They only grow.
    const auto size =
        (size_t) juce::jmax (0, getLastSpecs().blockSize) * (size_t) juce::jmax (0, getLastSpecs().numChannels);

    if (workBuffer1.size() < size)
        workBuffer1.assign (size, 0.0f);

    if (workBuffer2.size() < size)
        workBuffer2.assign (size, 0.0f);

    if (cloneChangePending)
        sendCloneChange();
}

void CloneNode::process (ProcessDataDyn& d)
{
    // Bypassing the container leaves the first clone running directly on the block, whatever the
    // split mode, and skips the rest.
    if (isBypassed())
    {
        if (!nodes.isEmpty())
            nodes.getObjectPointerUnchecked (0)->processRecordingPeaks (d);

        return;
    }

    const auto numInUse = getNumClonesInUse();
    const auto mode = getSplitMode();

    if (mode == Serial)
    {
        // Every clone works in place on the output of the one before it.
        for (int i = 0; i < numInUse; ++i)
            nodes.getObjectPointerUnchecked (i)->processRecordingPeaks (d);

        return;
    }

    // The parameter callback also lets through numbers that are none of the modes; the block then
    // passes unchanged.
    if (mode != Parallel && mode != Copy)
        return;

    const auto numChannels = d.numChannels;
    const auto numSamples = d.numSamples;
    const auto total = (size_t) numChannels * (size_t) juce::jmax (0, numSamples);

    // More channels or samples than prepared for would not fit the work buffers.
    if (!isSupportedChannelCount (numChannels) || numSamples <= 0 || numChannels > getLastSpecs().numChannels ||
        numSamples > getLastSpecs().blockSize || total > workBuffer1.size() || total > workBuffer2.size())
        return;

    float* work[maxChannels] = {};

    // The channels lie end to end at the length of this block, not of the prepared one: with 2
    // channels of 256 samples the second starts at 256. This lets the loop below clear or copy all
    // channels as one run of total samples.
    for (int c = 0; c < numChannels; ++c)
        work[c] = workBuffer1.data() + c * numSamples;

    ProcessDataDyn wd = d;
    wd.channels = work;

    if (mode == Copy)
    {
        // The input is set aside and the block cleared, because the block collects the sum while
        // each clone still needs the untouched input.
        for (int c = 0; c < numChannels; ++c)
        {
            juce::FloatVectorOperations::copy (workBuffer2.data() + c * numSamples, d.channels[c], numSamples);
            juce::FloatVectorOperations::clear (d.channels[c], numSamples);
        }
    }

    // The work buffer is filled anew for each clone, as the one before has overwritten it. With
    // three clones that halve their input, a sample of 1.0 becomes 1.5 in Copy mode. In Parallel
    // mode the clones get silence and their output is added to the signal, so the sample stays
    // 1.0.
    for (int i = 0; i < numInUse; ++i)
    {
        if (mode == Parallel)
            juce::FloatVectorOperations::clear (workBuffer1.data(), (int) total);
        else
            juce::FloatVectorOperations::copy (workBuffer1.data(), workBuffer2.data(), (int) total);

        nodes.getObjectPointerUnchecked (i)->processRecordingPeaks (wd);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::add (d.channels[c], work[c], numSamples);
    }
}

void CloneNode::handleVezuEvent (vezu::VezuEvent& e)
{
    const auto numInUse = getNumClonesInUse();

    // The clones in use receive the same event object in turn, and also do so while the container
    // is bypassed.
    for (int i = 0; i < numInUse; ++i)
        nodes.getObjectPointerUnchecked (i)->handleVezuEvent (e);
}

void CloneNode::reset()
{
    const auto numInUse = getNumClonesInUse();

    for (int i = 0; i < numInUse; ++i)
        nodes.getObjectPointerUnchecked (i)->reset();
}

//==============================================================================
void CloneNode::cloneListChanged (bool ownList, ListChange change)
{
    validateClones();

    // Announced at once if the node objects already match the tree. Otherwise the message waits
    // for childrenChanged or prepare, so that listeners do not meet a node list that lags behind.
    if (!ownList || isChildListUpToDate())
        sendCloneChange();
    else
        cloneChangePending = true;

    const auto numChildren = getNodeTree().getNumChildren();

    // Only an added or removed clone moves "NumClones": a node added inside a clone leaves the
    // clone count as it was, and following it would switch the last clone on whenever all but
    // one run.
    if (ownList)
    {
        if (auto* p = getParameterFromName ("NumClones"))
        {
            auto tree = p->getTreeData();
            tree.setProperty (PropertyIds::MaxValue, juce::jmax (1, numChildren), getUndoManager());

            const auto value = (double) tree[PropertyIds::Value];

            // The value follows only if all clones were running before the change. When a fourth
            // clone joins three, a value of 3 becomes 4 but a value of 2 stays. When one of four
            // is removed, 4 becomes 3. A reordering never changes it.
            if ((change == ListChange::added && value == numChildren - 1) ||
                (change == ListChange::removed && value == numChildren + 1))
                p->setValueProperty (numChildren);
        }
    }

    updateDisplayedClones();
}

void CloneNode::validateClones()
{
    auto* network = getRootNetwork();

    if (network == nullptr)
        return;

    auto& errors = network->getErrorHandler();
    // The old errors are dropped first, so the check can be repeated after any change and reports
    // only the present state.
    errors.removeError (this, Error::CloneMismatch);

    auto list = getNodeTree();

    if (list.getNumChildren() == 0)
        return;

    const auto first = list.getChild (0);

    if (!first[PropertyIds::FactoryPath].toString().startsWith ("container."))
        errors.addError (this, Error{ Error::CloneMismatch, 0, 0 }, "clone root element must be a container");

    // The first clone is the reference for all others, so a mismatch in the first itself shows up
    // as an error for each of the rest.
    for (int i = 1; i < list.getNumChildren(); ++i)
        if (!haveEqualStructure (first, list.getChild (i)))
            errors.addError (this, Error{ Error::CloneMismatch, 0, 0 }, "clone doesn't match");
}

//==============================================================================
void CloneNode::updateDisplayedClones()
{
    displayedClones.clear();

    auto text = data[PropertyIds::DisplayedClones].toString().replace (";", ",");

    // Ranges end at the last clone before they are walked: "1-2000000000" sets a few bits.
    const auto limit = getNodeTree().getNumChildren();

    for (auto entry : juce::StringArray::fromTokens (text, ",", ""))
    {
        if (entry.trim().isEmpty())
            continue;

        if (entry.contains ("-"))
        {
            // The text counts from 1 and the bits from 0: with 4 clones, "1,3-9" sets the bits 0,
            // 2 and 3. A range without a second number, or one that runs backwards, sets nothing.
            auto bounds = juce::StringArray::fromTokens (entry, "-", "");
            bounds.trim();
            bounds.removeEmptyStrings();

            const auto a = juce::jmax (1, bounds[0].getIntValue());
            const auto b = juce::jmin (limit, bounds[1].getIntValue());

            for (int i = a; i <= b; ++i)
                displayedClones.setBit (i - 1);
        }
        else if (const auto n = entry.trim().getIntValue(); n > 0 && n <= limit)
        {
            displayedClones.setBit (n - 1);
        }
    }
}

bool CloneNode::shouldShowClone (int index) const
{
    if (showClones.get())
        return true;

    // With no valid entry in the list the first clone is shown, so the view does not become empty.
    if (displayedClones.isZero())
        return index == 0;

    return index >= 0 && displayedClones[index];
}

void CloneNode::setShowClones (bool shouldShow)
{
    // Only the property is written here; displayListener reacts to it synchronously.
    data.setProperty (PropertyIds::ShowClones, shouldShow, getUndoManager());
}

//==============================================================================
CloneNode::CloneTreeList::CloneTreeList (CloneNode& container, const juce::ValueTree& t, bool leaveOutTree)
    : cloneNode (container), tree (t)
{
    auto list = cloneNode.getNodeTree();
    juce::Array<int> inClone;
    const auto cloneIndex = findPlaceInClone (list, tree, inClone);

    // A tree outside the clones leaves both the path and the list of twins empty.
    if (cloneIndex < 0)
        return;

    path.add (cloneIndex);
    path.addArray (inClone);

    for (auto clone : list)
    {
        auto other = followPath (clone, inClone);

        // An entry is added even where a clone has no counterpart, so it may be invalid. Unless
        // the tree itself is left out, the entries line up with the clone indexes.
        if (!(leaveOutTree && other == tree))
            cloneTrees.add (other);
    }
}

void CloneNode::mirrorProperty (juce::ValueTree& changed, const juce::Identifier& id)
{
    // Node properties ("IsVertical" of a container) live in "Property" trees as "Value".
    const auto watched = isMirrored (id) || (id == propertyValueId && changed.getType() == PropertyIds::Property &&
                                             isMirrored (juce::Identifier (changed[PropertyIds::ID].toString())));

    if (!watched || mirroredIds.contains (id))
        return;

    auto list = getNodeTree();

    // A clone's own bypass belongs to "NumClones".
    if (id == PropertyIds::Bypassed && changed.getParent() == list)
        return;

    const CloneTreeList twins (*this, changed, true);

    if (twins.getCloneIndex() < 0)
        return;

    // Each write below calls the listener again before it returns, which would send the twins'
    // changes round in circles. The guard is held per property, so a different property that
    // changes meanwhile is still mirrored.
    mirroredIds.add (id);
    const auto value = changed[id];

    // Twins are found by position alone, so the type is compared to keep the value out of a
    // different kind of tree where the clones do not match.
    for (auto other : twins.cloneTrees)
        if (other.isValid() && other.getType() == changed.getType())
            other.setProperty (id, value, getUndoManager());

    mirroredIds.removeFirstMatchingValue (id);
}

void CloneNode::mirrorConnection (juce::ValueTree& parent, juce::ValueTree& child, int removedIndex, bool wasAdded)
{
    if (mirroringConnection)
        return;

    auto list = getNodeTree();
    juce::Array<int> path;
    const auto cloneIndex = findPlaceInClone (list, parent, path);

    if (cloneIndex < 0)
        return;

    // The additions and removals below come back through the same listener; without the guard each
    // of them would be mirrored once more.
    const juce::ScopedValueSetter<bool> guard (mirroringConnection, true);
    auto* um = getUndoManager();

    if (!wasAdded)
    {
        for (int i = 0; i < list.getNumChildren(); ++i)
        {
            if (i == cloneIndex)
                continue;

            // The record is removed by position, since the twin's record names another node and
            // cannot be found by comparing. This counts on the connection lists of the clones
            // being in the same order.
            if (auto other = followPath (list.getChild (i), path);
                other.isValid() && juce::isPositiveAndBelow (removedIndex, other.getNumChildren()))
                other.removeChild (removedIndex, um);
        }

        return;
    }

    // The record's target node, found at its place in its clone; a target outside every clone
    // has no twin and the record is not mirrored.
    auto* network = getRootNetwork();
    auto* target = network != nullptr ? network->getNodeWithId (child[PropertyIds::NodeId].toString()) : nullptr;

    if (target == nullptr)
        return;

    juce::Array<int> targetPath;

    if (findPlaceInClone (list, target->getValueTree(), targetPath) < 0)
        return;

    for (int i = 0; i < list.getNumChildren(); ++i)
    {
        if (i == cloneIndex)
            continue;

        // The path leads to the twin's connection list and targetPath to the twin of the target
        // node. If clone 0 connects to its node at path 1, 2, the copy in clone 1 is pointed at
        // the node at 1, 2 of clone 1.
        auto other = followPath (list.getChild (i), path);
        auto twin = followPath (list.getChild (i), targetPath);

        if (!other.isValid() || !twin.isValid() || twin.getType() != PropertyIds::Node)
            continue;

        auto copy = child.createCopy();
        copy.setProperty (PropertyIds::NodeId, twin[PropertyIds::ID], nullptr);
        other.appendChild (copy, um);
    }
}

//==============================================================================
int CloneNode::duplicateClones (const juce::String& answer)
{
    // The leading decimal integer ("4 clones" is 4); long digit runs saturate instead of
    // overflowing.
    const auto trimmed = answer.trimStart();
    auto p = trimmed.getCharPointer();
    const auto sign = *p;

    if (sign == '-' || sign == '+')
        ++p;

    juce::int64 value = 0;

    while (p.isDigit())
        value = juce::jmin ((juce::int64) maxClones + 1, value * 10 + (p.getAndAdvance() - '0'));

    // The saturated value still fits an int. A negative number, or text without leading digits,
    // ends up as 1 and makes no clone.
    const auto count = juce::jlimit (1, maxClones, (int) (sign == '-' ? -value : value));
    auto* network = getRootNetwork();
    auto list = getNodeTree();

    if (network == nullptr || list.getNumChildren() == 0 || count < 2)
        return 0;

    const auto first = list.getChild (0);
    auto* um = getUndoManager();
    int made = 0;

    NetworkWriteLock sl (network);

    // The count includes the first clone, so "4 clones" makes three copies, which are added behind
    // whatever the list already holds.
    for (int i = 1; i < count; ++i)
    {
        // A fresh list per copy: the ids of the copies made before are taken by their nodes.
        juce::Array<DspNetwork::IdChange> changes;
        auto copy = network->cloneValueTreeWithNewIds (first, changes, true);

        // A copy whose node cannot be built ends the loop before it is added; those made so far
        // stay and are counted in the result.
        if (network->buildNodeFromTree (network->isPolyphonic(), copy, false) == nullptr)
            break;

        list.appendChild (copy, um);
        ++made;
    }

    return made;
}

void CloneNode::deleteClonesButFirst()
{
    auto* network = getRootNetwork();
    auto* um = getUndoManager();
    data.removeProperty (PropertyIds::DisplayedClones, um);

    auto list = getNodeTree();
    juce::StringArray ids;

    {
        NetworkWriteLock sl (network);

        // Removing from the end keeps the first clone in place. The ids are read before the
        // removal, as they are needed afterwards to find the nodes.
        while (list.getNumChildren() > 1)
        {
            auto last = list.getChild (list.getNumChildren() - 1);
            collectNodeIds (last, ids);
            list.removeChild (last, um);
        }
    }

    if (network == nullptr || ids.isEmpty())
        return;

    juce::WeakReference<DspNetwork> safeNetwork (network);

    // The nodes are deleted in a later message, after the write lock has been released. The ids
    // are captured by value and the network through a weak reference, because the network may be
    // gone by then.
    juce::MessageManager::callAsync (
        [safeNetwork, ids]
        {
            if (auto* n = safeNetwork.get())
                for (auto& id : ids)
                    n->deleteIfUnused (id);
        });
}

} // namespace radedodade
