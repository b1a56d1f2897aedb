/*
 * Builds the toggle button for a script button component and pushes script properties and values
 * into it. Changes arrive one property at a time through the indexed updateComponent, while the
 * version without arguments refreshes a fixed set of properties at once. Both hand colours to
 * updateColours, and the indexed one hands strip properties to updateFilmstrip; these helpers
 * reread what they need through getProperty instead of taking the new value. The widget belongs to
 * the wrapper base once setComponent has it, so later code fetches it with getButton and returns
 * early on null.
 */
#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptControls.h"
#include "ui/look/FilmstripLookAndFeel.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"

namespace vezu::ScriptCreatedComponentWrappers
{

// A missing script component is tolerated: the name is then empty and the popup step is skipped,
// because dynamic_cast of null gives null.
ButtonWrapper::ButtonWrapper (ScriptContentComponent& content, int index)
    : ScriptCreatedComponentWrapper (content, index)
{
    auto* sc = getScriptComponent();
    const auto name = sc != nullptr ? sc->getName().toString() : juce::String();
    auto b = std::make_unique<HiToggleButton> (name);
    b->addListener (this);
    b->setup (content.getProcessor(), index, name);

    // The popup data is cloned, so later changes the script makes to its own object don't reach
    // the button. Data that isn't an object, such as an undefined var, leaves the button without a
    // popup.
    if (auto* sb = dynamic_cast<ScriptingApi::Content::ScriptButton*> (sc);
        sb != nullptr && sb->getPopupData().isObject())
        b->setPopupData (sb->getPopupData().clone(), sb->getPopupPosition());

    // The button is already registered with this wrapper as listener, so the starting value is
    // loaded with dontSendNotification.
    b->updateValue (juce::dontSendNotification);

    setComponent (std::move (b));
    initAllProperties();
    applyInheritedMouseCursor();
}

void ButtonWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    auto* b = getButton();

    if (b == nullptr)
        return;

    // Properties are matched by name, not by index. A name missing from the chain gets only the
    // base class handling above.
    const auto id = getIdFor (propertyIndex).toString();

    if (id == "text")
        b->setButtonText (newValue.toString());
    else if (id == "enabled")
        b->setEnabledFlag ((bool) newValue);
    else if (id == "tooltip")
        b->setTooltip (newValue.toString());
    else if (id == "bgColour" || id == "itemColour" || id == "itemColour2" || id == "textColour")
        updateColours();
    else if (id == "useUndoManager")
        b->setUseUndoManagerForEvents ((bool) newValue);
    // A change of the orientation alone rebuilds the strip as well: else its frames would be
    // cut along the old axis while the property says the other one.
    else if (id == "filmstripImage" || id == "numStrips" || id == "scaleFactor" || id == "isVertical")
        updateFilmstrip();
    else if (id == "radioGroup")
        b->setRadioGroupId ((int) newValue, juce::sendNotification);
    else if (id == "isMomentary")
        b->setIsMomentary ((bool) newValue);
    // Both write the MIDI-learn flag; the one written last wins.
    else if (id == "enableMidiLearn" || id == "saveInPreset")
        b->enableMidiLearn ((bool) newValue);
    else if (id == "setValueOnClick")
        b->setSetValueOnClick ((bool) newValue);
    else if (id == "mouseCursor")
        b->setMouseCursor (
            (juce::MouseCursor::StandardCursorType) ApiHelpers::getMouseCursorFromString (newValue.toString()));
}

// The order matters little except for the end: the toggle state is set silently, then the radio
// group is joined with sendNotification. The strip image isn't rebuilt here.
void ButtonWrapper::updateComponent()
{
    auto* b = getButton();
    auto* sc = getScriptComponent();

    if (b == nullptr || sc == nullptr)
        return;

    b->setEnabledFlag ((bool) getProperty ("enabled", true));
    b->setUseUndoManagerForEvents ((bool) getProperty ("useUndoManager", false));

    // Only a button that has a strip look-and-feel takes the scale factor; with another look the
    // cast gives null and the step is skipped.
    if (auto* fl = dynamic_cast<FilmstripLookAndFeel*> (&b->getLookAndFeel()))
        fl->setScaleFactor ((float) (double) getProperty ("scaleFactor", 1.0));

    b->setIsMomentary ((bool) getProperty ("isMomentary", false));
    updateColours();
    b->setButtonText (getProperty ("text", "").toString());
    b->setToggleState ((bool) sc->getValue(), juce::dontSendNotification);
    b->setRadioGroupId ((int) getProperty ("radioGroup", 0), juce::sendNotification);
}

// The passed value is ignored. The button's own updateValue gets just the notification flag and
// finds the value itself.
void ButtonWrapper::updateValue (const juce::var&)
{
    if (auto* b = getButton())
        b->updateValue (juce::dontSendNotification);
}

// Rereads the four colours together, whichever of them changed. ComboBoxWrapper::updateColours
// writes the same four ids from the same properties, so a change to this mapping belongs in both.
void ButtonWrapper::updateColours()
{
    auto* b = getButton();

    if (b == nullptr)
        return;

    b->setColour (0xff123536, juce::Colour (VarConversions::toColour (getProperty ("textColour", 0))));
    b->setColour (0xff123535, juce::Colour (VarConversions::toColour (getProperty ("bgColour", 0))));
    b->setColour (0xff123533, juce::Colour (VarConversions::toColour (getProperty ("itemColour", 0))));
    b->setColour (0xff123534, juce::Colour (VarConversions::toColour (getProperty ("itemColour2", 0))));
}

void ButtonWrapper::updateFilmstrip()
{
    auto* b = getButton();

    if (b == nullptr)
        return;

    // An image the script button has already loaded wins; the filmstripImage property is loaded
    // only when there is none.
    auto* sb = dynamic_cast<ScriptingApi::Content::ScriptButton*> (getScriptComponent());
    const auto strip = sb != nullptr ? sb->getLoadedImage() : juce::Image();
    const auto image =
        strip.isValid() ? strip : loadImage (getMainController(), getProperty ("filmstripImage", "").toString());

    // Without a valid image the button keeps the look-and-feel it has.
    if (!image.isValid())
        return;

    // A new look-and-feel is built on each call and its ownership passes to the button, so laf
    // must be fully set up before the move.
    auto laf = std::make_unique<FilmstripLookAndFeel>();
    laf->setFilmstripImage (image, (int) getProperty ("numStrips", 2), (bool) getProperty ("isVertical", true));
    laf->setScaleFactor ((float) (double) getProperty ("scaleFactor", 1.0));
    b->setLookAndFeelOwned (std::move (laf));
}

} // namespace vezu::ScriptCreatedComponentWrappers
