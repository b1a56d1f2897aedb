// Where the process-wide registries of upper layers live. The engine cannot see their types,
// so it holds the place through a slot; the owning layer fills it with its registry on first
// use. Every holder of a slot keeps the registry in it alive; after the last one the slot and
// its registry are deleted. The script DSP libraries keep theirs in one (each main
// controller's script-compile broadcaster, each library loader and each network hold it), the
// node property registry in another (each main controller holds it for its whole life).
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

namespace vezu
{

template <typename Tag> struct SharedRegistrySlot
{
    using Ptr = juce::SharedResourcePointer<SharedRegistrySlot>;

    /** The registry, made by the first caller with the given function; later callers get the
        same one. */
    template <typename Registry, typename Create> std::shared_ptr<Registry> getOrCreate (Create&& create)
    {
        const std::lock_guard<std::mutex> sl (mutex);

        if (registry == nullptr)
            registry = std::shared_ptr<Registry> (create());

        return std::static_pointer_cast<Registry> (registry);
    }

private:
    std::mutex mutex;
    std::shared_ptr<void> registry;
};

using SharedDspFactoryRegistry = SharedRegistrySlot<struct DspFactoryRegistryTag>;
using SharedNodePropertyRegistry = SharedRegistrySlot<struct NodePropertyRegistryTag>;

} // namespace vezu
