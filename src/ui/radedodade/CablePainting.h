// The cables the graph draws over its node boxes, in graph coordinates so that they cross
// container borders: macro knob and modulation source cables (routed along the gaps and a lane
// beside the boxes, clear of the labels), the cables out of the handles of nodes with several
// outputs (one hue per output), bypass cables, the marks of automated knobs whose
// source is off screen, send/receive cables, the cables out of locked containers and out of
// the breadcrumbs, with the shown container's bar and the fade of a modulation drag below.
// Components only publish where their plugs are ("circleOffsetX", "circleOffsetY").
//
// Message thread only.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

class DspNetworkGraph;

namespace CablePainting
{

/** The 6 x 6 plug of a component in the graph's coordinates: at its horizontal centre, under
    a knob's label when tall (64 pixels below its top, or just below its bottom when it is
    taller), else below its bottom, moved by the published offsets. Empty outside a graph. */
juce::Rectangle<float> getCablePlugArea (juce::Component* c, bool tall);

/** The way of a cable that keeps off the boxes' labels: down from start to startGap, across to
    the lane, along it to endGap, across under the end and up (or down) into it. */
juce::Path routeCable (juce::Point<float> start, float startGap, juce::Point<float> end, float endGap, float lane);

/** A cable the graph routes around the boxes: from a macro knob, a modulation source or an
    output handle (source, its plug from) to a knob's plug, or down into a header's power
    button (a bypass cable; target is the button). */
struct RoutedCable
{
    juce::Component* source = nullptr;
    juce::Component* target = nullptr;
    juce::Rectangle<float> from, to;
    juce::Path route;
};

/** The routed cables as the graph draws them, in drawing order. Each has a start gap, lane and
    end gap of its own (cables in one gap or lane keep a spacing apart), stays inside the root
    box and crosses no box but those around its ends, no label and no header or workspace
    button where there is such a way. */
juce::Array<RoutedCable> getRoutedCables (DspNetworkGraph& graph);

/** The way the graph draws a cable from a source component's plug (from) to a knob; empty
    outside a graph. */
juce::Path getCableRoute (juce::Component* source, juce::Rectangle<float> from, juce::Component* target);

/** The colour of the node box around the component, or the default when it has none. */
juce::Colour getCableColour (juce::Component* c, juce::Colour defaultColour);

/** All cable layers, in order, over the graph's children. */
void paintCables (DspNetworkGraph& graph, juce::Graphics& g);

} // namespace CablePainting

} // namespace radedodade
