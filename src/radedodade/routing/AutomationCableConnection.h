// The two-way link of a custom automation slot to a global cable: the slot's values go out on
// the cable, and the cable's values set the slot (mapped into its range) without echoing back.
#pragma once

#include "engine/automation/CustomAutomationData.h"
#include "radedodade/routing/GlobalRoutingManager.h"

namespace vezu
{

// Nested in the slot, as its own description names it; defined here, with the cables it joins.
struct UserPresetHandler::CustomAutomationData::CableConnection final
    : public ConnectionBase,
      public radedodade::routing::GlobalRoutingManager::CableTargetBase
{
    using Slot = UserPresetHandler::CustomAutomationData;
    using GlobalRoutingManager = radedodade::routing::GlobalRoutingManager;

    /** Joins the cable; the cable's values are ignored until the slot links back. */
    explicit CableConnection (GlobalRoutingManager::Cable::Ptr c);
    ~CableConnection() override;

    void linkBack (Slot& s) override { owner = &s; }

    bool isValid() const override { return cable != nullptr; }
    void call (float newValue, dispatch::DispatchType n) override;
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

} // namespace vezu
