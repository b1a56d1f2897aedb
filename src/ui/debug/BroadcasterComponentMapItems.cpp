/*
 * Draws two kinds of map item for script components: a lamp that flashes when a shared time stamp
 * changes, and a radio button that mirrors a component's value. Both poll in timerCallback, keep
 * the last state they saw and repaint only when it changes, so paint works from stored state
 * alone. The static create functions check the map entry and return null when it does not fit. The
 * install function at the end registers them by name and has to run before those names are looked
 * up.
 */
#include "ui/debug/BroadcasterComponentMapItems.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

//==============================================================================
juce::Font RefreshBlinkComponent::getModeFont()
{
    return SimpleVarBody::getMonospaceFont();
}

RefreshBlinkComponent::RefreshBlinkComponent (ScriptComponent* c, RefCountedTime* t, const juce::String& modeText)
    : MapItemWithScriptComponentConnection (c, (int) std::ceil (getModeFont().getStringWidthFloat (modeText)) + 50, 32),
      mode (modeText), time (t), lastTime (t != nullptr ? t->lastTime.load() : 0)
{
}

ComponentWithPreferredSize* RefreshBlinkComponent::create (juce::Component*, const juce::var& entry)
{
    auto* a = entry.getArray();

    // The entry must be an array of component, time object and mode text, in that order; elements
    // after the third are ignored.
    if (a == nullptr || a->size() < 3)
        return nullptr;

    auto* c = componentOf (a->getReference (0));
    auto* t = dynamic_cast<RefCountedTime*> (a->getReference (1).getObject());

    if (c == nullptr || t == nullptr)
        return nullptr;

    return new RefreshBlinkComponent (c, t, a->getReference (2).toString());
}

void RefreshBlinkComponent::timerCallback()
{
    const auto before = flash;

    if (time != nullptr)
    {
        // The stamp is loaded once, so the value compared is also the value remembered. Several
        // refreshes between two ticks show as one flash.
        if (const auto now = time->lastTime.load(); now != lastTime)
        {
            lastTime = now;
            flash = 1.0f;
        }
    }

    // Fades in the same tick that lights it, so the first painted level is 0.95 and the lamp goes
    // dark after about twenty ticks. The floor of 0 keeps the alpha in paint valid and lets the
    // repaints stop.
    flash = juce::jmax (0.0f, flash - 0.05f);

    if (flash != before)
        repaint();
}

void RefreshBlinkComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto s = juce::jmin (w - 10, h - 10);
    const auto colour = juce::Colours::white.withAlpha ((juce::uint8) 0xCC);

    // At the preferred height of 32, s is 22 and the ring is 12 by 12 pixels. The lower limit of 0
    // prevents negative sizes when the item is made smaller.
    const juce::Rectangle<float> circle (10.0f, 10.0f, (float) juce::jmax (s - 10, 0), (float) juce::jmax (h - 20, 0));
    g.setColour (colour);
    g.drawEllipse (circle, 1.0f);

    g.setFont (getModeFont());
    g.drawText (mode, juce::Rectangle<int> (s + 5, 5, w - 10 - s, h - 10), juce::Justification::centredLeft, true);

    g.setColour (colour.withAlpha ((juce::uint8) juce::roundToInt (flash * 255.0f)));
    g.fillEllipse (circle.reduced (3.0f));
}

//==============================================================================
RadioButtonItem::RadioButtonItem (ScriptComponent* c)
    : MapItemWithScriptComponentConnection (c, 100, 28),
      text (c != nullptr ? c->getPropertyValue ("text").toString() : juce::String())
{
}

ComponentWithPreferredSize* RadioButtonItem::create (juce::Component*, const juce::var& entry)
{
    if (auto* c = componentOf (entry))
        return new RadioButtonItem (c);

    return nullptr;
}

void RadioButtonItem::timerCallback()
{
    auto* c = component.get();

    // Without a component the item keeps its last drawn state.
    if (c == nullptr)
        return;

    if (const bool on = (bool) c->getValue(); on != selected)
    {
        selected = on;
        repaint();
    }
}

void RadioButtonItem::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto s = juce::jmin (w, h);

    g.setColour (juce::Colours::white.withAlpha (selected ? 0.8f : 0.4f));

    // Centred in a square as wide as the item is high: at 100 by 28 the ring starts at (10, 10)
    // and the label gets the 72 pixels from x = 28.
    const juce::Rectangle<float> circle ((float) (s - 8) * 0.5f, (float) (h - 8) * 0.5f, 8.0f, 8.0f);
    g.drawEllipse (circle, 1.0f);

    if (selected)
        g.fillEllipse (circle.reduced (2.0f));

    g.setFont (juce::Font (14.0f));
    g.drawText (text, juce::Rectangle<int> (s, 0, w - s, h), juce::Justification::centredLeft, true);
}

//==============================================================================
void installBroadcasterComponentMapItems()
{
    using Factory = ComponentWithPreferredSize::BodyFactory;

    Factory::installCreator ("RefreshBlinkComponent", RefreshBlinkComponent::create);
    Factory::installCreator ("RadioButtonItem", RadioButtonItem::create);
}

} // namespace vezu::ScriptingObjects
