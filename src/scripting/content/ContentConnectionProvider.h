// What an interface's components reach through their "automationID": the main controller's
// custom automation slots. A component bound to a slot sets it with its value and follows every
// change of the slot on the message thread (through its setValue, never its control callback).
// Global cables are not part of this build: components name none and send to none.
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
    juce::StringArray getCableIds() const override { return {}; }
    void setCustomAutomationValue (const juce::String& slotId, float newValue) override;
    void addCustomAutomationListener (const juce::String& slotId, ScriptingApi::Content::ScriptComponent& c) override;
    void removeCustomAutomationListener (const juce::String& slotId,
                                         ScriptingApi::Content::ScriptComponent& c) override;
    void sendToCable (const juce::String&, double, const ScriptingApi::Content::ScriptComponent&) override {}

private:
    struct Follower;

    MainController* const mainController;
    std::vector<std::unique_ptr<Follower>> followers;
};

} // namespace vezu
