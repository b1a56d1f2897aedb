// A top-level component that holds the root tile: a component outside the tile tree (a popup
// in an overlay) finds the root through its window instead of through parent tiles.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class FloatingTile;

class ComponentWithBackendConnection
{
public:
    virtual ~ComponentWithBackendConnection() = default;

    virtual FloatingTile* getRootFloatingTile() = 0;

    /** The root tile of the window that holds c, or null. */
    static FloatingTile* findRootFloatingTile (juce::Component* c)
    {
        if (auto* holder = c != nullptr ? c->findParentComponentOfClass<ComponentWithBackendConnection>() : nullptr)
            return holder->getRootFloatingTile();

        return nullptr;
    }
};

} // namespace vezu
