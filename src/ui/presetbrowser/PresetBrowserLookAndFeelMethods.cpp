/*
 * Supplies the default painting of the preset browser: vector icons, and draw methods that receive
 * their areas and state flags as arguments. The methods share the public colours and the font, so
 * a new highlightColour restyles rows, tags, outlines and buttons at the next repaint. Icon paths
 * are built in coordinates of their own and scaled into place just before they are filled.
 * DefaultPresetBrowserLookAndFeel passes JUCE's button callbacks on to the shared button methods,
 * with the background painted before the text.
 */
#include "ui/presetbrowser/PresetBrowserLookAndFeelMethods.h"

#include "runtime/gui/PathFactory.h"

namespace vezu
{

namespace
{
// closeSubPath adds the last edge, so a list need not repeat its first point; createStarOn gives
// just its ten corners.
juce::Path presetBrowserLookAndFeelMethodsPolygon (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;

    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);

        first = false;
    }

    p.closeSubPath();
    return p;
}

// The two stars use different coordinates: this one spans about 347 by 330 units from the origin,
// the hollow one about 25 by 24 units starting near (205, 193). Whoever draws them has to scale
// them to a target area, or they differ in size and place.
juce::Path createStarOn()
{
    return presetBrowserLookAndFeelMethodsPolygon ({ { 173.654f, 0.0f },
                                                     { 214.648f, 126.167f },
                                                     { 347.308f, 126.167f },
                                                     { 239.984f, 204.143f },
                                                     { 280.978f, 330.31f },
                                                     { 173.654f, 252.334f },
                                                     { 66.33f, 330.31f },
                                                     { 107.324f, 204.143f },
                                                     { 0.0f, 126.167f },
                                                     { 132.66f, 126.167f } });
}

// The inner contour winds the other way, so the star stays hollow under non-zero winding.
juce::Path createStarOff()
{
    auto p = presetBrowserLookAndFeelMethodsPolygon ({ { 217.562f, 193.402f },
                                                       { 216.621f, 196.012f },
                                                       { 214.416f, 202.125f },
                                                       { 205.148f, 202.422f },
                                                       { 212.473f, 208.109f },
                                                       { 209.889f, 217.016f },
                                                       { 217.563f, 211.807f },
                                                       { 225.234f, 217.016f },
                                                       { 222.65f, 208.109f },
                                                       { 229.975f, 202.422f },
                                                       { 220.707f, 202.125f },
                                                       { 217.563f, 193.402f } });

    p.addPath (presetBrowserLookAndFeelMethodsPolygon ({ { 217.562f, 199.297f },
                                                         { 219.287f, 204.082f },
                                                         { 224.367f, 204.244f },
                                                         { 220.352f, 207.361f },
                                                         { 221.768f, 212.244f },
                                                         { 217.562f, 209.389f },
                                                         { 213.355f, 212.246f },
                                                         { 214.771f, 207.361f },
                                                         { 210.756f, 204.244f },
                                                         { 215.836f, 204.082f },
                                                         { 217.562f, 199.297f } }));
    return p;
}

void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                      juce::Justification j = juce::Justification::centred)
{
    // The final true shortens text that is too wide with an ellipsis.
    g.drawText (text, area, j, true);
}
} // namespace

// The colours are ARGB. The background's alpha of 0 makes drawPresetBrowserBackground paint
// nothing until another colour is set; the text is white at 0xe6, about 90 percent, and the modal
// shade black at 0xb2, about 70 percent.
PresetBrowserLookAndFeelMethods::PresetBrowserLookAndFeelMethods()
    : backgroundColour (0x00000000), highlightColour (0xffffa8a8), textColour (0xe6ffffff),
      modalBackgroundColour (0xb2000000)
{
}

PresetBrowserLookAndFeelMethods::~PresetBrowserLookAndFeelMethods() = default;

juce::Path PresetBrowserLookAndFeelMethods::createPresetBrowserIcons (const juce::String& id)
{
    if (id == "searchIcon")
        return PathFactory::magnifier();

    if (id == "favorite_on")
        return createStarOn();

    if (id == "favorite_off")
        return createStarOff();

    return {};
}

juce::Path PresetBrowserLookAndFeelMethods::createEditIcon()
{
    juce::Path p;
    const juce::Point<float> centre (185.0f, 277.35f);
    juce::Path bar;
    // The corner radius of 2.5 is half the bar's height of 5, which gives round ends. The bar is
    // centred on the pivot, so turning it by plus and minus 45 degrees yields a symmetrical X.
    bar.addRoundedRectangle (centre.x - 16.0f, centre.y - 2.5f, 32.0f, 5.0f, 2.5f);
    p.addPath (bar, juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f, centre.x, centre.y));
    p.addPath (bar, juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f, centre.x, centre.y));
    return p;
}

juce::Path PresetBrowserLookAndFeelMethods::createCloseIcon()
{
    auto p = PathFactory::ring ({ 0.0f, 0.0f, 100.0f, 100.0f }, { 8.0f, 8.0f, 84.0f, 84.0f });

    juce::Path bar;
    // The bar runs from 22 to 78 across and from 45 to 55 down, so its middle is the pivot (50,
    // 50), which is also the middle of both ring rectangles. Moving the bar without the pivot
    // would pull the cross apart.
    bar.addRoundedRectangle (22.0f, 45.0f, 56.0f, 10.0f, 4.0f);
    p.addPath (bar, juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f, 50.0f, 50.0f));
    p.addPath (bar, juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f, 50.0f, 50.0f));
    return p;
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserBackground (juce::Graphics& g, juce::Component& browser)
{
    if (backgroundColour.getAlpha() == 0)
        return;

    // The gradient runs from a 1.2 times brighter shade at the top to the plain colour at the
    // component's bottom edge, so it stretches with the height.
    g.setGradientFill (juce::ColourGradient (backgroundColour.withMultipliedBrightness (1.2f), 0.0f, 0.0f,
                                             backgroundColour, 0.0f, (float) browser.getHeight(), false));
    g.fillAll();
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserColumnBackground (juce::Graphics& g, juce::Component&, int,
                                                                         juce::Rectangle<int> listArea,
                                                                         const juce::String& emptyText)
{
    // The cast picks the 0 to 255 overload of withAlpha; a bare int would be ambiguous between
    // that and the float one. 0x1a is 26 of 255, about 10 percent, and replaces the colour's own
    // alpha instead of multiplying it.
    g.setColour (highlightColour.withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (listArea.toFloat(), 2.0f, 2.0f);

    if (emptyText.isNotEmpty())
    {
        g.setFont (font);
        g.setColour (textColour.withAlpha ((juce::uint8) 0x4c));
        drawCentredText (g, emptyText, { 0, 0, listArea.getWidth(), listArea.getHeight() });
    }
}

juce::Font PresetBrowserLookAndFeelMethods::getTagFont (juce::Component&)
{
    return font.withHeight (14.0f);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserTag (juce::Graphics& g, juce::Component& tag, bool,
                                                            bool blinking, bool value, bool selected,
                                                            const juce::String& name, juce::Rectangle<int> area)
{
    // The two states add up: off and steady gives 0.1, on gives 0.4, on and blinking gives 0.6.
    // The sum has to stay within 0 to 1, the range of a float alpha.
    const float a = (value ? 0.4f : 0.1f) + (blinking ? 0.2f : 0.0f);
    auto r = area.toFloat().reduced (1.0f);
    r.setSize (juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight()));

    g.setColour (highlightColour.withAlpha (a));
    g.fillRoundedRectangle (r, 2.0f);
    g.drawRoundedRectangle (r, 2.0f, 1.0f);

    const auto white = juce::Colours::white.withAlpha (selected ? 0.9f : 0.6f);
    g.setFont (getTagFont (tag));
    g.setColour (white);
    // Only the drawn text gets the other spelling; the tag's own name stays "Agressive" for code
    // that compares names.
    g.drawText (name == "Agressive" ? juce::String ("Aggressive") : name, r, juce::Justification::centred, true);

    // The outline uses the white set for the text, here at alpha 0.9, so a colour change between
    // the two would alter the selection mark.
    if (selected)
        g.drawRoundedRectangle (r, 2.0f, 2.0f);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserDialog (juce::Graphics& g, juce::Component&,
                                                               juce::Rectangle<int> area,
                                                               juce::Rectangle<int> labelArea,
                                                               const juce::String& title, const juce::String& text)
{
    // The shade goes first, over the whole clip region, so that the box and the texts drawn later
    // are not dimmed by it.
    g.setColour (modalBackgroundColour);
    g.fillAll();

    // The box extends 40 pixels beyond the text area on each side: an area of 300 by 100 at (100,
    // 100) gives a box of 380 by 180 at (60, 60).
    const juce::Rectangle<int> box (area.getX() - 40, area.getY() - 40, juce::jmax (0, area.getWidth() + 80),
                                    juce::jmax (0, area.getHeight() + 80));
    g.setColour (juce::Colour (0xfa212121));
    g.fillRoundedRectangle (box.toFloat(), 2.0f);

    // A dialog without an input field can pass an empty label area, and no field is then painted.
    // The area's Y still matters, because the title is placed 80 pixels above it.
    if (labelArea.getWidth() > 0 && labelArea.getHeight() > 0)
    {
        g.setColour (juce::Colour (0x228e8e8e));
        g.fillRect (labelArea);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.setFont (font.withHeight (18.0f));
    g.drawText (title, juce::Rectangle<int> (area.getX(), labelArea.getY() - 80, area.getWidth(), 30),
                juce::Justification::centredTop, true);

    g.setFont (font);
    g.drawText (text, area, juce::Justification::centredTop, true);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserListItem (juce::Graphics& g, juce::Component&, int columnIndex,
                                                                 int, const juce::String& itemText,
                                                                 juce::Rectangle<int> position, bool selected,
                                                                 bool editFlag, bool hover)
{
    // Hovering only strengthens the fill of a selected row, from 0.3 fading to 0.2 up to 0.4
    // fading to 0.3. An unselected row looks the same with or without the mouse over it.
    const float b = hover ? 0.1f : 0.0f;

    if (selected)
    {
        g.setGradientFill (juce::ColourGradient (highlightColour.withAlpha (b + 0.3f), 0.0f, 0.0f,
                                                 highlightColour.withAlpha (b + 0.2f), 0.0f,
                                                 (float) position.getHeight(), false));
        g.fillRect (position);
    }

    if (editFlag)
    {
        auto icon = createEditIcon();
        const int s = juce::jmin (position.getWidth(), position.getHeight());
        // This cuts a square off the right end of position itself, so the text width below shrinks
        // too. A 200 by 28 row leaves 172 pixels: the icon gets 22 by 22 at (175, 3), and the text
        // width becomes 172 - 20 = 152. The selection fill above had to come first to cover the
        // full row.
        position.removeFromRight (s);
        const juce::Rectangle<float> iconArea ((float) (position.getX() + position.getWidth() + 3),
                                               (float) (position.getY() + 3), (float) juce::jmax (0, s - 6),
                                               (float) juce::jmax (0, position.getHeight() - 6));
        // The icon's own coordinates lie around (185, 277), so without this transform it would be
        // drawn far from its place. The true keeps its proportions.
        icon.applyTransform (icon.getTransformToScaleToFit (iconArea, true));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        g.fillPath (icon);
    }

    g.setColour (textColour);
    g.setFont (font.withHeight (16.0f));
    // Rows of column 2 start their text at 36 instead of 10, which keeps 26 more pixels free at
    // the left. The X and Y are fixed, so the row is expected to be drawn from its own origin.
    g.drawText (itemText,
                juce::Rectangle<int> (columnIndex == 2 ? 36 : 10, 0, position.getWidth() - 20, position.getHeight()),
                juce::Justification::centredLeft, true);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserSearchBar (juce::Graphics& g, juce::Component&,
                                                                  juce::Rectangle<int> area)
{
    g.setColour (highlightColour);
    // A stroke is centred on its outline, so the inset of 1 pixel keeps its outer half inside the
    // area.
    g.drawRoundedRectangle (area.toFloat().reduced (1.0f), 2.0f, 1.0f);

    // The icon comes through the virtual method, so a derived class that overrides
    // createPresetBrowserIcons changes the search bar too. It fills an 18 pixel square at (6, 5)
    // with the colour set for the outline.
    auto icon = createPresetBrowserIcons ("searchIcon");
    icon.applyTransform (icon.getTransformToScaleToFit ({ 6.0f, 5.0f, 18.0f, 18.0f }, true));
    g.fillPath (icon);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserButtonBackground (juce::Graphics& g, juce::Button& b, bool, bool)
{
    // Only a toggled button has a background; the hover and pressed flags are ignored here and
    // take effect in drawPresetBrowserButtonText.
    if (!b.getToggleState())
        return;

    g.setColour (highlightColour.withAlpha ((juce::uint8) 0x1a));
    g.fillRoundedRectangle (3.0f, 1.0f, (float) juce::jmax (0, b.getWidth() - 6),
                            (float) juce::jmax (0, b.getHeight() - 2), 2.0f);
}

void PresetBrowserLookAndFeelMethods::drawPresetBrowserButtonText (juce::Graphics& g, juce::TextButton& b,
                                                                   bool highlighted, bool down)
{
    g.setColour (highlightColour.withAlpha (highlighted || b.getToggleState() ? 1.0f : 0.7f));
    g.setFont (font);
    // A pressed button shows its text one pixel lower.
    g.drawText (b.getButtonText(), juce::Rectangle<int> (0, down ? 1 : 0, b.getWidth(), b.getHeight()),
                juce::Justification::centred, true);

    if (highlighted)
    {
        // The hover tint covers the same rectangle as the toggled background, 74 by 22 for an 80
        // by 24 button. On a toggled button the two layers add up to about 19 percent, so the
        // rectangles should change together.
        g.setColour (highlightColour.withAlpha ((juce::uint8) 0x1a));
        g.fillRoundedRectangle (3.0f, 1.0f, (float) juce::jmax (0, b.getWidth() - 6),
                                (float) juce::jmax (0, b.getHeight() - 2), 2.0f);
    }
}

// The shared button methods are not virtual and JUCE does not know them, so these overrides are
// what connects them to a button's painting. Another look-and-feel that derives from the methods
// class needs the same forwarding to get this button style. The colour JUCE passes is ignored in
// favour of highlightColour.
void DefaultPresetBrowserLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                            bool highlighted, bool down)
{
    drawPresetBrowserButtonBackground (g, b, highlighted, down);
}

void DefaultPresetBrowserLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool highlighted,
                                                      bool down)
{
    drawPresetBrowserButtonText (g, b, highlighted, down);
}

} // namespace vezu
