#include "scripting/content/ContentConnectionProvider.h"

#include "engine/MainController.h"
#include "engine/userpresets/UserPresetHandler.h"

namespace vezu
{

using Slot = UserPresetHandler::CustomAutomationData;

// One component following one slot; delivered asynchronously, so always on the message thread.
struct ContentConnectionProvider::Follower final : public dispatch::ListenerOwner
{
    Follower (MainController* mc, Slot::Ptr s, ScriptingApi::Content::ScriptComponent& c)
        : slot (std::move (s)), component (&c), listener (mc->getRootDispatcher(), this,
                                                          dispatch::SingleValueSource<float>::Listener::IndexFunction (
                                                              [this] (int, float v)
                                                              {
                                                                  if (auto* target = component.get())
                                                                      target->setValue (v);
                                                              }))
    {
        slot->getValueSource().addValueListener (listener, false, dispatch::sendNotificationAsync);
    }

    ~Follower() override { listener.disconnectAllSignals(); }

    Slot::Ptr slot;
    juce::WeakReference<ScriptingApi::Content::ScriptComponent> component;
    dispatch::SingleValueSource<float>::Listener listener;
};

ContentConnectionProvider::ContentConnectionProvider (MainController* mc) : mainController (mc) {}

ContentConnectionProvider::~ContentConnectionProvider()
{
    followers.clear();
    masterReference.clear();
}

juce::StringArray ContentConnectionProvider::getCustomAutomationIds() const
{
    return mainController->getUserPresetHandler().getCustomAutomationIds();
}

void ContentConnectionProvider::setCustomAutomationValue (const juce::String& slotId, float newValue)
{
    if (auto slot = mainController->getUserPresetHandler().getCustomAutomationData (slotId))
        slot->setValueAndCallConnections (newValue, dispatch::sendNotificationSync);
}

void ContentConnectionProvider::addCustomAutomationListener (const juce::String& slotId,
                                                             ScriptingApi::Content::ScriptComponent& c)
{
    removeCustomAutomationListener (slotId, c);

    if (auto slot = mainController->getUserPresetHandler().getCustomAutomationData (slotId))
        followers.push_back (std::make_unique<Follower> (mainController, slot, c));
}

void ContentConnectionProvider::removeCustomAutomationListener (const juce::String& slotId,
                                                                ScriptingApi::Content::ScriptComponent& c)
{
    // Also drops followers whose component is gone.
    followers.erase (std::remove_if (followers.begin(), followers.end(),
                                     [&] (const std::unique_ptr<Follower>& f)
                                     {
                                         auto* target = f->component.get();
                                         return target == nullptr || (target == &c && f->slot->getId() == slotId);
                                     }),
                     followers.end());
}

} // namespace vezu
