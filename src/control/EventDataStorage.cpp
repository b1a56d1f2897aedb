/*
 * Hands the provider to InstalledFunction and fetches it again for each request.
 */
#include "control/EventDataStorage.h"
#include "runtime/threading/InstalledFunction.h"

namespace vezu
{

void EventDataStorage::setProvider (Provider p)
{
    InstalledFunction<EventDataStorage, Provider>::install (std::move (p));
}

EventDataStorage* EventDataStorage::getOrCreate (ModuleHost* host)
{
    // Holding p locally makes the check and the call use one provider.
    const auto p = InstalledFunction<EventDataStorage, Provider>::get();
    return host != nullptr && p ? p (host) : nullptr;
}

} // namespace vezu
