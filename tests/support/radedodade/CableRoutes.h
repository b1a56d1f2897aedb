// What a graph's routed cables must keep to, measured on the routes as drawn: no cable passes
// through a node box other than those around its ends, over a knob's label, a header button
// (but the one it ends in) or a container's workspace button, or out of the network's root box,
// and no two cables run on one line for more than a few pixels. Each fault comes back as a line
// naming the cables and where it is.

#pragma once

#include "ui/radedodade/CablePainting.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/ParameterKnobLookAndFeel.h"

#include <cmath>
#include <vector>

namespace vezu::test
{

/** "node.component" for a cable's end. */
inline juce::String describeCableEnd (juce::Component* c)
{
    auto* nc = dynamic_cast<radedodade::NodeComponent*> (c);

    if (nc == nullptr && c != nullptr)
        nc = c->findParentComponentOfClass<radedodade::NodeComponent>();

    const auto node = nc != nullptr && nc->getNode() != nullptr ? nc->getNode()->getId() : juce::String ("?");
    return node + "." + (c != nullptr ? c->getName() : juce::String());
}

/** Empty when every routed cable keeps to the rules; maxShared is the length in pixels two
    cables may run together (where they cross, or leave one outlet). */
inline juce::StringArray findCableRouteFaults (radedodade::DspNetworkGraph& graph, float maxShared = 6.0f)
{
    using namespace radedodade;

    struct Sampled
    {
        CablePainting::RoutedCable cable;
        juce::String name;
        std::vector<juce::Point<float>> points;
    };

    std::vector<Sampled> cables;

    for (const auto& c : CablePainting::getRoutedCables (graph))
    {
        Sampled s{ c, describeCableEnd (c.source) + " > " + describeCableEnd (c.target), {} };
        const auto length = c.route.getLength();

        for (float d = 0.0f; d <= length; d += 1.0f)
            s.points.push_back (c.route.getPointAlongPath (d));

        cables.push_back (std::move (s));
    }

    juce::Array<NodeComponent*> boxes;
    juce::Array<NodeComponent::Header*> headers;
    juce::Array<ParameterKnobLookAndFeel::SliderLabel*> labels;
    GraphLookup::collectShowing (boxes, &graph);
    GraphLookup::collectShowing (headers, &graph);
    GraphLookup::collectShowing (labels, &graph);
    juce::Array<ContainerComponent*> containers;
    GraphLookup::collectShowing (containers, &graph);

    juce::StringArray faults;

    auto keepOff = [&] (const Sampled& s, juce::Component* c, const juce::String& what)
    {
        const auto area = graph.getLocalArea (c, c->getLocalBounds()).toFloat().reduced (1.0f);

        for (auto p : s.points)
        {
            if (area.contains (p))
            {
                faults.add (s.name + " passes through " + what + " at " + juce::String (p.x, 1) + ", " +
                            juce::String (p.y, 1));
                return;
            }
        }
    };

    for (const auto& s : cables)
    {
        auto* source = s.cable.source;
        auto* target = s.cable.target;

        if (s.points.empty())
        {
            faults.add (s.name + " has no route");
            continue;
        }

        for (auto* b : boxes)
            if (b != source && b != target && !b->isParentOf (source) && !b->isParentOf (target))
                keepOff (s, b, "the box of " + (b->getNode() != nullptr ? b->getNode()->getId() : juce::String()));

        for (auto* h : headers)
            for (auto* button : { (juce::Component*) &h->powerButton, (juce::Component*) &h->closeButton,
                                  (juce::Component*) &h->parameterButton, (juce::Component*) &h->autoFixButton })
                if (button != target && button->isShowing())
                    keepOff (s, button, button->getName() + " of " + describeCableEnd (h));

        for (auto* c : containers)
            if (auto* button = &c->getWorkspaceButton(); button->isShowing())
                keepOff (s, button, button->getName() + " of " + describeCableEnd (c));

        if (auto* root = graph.getRootComponent())
        {
            const auto inside = graph.getLocalArea (root, root->getLocalBounds()).toFloat();

            for (auto p : s.points)
            {
                if (!inside.contains (p))
                {
                    faults.add (s.name + " leaves the root box at " + juce::String (p.x, 1) + ", " +
                                juce::String (p.y, 1));
                    break;
                }
            }
        }

        for (auto* l : labels)
            keepOff (s, l, "the label " + l->getText());
    }

    // Points of a near b's line; one outlet's cables share the stem out of it, and cables into
    // one plug the stem into it.
    for (size_t i = 0; i < cables.size(); ++i)
    {
        for (size_t j = i + 1; j < cables.size(); ++j)
        {
            const auto& a = cables[i];
            const auto& b = cables[j];
            const auto sameStart = a.points.front().getDistanceFrom (b.points.front()) < 1.0f;
            const auto sameEnd = a.points.back().getDistanceFrom (b.points.back()) < 1.0f;
            int shared = 0;
            juce::Point<float> where;

            // The stems: the points at the start's (end's) x before the way first turns.
            const auto& pts = a.points;
            size_t first = 0, last = pts.size();

            if (sameStart)
                while (first < last && std::abs (pts[first].x - pts.front().x) < 1.5f)
                    ++first;

            if (sameEnd)
                while (last > first && std::abs (pts[last - 1].x - pts.back().x) < 1.5f)
                    --last;

            for (size_t k = first; k < last; ++k)
            {
                for (auto q : b.points)
                {
                    if (pts[k].getDistanceFrom (q) < 1.5f)
                    {
                        if (shared++ == 0)
                            where = pts[k];

                        break;
                    }
                }
            }

            if ((float) shared > maxShared)
                faults.add (a.name + " and " + b.name + " share " + juce::String (shared) + " px of their way from " +
                            juce::String (where.x, 1) + ", " + juce::String (where.y, 1));
        }
    }

    return faults;
}

} // namespace vezu::test
