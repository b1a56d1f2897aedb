#include "ui/scriptcomponents/BorderPanel.h"

namespace vezu
{

BorderPanel::BorderPanel (DrawActions::Handler* h) : handler (h), hadHandler (h != nullptr)
{
    if (handler != nullptr)
        handler->addListener (this);
}

BorderPanel::~BorderPanel()
{
    if (auto* h = handler.get())
        h->removeListener (this);
}

void BorderPanel::setColours (juce::Colour first, juce::Colour second, juce::Colour border)
{
    c1 = first;
    c2 = second;
    borderColour = border;
    repaint();
}

void BorderPanel::setBorder (float size, float radius)
{
    borderSize = juce::jmax (0.0f, size);
    borderRadius = juce::jmax (0.0f, radius);
    repaint();
}

void BorderPanel::setDrawsRecordedActions (bool b)
{
    drawsRecordedActions = b;
    repaint();
}

juce::Rectangle<float> BorderPanel::getFillArea() const
{
    return getLocalBounds().toFloat().reduced (borderSize * 0.5f);
}

void BorderPanel::paint (juce::Graphics& g)
{
    // The handler goes with its script panel, which a rebuild can delete first: then there is
    // nothing left to show.
    if (hadHandler && handler == nullptr)
        return;

    if (auto* h = handler.get(); drawsRecordedActions && h != nullptr && h->getFlushCount() > 0)
    {
        h->draw (g);
        return;
    }

    const auto area = getFillArea();

    if (area.isEmpty())
        return;

    g.setGradientFill (juce::ColourGradient (c1, 0.0f, 0.0f, c2, 0.0f, (float) getHeight(), false));
    g.fillRoundedRectangle (area, borderRadius);

    if (borderSize > 0.0f)
    {
        g.setColour (borderColour);
        g.drawRoundedRectangle (area, borderRadius, borderSize);
    }
}

void BorderPanel::newPaintActionsAvailable (juce::uint64)
{
    repaint();
}

} // namespace vezu
