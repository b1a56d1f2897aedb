// What an interface's components reach through their "automationID" and cable ids: the main
// controller's custom automation slots and global cables. A component bound to a slot sets it
// with its value and follows every change of the slot on the message thread (through its
// setValue, never its control callback). A component on a cable only sends to it.
#pragma once

#include "engine/automation/CustomAutomationData.h"
#include "scripting/content/ScriptingContent.h"

#include <memory>
#include <vector>

namespace vezu
{

class ContentConnectionProvider final : public ScriptingApi::Content::ConnectionProvider
{
public:
    explicit ContentConnectionProvider (MainController* mc);
    ~ContentConnectionProvider() override;

    juce::StringArray getCustomAutomationIds() const override;
    juce::StringArray getCableIds() const override;
    void setCustomAutomationValue (const juce::String& slotId, float newValue) override;
    void addCustomAutomationListener (const juce::String& slotId, ScriptingApi::Content::ScriptComponent& c) override;
    void connectWhenSlotsAreDefined (ScriptingApi::Content::ScriptComponent& c) override;
    void removeCustomAutomationListener (const juce::String& slotId,
                                         ScriptingApi::Content::ScriptComponent& c) override;
    std::unique_ptr<CableLink> connectToCable (const juce::String& cableId,
                                               ScriptingApi::Content::ScriptComponent& c) override;

private:
    struct Follower;

    MainController* const mainController;
    std::vector<std::unique_ptr<Follower>> followers;
};

} // namespace vezu
