/*
 * Keeps weak references to tiles that belong to a container and adds new ones beside them. The
 * first tile is the anchor: addTile takes both the main controller and the container from it, so
 * add must supply a tile before addTile can work.
 */
#include "ui/floatingtiles/FloatingTileList.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContainer.h"

namespace vezu
{

FloatingTile* FloatingTileList::getTile (int index) const
{
    // A deleted tile keeps its slot as a null pointer, so the indexes of the others stay valid.
    return juce::isPositiveAndBelow (index, tiles.size()) ? tiles.getReference (index).getComponent() : nullptr;
}

FloatingTileContent* FloatingTileList::getContent (int index) const
{
    auto* tile = getTile (index);
    return tile != nullptr ? tile->getCurrentFloatingPanel() : nullptr;
}

juce::Identifier FloatingTileList::getTileIdentifier (const FloatingTile* tile)
{
    // The layout data gives "anonymous" for an empty id already.
    return tile != nullptr ? juce::Identifier (tile->getLayoutData().getID()) : juce::Identifier ("anonymous");
}

void FloatingTileList::add (FloatingTile* tile)
{
    if (tile != nullptr)
        tiles.add (tile);
}

int FloatingTileList::addTile (const juce::var& contentDescription)
{
    auto* first = getTile (0);
    auto* container = first != nullptr ? first->getParentContainer() : nullptr;

    if (container == nullptr)
        return -1;

    auto* tile = new FloatingTile (first->getMainController(), container);
    // The container takes over the new tile here, before its content is loaded, so the panel is
    // created in a tile that already has its place.
    container->addFloatingTile (tile);
    tiles.add (tile);

    if (contentDescription.isString())
        tile->loadFromJSON (contentDescription.toString());
    else
        tile->setContent (contentDescription);

    container->refreshLayout();
    return tiles.size() - 1;
}

} // namespace vezu
