#include "radedodade/routing/AutomationCableConnection.h"

namespace vezu
{

UserPresetHandler::CustomAutomationData::CableConnection::CableConnection (GlobalRoutingManager::Cable::Ptr c)
    : cable (std::move (c))
{
    if (cable != nullptr)
        cable->addTarget (this);
}

UserPresetHandler::CustomAutomationData::CableConnection::~CableConnection()
{
    if (cable != nullptr)
        cable->removeTarget (this);
}

void UserPresetHandler::CustomAutomationData::CableConnection::call (float newValue, dispatch::DispatchType)
{
    if (isSendingFromCable || cable == nullptr)
        return;

    // Normalised with the slot's own range, so a value that came from the cable goes back to the
    // same place on it. Only limiting it to 0..1 would send every value of a slot whose range is
    // not 0..1 as 0 or 1 (a -24..24 slot at 12 reads as full): the cable's targets could not tell
    // the values apart.
    auto v = (double) newValue;

    if (auto* s = owner.get())
    {
        const auto& r = s->getRange();
        const auto upper = juce::jmax (r.start, r.end);
        v = upper > r.start ? (double) r.convertTo0to1 (juce::jlimit (r.start, upper, newValue)) : 0.0;
    }

    cable->sendValue (static_cast<CableTargetBase*> (this), v);
}

juce::String UserPresetHandler::CustomAutomationData::CableConnection::getDisplayString() const
{
    return cable != nullptr ? "Cable: " + cable->id.toString() : juce::String ("Unknown cable");
}

float UserPresetHandler::CustomAutomationData::CableConnection::getLastValue() const
{
    return cable != nullptr ? (float) cable->getLastValue() : 0.0f;
}

void UserPresetHandler::CustomAutomationData::CableConnection::sendValue (double normalisedValue)
{
    auto* s = owner.get();

    if (s == nullptr)
        return;

    const auto v = s->convertFrom0to1 ((float) normalisedValue);
    const auto wasSending = std::exchange (isSendingFromCable, true);
    s->setValueAndCallConnections (v, dispatch::sendNotificationSync);
    isSendingFromCable = wasSending;
}

void UserPresetHandler::CustomAutomationData::CableConnection::install()
{
    Slot::setCableConnectionFactory (
        [] (Slot& slot, const juce::String& cableId) -> Slot::ConnectionBase::Ptr
        {
            auto manager = GlobalRoutingManager::getOrCreate (slot.getMainController());

            if (manager == nullptr)
                return nullptr;

            return new CableConnection (manager->getCable (cableId));
        });
}

} // namespace vezu
