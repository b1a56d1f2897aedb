#include "ui/codeeditor/GutterComponent.h"

namespace mcl
{

GutterComponent::GutterComponent (TextDocument& d) : document (d)
{
    setInterceptsMouseClicks (false, false);
    document.addFoldListener (this);
}

GutterComponent::~GutterComponent()
{
    document.removeFoldListener (this);
}

float GutterComponent::gutterWidth() const
{
    const auto n = document.getNumLines();
    const auto digits = n <= 0 ? 0 : (int) std::log10 ((double) n);
    return ((float) (digits + 4) * document.getCharacterWidth()) * scale;
}

void GutterComponent::setTransform (const juce::AffineTransform& t)
{
    transform = t;
    scale = getMeanScale (t);
    repaint();
}

juce::Rectangle<float> GutterComponent::rowBounds (const TextDocument::LineArea& row) const
{
    auto r = row.area.getBounds();

    if (row.area.getNumRectangles() <= 1)
        r = r.withHeight (r.getHeight() - juce::jmin (r.getHeight(), 2.6f));
    else
        r = r.withHeight (document.getRowHeight() +
                          (float) (row.area.getNumRectangles() - 1) * document.getFontHeight());

    r = r.transformedBy (transform);
    return { 0.0f, r.getY(), gutterWidth(), r.getHeight() };
}

void GutterComponent::paint (juce::Graphics& g)
{
    const auto width = gutterWidth();
    g.setColour (juce::Colour (0xff2f2f2f));
    g.fillRect (0.0f, 0.0f, juce::jmin ((float) getWidth(), width), (float) getHeight());
    g.setColour (juce::Colour (0xff272727));
    g.drawVerticalLine (juce::roundToInt (width) - 1, 0.0f, (float) getHeight());

    const auto clip = g.getClipBounds().toFloat().transformedBy (transform.inverted());
    const auto rows = document.getLineAreas (clip);
    const auto foldColumn = juce::jmin (width, 15.0f * scale);
    auto numberColour = findColour (lineNumberTextColourId, true);

    if (numberColour.isTransparent())
        numberColour = juce::Colours::white;

    g.setFont (document.getFont().withHeight (0.8f * document.getFontHeight() * scale));

    for (const auto& row : rows)
    {
        const auto b = rowBounds (row);

        if (row.line == caretLine || row.selected)
        {
            g.setColour (juce::Colour (0xff2f2f2f).contrasting (0.1f));
            g.fillRect (b.withHeight (juce::jmax (b.getHeight(), document.getRowHeight() * scale)));
        }

        if (document.getFoldState().isHidden (row.line))
            continue;

        g.setColour (numberColour.withMultipliedAlpha (0.4f));
        // The fold column stays free for the fold markers.
        g.drawText (juce::String (row.line + 1), b.withLeft (5.0f).withRight (width - foldColumn * 0.5f),
                    juce::Justification::centredRight, false);
    }
}

} // namespace mcl
