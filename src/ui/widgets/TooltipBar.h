// A strip that shows the tooltip of the component under the mouse, behind a small info icon.
// It only listens to components of its own editor (the nearest modal base window above it).
// When the mouse moves on to a component without tooltip, the text holds for a moment, then
// fades out; a new tooltip shows at full strength at once.
//
// Threads: message thread (timer and painting).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class TooltipBar : public juce::Component, public juce::Timer
{
public:
    enum ColourIds
    {
        iconColour = 1,
        textColour = 0x10,
        backgroundColour = 0x100
    };

    /** The bar's drawing; a look-and-feel that implements it replaces the default. */
    class LookAndFeelMethods
    {
    public:
        LookAndFeelMethods();
        virtual ~LookAndFeelMethods();

        /** The bar's background, the info icon and the text, every colour's alpha multiplied by
            alpha (clamped to full). */
        virtual void drawTooltipBar (juce::Graphics& g, TooltipBar& bar, float alpha, const juce::String& text);

        /** The "i" in a ring, in its own units. */
        const juce::Path& getInfoIcon() const noexcept { return infoIcon; }

    private:
        juce::Path infoIcon;
    };

    struct DefaultLookAndFeel : public juce::LookAndFeel_V3, public LookAndFeelMethods
    {
    };

    /** Installs its own look-and-feel and polls the mouse every 30 ms. */
    TooltipBar();
    ~TooltipBar() override;

    void setFont (const juce::Font& f);
    const juce::Font& getFont() const noexcept { return font; }

    /** A text shows at full strength (repainting only when it changed); an empty one is a fade
        step. */
    void updateText (const juce::String& text);

    /** One fade step: the text holds while the alpha is 1 or more, then fades by 0.1 a step
        and goes at 0. Nothing without a text. */
    void fadeOutText();

    const juce::String& getText() const noexcept { return currentText; }
    float getAlpha() const noexcept { return alpha; }
    bool isFading() const noexcept { return fading; }

    /** Takes the tooltip of the component when it belongs to the bar's editor: a component
        without one fades the text, one outside the editor changes nothing. */
    void updateFromComponent (juce::Component* componentUnderMouse);

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    bool showInfoIcon = true;

private:
    DefaultLookAndFeel defaultLookAndFeel;
    juce::Font font{ 14.0f };
    float alpha = 0.0f;
    bool fading = false;
    juce::String currentText;
};

} // namespace vezu
