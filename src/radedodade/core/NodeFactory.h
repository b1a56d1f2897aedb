// A node family's factory: the node types it can build, found by the name after the family id
// in a node's "FactoryPath". Families register a builder once; every network creates one
// factory of each registered family, in a fixed order.

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace radedodade
{

class DspNetwork;
class NodeBase;

class NodeFactory
{
public:
    using CreateFunction = std::function<NodeBase*(DspNetwork*, juce::ValueTree)>;

    struct Item
    {
        CreateFunction cb;
        juce::Identifier id;
    };

    struct Items
    {
        /** Appends a copy of the item to the list. */
        static void add (Items& list, const Item& item) { list.items.add (item); }

        const Item* find (const juce::Identifier& id) const;

        juce::Array<Item> items;
    };

    explicit NodeFactory (DspNetwork* network);
    virtual ~NodeFactory();

    /** The family id: the part of a factory path before the point. */
    virtual juce::Identifier getId() const = 0;

    /** The node for the tree's "FactoryPath", or null when it is not this family's or the type is
        not known. Polyphonic entries win when createPolyphonic is set. */
    NodeBase* createNode (juce::ValueTree data, bool createPolyphonic) const;

    void setNetwork (DspNetwork* n) { network = n; }
    DspNetwork* getNetwork() const { return network.get(); }

    juce::StringArray getModuleList() const;

    //==============================================================================
    using Builder = std::function<std::unique_ptr<NodeFactory> (DspNetwork*)>;

    /** The family ids in the order networks ask them; "project" only for networks with a holder. */
    static juce::StringArray getFamilyOrder();

    /** Message thread, before networks are built (a family's registration, a test's set-up).
        A second registration of the same family replaces the first. */
    static void registerFamily (const juce::Identifier& familyId, Builder builder);
    static void unregisterFamily (const juce::Identifier& familyId);

    /** A new factory of each registered family in the family order. */
    static std::vector<std::unique_ptr<NodeFactory>> createFactories (DspNetwork* network, bool withProject);

protected:
    Items monoNodes, polyNodes;

private:
    juce::WeakReference<DspNetwork> network;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NodeFactory)
    JUCE_DECLARE_NON_COPYABLE (NodeFactory)
};

} // namespace radedodade
