// The four title-bar buttons of a tile and the look-and-feel of the tile's menus. Whether a
// button shows and where it sits is the tile's decision; the buttons only act.
#pragma once

#include "ui/floatingtiles/FloatingTile.h"
#include "ui/look/PopupLookAndFeel.h"

namespace vezu
{

class FloatingTile::FoldButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    FoldButton();
    void buttonClicked (juce::Button*) override;
};

class FloatingTile::ResizeButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    ResizeButton();
    void buttonClicked (juce::Button*) override;
};

class FloatingTile::MoveButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    MoveButton();
    void buttonClicked (juce::Button*) override;
};

class FloatingTile::CloseButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    CloseButton();
    void buttonClicked (juce::Button*) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
};

class FloatingTile::TilePopupLookAndFeel : public PopupLookAndFeel
{
public:
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
};

/** The built-in vector icons of the tiles and panels. */
namespace FloatingTileIcons
{
juce::Path fold();
juce::Path close();
juce::Path move();
juce::Path absoluteSize();
juce::Path relativeSize();
juce::Path layoutMode();
juce::Path dragHandle();
} // namespace FloatingTileIcons

} // namespace vezu
