// Where the process-wide registry of script DSP libraries lives. The engine cannot see the
// registry's type, so it holds the place through this slot; the libraries layer fills it with
// the registry on first use. Every holder of the slot (each main controller's script-compile
// broadcaster and each library loader) keeps the registry, and its built-in library, alive.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

namespace vezu
{

struct SharedDspFactoryRegistry
{
    using Ptr = juce::SharedResourcePointer<SharedDspFactoryRegistry>;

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

} // namespace vezu
