/*
 * Assembles node structures directly in ValueTrees and addresses them by index, so a node must be
 * added before later calls can refer to it. Trees are shared handles, so a write through an index
 * changes the network's own description once the tree hangs in it. Calls that set parameters,
 * properties or connections first have the live node built, while folding, comments and colours
 * touch the tree alone. The network is held weakly: when it is gone, trees can still be edited but
 * no node is built.
 */
#include "radedodade/core/NetworkTreeBuilder.h"

namespace radedodade
{

NetworkTreeBuilder::NetworkTreeBuilder (DspNetwork& n, const juce::ValueTree& startTree) : network (&n)
{
    nodeTrees.add (startTree);
}

juce::ValueTree NetworkTreeBuilder::getTree (int index) const
{
    return juce::isPositiveAndBelow (index, nodeTrees.size()) ? nodeTrees.getReference (index) : juce::ValueTree();
}

// Keeps a free id as it is, else counts up from its trailing number: with "osc" taken the search
// starts at "osc1", with "osc3" taken at "osc4". A trailing number of 0 counts as none, so a taken
// "osc0" continues with "osc01".
juce::String NetworkTreeBuilder::getUniqueId (const juce::String& requested)
{
    auto* n = network.get();

    // An id handed out here counts as taken although its node may not exist yet. The network's
    // own id search (getNonExistentId, as the network core's own description names it; its
    // summary calls it getUniqueId and has it record every id) returns an id unchanged when no
    // node has it yet, so two requests for one free id would get the same id: the builder keeps
    // its own search with the same numbering.
    const auto taken = [&] (const juce::String& id)
    { return usedIds.contains (id) || (n != nullptr && n->getNodeWithId (id) != nullptr); };

    auto id = requested;

    if (taken (id))
    {
        const auto digits = requested.getTrailingIntValue();
        const auto base =
            digits != 0 ? requested.upToLastOccurrenceOf (juce::String (digits), false, false) : requested;

        // The condition assigns each candidate to id before testing it, so the loop body stays
        // empty and id holds the first free name when the loop ends.
        for (int i = digits + 1; taken (id = base + juce::String (i)); ++i)
        {
        }
    }

    usedIds.add (id);
    return id;
}

// The id and path are set before the tree is attached, so listeners of the parent get a node that
// already has both. With an invalid parent index the tree stays detached but still receives an
// index. The first call returns 1, as 0 is the start tree.
int NetworkTreeBuilder::addNode (int parentIndex, const juce::String& factoryPath, const juce::String& requestedId)
{
    juce::ValueTree t (PropertyIds::Node);
    t.setProperty (PropertyIds::ID, getUniqueId (requestedId), nullptr);
    t.setProperty (PropertyIds::FactoryPath, factoryPath, nullptr);

    if (auto parent = getTree (parentIndex); parent.isValid())
        parent.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (t, nullptr);

    nodeTrees.add (t);
    return nodeTrees.size() - 1;
}

// Does nothing when the network is gone, the index is invalid, the path starts with "container" or
// the network already has a node for this tree. That makes it cheap to call before each edit and
// harmless to repeat.
void NetworkTreeBuilder::createNodeIfMissing (int index)
{
    auto* n = network.get();
    const auto t = getTree (index);

    if (n == nullptr || !t.isValid() || t[PropertyIds::FactoryPath].toString().startsWith ("container"))
        return;

    if (n->getNodeForValueTree (t, true) != nullptr)
        return;

    // The node is built with the network's own polyphony. If no node comes back, there is nothing
    // to take out of the list and the tree stays as it is.
    if (n->buildNodeFromTree (n->isPolyphonic(), t, false) != nullptr)
        n->deleteIfUnused (t[PropertyIds::ID].toString());
}

void NetworkTreeBuilder::setFolded (std::vector<int> indexes)
{
    for (auto i : indexes)
        if (auto t = getTree (i); t.isValid())
            t.setProperty (PropertyIds::Folded, true, nullptr);
}

void NetworkTreeBuilder::setComment (std::vector<int> indexes, const juce::String& text)
{
    for (auto i : indexes)
        if (auto t = getTree (i); t.isValid())
            t.setProperty (PropertyIds::Comment, text, nullptr);
}

void NetworkTreeBuilder::setNodeColour (std::vector<int> indexes, juce::uint32 colour)
{
    // The cast to a signed 64-bit value keeps colours with a high alpha positive: 0xFFFF0000 is
    // stored as 4294901760, where a 32-bit int would turn negative.
    for (auto i : indexes)
        if (auto t = getTree (i); t.isValid())
            t.setProperty (PropertyIds::NodeColour, (juce::int64) colour, nullptr);
}

void NetworkTreeBuilder::setParameterValues (std::vector<int> indexes, const juce::StringArray& parameterIds,
                                             const juce::Array<double>& values)
{
    for (auto i : indexes)
    {
        // Must come before the lookup below, so that parameters written to the tree while the node
        // is built are found. A container is not built here, so its parameters have to be in the
        // tree already.
        createNodeIfMissing (i);
        const auto parameters = getTree (i).getChildWithName (PropertyIds::Parameters);

        for (int k = 0; k < parameterIds.size(); ++k)
            if (auto p = parameters.getChildWithProperty (PropertyIds::ID, parameterIds[k]); p.isValid())
                p.setProperty (PropertyIds::Value, values[k], nullptr);
    }
}

void NetworkTreeBuilder::setProperties (std::vector<int> indexes,
                                        const std::vector<std::pair<juce::Identifier, juce::var>>& properties)
{
    for (auto i : indexes)
    {
        createNodeIfMissing (i);
        auto t = getTree (i);

        if (!t.isValid())
            continue;

        auto list = t.getOrCreateChildWithName (PropertyIds::Properties, nullptr);

        for (const auto& [id, value] : properties)
        {
            // Node properties are child trees with an ID and a Value, not attributes of the node
            // tree, so an existing one is searched by its ID to avoid a second entry with the same
            // name.
            auto p = list.getChildWithProperty (PropertyIds::ID, id.toString());

            if (!p.isValid())
            {
                p = juce::ValueTree (PropertyIds::Property);
                p.setProperty (PropertyIds::ID, id.toString(), nullptr);
                list.appendChild (p, nullptr);
            }

            p.setProperty (PropertyIds::Value, value, nullptr);
        }
    }
}

bool NetworkTreeBuilder::connect (int sourceIndex, const juce::Identifier& targetListId, int outputIndex,
                                  int targetIndex, int parameterIndex)
{
    createNodeIfMissing (sourceIndex);
    createNodeIfMissing (targetIndex);

    // For ModulationTargets the list itself takes the record and outputIndex is ignored. For
    // another list, outputIndex picks the child whose Connections take it; an index outside yields
    // an invalid tree, which the check below turns into false.
    auto destination = getTree (sourceIndex).getChildWithName (targetListId);

    if (targetListId != PropertyIds::ModulationTargets)
        destination = destination.getChild (outputIndex).getOrCreateChildWithName (PropertyIds::Connections, nullptr);

    const auto target = getTree (targetIndex);
    auto p = target.getChildWithName (PropertyIds::Parameters).getChild (parameterIndex);

    // A list, an output or a parameter that is not there: no record.
    if (!destination.isValid() || !target.isValid() || (parameterIndex != -1 && !p.isValid()))
        return false;

    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, target[PropertyIds::ID], nullptr);

    // Bypass is no entry of the Parameters list, so its record carries the fixed id "Bypassed" and
    // no parameter is marked as automated.
    if (parameterIndex == -1)
    {
        c.setProperty (PropertyIds::ParameterId, PropertyIds::Bypassed.toString(), nullptr);
    }
    else
    {
        c.setProperty (PropertyIds::ParameterId, p[PropertyIds::ID], nullptr);
        p.setProperty (PropertyIds::Automated, true, nullptr);
    }

    destination.appendChild (c, nullptr);
    return true;
}

// Replaces the whole receiver list instead of adding to it: receivers "a" and "b" store "a;b", and
// an empty vector stores an empty text over the earlier ids.
bool NetworkTreeBuilder::setCableConnections (int sourceIndex, std::vector<int> receiverIndexes)
{
    juce::StringArray ids;

    for (auto i : receiverIndexes)
        ids.add (getTree (i)[PropertyIds::ID].toString());

    // A source that cannot exist answers false: true would report a connection nobody stored.
    if (!getTree (sourceIndex).isValid())
        return false;

    // Written also when the source lists no "Connection" yet, so the cables are never dropped.
    setProperties ({ sourceIndex }, { { PropertyIds::Connection, ids.joinIntoString (";") } });
    return true;
}

// The range and name are written while the parameter is still detached, so listeners on the root
// receive it complete, in one child-added call.
void NetworkTreeBuilder::addParameter (const juce::String& name, const ParameterRange& range)
{
    auto rootTree = getTree (0);
    juce::ValueTree p (PropertyIds::Parameter);
    rootTree.setProperty (PropertyIds::ShowParameters, true, nullptr);
    writeRangeToTree (p, range, nullptr, RangeIdSet::RadedodadeIds);
    p.setProperty (PropertyIds::ID, name, nullptr);
    rootTree.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
}

} // namespace radedodade
