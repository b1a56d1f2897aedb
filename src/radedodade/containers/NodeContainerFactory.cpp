#include "radedodade/containers/NodeContainerFactory.h"

#include "radedodade/containers/ChainNode.h"
#include "radedodade/containers/SoftBypassNode.h"
#include "radedodade/containers/SplitNode.h"
#include "radedodade/core/DspNetwork.h"

namespace radedodade
{

namespace
{

template <typename T> NodeBase* create (DspNetwork* n, juce::ValueTree d)
{
    return new T (n, d);
}

NodeBase* notBuiltYet (DspNetwork*, juce::ValueTree)
{
    return nullptr;
}

struct Entry
{
    juce::String name;
    NodeFactory::CreateFunction create;
};

juce::String numbered (const char* prefix, int number, const char* suffix)
{
    return juce::String (prefix) + juce::String (number) + suffix;
}

std::vector<Entry> getEntries()
{
    std::vector<Entry> e;

    e.push_back ({ "chain", create<ChainNode> });
    e.push_back ({ "split", create<SplitNode> });
    e.push_back ({ "multi", create<MultiChannelNode> });
    e.push_back ({ "modchain", create<ModulationChainNode> });
    e.push_back ({ "midichain", notBuiltYet });

    for (int i : { 1, 2 })
        e.push_back ({ numbered ("frame", i, "_block"), notBuiltYet });

    e.push_back ({ "framex_block", notBuiltYet });

    for (int i : { 2, 4, 8, 16 })
        e.push_back ({ numbered ("oversample", i, "x"), notBuiltYet });

    e.push_back ({ "oversample", notBuiltYet });

    for (int i : { 8, 16, 32, 64, 128, 256 })
        e.push_back ({ numbered ("fix", i, "_block"), notBuiltYet });

    e.push_back ({ "fix_blockx", notBuiltYet });
    e.push_back ({ "dynamic_blocksize", notBuiltYet });
    e.push_back ({ "offline", notBuiltYet });
    e.push_back ({ "repitch", notBuiltYet });
    e.push_back ({ "clone", notBuiltYet });
    e.push_back ({ "no_midi", notBuiltYet });
    e.push_back ({ "soft_bypass", create<SoftBypassNode> });
    e.push_back ({ "sidechain", notBuiltYet });
    e.push_back ({ "branch", create<BranchNode> });

    return e;
}

} // namespace

NodeContainerFactory::NodeContainerFactory (DspNetwork* network) : NodeFactory (network)
{
    for (auto& e : getEntries())
        Items::add (monoNodes, { e.create, juce::Identifier (e.name) });
}

juce::Identifier NodeContainerFactory::getId() const
{
    static const juce::Identifier id ("container");
    return id;
}

juce::StringArray NodeContainerFactory::getTypeNames()
{
    juce::StringArray names;

    for (auto& e : getEntries())
        names.add (e.name);

    return names;
}

void NodeContainerFactory::registerFamily()
{
    NodeFactory::registerFamily ("container",
                                 [] (DspNetwork* n) { return std::make_unique<NodeContainerFactory> (n); });
}

} // namespace radedodade
