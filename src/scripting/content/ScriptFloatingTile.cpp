/*
 * Turns single component properties into the one description object an on-screen panel is built
 * from. Property changes run through the overridden setter, which first copies the panel-related
 * ones into the description and then passes the property on to the base class. A script can
 * instead replace the whole description in one call, which then sends its type back through the
 * content type property. The object is created when first needed, and readers get a reference to
 * the same object, not a snapshot.
 */
#include "scripting/content/ScriptFloatingTile.h"

#include "runtime/text/JSONReader.h"

#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/content/ScriptControls.h"

namespace vezu::ScriptingApi
{

using namespace ScriptControlHelpers;
using Tile = Content::ScriptFloatingTile;

Tile::ScriptFloatingTile (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptFloatingTile", n, properties)
{
    // The entries follow the order of the Properties enum, which starts at numBaseProperties.
    // setContentData names a property by such an index, so a new entry needs the same place in
    // both lists.
    addPropertyIds ({ { "itemColour3", 0 },
                      { "updateAfterInit", true },
                      { "ContentType", "Empty" },
                      { "Font", "Default" },
                      { "FontSize", 14.0 },
                      { "Data", "{\n}" } });

    setDefaultValue (width, 200);
    setDefaultValue (height, 100);
    setDefaultValue (saveInPreset, false);
    // Called here because a virtual call made while the base constructor runs could not reach this
    // override.
    collectDeactivatedProperties();

    // The description starts empty: saved interface data reaches it through the setter, as
    // the content applies a restored node's properties.
    setMethod ("setContentData",
               [this] (const Args& a) -> juce::var
               {
                   setContentData (arg (a, 0));
                   return {};
               });
}

void Tile::collectDeactivatedProperties()
{
    // Starting from an empty list drops what the base class collected and lets a repeated call end
    // with the same ids.
    clearDeactivatedIds();

    for (const auto index :
         { (int) saveInPreset, (int) macroControl, (int) isPluginParameter, (int) min, (int) max, (int) defaultValue,
           (int) pluginParameterName, (int) text, (int) tooltip, (int) useUndoManager, (int) processorId,
           (int) parameterId, (int) isMetaParameter, (int) linkedTo, (int) automationID, (int) deferControlCallback,
           (int) pluginParameterGroup })
        addDeactivatedId (getBaseId (index));
}

// Gives the description as an object that can be written to. A void description, or one a script
// set to a plain value such as a number, is replaced by a new empty object first.
juce::DynamicObject& Tile::getDescriptionObject()
{
    if (auto* o = description.getDynamicObject())
        return *o;

    description = juce::var (new juce::DynamicObject());
    return *description.getDynamicObject();
}

// Mirrors a panel property into the description under the key the panel reads: "ContentType" is
// kept as "Type", and colours go into the nested "ColourData". Other ids leave the description
// alone.
void Tile::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v, bool notify)
{
    const auto name = id.toString();

    if (name == "ContentType")
        getDescriptionObject().setProperty ("Type", v.toString());
    else if (name == "Data")
    {
        juce::var parsed;

        // Text that is no JSON is ignored quietly; the limit's refusal of valid JSON (too deep
        // for the stack) is said, or the author could not tell why the tile shows nothing.
        if (const auto r = JSONReader::parse (v.toString(), parsed); r.passedALimit())
            getContent().reportFailure (getName().toString() + ": the Data is refused (" + r.message + ")");

        // An array, a number or a void result has no dynamic object, so the description stays as
        // it was.
        if (auto* o = parsed.getDynamicObject())
        {
            auto& d = getDescriptionObject();

            // The keys are merged, not swapped: {"a":1} followed by {"b":2} leaves both "a" and
            // "b". A "Type" or "ColourData" key in the text overwrites the one already there.
            for (const auto& p : o->getProperties())
                d.setProperty (p.name, p.value);
        }
    }
    else if (name == "bgColour" || name == "textColour" || name == "itemColour" || name == "itemColour2" ||
             name == "itemColour3")
    {
        auto& d = getDescriptionObject();
        auto colours = d.getProperty ("ColourData");

        if (!colours.isObject())
        {
            colours = juce::var (new juce::DynamicObject());
            // The var holds a counted reference, so the colour written below lands in the object
            // stored here.
            d.setProperty ("ColourData", colours);
        }

        // Only "itemColour" changes its name, to "itemColour1"; "itemColour2" and the others keep
        // their own id as the key.
        colours.getDynamicObject()->setProperty (name == "itemColour" ? juce::Identifier ("itemColour1") : id, v);
    }
    else if (name == "Font" || name == "FontSize")
        getDescriptionObject().setProperty (id, v);

    // Comes last, so the description already holds the new value when the base class stores the
    // property and may announce it.
    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);
}

juce::StringArray Tile::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id == juce::Identifier ("ContentType"))
        return getContentTypeNames();

    if (id == juce::Identifier ("Font"))
        return getFontNameOptions (getContent());

    return ScriptComponent::getOptionsForProperty (id);
}

const juce::StringArray& Tile::getContentTypeNames()
{
    // The panel factory (an upper layer) registers the same list; a test keeps the two equal.
    static const juce::StringArray names{ "Empty",
                                          "PresetBrowser",
                                          "AboutPagePanel",
                                          "Keyboard",
                                          "PerformanceLabel",
                                          "MidiOverlayPanel",
                                          "ActivityLed",
                                          "CustomSettings",
                                          "MidiSources",
                                          "MidiChannelList",
                                          "TooltipPanel",
                                          "MidiLearnPanel",
                                          "FrontendMacroPanel",
                                          "Plotter",
                                          "AudioAnalyser",
                                          "Waveform",
                                          "FilterDisplay",
                                          "DraggableFilterPanel",
                                          "WavetableWaterfall",
                                          "MPEPanel",
                                          "ModulationMatrix",
                                          "ModulationMatrixController",
                                          "AHDSRGraph",
                                          "FlexAHDSRGraph",
                                          "MarkdownPanel",
                                          "MatrixPeakMeter" };
    return names;
}

void Tile::setContentData (const juce::var& data)
{
    // An object is taken by reference, so later panel properties write into the very object the
    // caller passed.
    description = data;

    if (auto* o = data.getDynamicObject())
    {
        // Read before the content type is emptied below, because that write can come back through
        // the setter and overwrite "Type" in this same object.
        const auto type = o->getProperty ("Type");
        // Emptying the property silently makes the next write a real change even if the type is
        // the same as before, so the tile picks up the other new keys.
        setScriptObjectProperty (ContentType, "", false);
        setScriptObjectProperty (ContentType, type, true);
    }
}

} // namespace vezu::ScriptingApi
