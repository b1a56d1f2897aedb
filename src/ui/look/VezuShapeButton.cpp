/*
 * Shows one of two icons and one of two colour sets depending on the button's toggle state. State
 * and looks are refreshed separately, so code that changes the state must also refresh the shape
 * and colours, as setToggleStateAndUpdateIcon and buttonClicked do.
 */
#include "ui/look/VezuShapeButton.h"

namespace vezu
{

VezuShapeButton::VezuShapeButton (const juce::String& name, juce::Button::Listener* listener,
                                  const PathFactory& factory, const juce::String& offName)
    : juce::ShapeButton (name, juce::Colours::white.withAlpha (0.5f), juce::Colours::white.withAlpha (0.8f),
                         juce::Colours::white),
      onShape (factory.createPath (name)), offShape (offName.isNotEmpty() ? factory.createPath (offName) : onShape)
{
    if (listener != nullptr)
        addListener (listener); // the button's listener list holds no duplicates

    refreshShape();
    refreshShapeColours();
}

void VezuShapeButton::refreshShapeColours()
{
    // The on colour's alpha is replaced by 0xcc (204 of 255, or 0.8), while the off colour's own
    // alpha is scaled, so a translucent off colour stays translucent.
    if (getToggleState())
        setColours (onColour.withAlpha ((juce::uint8) 0xcc), onColour, onColour);
    else
        setColours (offColour.withMultipliedAlpha (0.5f), offColour.withMultipliedAlpha (0.8f), offColour);

    repaint();
}

void VezuShapeButton::refreshShape()
{
    setShape (getToggleState() ? onShape : offShape, false, true, true);
}

void VezuShapeButton::setToggleStateAndUpdateIcon (bool shouldBeOn, bool forceUpdate)
{
    if (forceUpdate || shouldBeOn != getToggleState())
    {
        setToggleState (shouldBeOn, juce::dontSendNotification);
        refreshShapeColours();
        refreshShape();
    }
}

void VezuShapeButton::enableToggleMode()
{
    setClickingTogglesState (true);
    // The button listens to itself: JUCE flips the toggle state before it calls listeners, so
    // buttonClicked already reads the new state.
    addListener (this);
}

void VezuShapeButton::buttonClicked (juce::Button*)
{
    refreshShape();
    refreshShapeColours();
}

void VezuShapeButton::clicked (const juce::ModifierKeys& modifiers)
{
    lastModifiers = modifiers;
    // Overriding the version with modifiers replaces the base call that forwards to clicked(), so
    // it is forwarded here.
    clicked();
}

} // namespace vezu
