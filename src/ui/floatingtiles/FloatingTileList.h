// A list of floating tiles that sit in one container, such as the pages a panel adds beside
// itself. The list does not own the tiles: their container does, and a tile it deletes leaves an
// empty slot. Message thread only.
//
// The engine utilities' description has the markdown preview panel use such a list; the panel's
// own description adds no tiles, so it holds none, and only the visibility toggle bar reads the
// tile identifiers here.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class FloatingTile;
class FloatingTileContent;

class FloatingTileList
{
public:
    /** The tile at the index; none out of range or when its container deleted it. */
    FloatingTile* getTile (int index) const;

    /** The panel of the tile at the index, or none. */
    FloatingTileContent* getContent (int index) const;

    /** The id of the tile's layout data, "anonymous" for a tile without one (or none). */
    static juce::Identifier getTileIdentifier (const FloatingTile* tile);

    /** Puts an existing tile on the list. */
    void add (FloatingTile* tile);

    /** A new tile in the container of the list's first tile, with the content that the JSON text
        or the object describes; the container lays out again. The new index, or -1 without a
        first tile to find the container by. */
    int addTile (const juce::var& contentDescription);

    int size() const noexcept { return tiles.size(); }

private:
    juce::Array<juce::Component::SafePointer<FloatingTile>> tiles;
};

} // namespace vezu
