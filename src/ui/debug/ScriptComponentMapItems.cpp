/*
 * Builds the map views that follow a script component, and registers functions that let a map make
 * them by name from a value. Each of these functions checks the entry first and returns null when
 * it does not fit. The value display polls its component in timerCallback() and keeps the number
 * and highlight that paint() draws. The property item does no polling itself: its child viewers
 * run a getter on their own timers, and it adds the title and the layout.
 */
#include "ui/debug/ScriptComponentMapItems.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <cmath>

namespace vezu
{

MapItemWithScriptComponentConnection::MapItemWithScriptComponentConnection (ScriptComponent* c, int w, int h)
    : SimpleTimer (getUpdaterOf (c)), width (w), height (h), component (c)
{
    setSize (w, h);
}

MapItemWithScriptComponentConnection::~MapItemWithScriptComponentConnection()
{
    detachFromUpdater();
}

// Walks from the component to its processor, its main controller and the host, and gives up with
// null at the first missing link. Being static, it can run in the constructor's initialiser list
// before the timer base exists.
PooledUIUpdater* MapItemWithScriptComponentConnection::getUpdaterOf (ScriptComponent* c)
{
    auto* host = c != nullptr ? c->getContent().getScriptProcessor() : nullptr;
    auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;
    return mc != nullptr ? hostOf (mc)->getGlobalUIUpdater() : nullptr;
}

MapItemWithScriptComponentConnection::ScriptComponent*
MapItemWithScriptComponentConnection::componentOf (const juce::var& v)
{
    // getObject() gives null for a value that holds no object, and the cast passes that on, so
    // numbers and texts yield null too.
    return dynamic_cast<ScriptComponent*> (v.getObject());
}

namespace ScriptingObjects
{

ComponentValueDisplay::ComponentValueDisplay (ScriptComponent* c) : MapItemWithScriptComponentConnection (c, 170, 52) {}

ComponentWithPreferredSize* ComponentValueDisplay::create (juce::Component*, const juce::var& entry)
{
    if (auto* c = componentOf (entry))
        return new ComponentValueDisplay (c);

    return nullptr;
}

void ComponentValueDisplay::timerCallback()
{
    auto* c = component.get();

    if (c == nullptr)
        return;

    // lastValue starts at 0, so a component whose value is 0 at the first tick does not flash.
    const auto v = (float) c->getValue();

    // NaN never equals itself, so it counts as a change every time. A change restarts the
    // highlight, and every tick (that one too) fades it: twenty ticks to nothing.
    const auto before = highlight;
    const bool changed = v != lastValue;

    if (changed)
    {
        lastValue = v;
        highlight = 1.0f;
    }

    // A new value shows 0.95 after this line, and the following ticks bring 0.90, 0.85 and so on;
    // jmax stops the fade at 0.
    highlight = juce::jmax (0.0f, highlight - 0.05f);

    if (changed || highlight != before)
        repaint();
}

void ComponentValueDisplay::paint (juce::Graphics& g)
{
    auto* c = component.get();

    if (c == nullptr)
        return;

    const auto w = juce::jmax (getWidth() - 16, 0), h = juce::jmax (getHeight() - 16, 0);
    const auto m = juce::jmin (w, 50);

    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.drawText (c->getPropertyValue ("text").toString(), juce::Rectangle<int> (8, 8, w - m, h / 2),
                juce::Justification::centredLeft, true);

    g.setFont (SimpleVarBody::getMonospaceFont());
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    g.drawText (c->getObjectName().toString(), juce::Rectangle<int> (8, h / 2 + 8, w - m, h - h / 2),
                juce::Justification::centredLeft, true);

    // At the default size of 170 x 52, w is 154, h is 36 and m is 50, so the text gets 104 pixels
    // and the box starts at x = 2 + 154 - 50 + 8 = 114, y = 11 + 8 = 19.
    const juce::Rectangle<float> box ((float) ((m - 45) / 2 + w - m + 8), (float) ((h - 14) / 2 + 8), 45.0f, 14.0f);
    const auto alpha = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((0.2f + 0.8f * highlight) * 255.0f));
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.drawRoundedRectangle (box, 7.0f, 1.0f);

    // A NaN or infinite value is drawn as 0, which getBarWidth() raises to its minimum of 8; a
    // value of 0.5 gives 19.5.
    const auto value = std::isfinite (lastValue) ? lastValue : 0.0f;
    g.fillRoundedRectangle (box.getX() + 3.0f, box.getY() + 3.0f, getBarWidth (value), 8.0f, 4.0f);
}

//==============================================================================
ComponentPropertyMapItem::ComponentPropertyMapItem (ScriptComponent* c, const juce::StringArray& properties)
    : MapItemWithScriptComponentConnection (c, 180, 24)
{
    juce::Array<ComponentWithPreferredSize*> children;

    for (const auto& p : properties)
    {
        const juce::Identifier id (p);
        auto* viewer = viewers.add (new LiveUpdateVarBody (getUpdaterOf (c), id, createValueFunction (c, id)));
        addAndMakeVisible (viewer);
        children.add (viewer);
    }

    setLayoutChildren (children, Layout::vertical, 0, { 24, 5, 5, 5 }, true);
    // The size is set after setLayoutChildren(), as both getters read the finished layout; a
    // changed size then runs resized(), which places the viewers.
    setSize (getPreferredWidth(), getPreferredHeight());
}

LiveUpdateVarBody::ValueFunction ComponentPropertyMapItem::createValueFunction (ScriptComponent* c,
                                                                                const juce::Identifier& id)
{
    // Capturing a weak reference lets the viewer's getter run after the component was deleted; it
    // then yields a void value.
    const juce::WeakReference<ScriptComponent> weak (c);

    return [weak, id]() -> juce::var
    {
        if (auto* sc = weak.get())
            return sc->getScriptObjectProperty (id);

        return {};
    };
}

ComponentWithPreferredSize* ComponentPropertyMapItem::create (juce::Component*, const juce::var& entry)
{
    auto* c = componentOf (entry.getProperty ("component", {}));

    if (c == nullptr)
        return nullptr;

    const auto p = entry.getProperty ("properties", {});
    juce::StringArray ids;

    // An array contributes its non-empty texts and skips other elements, while a single text
    // counts as a list of one. Anything else leaves the list empty, and the item then shows just
    // the component's name.
    if (auto* a = p.getArray())
    {
        for (const auto& id : *a)
            if (id.isString() && id.toString().isNotEmpty())
                ids.add (id.toString());
    }
    else if (p.isString() && p.toString().isNotEmpty())
    {
        ids.add (p.toString());
    }

    return new ComponentPropertyMapItem (c, ids);
}

int ComponentPropertyMapItem::getPreferredHeight() const
{
    // Without viewers there is no layout to measure, so the fixed height of 24 from the
    // constructor applies.
    return viewers.isEmpty() ? height : getLayoutHeight();
}

int ComponentPropertyMapItem::getPreferredWidth() const
{
    return juce::jmax (width, getLayoutWidth());
}

void ComponentPropertyMapItem::paint (juce::Graphics& g)
{
    auto* c = component.get();

    if (c == nullptr)
        return;

    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    g.drawText (c->getName().toString(), getLocalBounds().removeFromTop (juce::jmin (getHeight(), 28)),
                juce::Justification::centred, true);
}

//==============================================================================
void installScriptComponentMapItems()
{
    using Factory = ComponentWithPreferredSize::BodyFactory;

    Factory::installCreator ("ComponentValueDisplay", ComponentValueDisplay::create);
    Factory::installCreator ("ComponentPropertyMapItem", ComponentPropertyMapItem::create);
    Factory::installCreator ("PrimitiveArrayDisplay",
                             [] (juce::Component* map, const juce::var& entry) -> ComponentWithPreferredSize*
                             {
                                 if (!PrimitiveArrayDisplay::isPrimitiveArray (entry))
                                     return nullptr;

                                 // A map ticks on its processor's updater, and its views with it.
                                 auto* timer = dynamic_cast<PooledUIUpdater::SimpleTimer*> (map);
                                 return new PrimitiveArrayDisplay (timer != nullptr ? timer->getUpdater() : nullptr,
                                                                   entry);
                             });
}

} // namespace ScriptingObjects
} // namespace vezu
