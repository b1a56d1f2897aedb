// Writes node trees into a network's description step by step: nodes added by factory path
// under a parent, the live nodes created for them, and their parameters, properties, colours,
// comments, folding and connections set, all without undo. For code that assembles prepared
// node structures; message thread.

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/ParameterRange.h"

#include <utility>
#include <vector>

namespace radedodade
{

class NetworkTreeBuilder
{
public:
    /** Trees are addressed by index: 0 is startTree (whose "Parameters" take the parameters of
        addParameter), each addNode appends one. An index outside gives an invalid tree. */
    NetworkTreeBuilder (DspNetwork& network, const juce::ValueTree& startTree);

    /** A "Node" of the path under the tree at parentIndex, with the requested id made unique
        against the network and every id handed out here. Its index. */
    int addNode (int parentIndex, const juce::String& factoryPath, const juce::String& requestedId);

    /** The network's node for the tree (containers are left alone); a node built here that is
        not in the signal path leaves the network's node list again. */
    void createNodeIfMissing (int index);

    void setFolded (std::vector<int> indexes);
    void setComment (std::vector<int> indexes, const juce::String& text);
    void setNodeColour (std::vector<int> indexes, juce::uint32 colour);

    /** Value i goes to parameter id i (0.0 past the end of the values); missing parameters are
        skipped. The nodes are created first. */
    void setParameterValues (std::vector<int> indexes, const juce::StringArray& parameterIds,
                             const juce::Array<double>& values);

    /** Sets each node property, appending the ones the node does not have. */
    void setProperties (std::vector<int> indexes,
                        const std::vector<std::pair<juce::Identifier, juce::var>>& properties);

    /** A record from the source's targetListId child ("ModulationTargets", else the
        "Connections" of switch target outputIndex of that child) to parameter parameterIndex of
        the target, which becomes automated; -1 connects the target's bypass. False, with nothing
        written, when the list, the output or the parameter does not exist. */
    bool connect (int sourceIndex, const juce::Identifier& targetListId, int outputIndex, int targetIndex,
                  int parameterIndex);

    /** The source's "Connection" node property (added when missing) names the receivers' ids
        joined by ";". The source node is created first. */
    bool setCableConnections (int sourceIndex, std::vector<int> receiverIndexes);

    /** A root parameter with the range; the root shows its parameters. */
    void addParameter (const juce::String& name, const ParameterRange& range);

    juce::ValueTree getTree (int index) const;
    const juce::StringArray& getUsedIds() const noexcept { return usedIds; }

private:
    juce::String getUniqueId (const juce::String& requested);

    juce::WeakReference<DspNetwork> network;
    juce::StringArray usedIds;
    juce::Array<juce::ValueTree> nodeTrees;
};

} // namespace radedodade
