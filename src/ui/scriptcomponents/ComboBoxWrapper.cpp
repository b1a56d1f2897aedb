/*
 * Builds the combo box for a script component and keeps its items, font, colours and selection in
 * step with the script properties. A single property change enters through updateComponent, which
 * either sets the box directly or calls the helper that rereads the whole group concerned. Item
 * changes are the delicate case: refilling the box loses its selection, so updateItems restores it
 * from the script value afterwards. Value changes reach the box through updateValue without
 * notification.
 */
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptControls.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"

namespace vezu::ScriptCreatedComponentWrappers
{

ComboBoxWrapper::ComboBoxWrapper (ScriptContentComponent& content, int index)
    : ScriptCreatedComponentWrapper (content, index)
{
    auto* sc = getScriptComponent();
    const auto name = sc != nullptr ? sc->getName().toString() : juce::String();
    // The local pointer is empty once setComponent has taken the box, which is why the code after
    // it uses getComboBox.
    auto cb = std::make_unique<HiComboBox> (name);
    cb->setup (content.getProcessor(), index, name);
    cb->addListener (this);

    setComponent (std::move (cb));
    initAllProperties();

    // The value comes after the properties, because an id can only be selected once its item is in
    // the box.
    if (auto* box = getComboBox())
        box->updateValue (juce::dontSendNotification);

    applyInheritedMouseCursor();
}

void ComboBoxWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    auto* cb = getComboBox();

    if (cb == nullptr)
        return;

    const auto id = getIdFor (propertyIndex).toString();

    if (id == "text")
    {
        // The text is what the box shows with nothing selected, not an item. The comparison saves
        // a repaint when it is unchanged.
        if (cb->getTextWhenNothingSelected() != newValue.toString())
        {
            cb->setTextWhenNothingSelected (newValue.toString());
            cb->repaint();
        }
    }
    else if (id == "enabled")
        cb->setEnabledFlag ((bool) newValue);
    else if (id == "tooltip")
        cb->setTooltip (newValue.toString());
    else if (id == "bgColour" || id == "itemColour" || id == "itemColour2" || id == "textColour")
        updateColours();
    else if (id == "useUndoManager")
        cb->setUseUndoManagerForEvents ((bool) newValue);
    else if (id == "items")
        updateItems();
    else if (id == "fontName" || id == "fontSize" || id == "fontStyle")
        updateFont();
    else if (id == "enableMidiLearn")
        cb->enableMidiLearn ((bool) newValue);
    else if (id == "popupAlignment")
        cb->getProperties().set ("popupAlignment", newValue);
    else if (id == "useCustomPopup")
    {
        // The items are filled anew: the switch regroups them and the selection follows.
        cb->setUseCustomPopup ((bool) newValue);
        updateItems();
    }
}

// As with the button, the argument is unused and the box looks up its value itself.
void ComboBoxWrapper::updateValue (const juce::var&)
{
    if (auto* cb = getComboBox())
        cb->updateValue (juce::dontSendNotification);
}

// Runs in a fixed order: clear, fill, regroup, select, tick. Selecting before the fill would find
// no item, and the submenu ticks need the final selection.
void ComboBoxWrapper::updateItems()
{
    auto* cb = getComboBox();
    auto* sc = getScriptComponent();

    if (cb == nullptr || sc == nullptr)
        return;

    // Clearing drops the selection for a moment; without dontSendNotification the listeners would
    // hear of it as a change.
    cb->clear (juce::dontSendNotification);

    juce::StringArray items;

    if (auto* scb = dynamic_cast<ScriptingApi::Content::ScriptComboBox*> (sc))
        items = scb->getItemList();
    else
    {
        // Blank lines are dropped before ids are given out, so the lines A, blank, B become two
        // items with the ids 1 and 2.
        items = juce::StringArray::fromLines (getProperty ("items", "").toString());
        items.removeEmptyStrings();
    }
    // Ids count from 1 because JUCE uses 0 for "nothing selected". A script value of 2 therefore
    // selects the second item, and 0 selects none.
    cb->addItemList (items, 1);

    // With the custom popup on, "Group::Item" texts regroup into submenus; the ids stay.
    cb->rebuildPopupMenu();
    cb->setSelectedId ((int) sc->getValue(), juce::dontSendNotification);
    cb->updateSubmenuTicks();
}

// Name, style and size are reread together, since the font is one object and a change to one part
// needs the other two.
void ComboBoxWrapper::updateFont()
{
    auto* cb = getComboBox();

    if (cb == nullptr)
        return;

    // The widget keeps the font itself, so it shows whatever look is in effect around it.
    cb->setTextFont (getFont (getMainController(), getProperty ("fontName", "Default").toString(),
                              getProperty ("fontStyle", "plain").toString(),
                              (float) (double) getProperty ("fontSize", 13.0)));
}

// The four ids match those in ButtonWrapper::updateColours.
void ComboBoxWrapper::updateColours()
{
    auto* cb = getComboBox();

    if (cb == nullptr)
        return;

    cb->setColour (0xff123535, juce::Colour (VarConversions::toColour (getProperty ("bgColour", 0))));
    cb->setColour (0xff123533, juce::Colour (VarConversions::toColour (getProperty ("itemColour", 0))));
    cb->setColour (0xff123534, juce::Colour (VarConversions::toColour (getProperty ("itemColour2", 0))));
    cb->setColour (0xff123536, juce::Colour (VarConversions::toColour (getProperty ("textColour", 0))));
}

} // namespace vezu::ScriptCreatedComponentWrappers
