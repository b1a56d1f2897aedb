// Map views bound to one script component: the base with a preferred size, a weak reference to
// the component and a UI timer; a small display of the component's value that flashes when it
// changes; and a list of live property values. Message thread only.
#pragma once

#include "scripting/content/ScriptingContent.h"
#include "ui/debug/ValueViewers.h"

namespace vezu
{

class MapItemWithScriptComponentConnection : public juce::Component,
                                             public ComponentWithPreferredSize,
                                             public PooledUIUpdater::SimpleTimer
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    MapItemWithScriptComponentConnection (ScriptComponent* c, int preferredWidth, int preferredHeight);
    ~MapItemWithScriptComponentConnection() override;

    int getPreferredHeight() const override { return height; }
    int getPreferredWidth() const override { return width; }

    ScriptComponent* getScriptComponent() const { return component.get(); }

    /** The UI updater of the component's main controller, or null. */
    static PooledUIUpdater* getUpdaterOf (ScriptComponent* c);

    /** The script component a value holds, or null. */
    static ScriptComponent* componentOf (const juce::var& v);

protected:
    int width = 0, height = 0;
    juce::WeakReference<ScriptComponent> component;
};

namespace ScriptingObjects
{

class ComponentValueDisplay final : public MapItemWithScriptComponentConnection
{
public:
    explicit ComponentValueDisplay (ScriptComponent* c);

    /** A new display when the entry is a script component, else null. */
    static ComponentWithPreferredSize* create (juce::Component* mapComponent, const juce::var& entry);

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    float getHighlight() const noexcept { return highlight; }
    float getLastValue() const noexcept { return lastValue; }

    /** The bar's width for a value: 39 wide at most, 8 at least. */
    static float getBarWidth (float value) { return juce::jlimit (8.0f, 39.0f, value * 39.0f); }

private:
    float lastValue = 0.0f;
    float highlight = 0.0f;
};

class ComponentPropertyMapItem final : public MapItemWithScriptComponentConnection
{
public:
    /** properties: one id per viewer, in order. */
    ComponentPropertyMapItem (ScriptComponent* c, const juce::StringArray& properties);

    /** A new item for an object {"component": a script component, "properties": a text or an
        array of texts}, else null. */
    static ComponentWithPreferredSize* create (juce::Component* mapComponent, const juce::var& entry);

    /** What a viewer shows: the component's current value of the property, void once it is gone. */
    static LiveUpdateVarBody::ValueFunction createValueFunction (ScriptComponent* c, const juce::Identifier& id);

    int getPreferredHeight() const override;
    int getPreferredWidth() const override;

    void timerCallback() override {}
    void paint (juce::Graphics& g) override;
    void resized() override { layoutChildren(); }

    int getNumViewers() const noexcept { return viewers.size(); }
    LiveUpdateVarBody* getViewer (int i) const noexcept { return viewers[i]; }

private:
    juce::OwnedArray<LiveUpdateVarBody> viewers;
};

/** Installs the two views under "ComponentValueDisplay" and "ComponentPropertyMapItem", and the
    array display under "PrimitiveArrayDisplay" (its updater is the map's, when the map is a UI
    timer), for the broadcaster items to add. */
void installScriptComponentMapItems();

} // namespace ScriptingObjects
} // namespace vezu
