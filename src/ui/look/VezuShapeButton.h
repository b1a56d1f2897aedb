// The engine's icon button: shapes from a path factory by name, with on and off shapes and
// colours that follow the toggle state when refreshed.
#pragma once

#include "runtime/gui/PathFactory.h"

namespace vezu
{

class VezuShapeButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    /** The off shape is the factory's offName icon, or the on shape when offName is empty. */
    VezuShapeButton (const juce::String& name, juce::Button::Listener* listener, const PathFactory& factory,
                     const juce::String& offName = {});

    /** Normal, over and down colours from the on or off colour of the toggle state; repaints. */
    void refreshShapeColours();

    /** Shows the shape of the current toggle state. */
    void refreshShape();

    /** Sets the state without notification and refreshes, when forced or the state differs. */
    void setToggleStateAndUpdateIcon (bool shouldBeOn, bool forceUpdate = false);

    /** Clicking toggles the state, and every click swaps shape and colours. */
    void enableToggleMode();

    void setOnColour (juce::Colour c) { onColour = c; }
    void setOffColour (juce::Colour c) { offColour = c; }

    const juce::ModifierKeys& getLastModifiers() const noexcept { return lastModifiers; }

    void buttonClicked (juce::Button*) override;

protected:
    void clicked (const juce::ModifierKeys& modifiers) override;
    using juce::ShapeButton::clicked;

private:
    juce::Colour onColour{ 0xff90ffb1 };
    juce::Colour offColour{ juce::Colours::white };
    juce::Path onShape, offShape;
    juce::ModifierKeys lastModifiers;
};

} // namespace vezu
