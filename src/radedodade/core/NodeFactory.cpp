#include "radedodade/core/NodeFactory.h"

#include "radedodade/containers/NodeContainerFactory.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/factory/LibraryFamilies.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace radedodade
{

namespace
{
struct Registry
{
    // The families built into the engine; tests stand in for some, the plug-in adds "project".
    Registry()
    {
        builtIn["container"] = [] (DspNetwork* n) { return std::make_unique<NodeContainerFactory> (n); };

        for (auto& [id, builder] : getLibraryFamilyBuilders())
            builtIn[id] = std::move (builder);
    }

    // Guards both maps. It is not recursive, so no builder may run while it is held.
    std::mutex lock;
    std::map<juce::String, NodeFactory::Builder> builtIn, standIns;
};

Registry& getRegistry()
{
    // Built on the first call, thread-safe by the language, so registration from another file's
    // static initialiser also finds a complete table.
    static Registry r;
    return r;
}
} // namespace

// The first match wins, so a later duplicate id is never reached. The pointer goes into the array
// and may dangle once another item is added.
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

void NodeFactory::setNetwork (DspNetwork* n)
{
    network = n;
}

NodeBase* NodeFactory::createNode (juce::ValueTree data, bool createPolyIfAvailable) const
{
    const auto path = data[PropertyIds::FactoryPath].toString();
    // Split at the first point only: "a.b.c" gives family "a" and name "b.c". A path without a
    // point is all family and leaves the name empty.
    const auto family = path.upToFirstOccurrenceOf (".", false, false);

    if (family != getId().toString())
        return nullptr;

    const auto name = path.fromFirstOccurrenceOf (".", false, false);

    // An empty name is no identifier: no entry can have it.
    if (name.isEmpty())
        return nullptr;

    const juce::Identifier id (name);

    // The first entry with the name answers, also when it builds nothing.
    if (createPolyIfAvailable)
        if (auto* item = polyNodes.find (id))
            return item->createFunction ? item->createFunction (network.get(), data) : nullptr;

    // Also reached in a polyphonic request when the poly list has no such id, so a type registered
    // as mono only still builds.
    if (auto* item = monoNodes.find (id))
        return item->createFunction ? item->createFunction (network.get(), data) : nullptr;

    return nullptr;
}

juce::StringArray NodeFactory::getModuleList() const
{
    juce::StringArray list;

    for (auto& i : monoNodes.items)
        list.add (getId().toString() + "." + i.id.toString());

    return list;
}

void NodeFactory::addMonoEntry (const juce::Identifier& id, CreateFunction mono)
{
    Items::add (monoNodes, { std::move (mono), id });
}

void NodeFactory::addPolyPair (const juce::Identifier& id, CreateFunction poly, CreateFunction mono)
{
    Items::add (polyNodes, { std::move (poly), id });
    Items::add (monoNodes, { std::move (mono), id });
}

void NodeFactory::addSharedEntry (const juce::Identifier& id, CreateFunction f)
{
    // The first add copies f and the second moves it; the other way round the poly entry would get
    // an empty function and build nothing.
    Items::add (polyNodes, { f, id });
    Items::add (monoNodes, { std::move (f), id });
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
    r.standIns[familyId.toString()] = std::move (builder);
}

void NodeFactory::unregisterFamily (const juce::Identifier& familyId)
{
    auto& r = getRegistry();
    const std::lock_guard<std::mutex> sl (r.lock);
    r.standIns.erase (familyId.toString());
}

void NodeFactory::registerBuiltInFamily (const juce::Identifier& familyId, Builder builder)
{
    auto& r = getRegistry();
    const std::lock_guard<std::mutex> sl (r.lock);
    r.builtIn[familyId.toString()] = std::move (builder);
}

std::vector<std::unique_ptr<NodeFactory>> NodeFactory::createFactories (DspNetwork* network, bool withProject)
{
    std::vector<Builder> builders;

    {
        auto& r = getRegistry();
        const std::lock_guard<std::mutex> sl (r.lock);

        // Only ids in this order are looked up: a family registered under another id is stored but
        // never built. An id with no builder is passed over.
        for (auto& id : getFamilyOrder())
        {
            if (id == "project" && !withProject)
                continue;

            if (auto it = r.standIns.find (id); it != r.standIns.end())
                builders.push_back (it->second);
            else if (auto b = r.builtIn.find (id); b != r.builtIn.end())
                builders.push_back (b->second);
        }
    }

    // Built outside the registry lock: a family's constructor may do anything.
    std::vector<std::unique_ptr<NodeFactory>> factories;

    // A builder may return null; that family is then left out, so positions in the result need not
    // match the family order.
    for (auto& b : builders)
        if (auto f = b (network))
            factories.push_back (std::move (f));

    return factories;
}

} // namespace radedodade
