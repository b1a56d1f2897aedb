// The cables the graph draws over its node boxes, in graph coordinates so that they cross
// container borders, each through the look-and-feel's cable painter (hanging): macro knob and
// modulation source cables (faint ones into the other clones of a cloned target), the cables
// out of the handles of nodes with several outputs (one hue per output), bypass cables, the
// marks of automated knobs whose source is off screen and of listed knobs, send/receive
// cables, the cables into locked containers and out of the breadcrumbs, with the shown
// container's bar and the fade of a modulation drag below, and on top the cables of drags in
// progress: from each drag's source to its image, and the live cable that follows the mouse.
// Components only publish where their plugs are ("circleOffsetX", "circleOffsetY").
//
// Message thread only.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace radedodade
{

class DspNetworkGraph;

namespace CablePainting
{

/** The 6 x 6 plug of a component in the graph's coordinates: at its horizontal centre, 64
    pixels below its top when tall (a knob's), else below its bottom, moved by the published
    offsets. Empty outside a graph. */
juce::Rectangle<float> getCablePlugArea (juce::Component* c, bool tall);

/** The colour of the node box around the component, or the default when it has none. */
juce::Colour getCableColour (juce::Component* c, juce::Colour defaultColour);

/** The cable that follows the mouse while a connection is dragged. */
struct LiveDragCable
{
    juce::Rectangle<float> from, to;
    juce::Colour colour = juce::Colours::white;
    float alpha = 0.3f;
    bool hanging = false;
    juce::Point<float> velocity;
};

/** The live cable for a drag out of under (the component the mouse went down on) with the
    mouse at p (graph coordinates): none when under is no drag source inside the graph. Over a
    knob it is opaque, green and ending in the knob's plug when the knob takes the drag, red when
    it does not; elsewhere white and faint. It swings with the mouse's way from the graph's last
    drag point, which moves 60 % towards p. */
std::optional<LiveDragCable> getLiveDragCable (DspNetworkGraph& graph, juce::Component* under, juce::Point<float> p);

/** All cable layers, in order, over the graph's children. */
void paintCables (DspNetworkGraph& graph, juce::Graphics& g);

} // namespace CablePainting

} // namespace radedodade
