/*
 * Shows the tooltip of the component the mouse is over and fades it out once the mouse rests on
 * one without a tooltip. A 30 ms timer is the clock: each tick looks up the component under the
 * mouse, and the result either restores the strength or takes one fade step. Painting hands the
 * text and strength left by those ticks to the look-and-feel, which multiplies its colours by that
 * strength. The strength starts at 3, well above full, and the surplus gives the text its holding
 * time.
 */
#include "ui/widgets/TooltipBar.h"

#include "ui/modal/ModalBaseWindow.h"

namespace vezu
{

namespace
{
// A ring around a letter i, as separate sub-paths with non-zero winding: the ring's inner
// circle runs the other way, so the letter sits in its hole.
const unsigned char infoIconData[] = {
    110, 109, 0,   0,   12,  67,  154, 185, 84,  68,  98,  140, 40,  32,  67,  154, 185, 84,  68,  0,   128, 48,
    67,  118, 207, 88,  68,  0,   128, 48,  67,  154, 217, 93,  68,  98,  0,   128, 48,  67,  189, 227, 98,  68,
    140, 40,  32,  67,  154, 249, 102, 68,  0,   0,   12,  67,  154, 249, 102, 68,  98,  231, 174, 239, 66,  154,
    249, 102, 68,  0,   0,   207, 66,  189, 227, 98,  68,  0,   0,   207, 66,  154, 217, 93,  68,  98,  0,   0,
    207, 66,  118, 207, 88,  68,  231, 174, 239, 66,  154, 185, 84,  68,  0,   0,   12,  67,  154, 185, 84,  68,
    99,  109, 0,   0,   12,  67,  205, 108, 86,  68,  98,  189, 49,  247, 66,  205, 108, 86,  68,  154, 153, 220,
    66,  209, 191, 89,  68,  154, 153, 220, 66,  154, 217, 93,  68,  98,  154, 153, 220, 66,  98,  243, 97,  68,
    189, 49,  247, 66,  102, 70,  101, 68,  0,   0,   12,  67,  102, 70,  101, 68,  98,  34,  103, 28,  67,  102,
    70,  101, 68,  51,  179, 41,  67,  98,  243, 97,  68,  51,  179, 41,  67,  154, 217, 93,  68,  98,  51,  179,
    41,  67,  209, 191, 89,  68,  34,  103, 28,  67,  205, 108, 86,  68,  0,   0,   12,  67,  205, 108, 86,  68,
    99,  109, 102, 102, 7,   67,  102, 70,  89,  68,  108, 154, 153, 16,  67,  102, 70,  89,  68,  108, 154, 153,
    16,  67,  205, 140, 91,  68,  108, 102, 102, 7,   67,  205, 140, 91,  68,  99,  109, 102, 230, 2,   67,  51,
    179, 92,  68,  108, 154, 153, 16,  67,  51,  179, 92,  68,  108, 154, 153, 16,  67,  0,   64,  97,  68,  108,
    154, 25,  21,  67,  0,   64,  97,  68,  108, 154, 25,  21,  67,  102, 102, 98,  68,  108, 102, 230, 2,   67,
    102, 102, 98,  68,  108, 102, 230, 2,   67,  0,   64,  97,  68,  108, 102, 102, 7,   67,  0,   64,  97,  68,
    108, 102, 102, 7,   67,  154, 217, 93,  68,  108, 102, 230, 2,   67,  154, 217, 93,  68,  99,  101
};

// Rounds and clamps because the strength runs up to 3: a text alpha of 204 times 3 is 612 and
// becomes 255, while at strength 0.5 it becomes 102.
juce::Colour faded (juce::Colour c, float alpha)
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) c.getAlpha() * alpha)));
}
} // namespace

TooltipBar::LookAndFeelMethods::LookAndFeelMethods()
{
    infoIcon.loadPathFromData (infoIconData, sizeof (infoIconData));
}

TooltipBar::LookAndFeelMethods::~LookAndFeelMethods() = default;

void TooltipBar::LookAndFeelMethods::drawTooltipBar (juce::Graphics& g, TooltipBar& bar, float alpha,
                                                     const juce::String& text)
{
    const int w = bar.getWidth(), h = bar.getHeight();

    g.setColour (faded (bar.findColour (backgroundColour), alpha));
    g.fillRect (bar.getLocalBounds());

    int indent = 0;

    if (bar.showInfoIcon)
    {
        // A copy, since the transform rewrites the path and the member must keep its own units for
        // the next paint. A bar 24 px high gives a 16 px square at (4, 4).
        auto icon = infoIcon;
        const auto square = juce::Rectangle<float> (4.0f, 4.0f, (float) (h - 8), (float) (h - 8));
        icon.applyTransform (icon.getTransformToScaleToFit (square, true));
        g.setColour (faded (bar.findColour (iconColour), alpha));
        g.fillPath (icon);
        // With the icon the text starts at x = 28, without it at 4.
        indent = 24;
    }

    g.setColour (faded (bar.findColour (textColour), alpha));
    g.setFont (bar.getFont());
    g.drawText (text, juce::Rectangle<int> (indent + 4, 0, w - indent, h), juce::Justification::centredLeft, true);
}

TooltipBar::TooltipBar()
{
    setColour (backgroundColour, juce::Colour (0xff383838));
    setColour (iconColour, juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    setColour (textColour, juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    setLookAndFeel (&defaultLookAndFeel);
    // The mouse passes through the bar, so the bar is not found as the component under the mouse
    // and does not disturb the text it shows.
    setInterceptsMouseClicks (false, false);
    startTimer (30);
}

TooltipBar::~TooltipBar()
{
    stopTimer();
    // The look-and-feel is a member and is destroyed before the component base class, so the base
    // has to let go of it first.
    setLookAndFeel (nullptr);
}

void TooltipBar::setFont (const juce::Font& f)
{
    if (f == font)
        return;

    font = f;
    repaint();
}

void TooltipBar::updateText (const juce::String& text)
{
    if (text.isEmpty())
    {
        fadeOutText();
        return;
    }

    fading = false;
    alpha = 3.0f;

    if (text == currentText)
        return;

    currentText = text;
    repaint();
}

void TooltipBar::fadeOutText()
{
    if (currentText.isEmpty())
        return;

    // The first step only arms the fade at 3. About 20 steps of 0.1 bring it to 1, roughly 600 ms
    // at the timer's rate, and about 10 more to 0. There the text is dropped, and further calls
    // return early.
    if (!fading)
    {
        fading = true;
        alpha = 3.0f;
    }
    else
    {
        alpha -= 0.1f;

        if (alpha <= 0.0f)
        {
            alpha = 0.0f;
            fading = false;
            currentText = {};
        }
    }

    repaint();
}

void TooltipBar::updateFromComponent (juce::Component* under)
{
    auto* window = findParentComponentOfClass<ModalBaseWindow>();

    // With nothing under the mouse the text is neither refreshed nor faded.
    if (window == nullptr || under == nullptr)
        return;

    auto* editor = window->asComponent();

    if (under != editor && !editor->isParentOf (under))
        return;

    if (auto* client = dynamic_cast<juce::TooltipClient*> (under))
        updateText (client->getTooltip());
    else
        fadeOutText();
}

void TooltipBar::timerCallback()
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A source that is not a mouse, such as touch, counts as nothing under the mouse.
    updateFromComponent (source.isMouse() ? source.getComponentUnderMouse() : nullptr);
}

void TooltipBar::paint (juce::Graphics& g)
{
    if (currentText.isEmpty())
        return;

    // With a look-and-feel that lacks these methods the cast gives null and the bar draws nothing.
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        methods->drawTooltipBar (g, *this, alpha, currentText);
}

} // namespace vezu
