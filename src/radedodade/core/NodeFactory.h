// A node family's factory: the node types it can build, found by the name after the family id
// in a node's "FactoryPath". Every network creates one factory of each family, in a fixed order:
// the library families are built in (their registration tables are under radedodade/factory),
// the host adds "project", and a test may put a family of its own in place of one.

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
        CreateFunction createFunction;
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
        not known. Polyphonic entries win when createPolyIfAvailable is set. */
    NodeBase* createNode (juce::ValueTree data, bool createPolyIfAvailable) const;

    void setNetwork (DspNetwork* n);
    DspNetwork* getNetwork() const { return network.get(); }

    /** "<family>.<name>" for every monophonic entry, in registration order. */
    juce::StringArray getModuleList() const;

    const Items& getMonoNodes() const noexcept { return monoNodes; }
    const Items& getPolyNodes() const noexcept { return polyNodes; }

    //==============================================================================
    using Builder = std::function<std::unique_ptr<NodeFactory> (DspNetwork*)>;

    /** The family ids in the order networks ask them; "project" only for networks with a holder. */
    static juce::StringArray getFamilyOrder();

    /** Message thread, before networks are built (a test's set-up). The family stands in for
        the built-in one of that id until it is unregistered; a second registration replaces the
        first. */
    static void registerFamily (const juce::Identifier& familyId, Builder builder);
    static void unregisterFamily (const juce::Identifier& familyId);

    /** The host's own family (the plug-in's "project"): used while no test family stands in. */
    static void registerBuiltInFamily (const juce::Identifier& familyId, Builder builder);

    /** A new factory of each registered family in the family order. */
    static std::vector<std::unique_ptr<NodeFactory>> createFactories (DspNetwork* network, bool withProject);

protected:
    /** Registration, in the family's constructor only. A create function that returns null
        keeps its type's place: its path then fails as an unknown one does. */
    void addMonoEntry (const juce::Identifier& id, CreateFunction mono);

    /** The polyphonic variant goes into the poly list, then the monophonic one. */
    void addPolyPair (const juce::Identifier& id, CreateFunction poly, CreateFunction mono);

    /** One function in both lists (the type is the same node in both kinds of network). */
    void addSharedEntry (const juce::Identifier& id, CreateFunction f);

    Items monoNodes, polyNodes;

private:
    juce::WeakReference<DspNetwork> network;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NodeFactory)
    JUCE_DECLARE_NON_COPYABLE (NodeFactory)
};

} // namespace radedodade
