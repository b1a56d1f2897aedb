/*
 * Draws property panels: rows with a label column, section headers, flat buttons and bar sliders.
 * getPropertyComponentContentPosition decides where the label column ends, and the label painter
 * asks it too, so text and editor can't overlap. Bar sliders take their geometry from the free
 * function getBarExtent, which works from the slider's value alone. Labels, menus and combo boxes
 * share fonts that setFontForAll replaces, while button texts and section headers keep a fixed
 * bold font.
 */
#include "ui/look/HiPropertyPanelLookAndFeel.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "ui/look/PopupLookAndFeel.h"

#include <cmath>

namespace vezu
{

namespace
{
juce::Font hiPropertyPanelLookAndFeelLato (bool bold, float height)
{
    return EmbeddedTypefaces::getUIFont (bold, height);
}
} // namespace

juce::Range<float> getBarExtent (const juce::Slider& s, int width)
{
    const auto min = s.getMinimum(), max = s.getMaximum(), v = s.getValue();
    // Two pixels are kept free at the left, so a full bar starts at 2 and ends at the slider's
    // width.
    const auto l = (double) width - 2.0;

    if (min < 0.0 && max > 0.0)
    {
        // The bar joins the middle to the value, on whichever side it lies. For -10 to 10 at width
        // 102, value -5 gives u = 0.25 and a bar from 27 to 52; value 5 gives 52 to 77. The skew
        // isn't applied here.
        const auto u = (v - min) / (max - min);
        const auto x0 = (u < 0.5 ? l * u : l * 0.5) + 2.0;
        return juce::Range<float>::withStartAndLength ((float) x0, (float) (std::abs (0.5 - u) * l));
    }

    auto p = std::pow ((v - min) / (max - min), s.getSkewFactor());

    // An empty range divides 0 by 0, and a value below the minimum under a fractional skew has no
    // real power; both give NaN, which jlimit would pass on.
    if (std::isnan (p))
        p = 0.0;

    return juce::Range<float>::withStartAndLength (2.0f, (float) (juce::jlimit (0.0, 1.0, p) * l));
}

HiPropertyPanelLookAndFeel::HiPropertyPanelLookAndFeel()
{
    // Fills the four fonts before the first getter can hand one out.
    setFontForAll (hiPropertyPanelLookAndFeelLato (false, 13.0f));

    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff90ffb1));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff333333));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xff999999));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff999999));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff333333));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff999999));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0x8090ffb1));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff90ffb1));
}

// Components already on screen need a repaint or a new layout to pick up the change, since the
// fonts are simply stored here and read when asked for.
void HiPropertyPanelLookAndFeel::setFontForAll (const juce::Font& f)
{
    comboBoxFont = textButtonFont = labelFont = popupMenuFont = f;
}

void HiPropertyPanelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                       bool isHighlighted, bool isDown)
{
    const auto r = b.getLocalBounds().toFloat();

    if (b.getToggleState())
    {
        g.setColour (juce::Colour (0x6690ffb1));
        g.fillRoundedRectangle (r, 2.0f);
    }

    // One faint white layer serves both states. A pressed button under the mouse gets it twice,
    // about 10% and then 19% in total, on top of the green when toggled.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));

    if (isHighlighted)
        g.fillRoundedRectangle (r, 2.0f);
    if (isDown)
        g.fillRoundedRectangle (r, 2.0f);
}

void HiPropertyPanelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    // The font is fixed here, so neither setFontForAll nor getTextButtonFont affects how the text
    // looks. Black keeps it readable on the toggled green.
    g.setFont (hiPropertyPanelLookAndFeelLato (true, 14.0f));
    g.setColour (b.getToggleState() ? juce::Colours::black : juce::Colours::white);
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, true);
}

void HiPropertyPanelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void HiPropertyPanelLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int width, int height, float, float,
                                                   float, juce::Slider::SliderStyle, juce::Slider& s)
{
    g.fillAll (s.findColour (juce::Slider::backgroundColourId));

    // The style and the positions passed in are ignored, so every slider style is drawn as a
    // horizontal bar.
    const auto bar = getBarExtent (s, width);

    // Written as a negation so that a NaN length also ends here, along with empty bars and sliders
    // too narrow to hold one.
    if (!(bar.getLength() > 0.0f))
        return;

    g.setColour (s.findColour (juce::Slider::thumbColourId).withMultipliedAlpha (s.isEnabled() ? 0.8f : 0.4f));
    g.fillRect (bar.getStart(), 2.0f, bar.getLength(), (float) height - 2.0f);
}

void HiPropertyPanelLookAndFeel::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name,
                                                                 bool isOpen, int width, int height)
{
    g.setColour (juce::Colour (0xff1b1b1b));
    g.fillRect (0, 0, width, height);
    PopupLookAndFeel::drawBevelOverlay (g, { 0, 0, width, height });

    // The box takes three quarters of the height and is centred in it: a header 24 high has an 18
    // pixel box at indent 3, and its text starts at 26.
    const auto size = (float) height * 0.75f;
    const auto indent = ((float) height - size) * 0.5f;
    drawTreeviewPlusMinusBox (g, { indent, indent, size, size }, juce::Colours::black, isOpen, false);

    const int x = (int) (2.0f * indent + size + 2.0f);
    g.setFont (hiPropertyPanelLookAndFeelLato (true, 14.0f));
    g.setColour (juce::Colour (0xffa2a2a2));
    g.drawText (name, x, 0, width - x - 4, height, juce::Justification::centredLeft, true);
}

void HiPropertyPanelLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                                                  juce::PropertyComponent&)
{
    g.setColour (propertyBackgroundColour);
    // Fills just the region being repainted; the two faint lines after it mark the row's top and
    // bottom edges.
    g.fillRect (g.getClipBounds());

    if (width > 0)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x08));
        g.fillRect (0, 0, width, 1);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x0d));
        g.fillRect (0, height - 1, width, 1);
    }
}

void HiPropertyPanelLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int, int, juce::PropertyComponent& c)
{
    // The literal has an alpha of 0, so withAlpha is what makes the text visible.
    g.setColour (juce::Colour (0xdddddd).withAlpha (c.isEnabled() ? 1.0f : 0.6f));
    g.setFont (labelFont);

    const auto content = getPropertyComponentContentPosition (c);

    // The text is 8 narrower than the column, so a column of 8 or less has no room. At 110 the
    // text spans 3 to 105, leaving a gap of 5.
    if (content.getX() <= 8)
        return;

    g.drawFittedText (c.getName(), 3, content.getY(), content.getX() - 8, content.getHeight(),
                      juce::Justification::centredRight, 2);
}

juce::Rectangle<int> HiPropertyPanelLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& c)
{
    // Labels get a third of the row up to labelWidth: a row 300 wide gives 100, one of 600 stops
    // at the default 110. The content leaves 1 pixel free at the top and right and 2 at the
    // bottom, where the edge line is drawn.
    const int t = juce::jmin (c.getWidth() / 3, labelWidth);
    return { t, 1, c.getWidth() - t - 1, c.getHeight() - 3 };
}

} // namespace vezu
