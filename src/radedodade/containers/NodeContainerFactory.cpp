/*
 * Registers the container node types under their names for a network. One table pairs each name
 * with the function that creates the node; the constructor feeds it to the base factory and the
 * static name list reads the same table, so the two can't drift apart. A new container needs its
 * include and one table entry.
 */
#include "radedodade/containers/NodeContainerFactory.h"

#include "radedodade/containers/BlockSizeNodes.h"
#include "radedodade/containers/ChainNode.h"
#include "radedodade/containers/CloneNode.h"
#include "radedodade/containers/EventContainers.h"
#include "radedodade/containers/OversampleNode.h"
#include "radedodade/containers/RepitchNode.h"
#include "radedodade/containers/SoftBypassNode.h"
#include "radedodade/containers/SplitNode.h"
#include "radedodade/core/DspNetwork.h"

namespace radedodade
{

namespace
{

// Each instance is an ordinary function, which lets the table store constructors of different
// classes under one signature. The node comes from a bare new, so whoever calls this takes it
// over.
template <typename T> NodeBase* create (DspNetwork* n, juce::ValueTree d)
{
    return new T (n, d);
}

struct Entry
{
    juce::String name;
    NodeFactory::CreateFunction create;
};

// Puts the number between the two texts: "fix", 8 and "_block" give "fix8_block".
juce::String numbered (const char* prefix, int number, const char* suffix)
{
    return juce::String (prefix) + juce::String (number) + suffix;
}

// Built anew on every call, in the order the names are later listed. The number in a name and the
// template argument beside it are written separately, so a change to one must be made to the
// other: "oversample4x" has to stay with OversampleNode<4>.
std::vector<Entry> getEntries()
{
    std::vector<Entry> e;

    e.push_back ({ "chain", create<ChainNode> });
    e.push_back ({ "split", create<SplitNode> });
    e.push_back ({ "multi", create<MultiChannelNode> });
    e.push_back ({ "modchain", create<ModulationChainNode> });
    e.push_back ({ "midichain", create<MidiChainNode> });

    e.push_back ({ numbered ("frame", 1, "_block"), create<SingleSampleBlock<1>> });
    e.push_back ({ numbered ("frame", 2, "_block"), create<SingleSampleBlock<2>> });

    e.push_back ({ "framex_block", create<SingleSampleBlockX> });

    e.push_back ({ numbered ("oversample", 2, "x"), create<OversampleNode<2>> });
    e.push_back ({ numbered ("oversample", 4, "x"), create<OversampleNode<4>> });
    e.push_back ({ numbered ("oversample", 8, "x"), create<OversampleNode<8>> });
    e.push_back ({ numbered ("oversample", 16, "x"), create<OversampleNode<16>> });
    // The name without a number goes with the template argument -1, unlike the fixed factors
    // above.
    e.push_back ({ "oversample", create<OversampleNode<-1>> });

    e.push_back ({ numbered ("fix", 8, "_block"), create<FixedBlockNode<8>> });
    e.push_back ({ numbered ("fix", 16, "_block"), create<FixedBlockNode<16>> });
    e.push_back ({ numbered ("fix", 32, "_block"), create<FixedBlockNode<32>> });
    e.push_back ({ numbered ("fix", 64, "_block"), create<FixedBlockNode<64>> });
    e.push_back ({ numbered ("fix", 128, "_block"), create<FixedBlockNode<128>> });
    e.push_back ({ numbered ("fix", 256, "_block"), create<FixedBlockNode<256>> });
    e.push_back ({ "fix_blockx", create<FixedBlockXNode> });
    e.push_back ({ "dynamic_blocksize", create<DynamicBlockSizeNode> });
    e.push_back ({ "offline", create<OfflineChainNode> });
    e.push_back ({ "repitch", create<RepitchNode> });
    e.push_back ({ "clone", create<CloneNode> });
    e.push_back ({ "no_midi", create<NoMidiChainNode> });
    e.push_back ({ "soft_bypass", create<SoftBypassNode> });
    e.push_back ({ "sidechain", create<SidechainNode> });
    e.push_back ({ "branch", create<BranchNode> });

    return e;
}

} // namespace

// Hands over just the creation function and the name, so the temporary table may go once the loop
// ends.
NodeContainerFactory::NodeContainerFactory (DspNetwork* network) : NodeFactory (network)
{
    for (auto& e : getEntries())
        Items::add (monoNodes, { e.create, juce::Identifier (e.name) });
}

juce::Identifier NodeContainerFactory::getId() const
{
    // Made once, on the first call, and shared by all factories of this class; later calls copy
    // it.
    static const juce::Identifier id ("container");
    return id;
}

// Static, so the names can be read without a network or a factory; no node is created for it.
juce::StringArray NodeContainerFactory::getTypeNames()
{
    juce::StringArray names;

    for (auto& e : getEntries())
        names.add (e.name);

    return names;
}

} // namespace radedodade
