/*
 * Paints a number badge through whichever look-and-feel implements the drawing interface, starting
 * with one the component holds itself.
 */
#include "ui/look/NumberTag.h"

#include "engine/fonts/EmbeddedTypefaces.h"

namespace vezu
{

void NumberTag::LookAndFeelMethods::drawNumberTag (juce::Graphics& g, juce::Component&, juce::Colour c,
                                                   juce::Rectangle<int> area, int o, int s, int n)
{
    if (n <= 0)
        return;

    const auto tag = getTagArea (area, o, s);
    const int tw = tag.getWidth(), th = tag.getHeight();

    juce::DropShadow (c.withAlpha (0.3f), 2 * o, {}).drawForRectangle (g, tag);

    const auto white = juce::Colours::white.withAlpha (0.7f);
    g.setColour (white);
    g.drawRoundedRectangle ((float) tag.getX() + 1.0f, (float) tag.getY() + 1.0f, (float) juce::jmax (tw - 2, 0),
                            (float) juce::jmax (th - 2, 0), 4.0f, 1.0f);

    juce::Font f (EmbeddedTypefaces::getUIBold());
    f.setHeight (14.0f);
    g.setFont (f);
    g.drawText (juce::String (n), tag, juce::Justification::centred, false);
}

juce::Rectangle<int> NumberTag::getTagArea (juce::Rectangle<int> area, int o, int s)
{
    // With an area 100 wide and 50 high, offset 4 and size 20, the inset space is 92 by 42 and the
    // badge lands at x 76, y 4, so its right edge at 96 keeps the offset.
    const int w = juce::jmax (area.getWidth() - 2 * o, 0), h = juce::jmax (area.getHeight() - 2 * o, 0);
    const int tw = juce::jmin (w, s), th = juce::jmin (h, s);
    return { area.getX() + o + w - tw, area.getY() + o, tw, th };
}

NumberTag::NumberTag (float o, float s, juce::Colour c) : offset (o), size (s), colour (c)
{
    setInterceptsMouseClicks (false, false);
    setLookAndFeel (&defaultLookAndFeel);
}

NumberTag::~NumberTag()
{
    // Members are destroyed before the Component base, so the pointer to the member look-and-feel
    // must be dropped first.
    setLookAndFeel (nullptr);
}

void NumberTag::paint (juce::Graphics& g)
{
    // Only zero stops here; a negative number still reaches the look-and-feel, whose default
    // drawing rejects it.
    if (number == 0)
        return;

    if (auto* m = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        m->drawNumberTag (g, *this, colour, getLocalBounds(), juce::roundToInt (offset), juce::roundToInt (size),
                          number);
}

} // namespace vezu
