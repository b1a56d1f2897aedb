// A picture of the image pool on the interface (background, logo, a frame of a strip), with
// an opacity, a strip offset, a scale, a blend mode and a popup menu the wrapper shows.
//
// Threads: properties on the script's thread; getImage and getPopupMenuItems on the message
// thread.
#pragma once

#include "pools/pools/SharedPool.h"
#include "scripting/content/ScriptingContent.h"

namespace vezu::ScriptingApi
{

class Content::ScriptImage final : public Content::ScriptComponent
{
public:
    enum Properties
    {
        alpha = numBaseProperties,
        fileName,
        offset,
        scale,
        blendMode,
        allowCallbacks,
        popupMenuItems,
        popupOnRightClick,
        numImageProperties
    };

    ScriptImage (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptImage() override;

    static const juce::StringArray& getCallbackLevelNames();

    /** An empty name drops the picture (and its blended copy). */
    void setImageFile (const juce::String& absoluteFileName);

    /** Stored as a float, not clamped: the drawing clamps it. */
    void setAlpha (double newAlphaValue);

    /** The picture to draw: blended, pooled or a placeholder of the component's size. */
    juce::Image getImage() const;

    /** The blend mode in use; an unknown name draws as "Normal". */
    int getBlendModeIndex() const noexcept { return blendModeIndex; }

    bool hasImage() const { return image && image.getData() != nullptr && image.getData()->isValid(); }

    juce::StringArray getPopupMenuItems() const;

    // ScriptComponent
    juce::String getDebugValue() const override { return getPropertyValueByIndex (fileName).toString(); }
    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;

protected:
    void collectDeactivatedProperties() override;

private:
    void updateBlendedImage();

    PoolEntryHandle<juce::Image> image;
    juce::Image blended;
    int blendModeIndex = 0;
};

} // namespace vezu::ScriptingApi
