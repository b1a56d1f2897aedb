/*
 * Builds the three components on one pattern: the constructor registers the component's own ids,
 * sets defaults, deactivates some base properties, reapplies one property and adds script methods.
 * Later changes run through setScriptObjectPropertyWithChangeMessage, where each class keeps what
 * depends on a property in step with it: the button its film strip, the label its shown text, the
 * combo box its max. A label has no value besides its text property, so reading, writing and
 * preset state are all routed there.
 */
#include "scripting/content/ScriptControls.h"

#include "control/ModuleHost.h"
#include "control/FontProvider.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <juce_graphics/juce_graphics.h>

namespace vezu::ScriptingApi
{

using namespace ScriptControlHelpers;

namespace
{
// The styles are those the system reports for Arial, whichever font name the component has
// selected, so the list does not change with "fontName".
juce::StringArray styleNamesOfArial()
{
    return juce::Font ("Arial", 13.0f, juce::Font::plain).getAvailableStyles();
}
} // namespace

// Without a script processor or main controller only the project's fonts are left out; the fixed
// names and the system's typefaces are still offered.
juce::StringArray getFontNameOptions (const Content& content)
{
    juce::StringArray names{ "Default", "Oxygen", "Source Code Pro" };

    if (auto* host = content.getScriptProcessor())
        if (auto* mc = host->getMainControllerOfContent())
            hostOf (mc)->getFontProvider().fillCustomFontNames (names);

    names.addArray (juce::Font::findAllTypefaceNames());
    return names;
}

// Button -------------------------------------------------------------------------------------------

Content::ScriptButton::ScriptButton (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptButton", n, properties)
{
    // The ids stand in the order of the Properties enum, whose values serve as their indices after
    // the base properties. A new property must go to the same place in both lists, or getIdFor
    // names the wrong one.
    addPropertyIds ({ { "filmstripImage", "" },
                      { "numStrips", "2" },
                      { "isVertical", true },
                      { "scaleFactor", 1.0 },
                      { "radioGroup", 0 },
                      { "isMomentary", 0 },
                      { "enableMidiLearn", true },
                      { "setValueOnClick", false },
                      { "mouseCursor", "ParentCursor" } });

    // Called from this constructor because a virtual call made while the base class is being
    // constructed would not reach this override.
    collectDeactivatedProperties();
    setDefaultValue (width, 128);
    setDefaultValue (height, 28);

    // Has to follow addPropertyIds, which registers the id it names.
    reapplyPropertyValue (filmstripImage);

    setMethod ("setPopupData",
               [this] (const Args& a) -> juce::var
               {
                   setPopupData (arg (a, 0), arg (a, 1));
                   return juce::var::undefined();
               });
}

Content::ScriptButton::~ScriptButton()
{
    filmstrip.releaseIfUnused();
    popupData = juce::var();
}

const juce::StringArray& Content::ScriptButton::getMouseCursorNames()
{
    return VarConversions::getCursorNames();
}

// The data is stored before the position is checked, which is why it survives the throw. A
// position of [10, 20, 200, 100] gives a rectangle at 10, 20 that is 200 wide and 100 high; a bad
// one leaves an empty rectangle, not the previous one.
void Content::ScriptButton::setPopupData (const juce::var& data, const juce::var& position)
{
    // A deep copy: changes the script later makes to its own object or array do not reach the
    // popup data.
    popupData = data.clone();

    juce::String error;
    popupPosition = VarConversions::toRectangleInt (position, &error);

    if (error.isNotEmpty())
    {
        popupPosition = {};
        throw juce::String ("position must be an array with this structure: [x, y, w, h]");
    }
}

void Content::ScriptButton::collectDeactivatedProperties()
{
    ScriptComponent::collectDeactivatedProperties();
    addDeactivatedId (getBaseId (max));
    addDeactivatedId (getBaseId (min));
}

juce::StringArray Content::ScriptButton::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id == getIdFor (filmstripImage))
    {
        // "Use default skin" is compared literally in setScriptObjectPropertyWithChangeMessage, so
        // the two texts must stay the same.
        juce::StringArray options{ "Load new File", "Use default skin" };
        options.addArray (getPoolImageReferences (getContent()));
        return options;
    }

    if (id == getIdFor (mouseCursor))
        return getMouseCursorNames();

    return ScriptComponent::getOptionsForProperty (id);
}

ValueToTextConverter Content::ScriptButton::getValueToTextConverter() const
{
    ValueToTextConverter c (juce::StringArray{ "Off", "On" });
    c.stepSize = 0.01;
    return c;
}

void Content::ScriptButton::resetValueToDefault()
{
    // The default is cut to a whole number: 0.7 resets the button to 0.
    setValue ((int) getPropertyValue (getBaseId (defaultValue)));
}

void Content::ScriptButton::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                                      bool notify)
{
    // The film strip is exchanged before the base setter runs, so whatever reacts to the base's
    // notification already finds the new image. The inner calls pass false to leave that
    // notification to the base.
    if (id == getIdFor (filmstripImage))
    {
        const auto reference = v.toString();

        if (reference.isEmpty() || reference == "Use default skin")
        {
            setScriptObjectProperty (filmstripImage, "", false);
            // The release needs the handle while it still refers to the old strip, so it comes
            // before the handle is emptied.
            filmstrip.releaseIfUnused();
            filmstrip = {};
        }
        else
        {
            setScriptObjectProperty (filmstripImage, reference, false);
            filmstrip = loadPoolImage (getContent(), reference);
        }
    }

    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);
}

// Label --------------------------------------------------------------------------------------------

Content::ScriptLabel::ScriptLabel (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptLabel", n, properties)
{
    // Same order as the Properties enum, as for the button: the position in this list decides
    // which id an enum value reaches.
    addPropertyIds ({ { "fontName", "Arial" },
                      { "fontSize", 13.0 },
                      { "fontStyle", "plain" },
                      { "alignment", "centred" },
                      { "editable", true },
                      { "multiline", false },
                      { "updateEachKey", false } });

    setDefaultValue (width, 128);
    setDefaultValue (height, 28);
    setDefaultValue (saveInPreset, false);
    // A new label shows its own component name until a text is set.
    setDefaultValue (text, n.toString());
    // Colours are 64-bit ARGB numbers. 0 is fully transparent, and 0xFFFFFFFF, opaque white, would
    // not fit a signed 32-bit int, where it would turn into -1.
    setDefaultValue (bgColour, (juce::int64) 0);
    setDefaultValue (itemColour, (juce::int64) 0);
    setDefaultValue (textColour, (juce::int64) 0xFFFFFFFF);
    collectDeactivatedProperties();

    reapplyPropertyValue (text);

    // The label's value is its text; the stored value is a marker nothing shows.
    storeValue ("internal");

    setMethod ("setEditable",
               [this] (const Args& a) -> juce::var
               {
                   // A missing argument arrives as undefined and converts to false, so
                   // setEditable() without arguments makes the label read-only.
                   setEditable ((bool) arg (a, 0));
                   return juce::var::undefined();
               });
}

const juce::StringArray& Content::ScriptLabel::getAlignmentNames()
{
    static const juce::StringArray names{ "left",     "right",      "top",           "bottom",
                                          "centred",  "centredTop", "centredBottom", "topLeft",
                                          "topRight", "bottomLeft", "bottomRight" };
    return names;
}

void Content::ScriptLabel::setEditable (bool shouldBeEditable)
{
    // Outside component creation the call is dropped without an error, and the property keeps its
    // value.
    if (getContent().isComponentCreationAllowed())
        setScriptObjectProperty (editable, shouldBeEditable, false);
}

void Content::ScriptLabel::collectDeactivatedProperties()
{
    ScriptComponent::collectDeactivatedProperties();

    for (const auto index : { (int) defaultValue, (int) min, (int) max, (int) automationID })
        addDeactivatedId (getBaseId (index));
}

juce::ValueTree Content::ScriptLabel::exportState()
{
    auto v = ScriptComponent::exportState();
    // Replaces whatever the base exported under "value", since the stored value is only the
    // constructor's marker while getValue reads the text.
    v.setProperty ("value", getValue(), nullptr);
    return v;
}

// A state without "value" clears the label, because the fallback is an empty string. An exported
// number 42 comes back as the text "42", which passes the string check in setValue.
void Content::ScriptLabel::restoreState (const juce::ValueTree& v)
{
    // As text: a label whose text the script set as a number exports that number, and the
    // preset must give it back rather than drop it.
    setValue (v.getProperty ("value", juce::String()).toString());
}

juce::StringArray Content::ScriptLabel::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id == getIdFor (fontName))
        return getFontNameOptions (getContent());

    if (id == getIdFor (fontStyle))
    {
        auto styles = styleNamesOfArial();
        // "Password" is no style of the font but an extra entry, offered by the label and not by
        // the combo box.
        styles.add ("Password");
        return styles;
    }

    if (id == getIdFor (alignment))
        return getAlignmentNames();

    return ScriptComponent::getOptionsForProperty (id);
}

void Content::ScriptLabel::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                                     bool notify)
{
    // The base setter stores the value as given (a number stays a number) and notifies; the shown
    // label then follows as after setValue.
    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);

    // Only the text needs the additional messages; other properties rely on the base setter alone.
    if (id == getBaseId (text))
    {
        sendRefreshMessage();
        sendChangeMessage();
    }
}

bool Content::ScriptLabel::isEnabled() const
{
    // A label that is not editable counts as disabled, even when its "enabled" state in the base
    // class says otherwise.
    return (bool) getPropertyValueByIndex (editable) && ScriptComponent::isEnabled();
}

juce::var Content::ScriptLabel::getValue() const
{
    return getPropertyValue (getBaseId (text));
}

void Content::ScriptLabel::setValue (const juce::var& newValue)
{
    // The number 5 is ignored here while the string "5" is taken. Callers with other types must
    // convert first, as restoreState does.
    if (!newValue.isString())
        return;

    // Written without a notification, because the two messages that follow tell the listeners.
    setScriptObjectProperty (text, newValue, false);
    sendRefreshMessage();

    // The shown label listens for new values.
    sendChangeMessage();
}

// Combo box ----------------------------------------------------------------------------------------

Content::ScriptComboBox::ScriptComboBox (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptComboBox", n, properties)
{
    // Same order as the Properties enum, which also makes "items" the first id after the base
    // properties.
    addPropertyIds ({ { "items", "" },
                      { "fontName", "Default" },
                      { "fontSize", 13.0 },
                      { "fontStyle", "plain" },
                      { "enableMidiLearn", false },
                      { "popupAlignment", "bottom" },
                      { "useCustomPopup", false } });

    priorityIds.add (getIdFor (items));
    setDefaultValue (width, 128);
    setDefaultValue (height, 32);
    // Values count from 1, so the default selects the first item; 0 stands for no selection.
    setDefaultValue (defaultValue, 1);
    setDefaultValue (min, 1.0);
    collectDeactivatedProperties();

    reapplyPropertyValue (items);

    setMethod ("addItem",
               [this] (const Args& a) -> juce::var
               {
                   addItem (arg (a, 0).toString());
                   return juce::var::undefined();
               });
    setMethod ("getItemText", [this] (const Args&) -> juce::var { return getItemText(); });
}

juce::StringArray Content::ScriptComboBox::getItemList (bool forSelection) const
{
    auto lines = juce::StringArray::fromLines (getPropertyValueByIndex (items).toString());
    // Only truly empty lines go: with false as argument a line of spaces stays an item. "A", an
    // empty line and "B" give two items.
    lines.removeEmptyStrings (false);

    if (forSelection && (bool) getPropertyValueByIndex (useCustomPopup))
        for (int i = lines.size(); --i >= 0;)
            if (lines[i].startsWith ("**") || lines[i].startsWith ("___"))
                lines.remove (i);

    return lines;
}

void Content::ScriptComboBox::addItem (const juce::String& t)
{
    // Read before "items" is written, so the new max is the old one plus one whatever that write
    // triggers.
    const auto previousMax = (int) getPropertyValue (getBaseId (max));

    // On an empty list the text starts with a line break; the empty first line this makes is
    // dropped again by getItemList.
    setScriptObjectProperty (items, getPropertyValueByIndex (items).toString() + "\n" + t.substring (0, 128), true);
    setScriptObjectProperty (min, 1, false);
    setScriptObjectProperty (max, previousMax + 1, false);
}

// Uses the selection list, so with the custom popup headings and separators take no number: in
// "**Bank", "a::One", "b::Two" the value 2 gives "Two". The range is tested first, hence value 1
// on an empty list gives "No options", while 0 gives an empty text.
juce::String Content::ScriptComboBox::getItemText() const
{
    const auto list = getItemList (true);
    const auto v = (int) getValue();

    if (v < 0 || v > list.size())
        return "No options";

    if (v == 0)
        return {};

    const auto item = list[v - 1];

    // Cuts at the first "::" only: "a::b::c" gives "b::c". Without the custom popup the item is
    // returned whole.
    if ((bool) getPropertyValueByIndex (useCustomPopup) && item.contains ("::"))
        return item.fromFirstOccurrenceOf ("::", false, false);

    return item;
}

void Content::ScriptComboBox::collectDeactivatedProperties()
{
    ScriptComponent::collectDeactivatedProperties();
    addDeactivatedId (getBaseId (max));
    addDeactivatedId (getBaseId (min));
}

std::vector<std::pair<juce::Identifier, juce::var>> Content::ScriptComboBox::getLinkedProperties() const
{
    auto list = ScriptComponent::getLinkedProperties();
    list.push_back ({ getIdFor (items), {} });
    return list;
}

juce::StringArray Content::ScriptComboBox::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id == getIdFor (fontName))
        return getFontNameOptions (getContent());

    if (id == getIdFor (fontStyle))
        return styleNamesOfArial();

    if (id == getIdFor (popupAlignment))
        return { "bottom", "top", "topRight", "bottomRight" };

    return ScriptComponent::getOptionsForProperty (id);
}

ValueToTextConverter Content::ScriptComboBox::getValueToTextConverter() const
{
    ValueToTextConverter c (getItemList());
    c.stepSize = 0.01;
    return c;
}

void Content::ScriptComboBox::resetValueToDefault()
{
    setValue ((int) getPropertyValue (getBaseId (defaultValue)));
}

void Content::ScriptComboBox::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                                        bool notify)
{
    if (id == getIdFor (items))
    {
        // Items and max are both up to date before the base setter is called below, so a listener
        // it notifies does not see new items with the old max.
        setScriptObjectProperty (items, v, true);

        auto lines = juce::StringArray::fromLines (v.toString());
        // The same rule for empty lines as in getItemList, so that max equals the length of the
        // full list: three lines with one of them empty give 2.
        lines.removeEmptyStrings (false);
        setScriptObjectProperty (max, lines.size(), true);
    }

    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);
}

} // namespace vezu::ScriptingApi
