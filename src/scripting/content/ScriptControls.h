// The button, label and combo box of an interface: their properties, the values they hold
// (a label's value is its text, a combo box's the 1-based selected item) and their script
// methods.
//
// Threads: the thread that runs the interface script or restores state; getters any thread.
#pragma once

#include "pools/pools/SharedPool.h"
#include "scripting/content/ScriptingContent.h"

namespace vezu::ScriptingApi
{

class Content::ScriptButton final : public Content::ScriptComponent
{
public:
    enum Properties
    {
        filmstripImage = numBaseProperties,
        numStrips,
        isVertical,
        scaleFactor,
        radioGroup,
        isMomentary,
        enableMidiLearn,
        setValueOnClick,
        mouseCursor,
        numButtonProperties
    };

    ScriptButton (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptButton() override;

    static const juce::StringArray& getMouseCursorNames();

    /** Throws the script error when the position is no [x, y, w, h]; the data is kept anyway. */
    void setPopupData (const juce::var& data, const juce::var& position);
    const juce::var& getPopupData() const noexcept { return popupData; }
    juce::Rectangle<int> getPopupPosition() const noexcept { return popupPosition; }

    /** The film strip the component holds, or a null image. */
    juce::Image getLoadedImage() const { return filmstrip ? *filmstrip.getData() : juce::Image(); }

    // ScriptComponent
    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;
    ValueToTextConverter getValueToTextConverter() const override;
    void resetValueToDefault() override;
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;
    bool isAutomatable() const override { return true; }

protected:
    void collectDeactivatedProperties() override;

private:
    juce::Rectangle<int> popupPosition;
    juce::var popupData;
    PoolEntryHandle<juce::Image> filmstrip;
};

class Content::ScriptLabel final : public Content::ScriptComponent
{
public:
    enum Properties
    {
        fontName = numBaseProperties,
        fontSize,
        fontStyle,
        alignment,
        editable,
        multiline,
        updateEachKey,
        numLabelProperties
    };

    ScriptLabel (Content& content, const juce::Identifier& name, juce::ValueTree properties);

    static const juce::StringArray& getAlignmentNames();

    /** Only while the script's init runs. */
    void setEditable (bool shouldBeEditable);

    // ScriptComponent
    juce::ValueTree exportState() override;
    void restoreState (const juce::ValueTree& v) override;
    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;
    void resetValueToDefault() override { setValue (juce::String()); }
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;
    bool isEnabled() const override;

    /** The text property. */
    juce::var getValue() const override;

    /** Texts only: other values leave the label as it is. */
    void setValue (const juce::var& newValue) override;

protected:
    void collectDeactivatedProperties() override;
};

class Content::ScriptComboBox final : public Content::ScriptComponent
{
public:
    enum Properties
    {
        items = numBaseProperties,
        fontName,
        fontSize,
        fontStyle,
        enableMidiLearn,
        popupAlignment,
        useCustomPopup,
        numComboBoxProperties
    };

    ScriptComboBox (Content& content, const juce::Identifier& name, juce::ValueTree properties);

    bool isComboBox() const override { return true; }

    /** The lines of "items" without empty ones; with the custom popup also without headings
        ("**") and separators ("___") when forSelection is set. */
    juce::StringArray getItemList (bool forSelection = false) const;

    /** Appends at most 128 characters as a new line and raises max by one. */
    void addItem (const juce::String& text);

    /** The selected item ("bank::preset" gives the preset with the custom popup), empty for
        value 0, "No options" outside the list. */
    juce::String getItemText() const;

    // ScriptComponent
    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;
    ValueToTextConverter getValueToTextConverter() const override;
    void resetValueToDefault() override;
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;
    bool isAutomatable() const override { return true; }

protected:
    void collectDeactivatedProperties() override;
    std::vector<std::pair<juce::Identifier, juce::var>> getLinkedProperties() const override;
};

/** The font names a label, combo box or floating tile offers: "Default", "Oxygen", "Source Code
    Pro", the fonts the project loaded (each once), then the system's typeface names. */
juce::StringArray getFontNameOptions (const Content& content);

} // namespace vezu::ScriptingApi
