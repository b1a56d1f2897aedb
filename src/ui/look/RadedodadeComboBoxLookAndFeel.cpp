/*
 * Draws combo boxes as a dark pill with a downward arrow; the background painter also has a
 * square-cornered form, and the font and text label are supplied here as well.
 */
#include "ui/look/RadedodadeComboBoxLookAndFeel.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "runtime/gui/PathFactory.h"

namespace vezu
{

void RadedodadeComboBoxLookAndFeel::drawDarkBackground (juce::Graphics& g, juce::Rectangle<float> area, bool rounded)
{
    const juce::Colour fill (0xff262626), outline (0xff060609);
    g.setColour (fill);

    if (!rounded)
    {
        g.fillRect (area);
        g.setColour (outline);
        g.drawRect (area, 1.0f);
        return;
    }

    const auto corner = area.getHeight() * 0.5f;
    g.fillRoundedRectangle (area, corner);
    g.setColour (outline);
    // The half-unit inset keeps the one-unit stroke inside the area, and the clamps stop tiny
    // areas from giving negative sizes.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), corner, 1.0f);
}

void RadedodadeComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                                  juce::ComboBox& box)
{
    drawDarkBackground (g, { 0.0f, 0.0f, (float) width, (float) height }, true);

    juce::Path arrow;
    arrow.addTriangle (0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f);

    const auto w = (float) width, h = (float) height, side = juce::jmin (w, h);
    // The arrow takes the middle third of a square at the right end: a box of 120 by 30 gives x
    // 100, y 10 and a size of 10 by 10.
    const juce::Rectangle<float> area (w - side + h / 3.0f, h / 3.0f, juce::jmax (0.0f, side - 2.0f * h / 3.0f),
                                       h / 3.0f);

    PathFactory::scalePathToArea (arrow, area);
    g.setColour (box.findColour (juce::ComboBox::textColourId));
    g.fillPath (arrow);
}

juce::Font RadedodadeComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    juce::Font f (EmbeddedTypefaces::getUIBold());
    f.setHeight (14.0f);
    return f;
}

juce::Label* RadedodadeComboBoxLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box that asked for the label takes ownership of it and deletes it.
    auto* l = new juce::Label();
    l->setColour (juce::Label::textColourId, juce::Colour (0xffaaaaaa));
    return l;
}

} // namespace vezu
