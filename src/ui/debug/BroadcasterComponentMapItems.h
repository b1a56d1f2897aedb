// Map views of the broadcaster items on components: a refresh target's component that flashes
// at each refresh, and a radio group's button with its selection. Message thread only.
#pragma once

#include "scripting/api/broadcasters/ScriptBroadcasterComponentItems.h"
#include "ui/debug/ScriptComponentMapItems.h"

namespace vezu::ScriptingObjects
{

/** A refresh target's component: a circle that lights up when the refresh time changes and
    fades, beside the mode text. */
class RefreshBlinkComponent final : public MapItemWithScriptComponentConnection
{
public:
    using RefCountedTime = ScriptBroadcaster::ComponentRefreshItem::RefCountedTime;

    RefreshBlinkComponent (ScriptComponent* c, RefCountedTime* time, const juce::String& modeText);

    /** A new view for an entry [component, time, mode text], else null. */
    static ComponentWithPreferredSize* create (juce::Component* mapComponent, const juce::var& entry);

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    float getFlashLevel() const noexcept { return flash; }

private:
    static juce::Font getModeFont();

    const juce::String mode;
    juce::ReferenceCountedObjectPtr<RefCountedTime> time;

    // A refresh before the view was built does not flash.
    juce::uint32 lastTime = 0;
    float flash = 0.0f;
};

/** A radio group's button: its text beside a circle, filled while the button is on. */
class RadioButtonItem final : public MapItemWithScriptComponentConnection
{
public:
    explicit RadioButtonItem (ScriptComponent* c);

    /** A new view for an entry that is a script component, else null. */
    static ComponentWithPreferredSize* create (juce::Component* mapComponent, const juce::var& entry);

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    bool isSelected() const noexcept { return selected; }

private:
    const juce::String text;
    bool selected = false;
};

/** Installs the two views under "RefreshBlinkComponent" and "RadioButtonItem". */
void installBroadcasterComponentMapItems();

} // namespace vezu::ScriptingObjects
