/*
 * Carries values between script components and two kinds of main controller objects, custom
 * automation slots and global cables. Slot traffic runs both ways: a component's value is pushed
 * into the slot, and a Follower held by the provider brings the slot's changes back. Cable traffic
 * runs one way, through a link object that the caller owns and that is registered on the cable
 * exactly as long as it lives. Slots and cables are looked up by id on each call, and an id that
 * finds nothing leaves the component unconnected.
 */
#include "scripting/content/ContentConnectionProvider.h"

#include "control/ModuleHost.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/core/Processor.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu
{

using Slot = UserPresetHandler::CustomAutomationData;

// One component following one slot; delivered asynchronously, so always on the message thread.
struct ContentConnectionProvider::Follower final : public dispatch::ListenerOwner
{
    Follower (MainController* mc, Slot::Ptr s, ScriptingApi::Content::ScriptComponent& c)
        : slot (std::move (s)), component (&c), listener (hostOf (mc)->getRootDispatcher(), this,
                                                          dispatch::SingleValueSource<float>::Listener::IndexFunction (
                                                              [this] (int, float v)
                                                              {
                                                                  // Delivery is asynchronous, so the component may be
                                                                  // deleted between the slot's change and this call;
                                                                  // the weak reference then reads null and the value
                                                                  // is dropped.
                                                                  if (auto* target = component.get())
                                                                      target->setValue (v);
                                                              }))
    {
        // The component takes the slot's current value as it connects.
        slot->getValueSource().addValueListener (listener, true, dispatch::sendNotificationAsyncHiPriority);
    }

    // Disconnects while the slot is still held: the members are destroyed only after this body has
    // run.
    ~Follower() override { listener.disconnectAllSignals(); }

    // Keeps the slot's data alive for as long as the listener may be registered with its value
    // source.
    Slot::Ptr slot;
    juce::WeakReference<ScriptingApi::Content::ScriptComponent> component;
    dispatch::SingleValueSource<float>::Listener listener;
};

using radedodade::routing::GlobalRoutingManager;

// A component's target on a cable: it sends from here, and ignores what the cable sends.
struct ComponentCableLink final : public ScriptingApi::Content::ConnectionProvider::CableLink,
                                  public GlobalRoutingManager::CableTargetBase
{
    ComponentCableLink (GlobalRoutingManager::Cable::Ptr c, juce::String targetId)
        : cable (std::move (c)), id (std::move (targetId))
    {
        // Registers a raw pointer, which is why the destructor has to remove the same target
        // again.
        cable->addTarget (this);
    }

    ~ComponentCableLink() override { cable->removeTarget (this); }

    // Passes itself as the sender, so the cable can tell which of its targets the value came from.
    void send (double newValue) override { cable->sendValue (static_cast<CableTargetBase*> (this), newValue); }
    juce::String getTargetId() const override { return id; }
    void sendValue (double) override {}
    juce::Path getTargetIcon() const override { return getParameterIcon(); }

    const GlobalRoutingManager::Cable::Ptr cable;
    const juce::String id;
};

ContentConnectionProvider::ContentConnectionProvider (MainController* mc) : mainController (mc) {}

ContentConnectionProvider::~ContentConnectionProvider()
{
    // Followers go first, so no slot can call into a component through this provider while the
    // rest is torn down.
    followers.clear();
    masterReference.clear();
}

juce::StringArray ContentConnectionProvider::getCableIds() const
{
    // Asking for the ids does not create a routing manager; without one the list is empty. Only
    // connecting to a cable creates it.
    if (auto m = GlobalRoutingManager::getIfExists (mainController))
        return m->getIdList (GlobalRoutingManager::SlotType::Cable);

    return {};
}

std::unique_ptr<ScriptingApi::Content::ConnectionProvider::CableLink>
ContentConnectionProvider::connectToCable (const juce::String& cableId, ScriptingApi::Content::ScriptComponent& c)
{
    auto m = GlobalRoutingManager::getOrCreate (mainController);
    auto cable = m != nullptr ? m->getCable (cableId) : nullptr;

    if (cable == nullptr)
        return nullptr;

    juce::String owner;

    if (auto* host = c.getContent().getScriptProcessor())
        if (auto* p = dynamic_cast<Processor*> (host))
            owner = p->getId();

    // The id is built from the processor and component names, for example "Control:
    // Interface.Volume". If the script processor is no Processor, the owner part stays empty.
    return std::make_unique<ComponentCableLink> (cable, "Control: " + owner + "." + c.getName().toString());
}

juce::StringArray ContentConnectionProvider::getCustomAutomationIds() const
{
    return hostOf (mainController)->getUserPresetHandler().getCustomAutomationIds();
}

void ContentConnectionProvider::setCustomAutomationValue (const juce::String& slotId, float newValue)
{
    // An unknown slot id is ignored. The slot's connections have run by the time this returns,
    // whereas followers get the value later.
    if (auto slot = hostOf (mainController)->getUserPresetHandler().getCustomAutomationData (slotId))
        slot->setValueAndCallConnections (newValue, dispatch::sendNotificationSync);
}

void ContentConnectionProvider::addCustomAutomationListener (const juce::String& slotId,
                                                             ScriptingApi::Content::ScriptComponent& c)
{
    // Connecting the same pair twice must leave one follower, or each change would set the
    // component twice. The old one goes even if the slot no longer exists.
    removeCustomAutomationListener (slotId, c);

    if (auto slot = hostOf (mainController)->getUserPresetHandler().getCustomAutomationData (slotId))
        followers.push_back (std::make_unique<Follower> (mainController, slot, c));
}

void ContentConnectionProvider::connectWhenSlotsAreDefined (ScriptingApi::Content::ScriptComponent& c)
{
    // The lambda captures nothing and is handed the component as an argument, so the callback does
    // not depend on this provider.
    hostOf (mainController)
        ->getUserPresetHandler()
        .customAutomationDeferredConnect.addListener (
            &c,
            [] (ScriptingApi::Content::ScriptComponent& component, bool) { component.retryCustomAutomationLookup(); },
            false);
}

void ContentConnectionProvider::removeCustomAutomationListener (const juce::String& slotId,
                                                                ScriptingApi::Content::ScriptComponent& c)
{
    // Also drops followers whose component is gone.
    followers.erase (std::remove_if (followers.begin(), followers.end(),
                                     [&] (const std::unique_ptr<Follower>& f)
                                     {
                                         auto* target = f->component.get();
                                         // Both the component and the slot id must match, so a
                                         // component's followers on other slots stay.
                                         return target == nullptr || (target == &c && f->slot->getId() == slotId);
                                     }),
                     followers.end());
}

} // namespace vezu
