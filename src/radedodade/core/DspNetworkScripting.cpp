// The network as scripts see it: its script methods, reading it by index, and the read-only
// queries of the graph editor and the routing nodes.

#include "radedodade/core/DspNetwork.h"
#include "runtime/realtime/BlockSplitter.h"

#include "runtime/containers/VariantBuffer.h"

namespace radedodade
{

namespace
{
using V = const juce::var&;

// The downcast is unchecked; it holds because the callbacks that use it are registered by a
// DspNetwork on itself in registerScriptMethods.
DspNetwork* asDspNetworkScripting (vezu::ApiClass* o)
{
    return static_cast<DspNetwork*> (o);
}

NodeBase* asNode (const juce::var& v)
{
    return dynamic_cast<NodeBase*> (v.getObject());
}

juce::String nodeNameOf (const juce::String& path)
{
    return path.contains (".") ? path.fromFirstOccurrenceOf (".", false, false) : path;
}
} // namespace

// Publishes the methods scripts can call. The callbacks capture nothing and get their network
// through the object argument; those without a result return undefined.
void DspNetwork::registerScriptMethods()
{
    addFunction1 ("processBlock",
                  [] (vezu::ApiClass* o, V data) -> juce::var
                  {
                      asDspNetworkScripting (o)->processScriptBuffers (data);
                      return juce::var::undefined();
                  });
    addFunction2 ("prepareToPlay",
                  [] (vezu::ApiClass* o, V sampleRate, V blockSize) -> juce::var
                  {
                      asDspNetworkScripting (o)->prepareToPlay ((double) sampleRate, (double) blockSize);
                      return juce::var::undefined();
                  });
    addFunction2 ("create", [] (vezu::ApiClass* o, V path, V id)
                  { return asDspNetworkScripting (o)->create (path.toString(), id.toString()); });
    addFunction3 ("createAndAdd", [] (vezu::ApiClass* o, V path, V id, V parent)
                  { return asDspNetworkScripting (o)->createAndAdd (path.toString(), id.toString(), parent); });
    addFunction1 ("get",
                  [] (vezu::ApiClass* o, V key)
                  {
                      // The lookup itself doesn't check the parent, as node searches inside the
                      // network use it too, so the check is made here for script calls.
                      asDspNetworkScripting (o)->checkValid();
                      return asDspNetworkScripting (o)->get (key);
                  });
    addFunction1 ("setForwardControlsToParameters",
                  [] (vezu::ApiClass* o, V shouldForward) -> juce::var
                  {
                      asDspNetworkScripting (o)->checkValid();
                      asDspNetworkScripting (o)->setForwardControlsToParameters ((bool) shouldForward);
                      return juce::var::undefined();
                  });
    addFunction1 ("setParameterDataFromJSON",
                  [] (vezu::ApiClass* o, V d) -> juce::var
                  {
                      asDspNetworkScripting (o)->setParameterDataFromJSON (d);
                      return true;
                  });
    addFunction1 ("createTest", [] (vezu::ApiClass*, V) { return juce::var(); });
    addFunction2 ("clear",
                  [] (vezu::ApiClass* o, V removeFromSignalChain, V removeDetached) -> juce::var
                  {
                      asDspNetworkScripting (o)->clear ((bool) removeFromSignalChain, (bool) removeDetached);
                      return juce::var::undefined();
                  });
    addFunction2 ("createFromJSON", [] (vezu::ApiClass* o, V d, V parent)
                  { return asDspNetworkScripting (o)->createFromJSON (d, parent); });
    addFunction0 ("undo", [] (vezu::ApiClass* o) -> juce::var { return asDspNetworkScripting (o)->undo(); });
}

// Throws once the parent holder of a network that was built with one is gone; a network built
// without a holder passes.
void DspNetwork::checkValid() const
{
    if (builtWithHolder && parentHolder.get() == nullptr)
        throw juce::String ("Parent of DSP Network is deleted");
}

// Gives the node called id, or builds a new one. An id already in use returns that node even if
// its factory path differs from path, and the network's own id returns the root.
juce::var DspNetwork::create (const juce::String& path, const juce::String& id)
{
    checkValid();

    if (auto existing = get (id); asNode (existing) != nullptr)
        return existing;

    auto wanted = id;

    if (wanted.isEmpty())
    {
        juce::StringArray used;
        wanted = getNonExistentId (nodeNameOf (path), used);
    }

    // The new tree has no parent, so the node is listed but stays out of the signal path until it
    // is attached, which createAndAdd does through setParentFromScript.
    juce::ValueTree tree (PropertyIds::Node);
    tree.setProperty (PropertyIds::ID, wanted, nullptr);
    tree.setProperty (PropertyIds::FactoryPath, path, nullptr);

    if (auto* n = buildNodeFromTree (polyphonic, tree, false))
        return juce::var (n);

    // A script's null is the void value: an object value holding no object would pass
    // isDefined and fail "=== null", so a script could not tell that nothing was built.
    return {};
}

juce::var DspNetwork::createAndAdd (const juce::String& path, const juce::String& id, const juce::var& parent)
{
    auto wanted = id;

    if (wanted.isEmpty())
    {
        juce::StringArray used;
        // A path without a dot gives an empty name here; create then sees an empty id and picks
        // one from the whole path.
        wanted = getNonExistentId (path.fromFirstOccurrenceOf (".", false, false), used);
    }

    auto result = create (path, wanted);

    // An id already in use makes create return that node, so it is given the new parent instead of
    // a duplicate being built. A failed build is passed on without touching the parent.
    if (auto* n = asNode (result))
        n->setParentFromScript (parent, -1);

    return result;
}

// Creates a node from the object, then its children with that node as parent. One child that fails
// ends the whole build with a void result, while nodes created up to that point stay in the
// network.
juce::var DspNetwork::createFromJSON (const juce::var& d, const juce::var& parent)
{
    // The objects on the way down: an object that holds itself would build nodes without end.
    juce::Array<const juce::DynamicObject*> path;

    std::function<juce::var (const juce::var&, const juce::var&)> build = [&] (const juce::var& object,
                                                                               const juce::var& parentNode) -> juce::var
    {
        auto* o = object.getDynamicObject();

        if (o == nullptr)
            return false;

        // Only the ancestors are in path, so the same object may appear twice side by side;
        // nesting it inside itself is what gets refused.
        if (path.contains (o))
            throw juce::String ("createFromJSON: the node data contains itself");

        auto node = createAndAdd (o->getProperty (PropertyIds::FactoryPath).toString(),
                                  o->getProperty (PropertyIds::ID).toString(), parentNode);

        if (asNode (node) == nullptr)
            return {};

        if (o->hasProperty (PropertyIds::Nodes))
        {
            path.add (o);

            if (auto* children = o->getProperty (PropertyIds::Nodes).getArray())
                for (const auto& c : *children)
                    if (asNode (build (c, node)) == nullptr)
                        return {};

            // The early return above skips this removal, which does no harm: each enclosing level
            // then returns as well and path isn't used again.
            path.removeLast();
        }

        return node;
    };

    return build (d, parent);
}

void DspNetwork::processScriptBuffers (const juce::var& buffers)
{
    checkValid();

    auto* list = buffers.getArray();

    if (list == nullptr)
        return;

    // A length of -1 stands for no buffer seen yet, so an empty first buffer sets it to 0 and a
    // following one of 64 samples still throws.
    int numSamples = -1, numChannels = 0;

    // Every length is checked before anything is processed.
    for (const auto& element : *list)
    {
        if (auto* b = vezu::VariantBuffer::fromVar (element))
        {
            if (numSamples == -1)
                numSamples = b->size();
            else if (b->size() != numSamples)
                throw juce::String ("Buffer mismatch");
        }
    }

    // Nodes hold per-channel state for the channels they were prepared with.
    const auto maxChannels = juce::jmin ((int) scriptChannels.size(), currentSpecs.numChannels);

    // Collects write pointers, so processing changes the script's buffers in place. Buffers beyond
    // maxChannels are left as they are: with 2 prepared channels, a third buffer isn't touched.
    for (const auto& element : *list)
        if (auto* b = vezu::VariantBuffer::fromVar (element); b != nullptr && numChannels < maxChannels)
            scriptChannels[(size_t) numChannels++] = b->getWritePointer();

    if (numSamples <= 0 || numChannels == 0 || !isInitialised() || root == nullptr)
        return;

    auto& lock = getNetworkLock();
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // The lock is tried, not waited for. Without it, processing goes on only if this thread holds
    // the write lock or locking is disabled; otherwise the buffers are left unprocessed.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread() && lock.isEnabled())
        return;

    if (errorHandler.getNumErrors() != 0)
        return;

    // Splits, modulation chains and soft bypasses hold buffers of the prepared block size.
    const auto blockSize = juce::jmax (1, currentSpecs.blockSize);
    std::array<float*, 16> channels{};

    vezu::BlockSplitter::forEachPiece (numSamples, blockSize,
                                       [&] (int start, int n)
                                       {
                                           // The offset is applied to the unchanged pointers in
                                           // scriptChannels, so each piece is counted from the
                                           // beginning of the buffer and offsets don't add up.
                                           for (int c = 0; c < numChannels; ++c)
                                               channels[(size_t) c] = scriptChannels[(size_t) c] + start;

                                           ProcessDataDyn d;
                                           d.channels = channels.data();
                                           d.numChannels = numChannels;
                                           d.numSamples = n;
                                           root->processRecordingPeaks (d);
                                       });
}

bool DspNetwork::undo()
{
    return undoEnabled && undoManager.undo();
}

//==============================================================================
void DspNetwork::assignByIndex (int, const juce::var&)
{
    throw juce::String ("Can't assign to this expression");
}

juce::var DspNetwork::getByIndex (int index) const
{
    if (juce::isPositiveAndBelow (index, nodes.size()))
        return juce::var (nodes.getObjectPointerUnchecked (index));

    // The script's null, as "create" gives for nothing built.
    return {};
}

int DspNetwork::getIndexForKey (const juce::var& key) const
{
    if (key.isString())
    {
        const auto id = key.toString();

        // An id wins over a number: a node called 3 is found before 3 is read as a position. Other
        // text is parsed, so "2" gives 2 and an unknown name such as osc gives 0, the root's place
        // once sortNodeList has run.
        for (int i = 0; i < nodes.size(); ++i)
            if (nodes.getObjectPointerUnchecked (i)->getId() == id)
                return i;

        return id.getIntValue();
    }

    // A number past the int range or no number at all names no position.
    const auto d = (double) key;

    // Casting a double outside the int range is undefined in C++, so such values are filtered
    // first, along with NaN and infinity. Fractions are cut: 2.7 gives 2.
    if (!std::isfinite (d) || d <= (double) std::numeric_limits<int>::min() ||
        d >= (double) std::numeric_limits<int>::max())
        return -1;

    return (int) d;
}

//==============================================================================
juce::Array<juce::WeakReference<NodeBase>> DspNetwork::findNodesWithPath (const NamespacedIdentifier& path,
                                                                          bool includeUnused) const
{
    juce::Array<juce::WeakReference<NodeBase>> list;

    for (auto* n : nodes)
        if (n->getPath() == path && (includeUnused || isInSignalPath (n)))
            list.add (n);

    return list;
}

juce::Array<juce::WeakReference<NodeBase>> DspNetwork::getUnusedNodes() const
{
    juce::Array<juce::WeakReference<NodeBase>> list;

    // Unused here means that the node's own tree has no parent. A node inside a detached container
    // still has one, so only the container is listed.
    for (auto* n : nodes)
        if (!n->getValueTree().getParent().isValid())
            list.add (n);

    return list;
}

juce::StringArray DspNetwork::getUnusedNodeIds() const
{
    juce::StringArray ids;

    for (auto& n : getUnusedNodes())
        ids.add (n->getValueTree()[PropertyIds::ID].toString());

    return ids;
}

juce::StringArray DspNetwork::getUsedNodeIds() const
{
    juce::StringArray ids;

    for (auto* n : nodes)
        if (isInSignalPath (n))
            ids.add (n->getValueTree()[PropertyIds::ID].toString());

    return ids;
}

juce::StringArray DspNetwork::getFactoryIds() const
{
    juce::StringArray ids;

    for (auto& f : factoryList)
        if (f != nullptr && !f->getMonoNodes().items.isEmpty())
            ids.add (f->getId().toString());

    return ids;
}

juce::StringArray DspNetwork::getAllFactoryPaths()
{
    juce::StringArray paths;

    for (auto& f : factoryList)
    {
        if (auto* factory = f.get())
        {
            // Each factory gets this network before its nodes are listed, as in buildNodeFromTree,
            // which is why the method isn't const.
            factory->setNetwork (this);

            for (const auto& item : factory->getMonoNodes().items)
                paths.add (factory->getId().toString() + "." + item.id.toString());
        }
    }

    return paths;
}

juce::Identifier DspNetwork::getRootChildId (int index) const
{
    if (root == nullptr)
        return {};

    // A missing list or an index out of range gives an invalid tree in JUCE, whose ID reads as
    // empty text, so no bounds check is needed; empty text becomes a null Identifier.
    const auto id =
        root->getValueTree().getChildWithName (PropertyIds::Nodes).getChild (index)[PropertyIds::ID].toString();
    return id.isNotEmpty() ? juce::Identifier (id) : juce::Identifier();
}

} // namespace radedodade
