#include "radedodade/routing/GlobalRoutingManager.h"

#include "radedodade/routing/AutomationCableConnection.h"

#include "engine/MainController.h"
#include "engine/ProcessorChangeHandler.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <cmath>

namespace radedodade::routing
{

using Manager = GlobalRoutingManager;

namespace
{
// Wherever the routing layer is linked, custom automation slots reach the cables.
struct AutomationCableInstaller
{
    AutomationCableInstaller() { AutomationCableConnection::install(); }
};

const AutomationCableInstaller automationCableInstaller;
} // namespace

juce::Path Manager::CableTargetBase::getTargetIcon() const
{
    // A plug: two prongs over a rounded body.
    juce::Path p;
    p.addRoundedRectangle (2.0f, 4.0f, 6.0f, 5.0f, 1.0f);
    p.addRectangle (3.0f, 0.0f, 1.0f, 4.0f);
    p.addRectangle (6.0f, 0.0f, 1.0f, 4.0f);
    p.addRectangle (4.5f, 9.0f, 1.0f, 3.0f);
    return p;
}

// Cable ------------------------------------------------------------------------------------------

void Manager::Cable::addTarget (CableTargetBase* t)
{
    if (t == nullptr)
        return;

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);

        if (!targets.contains (t))
            targets.add (t);

        t->sendValue (lastValue.load());
    }

    deliverMissedValue();
}

Manager::Cable::~Cable()
{
    removeOwnedTargets ([] (CableTargetBase&) { return true; });
}

void Manager::Cable::addOwnedTarget (std::unique_ptr<CableTargetBase> t)
{
    if (t == nullptr)
        return;

    ownedTargets.push_back (std::move (t));
    addTarget (ownedTargets.back().get());
}

void Manager::Cable::removeOwnedTargets (const std::function<bool (CableTargetBase&)>& shouldRemove)
{
    for (auto it = ownedTargets.begin(); it != ownedTargets.end();)
    {
        if (shouldRemove (**it))
        {
            removeTarget (it->get());
            it = ownedTargets.erase (it);
        }
        else
            ++it;
    }
}

void Manager::Cable::removeTarget (CableTargetBase* t)
{
    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);

        for (int i = targets.size(); --i >= 0;)
            if (targets.getReference (i).get() == t)
                targets.remove (i);

        targets.minimiseStorageOverheads();
    }

    deliverMissedValue();
}

void Manager::Cable::sendValue (const void* sender, double v) noexcept
{
    // A NaN would reach every target as it is; it carries no value, so it counts as 0.
    v = std::isnan (v) ? 0.0 : juce::jlimit (0.0, 1.0, v);
    lastValue.store (v);

    for (;;)
    {
        {
            vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

            if (sl.holdsLock() || !lock.isEnabled() || lock.writeAccessIsLockedByCurrentThread())
            {
                deliver (sender, lastValue.load());
                return;
            }
        }

        missedSender.store (sender);
        missedDelivery.store (true);

        // A writer still inside sees the flag when it leaves; otherwise take the work back.
        if (lock.writeAccessIsLocked() || !missedDelivery.exchange (false))
            return;
    }
}

void Manager::Cable::deliver (const void* sender, double v) noexcept
{
    for (auto& w : targets)
        if (auto* t = w.get(); t != nullptr && static_cast<const void*> (t) != sender)
            t->sendValue (v);
}

void Manager::Cable::deliverMissedValue() noexcept
{
    if (!missedDelivery.exchange (false))
        return;

    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);

    // The sender may have delivered newer values meanwhile: end on the latest, never on an
    // older one read before them.
    for (auto v = lastValue.load();;)
    {
        deliver (missedSender.load(), v);

        const auto now = lastValue.load();

        if (now == v)
            return;

        v = now;
    }
}

void Manager::Cable::sendData (const void* data, size_t numBytes)
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);

    for (auto& w : targets)
        if (auto* t = w.get())
            t->sendData (data, numBytes);
}

int Manager::Cable::getNumTargets() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    return targets.size();
}

bool Manager::Cable::cleanup()
{
    removeTarget (nullptr);
    return !isConnected();
}

bool Manager::Cable::isConnected() const
{
    return getNumTargets() > 0;
}

juce::Array<juce::WeakReference<Manager::CableTargetBase>> Manager::Cable::getTargetList() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    return targets;
}

// Manager ----------------------------------------------------------------------------------------

Manager::GlobalRoutingManager() : eventData (std::make_unique<std::array<EventEntry, numEventRows * numEventSlots>>())
{
}

Manager::~GlobalRoutingManager()
{
    masterReference.clear();
    eventDataBroadcaster.removeAllListeners();
    eventData = nullptr;
    cables.clear();
}

Manager::Ptr Manager::getIfExists (vezu::MainController* mc)
{
    if (mc == nullptr)
        return nullptr;

    return dynamic_cast<Manager*> (mc->getGlobalRoutingObject().get());
}

Manager::Ptr Manager::getOrCreate (vezu::MainController* mc)
{
    if (mc == nullptr)
        return nullptr;

    Ptr m;

    {
        const juce::ScopedLock sl (mc->getGlobalRoutingLock());

        if (auto existing = getIfExists (mc))
            return existing;

        m = new Manager();
        m->eventDataBroadcaster.setLockFreeUpdater (mc->getGlobalUIUpdater());
        mc->setGlobalRoutingObject (m.get());
    }

    // Editors of the module tree show the routing once it exists.
    if (auto* chain = mc->getMainSynthChain())
        mc->getProcessorChangeHandler().sendProcessorChangeMessage (chain, 2, false);

    return m;
}

Manager::Cable::Ptr Manager::getCable (const juce::String& id)
{
    if (id.isEmpty())
        return nullptr;

    const juce::Identifier cableId (id);
    const juce::ScopedLock sl (slotLock);

    for (auto* c : cables)
        if (c->id == cableId)
            return c;

    return cables.add (new Cable (cableId));
}

juce::StringArray Manager::getIdList (SlotType type) const
{
    juce::StringArray ids;

    if (type != SlotType::Cable)
        return ids;

    const juce::ScopedLock sl (slotLock);

    for (auto* c : cables)
        ids.addIfNotAlreadyThere (c->id.toString());

    return ids;
}

void Manager::removeUnconnectedSlots (SlotType type)
{
    if (type != SlotType::Cable)
        return;

    const juce::ScopedLock sl (slotLock);

    for (int i = cables.size(); --i >= 0;)
        if (cables[i]->cleanup())
            cables.remove (i);
}

void Manager::setEventData (int eventId, int slot, double value)
{
    auto& e = (*eventData)[(size_t) getEventIndex (eventId, slot)];
    e.eventId.store ((juce::uint16) eventId);
    e.value.store (value);
    eventDataBroadcaster.sendMessage (juce::sendNotificationAsync, (juce::uint16) eventId, (juce::uint8) slot, value);
}

bool Manager::getEventData (int eventId, int slot, double& value) const noexcept
{
    const auto id = (juce::uint16) eventId;

    if (id == 0)
        return false;

    const auto& e = (*eventData)[(size_t) getEventIndex (eventId, slot)];

    if (e.eventId.load() != id)
        return false;

    value = e.value.load();
    return true;
}

} // namespace radedodade::routing
