#include "control/EventDataStorage.h"

#include <mutex>

namespace vezu
{

namespace
{
std::mutex providerLock;

EventDataStorage::Provider& getProvider()
{
    static EventDataStorage::Provider provider;
    return provider;
}
} // namespace

void EventDataStorage::setProvider (Provider p)
{
    std::lock_guard<std::mutex> sl (providerLock);
    getProvider() = std::move (p);
}

EventDataStorage* EventDataStorage::getOrCreate (ModuleHost* host)
{
    Provider p;

    {
        std::lock_guard<std::mutex> sl (providerLock);
        p = getProvider();
    }

    return host != nullptr && p ? p (host) : nullptr;
}

} // namespace vezu
