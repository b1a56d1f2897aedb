#include "radedodade/core/NodeFactory.h"

#include "radedodade/containers/NodeContainerFactory.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"

#include <map>
#include <mutex>

namespace radedodade
{

namespace
{
struct Registry
{
    // The families built into the engine; tests and plug-in parts add or replace others.
    Registry()
    {
        builders["container"] = [] (DspNetwork* n) { return std::make_unique<NodeContainerFactory> (n); };
    }

    std::mutex lock;
    std::map<juce::String, NodeFactory::Builder> builders;
};

Registry& getRegistry()
{
    static Registry r;
    return r;
}
} // namespace

const NodeFactory::Item* NodeFactory::Items::find (const juce::Identifier& id) const
{
    for (auto& i : items)
        if (i.id == id)
            return &i;

    return nullptr;
}

NodeFactory::NodeFactory (DspNetwork* n) : network (n) {}

NodeFactory::~NodeFactory()
{
    masterReference.clear();
}

NodeBase* NodeFactory::createNode (juce::ValueTree data, bool createPolyphonic) const
{
    const auto path = data[PropertyIds::FactoryPath].toString();
    const auto family = path.upToFirstOccurrenceOf (".", false, false);

    if (family != getId().toString())
        return nullptr;

    const auto name = path.fromFirstOccurrenceOf (".", false, false);

    // An empty name is no identifier: no entry can have it.
    if (name.isEmpty())
        return nullptr;

    const juce::Identifier id (name);

    if (createPolyphonic)
        if (auto* item = polyNodes.find (id))
            return item->cb (network.get(), data);

    if (auto* item = monoNodes.find (id))
        return item->cb (network.get(), data);

    return nullptr;
}

juce::StringArray NodeFactory::getModuleList() const
{
    juce::StringArray list;

    for (auto& i : monoNodes.items)
        list.add (getId().toString() + "." + i.id.toString());

    return list;
}

juce::StringArray NodeFactory::getFamilyOrder()
{
    return { "container", "core",    "math",     "envelope", "routing", "analyse",
             "fx",        "control", "dynamics", "filters",  "jdsp",    "project" };
}

void NodeFactory::registerFamily (const juce::Identifier& familyId, Builder builder)
{
    auto& r = getRegistry();
    const std::lock_guard<std::mutex> sl (r.lock);
    r.builders[familyId.toString()] = std::move (builder);
}

void NodeFactory::unregisterFamily (const juce::Identifier& familyId)
{
    auto& r = getRegistry();
    const std::lock_guard<std::mutex> sl (r.lock);
    r.builders.erase (familyId.toString());
}

std::vector<std::unique_ptr<NodeFactory>> NodeFactory::createFactories (DspNetwork* network, bool withProject)
{
    std::vector<Builder> builders;

    {
        auto& r = getRegistry();
        const std::lock_guard<std::mutex> sl (r.lock);

        for (auto& id : getFamilyOrder())
        {
            if (id == "project" && !withProject)
                continue;

            auto it = r.builders.find (id);

            if (it != r.builders.end())
                builders.push_back (it->second);
        }
    }

    // Built outside the registry lock: a family's constructor may do anything.
    std::vector<std::unique_ptr<NodeFactory>> factories;

    for (auto& b : builders)
        if (auto f = b (network))
            factories.push_back (std::move (f));

    return factories;
}

} // namespace radedodade
