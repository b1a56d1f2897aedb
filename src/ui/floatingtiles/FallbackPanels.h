// The panels a factory hands out when a description names no usable type: the spacer for a
// type that is not registered, the empty placeholder for a tile without a panel, and the
// stand-in that a registered type shows until its own panel class exists.
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"

namespace vezu
{

/** "Spacer": fills the tile's content area with its background colour; takes no clicks. */
class SpacerPanel : public FloatingTileContent, public juce::Component
{
public:
    explicit SpacerPanel (FloatingTile* parent);

    static juce::Identifier getPanelId();
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    bool showTitleInPresentationMode() const override { return false; }

    void paint (juce::Graphics& g) override;
};

/** "Empty": a faint random tint; a mouse press goes to the tile. */
class EmptyComponent : public juce::Component, public FloatingTileContent, public juce::SettableTooltipClient
{
public:
    explicit EmptyComponent (FloatingTile* parent);

    static juce::Identifier getPanelId();
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::Colour getFillColour() const noexcept { return fillColour; }
    void setFillColour (juce::Colour c)
    {
        fillColour = c;
        repaint();
    }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    juce::Colour fillColour;
};

/** What Factory::registerStandIn makes for an id without a panel class of its own: reports the
    id and draws like a spacer. */
class StandInPanel : public FloatingTileContent, public juce::Component
{
public:
    StandInPanel (FloatingTile* parent, const juce::Identifier& id, bool showsTitleBar);

    juce::Identifier getIdentifierForBaseClass() const override { return panelId; }
    bool showTitleInPresentationMode() const override { return titleBar; }

    void paint (juce::Graphics& g) override;

private:
    const juce::Identifier panelId;
    const bool titleBar;
};

} // namespace vezu
