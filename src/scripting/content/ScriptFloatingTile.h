// A panel of the tile system inside the interface: its panel-related properties build the
// description the on-screen tile shows ("Type", "ColourData", "Font", "FontSize" and the keys
// of "Data").
//
// Threads: the setter runs where the property changes; the description is read on the message
// thread. It is shared, not locked.
#pragma once

#include "scripting/content/ScriptingContent.h"

namespace vezu::ScriptingApi
{

class Content::ScriptFloatingTile final : public Content::ScriptComponent
{
public:
    enum Properties
    {
        itemColour3 = numBaseProperties,
        updateAfterInit,
        ContentType,
        Font,
        FontSize,
        Data,
        numFloatingTileProperties
    };

    ScriptFloatingTile (Content& content, const juce::Identifier& name, juce::ValueTree properties);

    /** Replaces the description; an object's "Type" becomes the content type (always sending a
        change, so the tile shows the new description). */
    void setContentData (const juce::var& data);

    /** The description the tile shows (void until a panel property was set). */
    const juce::var& getTileDescription() const noexcept { return description; }

    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;

    /** A tile's value means nothing to it: kept as given, telling nobody. */
    void setValue (const juce::var& newValue) override { tileValue = newValue; }
    juce::var getValue() const override { return tileValue; }

    /** ContentType: the panel types of exported products; Font: the font names. */
    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;

    /** The panel types a tile can show in an exported product, in the panel factory's order. */
    static const juce::StringArray& getContentTypeNames();

protected:
    void collectDeactivatedProperties() override;

private:
    juce::DynamicObject& getDescriptionObject();

    juce::var description;
    juce::var tileValue;
};

} // namespace vezu::ScriptingApi
