/*
 * Keeps a picture from the image pool and, for a blend mode other than the first, a blended copy
 * of it, and decides which one is drawn. A new file name or blend mode comes in through the
 * property setter, which updates the picture, the mode index and the copy before the base class
 * gets the value. getImage then picks the copy, the pooled picture or a placeholder. The opacity
 * is kept as a property and takes no part in the blending.
 */
#include "scripting/content/ScriptImage.h"

#include "runtime/gui/ImageBlending.h"
#include "scripting/content/ScriptControlHelpers.h"

namespace vezu::ScriptingApi
{

using namespace ScriptControlHelpers;
using Image = Content::ScriptImage;

Image::ScriptImage (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptImage", n, properties)
{
    // Kept in the order of the header's enum, whose values serve as property indexes throughout
    // this class.
    addPropertyIds ({ { "alpha", 1.0 },
                      { "fileName", "" },
                      { "offset", 0 },
                      { "scale", 1.0 },
                      { "blendMode", "Normal" },
                      { "allowCallbacks", false },
                      { "popupMenuItems", "" },
                      { "popupOnRightClick", true } });

    setDefaultValue (width, 50);
    setDefaultValue (height, 50);
    setDefaultValue (saveInPreset, false);
    collectDeactivatedProperties();

    reapplyPropertyValue (fileName);

    setMethod ("setImageFile",
               [this] (const Args& a) -> juce::var
               {
                   // The second argument has no influence on the loading; the name alone decides
                   // which picture is taken.
                   const auto forceUseRealFile = (bool) arg (a, 1);
                   juce::ignoreUnused (forceUseRealFile);
                   setImageFile (arg (a, 0).toString());
                   return juce::var::undefined();
               });
    setMethod ("setAlpha",
               [this] (const Args& a) -> juce::var
               {
                   setAlpha ((double) arg (a, 0));
                   return juce::var::undefined();
               });
}

Image::~ScriptImage()
{
    image.releaseIfUnused();
    blended = {};
}

const juce::StringArray& Image::getCallbackLevelNames()
{
    static const juce::StringArray names{
        "No Callbacks", "Context Menu", "Clicks Only", "Clicks & Hover", "Clicks, Hover & Dragging", "All Callbacks"
    };
    return names;
}

void Image::collectDeactivatedProperties()
{
    // The image's own list replaces the base's, so it can be a host parameter.
    clearDeactivatedIds();

    for (const auto index :
         { (int) bgColour, (int) itemColour, (int) itemColour2, (int) max, (int) min, (int) defaultValue,
           (int) textColour, (int) macroControl, (int) automationID, (int) linkedTo })
        addDeactivatedId (getBaseId (index));
}

void Image::setImageFile (const juce::String& absoluteFileName)
{
    // The old pool entry is given up before a new one is requested, and also when the name is
    // empty.
    image.releaseIfUnused();
    image = {};

    if (absoluteFileName.isEmpty())
    {
        // A blended copy of the old picture would keep showing it.
        blended = {};
        setScriptObjectProperty (fileName, "", true);
        return;
    }

    image = loadPoolImage (getContent(), absoluteFileName);
    // Needs the new picture in place, so it follows the loading.
    updateBlendedImage();
    setScriptObjectProperty (fileName, absoluteFileName, true);
}

void Image::setAlpha (double newAlphaValue)
{
    // The round trip through float rounds the value: 0.1 is stored as about 0.1000000015.
    setScriptObjectPropertyWithChangeMessage (getIdFor (alpha), (double) (float) newAlphaValue, true);
}

// Rebuilds the blended copy from the pooled picture. Mode 0 needs none, as getImage then returns
// the pooled picture itself.
void Image::updateBlendedImage()
{
    if (blendModeIndex == 0 || !hasImage())
        return;

    const auto& source = *image.getData();
    // The result gets its own transparent ARGB image of the same size, so the pool's picture is
    // not altered for others that use it.
    blended = juce::Image (juce::Image::ARGB, source.getWidth(), source.getHeight(), true);
    ImageBlend::apply (blended, source, blendModeIndex, 1.0f, {});
}

// Both tests include the mode: a copy left from an earlier mode is ignored once the index is 0,
// and a non-zero mode without a valid copy gives the placeholder. Its sides are at least 1, so a
// width of 0 still yields a picture.
juce::Image Image::getImage() const
{
    if (blendModeIndex != 0 && blended.isValid())
        return blended;

    if (blendModeIndex == 0 && hasImage())
        return *image.getData();

    // What a missing picture looks like everywhere else too, at the component's size.
    return ImagePool::createMissingImage (juce::jmax (1, (int) getPropertyValue (getBaseId (width))),
                                          juce::jmax (1, (int) getPropertyValue (getBaseId (height))));
}

juce::StringArray Image::getPopupMenuItems() const
{
    juce::StringArray items;
    items.addTokens (getPropertyValueByIndex (popupMenuItems).toString(), "\n", "");

    // Going backwards keeps the indexes still to be visited valid after a removal. "A\n\nB" splits
    // into "A", "" and "B" and ends as "A" and "B"; the lines that stay are not trimmed.
    for (int i = items.size(); --i >= 0;)
        if (items[i].trim().isEmpty())
            items.remove (i);

    return items;
}

juce::StringArray Image::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id == getIdFor (fileName))
    {
        juce::StringArray options{ "Load new File" };
        options.addArray (getPoolImageReferences (getContent()));
        return options;
    }

    if (id == getIdFor (allowCallbacks))
        return getCallbackLevelNames();

    if (id == getIdFor (blendMode))
        return ImageBlend::getModeNames();

    return ScriptComponent::getOptionsForProperty (id);
}

void Image::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v, bool notify)
{
    if (id == getIdFor (fileName))
        setImageFile (v.toString());
    else if (id == getIdFor (blendMode))
    {
        // An unknown name keeps its text but draws as "Normal".
        blendModeIndex = juce::jmax (0, ImageBlend::getModeNames().indexOf (v.toString()));
        // Reads blendModeIndex, so the index has to be set first.
        updateBlendedImage();
    }

    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);
}

} // namespace vezu::ScriptingApi
