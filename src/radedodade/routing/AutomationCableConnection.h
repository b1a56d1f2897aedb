// The two-way link of a custom automation slot to a global cable: the slot's values go out on
// the cable, and the cable's values set the slot (mapped into its range) without echoing back.
#pragma once

#include "engine/automation/CustomAutomationData.h"
#include "radedodade/routing/GlobalRoutingManager.h"

namespace radedodade::routing
{

struct AutomationCableConnection final : public vezu::UserPresetHandler::CustomAutomationData::ConnectionBase,
                                         public GlobalRoutingManager::CableTargetBase
{
    using Slot = vezu::UserPresetHandler::CustomAutomationData;

    /** Joins the cable; the cable's values are ignored until the slot links back. */
    explicit AutomationCableConnection (GlobalRoutingManager::Cable::Ptr c);
    ~AutomationCableConnection() override;

    void linkBack (Slot& s) override { owner = &s; }

    bool isValid() const override { return cable != nullptr; }
    void call (float newValue, vezu::dispatch::DispatchType n) override;
    juce::String getDisplayString() const override;
    float getLastValue() const override;

    juce::String getTargetId() const override { return "Automation"; }
    void sendValue (double normalisedValue) override;

    /** Makes "cableId" elements of custom automation descriptions connect to cables. */
    static void install();

private:
    GlobalRoutingManager::Cable::Ptr cable;
    juce::WeakReference<Slot> owner;
    bool isSendingFromCable = false;
};

} // namespace radedodade::routing
