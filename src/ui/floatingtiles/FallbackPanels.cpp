/*
 * Paints the panels that fill a tile when no real panel is shown. Two of them cover the parent's
 * content area in the panel's background colour, while the placeholder uses a random tint of its
 * own and hands mouse presses to the tile that holds it.
 */
#include "ui/floatingtiles/FallbackPanels.h"

#include "ui/floatingtiles/FloatingTile.h"

namespace vezu
{

SpacerPanel::SpacerPanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    setInterceptsMouseClicks (false, false);
}

juce::Identifier SpacerPanel::getPanelId()
{
    static const juce::Identifier id ("Spacer");
    return id;
}

void SpacerPanel::paint (juce::Graphics& g)
{
    g.setColour (getColourHolder().getColour (ColourHolder::bgColour));
    g.fillRect (getParentContentBounds());
}

EmptyComponent::EmptyComponent (FloatingTile* parent) : FloatingTileContent (parent)
{
    juce::Random r;
    r.setSeedRandomly();
    // Alpha 0x1a out of 0xff is about ten percent, so whatever colour comes up stays a faint tint.
    fillColour = juce::Colour ((juce::uint8) r.nextInt (256), (juce::uint8) r.nextInt (256),
                               (juce::uint8) r.nextInt (256), (juce::uint8) 0x1a);
    setTooltip ("Right click to create a Panel");
    setInterceptsMouseClicks (false, true);
}

juce::Identifier EmptyComponent::getPanelId()
{
    return FloatingTileContent::getEmptyPanelId();
}

void EmptyComponent::paint (juce::Graphics& g)
{
    g.fillAll (fillColour);
}

void EmptyComponent::mouseDown (const juce::MouseEvent& e)
{
    // The event is translated into the tile's own coordinates first; without a tile the press is
    // dropped.
    if (auto* tile = getParentShell())
        tile->mouseDown (e.getEventRelativeTo (tile));
}

StandInPanel::StandInPanel (FloatingTile* parent, const juce::Identifier& id, bool showsTitleBar)
    : FloatingTileContent (parent), panelId (id), titleBar (showsTitleBar)
{
}

void StandInPanel::paint (juce::Graphics& g)
{
    g.setColour (getColourHolder().getColour (ColourHolder::bgColour));
    g.fillRect (getParentContentBounds());
}

} // namespace vezu
