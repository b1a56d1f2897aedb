// The size rule of an ordinary node box in the graph editor: a header, an optional inline
// display of the node and a grid of 100 x 76 knob cells. The editor's knob grid lays its knobs
// out to fill exactly the rows and columns this rule makes room for.

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace radedodade
{

class NodeBase;

/** One knob cell of the grid, shared by the size rule and the editor's grid. */
constexpr int knobCellWidth = 100;
constexpr int knobCellHeight = 76;

/** The box at topLeft, before the node's help and error room are added (getBoundsToDisplay). */
juce::Rectangle<int> getDefaultNodeBounds (const NodeBase& node, juce::Point<int> topLeft);

} // namespace radedodade
