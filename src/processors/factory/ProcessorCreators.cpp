/*
 * Keeps one process-wide map from type text to creator behind a mutex. A lookup copies the creator
 * out under the lock and create calls it after the release, so a creator may itself create or
 * register modules without deadlocking on the non-recursive mutex. An empty creator counts as no
 * entry, which lets ScopedRegistration restore a type that had none.
 */
#include "processors/factory/ProcessorCreators.h"

#include <map>
#include <mutex>

namespace vezu
{

namespace
{
struct Registry
{
    std::mutex lock;

    std::map<juce::String, ProcessorCreator> creators;
};

Registry& getRegistry()
{
    // Built on first use, so registrations from static initialisers in other files find it ready.
    static Registry registry;
    return registry;
}

juce::String keyOf (const juce::Identifier& type)
{
    return type.toString();
}
} // namespace

void ProcessorCreators::add (const juce::Identifier& type, ProcessorCreator creator)
{
    // This must come before the lock is taken, because remove locks the same mutex.
    if (!type.isValid() || creator == nullptr)
    {
        remove (type);
        return;
    }

    auto& r = getRegistry();
    std::lock_guard<std::mutex> sl (r.lock);
    r.creators[keyOf (type)] = std::move (creator);
}

void ProcessorCreators::remove (const juce::Identifier& type)
{
    auto& r = getRegistry();
    std::lock_guard<std::mutex> sl (r.lock);
    r.creators.erase (keyOf (type));
}

bool ProcessorCreators::contains (const juce::Identifier& type)
{
    return get (type) != nullptr;
}

ProcessorCreator ProcessorCreators::get (const juce::Identifier& type)
{
    if (!type.isValid())
        return {};

    auto& r = getRegistry();
    std::lock_guard<std::mutex> sl (r.lock);

    auto it = r.creators.find (keyOf (type));
    return it != r.creators.end() ? it->second : ProcessorCreator();
}

Processor* ProcessorCreators::create (const juce::Identifier& type, const ProcessorCreationArgs& args)
{
    if (auto c = get (type))
        return c (args);

    return nullptr;
}

// The old creator is read before add replaces it. Nested registrations of one type must end in
// reverse order for the first creator to come back.
ProcessorCreators::ScopedRegistration::ScopedRegistration (const juce::Identifier& t, ProcessorCreator creator)
    : type (t), previous (get (t))
{
    add (type, std::move (creator));
}

ProcessorCreators::ScopedRegistration::~ScopedRegistration()
{
    add (type, std::move (previous));
}

} // namespace vezu
