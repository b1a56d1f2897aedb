// The per-event value slots that the global routing writes and modulators read. The routing
// layer owns the storage and sits above the module tree, so modules reach it through this
// interface and a provider that the routing layer installs.
#pragma once

#include <functional>

namespace vezu
{

class ModuleHost;

class EventDataStorage
{
public:
    virtual ~EventDataStorage() = default;

    /** Audio thread, no lock: false for event id 0 and for an entry another event has taken. */
    virtual bool getEventData (int eventId, int slot, double& value) const noexcept = 0;

    /** Returns the host's storage, making it when there is none; it lives as long as the host. */
    using Provider = std::function<EventDataStorage*(ModuleHost*)>;

    /** Installed once by the routing layer at start-up. Any thread. */
    static void setProvider (Provider p);

    /** Null without a host or while no provider is installed. Message or loading thread. */
    static EventDataStorage* getOrCreate (ModuleHost* host);
};

} // namespace vezu
