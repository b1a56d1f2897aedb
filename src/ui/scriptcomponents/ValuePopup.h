// The small box that shows a control's value while the user drags it: a child of the script
// interface, above every widget, sized to its text and drawn in the interface's value-popup
// look (Content.setValuePopupData). The wrapper opens it, places it and fades it out.
//
// Threads: message thread.
#pragma once

#include "control/ControlledObject.h"
#include "ui/floatingtiles/ObjectWithDefaultProperties.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrapper.h"

namespace vezu
{

namespace simple_css
{
class StyleSheetLookAndFeel;
}

class ScriptCreatedComponentWrapper::ValuePopup : public juce::Component, private juce::Timer
{
public:
    /** The look every popup of one interface shares, made anew at each rebuild. */
    class Properties : public ObjectWithDefaultProperties, public ControlledObject, public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Properties>;

        enum Id
        {
            fontName,
            fontSize,
            borderSize,
            borderRadius,
            margin,
            bgColour,
            itemColour,
            itemColour2,
            textColour,
            numIds
        };

        /** mc may be null (then the font is the default face). */
        Properties (MainController* mc, const juce::var& data);

        juce::var toDynamicObject() const override;
        void fromDynamicObject (const juce::var& object) override;
        juce::var getDefaultProperty (int index) const override;
        int getNumDefaultableProperties() const override { return numIds; }
        juce::Identifier getDefaultablePropertyId (int index) const override;

        struct MarginsAndRadius
        {
            float radius, borderSize, margin;
        };

        MarginsAndRadius getMarginsAndRadius() const;
        double get (Id id) const;
        juce::Colour getColour (Id id) const;

        juce::Font font;

    private:
        juce::Value values[numIds];
    };

    explicit ValuePopup (ScriptCreatedComponentWrapper& owner);
    ~ValuePopup() override;

    /** Takes the wrapper's text; resizes only when the text changed. */
    void updateText();

    const juce::String& getText() const noexcept { return text; }

    /** Whether the popup casts its shadow (one a style sheet sizes has none). */
    bool hasShadow() const noexcept { return shadower != nullptr; }
    void paint (juce::Graphics& g) override;

    juce::Font font;

private:
    void timerCallback() override { updateText(); }
    Properties* getProperties() const;

    /** The style-sheet look in effect for the wrapper's widget, or null. */
    simple_css::StyleSheetLookAndFeel* getStyleSheet() const;

    ScriptCreatedComponentWrapper& wrapper;
    juce::String text;
    std::unique_ptr<juce::DropShadower> shadower;
};

} // namespace vezu
