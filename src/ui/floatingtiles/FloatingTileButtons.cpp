/*
 * Builds the small vector icons of the tiles and turns clicks on title-bar buttons into calls on
 * the tile that holds them. The buttons keep no pointer to that tile: a handler looks it up
 * through the parent components at the moment of the click and does nothing when there is none.
 * Folding, resizing and closing are passed on at once, while the move button opens an asynchronous
 * menu and acts later, when its result arrives. The menu's look-and-feel at the end sets how
 * section headers are drawn and how large items are.
 */
#include "ui/floatingtiles/FloatingTileButtons.h"

#include "ui/floatingtiles/FloatingTabComponent.h"
#include "runtime/gui/PathFactory.h"

namespace vezu
{

namespace
{
const juce::Colour floatingTileButtonsWhite (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

// The button keeps the bounds it already has and the path is scaled into them with its proportions
// intact, so an icon may use whatever units are handy.
void setIcon (juce::ShapeButton& b, const juce::Path& p)
{
    b.setShape (p, false, true, true);
}

FloatingTile* tileOf (juce::Component* c)
{
    return c->findParentComponentOfClass<FloatingTile>();
}
} // namespace

// Icons -----------------------------------------------------------------------------------------

juce::Path FloatingTileIcons::fold()
{
    // Points right (folded); the tile turns it a quarter to point down where it is open.
    juce::Path p;
    p.addTriangle (0.0f, 0.0f, 6.0f, 5.0f, 0.0f, 10.0f);
    return p;
}

juce::Path FloatingTileIcons::close()
{
    return PathFactory::stroked (PathFactory::cross ({ 0.0f, 0.0f, 10.0f, 10.0f }), 2.0f);
}

juce::Path FloatingTileIcons::move()
{
    juce::Path p;
    p.addTriangle (5.0f, 0.0f, 3.0f, 2.5f, 7.0f, 2.5f);
    p.addTriangle (5.0f, 10.0f, 3.0f, 7.5f, 7.0f, 7.5f);
    p.addTriangle (0.0f, 5.0f, 2.5f, 3.0f, 2.5f, 7.0f);
    p.addTriangle (10.0f, 5.0f, 7.5f, 3.0f, 7.5f, 7.0f);
    // Both bars are centred on 5 (4.4 plus half of 1.2) and run from 2.5 to 7.5, so they end where
    // the bases of the four arrowheads lie.
    p.addPath (PathFactory::rectangles ({ { 4.4f, 2.5f, 1.2f, 5.0f }, { 2.5f, 4.4f, 5.0f, 1.2f } }));
    return p;
}

juce::Path FloatingTileIcons::absoluteSize()
{
    return PathFactory::rectangles (
        { { 0.0f, 0.0f, 1.5f, 10.0f }, { 8.5f, 0.0f, 1.5f, 10.0f }, { 1.5f, 4.25f, 7.0f, 1.5f } });
}

juce::Path FloatingTileIcons::relativeSize()
{
    juce::Path p;
    p.addRectangle (0.0f, 4.25f, 10.0f, 1.5f);
    p.addTriangle (0.0f, 5.0f, 3.0f, 2.0f, 3.0f, 8.0f);
    p.addTriangle (10.0f, 5.0f, 7.0f, 2.0f, 7.0f, 8.0f);
    return p;
}

juce::Path FloatingTileIcons::layoutMode()
{
    return PathFactory::rectangles (
        { { 0.0f, 0.0f, 4.5f, 10.0f }, { 5.5f, 0.0f, 4.5f, 4.5f }, { 5.5f, 5.5f, 4.5f, 4.5f } });
}

juce::Path FloatingTileIcons::dragHandle()
{
    juce::Path p;

    // Dots 2 wide, one every 4 units: two columns and three rows give a shape 6 wide and 10 high.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            p.addEllipse ((float) x * 4.0f, (float) y * 4.0f, 2.0f, 2.0f);

    return p;
}

// Buttons ---------------------------------------------------------------------------------------

FloatingTile::FoldButton::FoldButton()
    : juce::ShapeButton ("Fold", floatingTileButtonsWhite (0x33), floatingTileButtonsWhite (0xcc),
                         floatingTileButtonsWhite (0xcc))
{
    setIcon (*this, FloatingTileIcons::fold());
    // A click on the fold button does not give it the keyboard focus.
    setWantsKeyboardFocus (false);
    // The button is its own listener; without this registration buttonClicked would not be called.
    // The other buttons below do the same.
    addListener (this);
}

void FloatingTile::FoldButton::buttonClicked (juce::Button*)
{
    if (auto* t = tileOf (this))
        t->toggleFold();
}

FloatingTile::ResizeButton::ResizeButton()
    : juce::ShapeButton ("Move", floatingTileButtonsWhite (0x33), floatingTileButtonsWhite (0xcc),
                         floatingTileButtonsWhite (0xff))
{
    setIcon (*this, FloatingTileIcons::relativeSize());
    addListener (this);
}

void FloatingTile::ResizeButton::buttonClicked (juce::Button*)
{
    if (auto* t = tileOf (this))
        t->toggleAbsoluteSize();
}

FloatingTile::MoveButton::MoveButton()
    : juce::ShapeButton ("Move", floatingTileButtonsWhite (0x33), floatingTileButtonsWhite (0xcc),
                         floatingTileButtonsWhite (0xff))
{
    setIcon (*this, FloatingTileIcons::move());
    addListener (this);
}

// Builds the menu from the tile's state at the time of the click and returns without waiting for a
// choice. The item numbers given here are the only link to the switch in the callback, so both
// must change together.
void FloatingTile::MoveButton::buttonClicked (juce::Button*)
{
    auto* t = tileOf (this);

    if (t == nullptr)
        return;

    juce::PopupMenu m;
    m.setLookAndFeel (t->popupLookAndFeel.get());
    // On a vital tile these entries stay in the menu but are disabled. The tick shows that swap
    // mode is already on, in which case choosing the entry turns it off.
    m.addItem (1, "Swap Position", !t->isVital(), t->isInSwapMode());
    m.addItem (2, "Edit JSON", !t->isVital(), false, FloatingTileContent::Factory::createIcon (23));

    // Null when the tile's panel is not a container; the submenu for changing the container type
    // is then left out.
    auto* container = dynamic_cast<FloatingTileContainer*> (t->getCurrentFloatingPanel());

    if (container != nullptr)
    {
        juce::PopupMenu types;
        const auto* panel = t->getCurrentFloatingPanel();
        // The kind in use is passed as false, true and the others as true, false, so a tile that
        // holds tabs marks Tabs differently from the two tile kinds.
        const bool isTabs = dynamic_cast<const FloatingTabComponent*> (panel) != nullptr;
        const bool isHorizontal = dynamic_cast<const HorizontalTile*> (panel) != nullptr;
        const bool isVertical = dynamic_cast<const VerticalTile*> (panel) != nullptr;
        FloatingTileContent::Factory::addToPopupMenu (types, 7, "Tabs", !isTabs, isTabs);
        FloatingTileContent::Factory::addToPopupMenu (types, 5, "Horizontal Tile", !isHorizontal, isHorizontal);
        FloatingTileContent::Factory::addToPopupMenu (types, 6, "Vertical Tile", !isVertical, isVertical);
        m.addSubMenu ("Swap Container Type", types, !t->isVital());
    }

    // Not modal: a nested loop inside the host's mouse event lets the host close the editor and
    // delete this tile while the menu is open.
    juce::Component::SafePointer<FloatingTile> safe (t);

    // The callback captures nothing but the safe pointer, which reads null once the tile has been
    // deleted. Dismissing the menu gives 0, which ends in the default case.
    m.showMenuAsync (juce::PopupMenu::Options(),
                     [safe] (int result)
                     {
                         auto* tile = safe.getComponent();

                         if (tile == nullptr)
                             return;

                         switch (result)
                         {
                         case 1:
                             // The request goes through the root tile, with this tile as the
                             // source. The mode is read again here because it may have changed
                             // while the menu was open.
                             if (auto* root = tile->getRootFloatingTile())
                                 root->setSwapMode (!tile->isInSwapMode(), tile);
                             break;
                         case 2:
                             tile->editJSON();
                             break;
                         case 5:
                             // The names must match the panel ids exactly: HorizontalTile and
                             // VerticalTile are the strings their getPanelId methods return.
                             tile->swapContainerType ("HorizontalTile");
                             break;
                         case 6:
                             tile->swapContainerType ("VerticalTile");
                             break;
                         case 7:
                             tile->swapContainerType ("Tabs");
                             break;
                         default:
                             break;
                         }
                     });
}

FloatingTile::CloseButton::CloseButton()
    : juce::ShapeButton ("Close", floatingTileButtonsWhite (0x33), floatingTileButtonsWhite (0xcc),
                         floatingTileButtonsWhite (0xff))
{
    setIcon (*this, FloatingTileIcons::close());
    addListener (this);
}

void FloatingTile::CloseButton::buttonClicked (juce::Button*)
{
    if (auto* t = tileOf (this))
        t->closeTile();
}

void FloatingTile::CloseButton::mouseEnter (const juce::MouseEvent& e)
{
    if (auto* t = tileOf (this))
        t->setCloseButtonHovered (true);

    // The base class must still see the event, since it tracks the hover state that selects the
    // button's colour; mouseExit does likewise.
    juce::ShapeButton::mouseEnter (e);
}

void FloatingTile::CloseButton::mouseExit (const juce::MouseEvent& e)
{
    if (auto* t = tileOf (this))
        t->setCloseButtonHovered (false);

    juce::ShapeButton::mouseExit (e);
}

// Menus -----------------------------------------------------------------------------------------

void FloatingTile::TilePopupLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g,
                                                                     const juce::Rectangle<int>& area,
                                                                     const juce::String& sectionName)
{
    g.setColour (floatingTileButtonsWhite (0x1a));
    g.fillRect (area);
    g.setFont (getPopupMenuFont());
    g.setColour (juce::Colours::white);
    // The text starts 12 pixels in and ends 4 before the right edge. It is aligned to the bottom
    // of the upper 80 percent, so a header 25 high has its text end at 20.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

void FloatingTile::TilePopupLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                                    int standardMenuItemHeight, int& idealWidth,
                                                                    int& idealHeight)
{
    if (isSeparator)
        return getIdealSeparatorSize (standardMenuItemHeight, idealWidth, idealHeight);

    const auto font = getPopupMenuFontForItemHeight (standardMenuItemHeight);
    // The height is fixed, and the standard height affects the font alone. The width is the text
    // rounded up plus 52 for what surrounds it: 100.3 becomes 101 + 52 = 153.
    idealHeight = 26;
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 52;
}

} // namespace vezu
