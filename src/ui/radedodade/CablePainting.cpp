#include "ui/radedodade/CablePainting.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/routing/RoutingBases.h"
#include "radedodade/ui/HelpManager.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/ContainerExtras.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/DynamicCableEditor.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/MacroParameterSlider.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/MultiOutputDragSource.h"
#include "ui/radedodade/ParameterSlider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace radedodade::CablePainting
{

namespace
{

constexpr juce::uint32 macroCableColour = 0xFFC65638;
constexpr juce::uint32 modulationCableColour = 0xFFBE952C;
constexpr juce::uint32 holeColour = 0xFFAAAAAA;
constexpr juce::uint32 underMouseHole = 0xFFFF0000;

NodeBase* nodeOf (juce::Component* c)
{
    if (auto* s = dynamic_cast<ParameterSlider*> (c))
        return s->getNode();

    auto* nc = dynamic_cast<NodeComponent*> (c);

    if (nc == nullptr && c != nullptr)
        nc = c->findParentComponentOfClass<NodeComponent>();

    return nc != nullptr ? nc->getNode() : nullptr;
}

bool isUnfolded (NodeBase* n)
{
    return n != nullptr && n->hasNoFoldedAncestor();
}

bool isUnderMouse (juce::Component* c)
{
    return c != nullptr && c->isMouseOverOrDragging (true);
}

juce::Colour holeFor (juce::Component* target)
{
    return juce::Colour (isUnderMouse (target) ? underMouseHole : holeColour);
}

juce::Colour nodeColourOrWhite (NodeBase* n)
{
    const auto c = n != nullptr ? n->getColour() : juce::Colour();
    return c.getAlpha() != 0 ? c : juce::Colours::white;
}

juce::Colour multiOutputCableColour (int index, int numOutputs)
{
    return numOutputs > 0 ? juce::Colour::fromHSV ((float) index / (float) numOutputs * 0.6f + 0.2f, 0.3f, 1.0f, 1.0f)
                          : juce::Colours::black;
}

juce::Component* asComponent (MultiOutputDragSource* s)
{
    return dynamic_cast<juce::Component*> (s);
}

/** Left of every box that lies across the lane's span and is not around both ends; limit is
    where the box around both ends starts (a lane further left would leave it). */
float laneLeftOf (DspNetworkGraph& graph, const juce::Array<NodeComponent*>& boxes, juce::Component* source,
                  juce::Component* target, float top, float bottom, float& limit)
{
    float lane = std::numeric_limits<float>::max();
    limit = 0.0f;

    for (auto* b : boxes)
    {
        const auto area = graph.getLocalArea (b, b->getLocalBounds()).toFloat();

        if (b->isParentOf (source) && b->isParentOf (target))
        {
            limit = juce::jmax (limit, area.getX() + 2.0f);
            continue;
        }

        if (area.getBottom() >= top && area.getY() <= bottom)
            lane = juce::jmin (lane, area.getX() - 4.0f);
    }

    if (lane == std::numeric_limits<float>::max())
        lane = juce::jmin (graph.getLocalArea (source, source->getLocalBounds()).toFloat().getX(),
                           graph.getLocalArea (target, target->getLocalBounds()).toFloat().getX()) -
               4.0f;

    return juce::jmax (lane, limit);
}

/** A straight piece of a route: horizontal (at fixed y) or vertical (at fixed x). */
struct RouteSegment
{
    bool horizontal;
    float at, from, to;

    float low() const { return juce::jmin (from, to); }
    float high() const { return juce::jmax (from, to); }
};

/** The pieces routeCable rounds: the stem out of the outlet, the start gap, the lane, the end
    gap and the stem into the end. */
std::array<RouteSegment, 5> segmentsOf (juce::Point<float> start, float startGap, juce::Point<float> end, float endGap,
                                        float lane)
{
    return { RouteSegment{ false, start.x, start.y, startGap }, RouteSegment{ true, startGap, start.x, lane },
             RouteSegment{ false, lane, startGap, endGap }, RouteSegment{ true, endGap, lane, end.x },
             RouteSegment{ false, end.x, endGap, end.y } };
}

bool crosses (const RouteSegment& s, juce::Rectangle<float> r)
{
    const auto across =
        s.horizontal ? juce::Range<float> (r.getY(), r.getBottom()) : juce::Range<float> (r.getX(), r.getRight());
    const auto along =
        s.horizontal ? juce::Range<float> (r.getX(), r.getRight()) : juce::Range<float> (r.getY(), r.getBottom());
    return across.getStart() < s.at && s.at < across.getEnd() &&
           along.getIntersectionWith ({ s.low(), s.high() }).getLength() > 0.0f;
}

/** Cables closer than this look close (and at a third of it run on one line); a cable passing
    closer than cornerClearance by another's corner looks joined to it. */
constexpr float cableSpacing = 6.0f;
constexpr float cornerClearance = 10.0f;

/** How near q passes by one end of p, where p turns: 0 clear, 1 close, 2 on it. */
int passesByEnd (const RouteSegment& p, const RouteSegment& q)
{
    if (!(q.low() - cornerClearance < p.at && p.at < q.high() + cornerClearance))
        return 0;

    const auto d = juce::jmin (std::abs (q.at - p.from), std::abs (q.at - p.to));
    return d < cableSpacing * 0.4f ? 2 : (d < cornerClearance ? 1 : 0);
}

/** 0 when a and b keep apart or cross, 1 when they run close, 2 when they run on one line. */
int runsAlong (const RouteSegment& a, const RouteSegment& b)
{
    if (a.high() - a.low() < 0.5f || b.high() - b.low() < 0.5f)
        return 0;

    if (a.horizontal == b.horizontal)
    {
        const auto d = std::abs (a.at - b.at);

        if (d >= cableSpacing ||
            juce::Range<float> (a.low(), a.high()).getIntersectionWith ({ b.low(), b.high() }).getLength() <= 2.0f)
            return 0;

        return d < cableSpacing * 0.4f ? 2 : 1;
    }

    // Crossing is fine; passing by the other's corner looks joined to it.
    return juce::jmax (passesByEnd (a, b), passesByEnd (b, a));
}

/** A cable the graph routes: from a source's outlet to a knob's plug, or from above into a
    header's power button (a bypass cable). */
struct RouteRequest
{
    juce::Component* source = nullptr;
    juce::Component* target = nullptr;
    juce::Rectangle<float> from, to;
    bool intoHeader = false;
    juce::Colour colour, hole;
    float alpha = 1.0f;
    juce::Path route;
};

/** Lays routed cables out one after the other: each takes the nearest start gap, lane and end
    gap (moved by whole cable spacings) where it crosses no box but its ends', no label and no
    header button, and runs along no cable laid out before it. */
struct CableRouter
{
    explicit CableRouter (DspNetworkGraph& g) : graph (g)
    {
        GraphLookup::collectShowing (boxes, &graph);

        juce::Array<ParameterKnobLookAndFeel::SliderLabel*> labels;
        GraphLookup::collectShowing (labels, &graph);

        for (auto* l : labels)
            keepOff.push_back ({ graph.getLocalArea (l, l->getLocalBounds()).toFloat(), l });

        // Cables stay inside the root box.
        inside = graph.getLocalBounds().toFloat().reduced (3.0f);

        if (auto* root = graph.getRootComponent())
            inside = graph.getLocalArea (root, root->getLocalBounds()).toFloat().reduced (2.0f);

        juce::Array<NodeComponent::Header*> headers;
        GraphLookup::collectShowing (headers, &graph);

        for (auto* h : headers)
            for (auto* b : { (juce::Component*) &h->powerButton, (juce::Component*) &h->closeButton,
                             (juce::Component*) &h->parameterButton, (juce::Component*) &h->autoFixButton })
                if (b->isShowing())
                    keepOff.push_back ({ graph.getLocalArea (b, b->getLocalBounds()).toFloat(), b });

        // A container's button that shows it as root sits at the top of its body.
        juce::Array<ContainerComponent*> containers;
        GraphLookup::collectShowing (containers, &graph);

        for (auto* c : containers)
            if (auto* b = &c->getWorkspaceButton(); b->isShowing())
                keepOff.push_back ({ graph.getLocalArea (b, b->getLocalBounds()).toFloat(), b });
    }

    bool isEnd (juce::Component* c, const RouteRequest& r) const
    {
        return c == r.target || c == r.source || c->isParentOf (r.source) || c->isParentOf (r.target);
    }

    int countHits (const std::array<RouteSegment, 5>& segments, const RouteRequest& r) const
    {
        int hits = 0;

        for (const auto& s : segments)
        {
            for (auto* b : boxes)
                if (!isEnd (b, r) && crosses (s, graph.getLocalArea (b, b->getLocalBounds()).toFloat().expanded (1.0f)))
                    ++hits;

            for (const auto& k : keepOff)
                if (k.second != r.target && crosses (s, k.first.expanded (1.0f)))
                    ++hits;
        }

        return hits;
    }

    /** The box borders (either side) the lane would run on. */
    int countOnBorders (const RouteSegment& lane) const
    {
        int n = 0;

        for (auto* b : boxes)
        {
            const auto area = graph.getLocalArea (b, b->getLocalBounds()).toFloat();

            if ((std::abs (area.getX() - lane.at) < 2.5f || std::abs (area.getRight() - lane.at) < 2.5f) &&
                area.getY() < lane.high() && lane.low() < area.getBottom())
                ++n;
        }

        return n;
    }

    /** Ten for each piece on another cable's line, one for each that runs close to one. */
    int countRunsAlong (const std::array<RouteSegment, 5>& segments, juce::Point<float> start,
                        juce::Point<float> end) const
    {
        int n = 0;

        for (const auto& other : placed)
        {
            for (int i = 0; i < 5; ++i)
            {
                for (int j = 0; j < 5; ++j)
                {
                    // One outlet's cables leave it together, and cables into one plug end together.
                    if ((start == other.start && (i == 0 || j == 0)) || (end == other.end && (i == 4 || j == 4)))
                        continue;

                    const auto along = runsAlong (segments[(size_t) i], other.segments[(size_t) j]);
                    n += along == 2 ? 10 : along;
                }
            }
        }

        return n;
    }

    void route (RouteRequest& r)
    {
        const auto start = r.from.getCentre();
        const auto end = r.to.getCentre();

        // A knob on a macro slider has its outlet in the slider's drag handle: leave below it.
        auto* outlet = r.source;

        if (auto* macro = r.source->findParentComponentOfClass<MacroParameterSlider>())
            outlet = macro;

        const auto sourceBottom = graph.getLocalArea (outlet, outlet->getLocalBounds()).toFloat().getBottom();
        const auto startGap = juce::jmax (r.from.getBottom() + 3.0f, sourceBottom + 4.0f);
        auto endGap = r.to.getBottom() + 3.0f;
        auto endStep = cableSpacing;

        if (r.intoHeader)
        {
            // From above the box, down into the button.
            if (auto* box = r.target->findParentComponentOfClass<NodeComponent>())
                endGap = graph.getLocalArea (box, box->getLocalBounds()).toFloat().getY() - 4.0f;

            endStep = -cableSpacing;
        }

        // Gaps move by whole spacings; a lane may leave the box around both ends where the graph
        // has room beside it (the room beside the boxes is narrow).
        constexpr int maxSteps = 6, maxLanes = 64, leavesBox = 5;
        float limit = 0.0f;
        juce::Rectangle<float> aroundBoth = inside;

        for (auto* b : boxes)
            if (b->isParentOf (r.source) && b->isParentOf (r.target))
                aroundBoth = aroundBoth.getIntersection (graph.getLocalArea (b, b->getLocalBounds()).toFloat());

        int bestScore = std::numeric_limits<int>::max();
        std::array<RouteSegment, 5> best{};
        float bestGaps[3] = {};
        std::vector<float> lanes;
        float lanesFor = std::numeric_limits<float>::quiet_NaN();

        // The fewest steps moved in all first; a way that crosses nothing and keeps clear of
        // every other cable ends the search.
        for (int total = 0; total <= 2 * maxSteps + maxLanes && bestScore > 0; ++total)
        {
            for (int ks = 0; ks <= juce::jmin (total, maxSteps) && bestScore > 0; ++ks)
            {
                for (int kt = 0; kt <= juce::jmin (total - ks, maxSteps) && bestScore > 0; ++kt)
                {
                    const auto kl = (size_t) (total - ks - kt);
                    const auto ys = startGap + cableSpacing * (float) ks;
                    const auto yt = endGap + endStep * (float) kt;
                    const auto firstLane =
                        laneLeftOf (graph, boxes, r.source, r.target, juce::jmin (ys, yt), juce::jmax (ys, yt), limit);

                    if (firstLane != lanesFor)
                    {
                        lanes = laneCandidates (firstLane);
                        lanesFor = firstLane;
                    }

                    if (kl >= lanes.size())
                        continue;

                    const auto lane = lanes[kl];
                    const auto segments = segmentsOf (start, ys, end, yt, lane);
                    const auto leaves = lane < aroundBoth.getX() + 2.0f || lane > aroundBoth.getRight() - 2.0f;
                    const auto score = countHits (segments, r) * 1000 + countRunsAlong (segments, start, end) +
                                       (kl > 0 && leaves ? leavesBox : 0) + countOnBorders (segments[2]) * 3;

                    if (score < bestScore)
                    {
                        bestScore = score;
                        best = segments;
                        bestGaps[0] = ys;
                        bestGaps[1] = yt;
                        bestGaps[2] = lane;
                    }
                }
            }
        }

        placed.add ({ start, end, best });
        r.route = routeCable (start, bestGaps[0], end, bestGaps[1], bestGaps[2]);
    }

    struct Placed
    {
        juce::Point<float> start, end;
        std::array<RouteSegment, 5> segments;
    };

    /** The lanes to try, first the lane left of the boxes passed and further left by whole
        spacings, then (where those are taken) beside every box's border nearest it first: just
        outside either border, or just inside the left one of a box around an end. */
    std::vector<float> laneCandidates (float firstLane) const
    {
        constexpr int maxLaneSteps = 8;
        std::vector<float> lanes, others;

        for (int k = 0; k <= maxLaneSteps; ++k)
            if (const auto x = firstLane - cableSpacing * (float) k; x >= inside.getX())
                lanes.push_back (x);

        for (auto* b : boxes)
        {
            const auto area = graph.getLocalArea (b, b->getLocalBounds()).toFloat();

            for (int k = 0; k < 2; ++k)
            {
                others.push_back (area.getX() - 4.0f - cableSpacing * (float) k);
                others.push_back (area.getRight() + 4.0f + cableSpacing * (float) k);
                others.push_back (area.getX() + 3.0f + cableSpacing * (float) k);
            }
        }

        std::sort (others.begin(), others.end(),
                   [firstLane] (float a, float b) { return std::abs (a - firstLane) < std::abs (b - firstLane); });

        for (auto x : others)
        {
            if (x < inside.getX() || x > inside.getRight())
                continue;

            if (std::none_of (lanes.begin(), lanes.end(), [x] (float l) { return std::abs (l - x) < 1.0f; }))
                lanes.push_back (x);
        }

        if (lanes.empty())
            lanes.push_back (juce::jlimit (inside.getX(), juce::jmax (inside.getX(), inside.getRight()), firstLane));

        return lanes;
    }

    DspNetworkGraph& graph;
    juce::Array<NodeComponent*> boxes;
    juce::Rectangle<float> inside;
    std::vector<std::pair<juce::Rectangle<float>, juce::Component*>> keepOff;
    juce::Array<Placed> placed;
};

/** One paint's collections and alpha rules. */
struct Painter
{
    /** Without graphics only the routed cables are collected and laid out. */
    Painter (DspNetworkGraph& gr, juce::Graphics* gc) : graph (gr), g (gc)
    {
        GraphLookup::collectShowing (knobs, &graph);
        GraphLookup::collectShowing (headers, &graph);
        GraphLookup::collectShowing (cableEditors, &graph);
        GraphLookup::collectShowing (lockedDisplays, &graph);
        GraphLookup::collectShowing (multiOutputs, &graph);
        GraphLookup::collectShowing (modulationSources, &graph);

        showCables = graph.isShowingCables();
        baseAlpha = showCables ? 1.0f : 0.1f;
        hoverAlpha = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? 0.6f : 0.5f;
    }

    float alphaFor (bool sourceHovered, juce::Component* target) const
    {
        if (!showCables && (sourceHovered || isUnderMouse (target)))
            return hoverAlpha;

        return baseAlpha;
    }

    void cable (juce::Rectangle<float> from, juce::Rectangle<float> to, juce::Colour colour, float alpha,
                juce::Colour hole, bool hanging = true)
    {
        if (from.isEmpty() || to.isEmpty())
            return;

        vezu::GlobalVezuLookAndFeel::drawConnectionCable (*g, from, to, colour, alpha, hole, false, hanging, {});
    }

    /** A cable from a source to a knob that keeps off the labels: down out of the source's
        outlet, along the gap under the source, up or down a lane left of every box it passes,
        along the gap under the knob's row and up into the knob's plug. Laid out with the others
        before it is drawn. */
    void routedCable (juce::Component* sourceComponent, juce::Rectangle<float> from, juce::Component* target,
                      juce::Rectangle<float> to, bool intoHeader, juce::Colour colour, float alpha, juce::Colour hole)
    {
        if (from.isEmpty() || to.isEmpty())
            return;

        RouteRequest r;
        r.source = sourceComponent;
        r.target = target;
        r.from = from;
        r.to = to;
        r.intoHeader = intoHeader;
        r.colour = colour;
        r.alpha = alpha;
        r.hole = hole;
        routed.add (r);
    }

    void routedCable (juce::Component* sourceComponent, juce::Rectangle<float> from, ParameterSlider* target,
                      juce::Colour colour, float alpha, juce::Colour hole)
    {
        routedCable (sourceComponent, from, target, getCablePlugArea (target, true), false, colour, alpha, hole);
    }

    void layOutRoutedCables()
    {
        CableRouter router (graph);

        for (auto& r : routed)
            router.route (r);
    }

    void drawRoutedCables()
    {
        for (const auto& r : routed)
            vezu::GlobalVezuLookAndFeel::drawRoutedCable (*g, r.from, r.to, r.route, r.colour, r.alpha, r.hole);
    }

    ParameterSlider* findKnob (const juce::String& nodeId, const juce::String& parameterId) const
    {
        for (auto* k : knobs)
        {
            auto* p = k->getParameter();
            auto* n = k->getNode();

            if (p != nullptr && n != nullptr && isUnfolded (n) && n->getId() == nodeId && p->getId() == parameterId)
                return k;
        }

        return nullptr;
    }

    void paintShownContainer()
    {
        if (graph.isShowingRootNode())
            return;

        g->setColour (juce::Colours::black.withAlpha (0.1f));
        g->fillRoundedRectangle (graph.getLocalBounds().removeFromTop (60).reduced (2).toFloat(), 3.0f);

        auto* shown = graph.getCurrentRootNode();
        auto* root = graph.getRootComponent();

        if (shown == nullptr || root == nullptr)
            return;

        auto& help = shown->getHelpManager();
        const auto size = help.getHelpSize();

        if (size.isEmpty())
            return;

        const auto below = help.showsBelowNode();
        const auto origin = below ? root->getBounds().getBottomLeft() : root->getBounds().getTopRight();
        help.render (*g, size.withPosition (origin.toFloat()));
    }

    void paintDragOverlay()
    {
        const auto alpha = graph.dragOverlay.getAlpha();

        if (alpha == 0.0f)
            return;

        juce::Graphics::ScopedSaveState state (*g);

        for (auto* k : knobs)
            g->excludeClipRegion (graph.getLocalArea (k, k->getLocalBounds()).reduced (1));

        g->setColour (juce::Colour (0xFF1D1D1D).withAlpha (0.4f * std::pow (alpha, 1.5f)));
        g->fillAll();
    }

    void collectMacroCables()
    {
        juce::Array<juce::Component*> hoveredMacros;

        if (!showCables)
            if (auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse())
                for (auto* k : knobs)
                    if (dynamic_cast<NodeContainer::MacroParameter*> (k->getParameter()) != nullptr &&
                        (k == under || k->isParentOf (under)))
                        hoveredMacros.add (k);

        for (auto* source : knobs)
        {
            auto* macro = dynamic_cast<NodeContainer::MacroParameter*> (source->getParameter());

            if (macro == nullptr)
                continue;

            const auto hovered = hoveredMacros.contains (source);
            const auto sourceColour = getCableColour (source, juce::Colour (macroCableColour));
            const auto connections = macro->getTreeData().getChildWithName (PropertyIds::Connections);

            for (auto c : connections)
            {
                auto* target = findKnob (c[PropertyIds::NodeId].toString(), c[PropertyIds::ParameterId].toString());

                if (target == nullptr || target == source)
                    continue;

                auto colour = sourceColour;

                if (auto* nc = target->findParentComponentOfClass<NodeComponent>())
                    colour = nodeColourOrWhite (nc->getNode());

                routedCable (source, getCablePlugArea (source, true), target, colour, alphaFor (hovered, target),
                             holeFor (target));

                // Hovering follows chains of macro parameters.
                if (hovered && dynamic_cast<NodeContainer::MacroParameter*> (target->getParameter()) != nullptr)
                    hoveredMacros.addIfNotAlreadyThere (target);

                withCable.addIfNotAlreadyThere (target);
            }
        }
    }

    void collectMultiOutputCables()
    {
        for (auto* source : multiOutputs)
        {
            auto* sc = asComponent (source);
            auto* n = source->getNode();

            if (sc == nullptr || !isUnfolded (n))
                continue;

            const auto hovered = !showCables && isUnderMouse (sc);
            const auto colour = multiOutputCableColour (source->getOutputIndex(), source->getNumOutputs());

            for (auto* k : knobs)
            {
                if (k->getParameter() == nullptr || !isUnfolded (k->getNode()) ||
                    !source->isConnected (k->getParameter()))
                    continue;

                routedCable (sc, getCablePlugArea (sc, false), k, colour, alphaFor (hovered, k), holeFor (k));
                withCable.addIfNotAlreadyThere (k);
            }
        }
    }

    void collectModulationCables()
    {
        const auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

        for (auto* source : modulationSources)
        {
            auto* n = source->getSourceNodeFromParent();

            if (!isUnfolded (n))
                continue;

            const auto hovered = !showCables && under != nullptr && (under == source || source->isParentOf (under));
            const auto colour = getCableColour (source, juce::Colour (modulationCableColour));

            for (auto c : n->getValueTree().getChildWithName (PropertyIds::ModulationTargets))
            {
                const auto nodeId = c[PropertyIds::NodeId].toString();
                const auto parameterId = c[PropertyIds::ParameterId].toString();

                for (auto* k : knobs)
                {
                    auto* p = k->getParameter();
                    auto* kn = k->getNode();

                    if (p == nullptr || !isUnfolded (kn) || kn->getId() != nodeId || p->getId() != parameterId)
                        continue;

                    routedCable (source, getCablePlugArea (source, false), k, colour, alphaFor (hovered, k),
                                 holeFor (k));
                    withCable.addIfNotAlreadyThere (k);
                }
            }
        }
    }

    void collectBypassCables()
    {
        for (auto* h : headers)
        {
            auto* nc = h->findParentComponentOfClass<NodeComponent>();
            auto* n = nc != nullptr ? nc->getNode() : nullptr;

            if (!isUnfolded (n))
                continue;

            const auto text = n->getDynamicBypassSource (false);
            const auto bypassColour =
                n->isBypassed() ? juce::Colour (0xFF808080) : juce::Colour (0xFF90FFB1).withAlpha (0.8f);
            const auto target = getCablePlugArea (&h->powerButton, true).translated (0.0f, -60.0f);

            if (text.contains ("["))
            {
                // "<node>[<output>]": that output's handle.
                const auto sourceId = text.upToFirstOccurrenceOf ("[", false, false);
                const auto index = text.fromFirstOccurrenceOf ("[", false, false).getIntValue();

                for (auto* source : multiOutputs)
                    if (auto* sn = source->getNode(); sn != nullptr && isUnfolded (sn) && sn->getId() == sourceId &&
                                                      source->getOutputIndex() == index)
                        routedCable (asComponent (source), getCablePlugArea (asComponent (source), false),
                                     &h->powerButton, target, true, bypassColour, alphaFor (false, h), holeFor (h));

                continue;
            }

            if (text.isEmpty() || !text.contains ("."))
                continue; // modulation sources draw with their drag sources

            auto* knob = findKnob (text.upToFirstOccurrenceOf (".", false, false),
                                   text.fromFirstOccurrenceOf (".", false, false));

            if (knob == nullptr)
                continue;

            routedCable (knob, getCablePlugArea (knob, true), &h->powerButton, target, true,
                         getCableColour (knob, bypassColour), alphaFor (false, h), holeFor (knob));
        }
    }

    void paintUnconnectedKnobs()
    {
        for (auto* k : knobs)
        {
            auto* p = k->getParameter();

            if (p == nullptr || !p->isAutomated() || withCable.contains (k) || !isUnfolded (k->getNode()))
                continue;

            const auto under = isUnderMouse (k);
            g->setColour (juce::Colour (under ? 0xFFFF0000 : 0xFFFFFFFF));
            g->fillEllipse (getCablePlugArea (k, true));

            if (!under)
                continue;

            // The source's box (or the nearest shown box around it) lights up.
            auto source = p->getConnectionSourceTree (false);
            auto owner = source.getParent().getParent();

            while (owner.isValid() && !owner.hasType (PropertyIds::Node))
                owner = owner.getParent();

            juce::Array<NodeComponent*> boxes;
            GraphLookup::collectShowing (boxes, &graph);
            NodeComponent* best = nullptr;

            for (auto t = owner; t.isValid() && best == nullptr; t = t.getParent())
                for (auto* b : boxes)
                    if (b->getNode() != nullptr && b->getNode()->getValueTree() == t && isUnfolded (b->getNode()))
                        best = b;

            if (best != nullptr)
            {
                g->setColour (juce::Colour (0xFFFF0000).withAlpha (0.2f));
                g->fillRect (graph.getLocalArea (best, best->getLocalBounds()));
            }
        }
    }

    void paintSendCables()
    {
        using Editor = cable::dynamic::editor;

        for (auto* send : cableEditors)
        {
            if (!send->isSend() || !isUnfolded (nodeOf (send)))
                continue;

            auto* sendCable = Editor::getSendCable (*send, *send);

            for (auto* receive : cableEditors)
            {
                if (receive->isSend() || !isUnfolded (nodeOf (receive)) || sendCable == nullptr ||
                    Editor::getSendCable (*receive, *receive) != sendCable)
                    continue;

                cable (getCablePlugArea (send, false), getCablePlugArea (receive, false),
                       getCableColour (send, juce::Colours::white), alphaFor (false, receive), holeFor (receive));
            }
        }
    }

    void paintLockedContainers()
    {
        auto* network = graph.getNetwork();

        for (auto* display : lockedDisplays)
        {
            if (!isUnfolded (display->getNode()) || network == nullptr)
                continue;

            for (auto& c : display->getExternalConnections())
            {
                const auto parameterTree = c.getParent().getParent();

                if (parameterTree.getType().toString() == "SwitchTarget")
                {
                    paintLockedOutputCable (parameterTree, *display);
                    continue;
                }

                if (!parameterTree.hasType (PropertyIds::Parameter))
                    continue; // modulation sources draw with their drag sources

                for (auto* k : knobs)
                {
                    if (k->getParameter() == nullptr || k->getParameter()->getTreeData() != parameterTree)
                        continue;

                    auto* target = network->getNodeWithId (c[PropertyIds::NodeId].toString());
                    cable (getCablePlugArea (k, true), getCablePlugArea (display, false), nodeColourOrWhite (target),
                           0.5f, juce::Colour (holeColour));
                }
            }
        }
    }

    /** From the handle of the output (a "SwitchTarget" tree) to the locked container's plug. */
    void paintLockedOutputCable (const juce::ValueTree& output, juce::Component& display)
    {
        const auto index = output.getParent().indexOf (output);

        for (auto* source : multiOutputs)
        {
            auto* n = source->getNode();

            if (n == nullptr || source->getOutputIndex() != index || !output.isAChildOf (n->getValueTree()))
                continue;

            cable (getCablePlugArea (asComponent (source), false), getCablePlugArea (&display, false),
                   multiOutputCableColour (index, source->getNumOutputs()), 0.5f * baseAlpha,
                   juce::Colour (holeColour));
            return;
        }
    }

    void paintBreadcrumbCables()
    {
        if (graph.isShowingRootNode())
            return;

        auto* shown = graph.getCurrentRootNode();

        if (shown == nullptr)
            return;

        const auto shownTree = shown->getValueTree();

        for (auto* k : knobs)
        {
            auto* p = k->getParameter();

            if (p == nullptr || !p->isAutomated() || withCable.contains (k))
                continue;

            const auto source = p->getConnectionSourceTree (false);

            if (!source.isValid() || source.isAChildOf (shownTree))
                continue;

            for (auto* b : graph.getBreadcrumbs())
            {
                auto* bn = b->getNode();

                if (bn == nullptr || !source.isAChildOf (bn->getValueTree()))
                    continue;

                const auto sourceOwner = source.getParent().getParent();
                juce::Colour colour;

                if (sourceOwner.hasType (PropertyIds::Parameter))
                    colour = nodeColourOrWhite (k->getNode());
                else if (sourceOwner.getType().toString() == "SwitchTarget")
                {
                    const auto parent = sourceOwner.getParent();
                    colour = multiOutputCableColour (parent.indexOf (sourceOwner), parent.getNumChildren());
                }
                else
                {
                    auto owner = sourceOwner;

                    while (owner.isValid() && !owner.hasType (PropertyIds::Node))
                        owner = owner.getParent();

                    colour = NodeBase::getColourFromVar (owner[PropertyIds::NodeColour]);
                }

                cable (getCablePlugArea (b, false), getCablePlugArea (k, true), colour, alphaFor (false, k),
                       juce::Colour (holeColour));
                break;
            }
        }
    }

    DspNetworkGraph& graph;
    juce::Graphics* g;
    juce::Array<ParameterSlider*> knobs;
    juce::Array<NodeComponent::Header*> headers;
    juce::Array<cable::dynamic::editor*> cableEditors;
    juce::Array<LockedContainerExtraComponent*> lockedDisplays;
    juce::Array<MultiOutputDragSource*> multiOutputs;
    juce::Array<ModulationSourceBaseComponent*> modulationSources;
    juce::Array<RouteRequest> routed;
    juce::Array<juce::Component*> withCable;
    bool showCables = true;
    float baseAlpha = 1.0f, hoverAlpha = 0.5f;
};

} // namespace

juce::Rectangle<float> getCablePlugArea (juce::Component* c, bool tall)
{
    auto* graph = c != nullptr ? c->findParentComponentOfClass<DspNetworkGraph>() : nullptr;

    if (graph == nullptr)
        return {};

    const auto& props = c->getProperties();
    const auto x = juce::roundToInt ((float) c->getWidth() * 0.5f - 3.0f + (float) props["circleOffsetX"]);
    // A knob's plug sits under its label (in the gap below the row), never on the text.
    const auto y = juce::roundToInt ((float) props["circleOffsetY"] +
                                     (float) (tall ? juce::jmax (64, c->getHeight() + 1) : c->getHeight()));
    return graph->getLocalArea (c, juce::Rectangle<int> (x, y, 6, 6)).toFloat();
}

juce::Array<RoutedCable> getRoutedCables (DspNetworkGraph& graph)
{
    Painter p (graph, nullptr);
    p.collectMacroCables();
    p.collectMultiOutputCables();
    p.collectModulationCables();
    p.collectBypassCables();
    p.layOutRoutedCables();

    juce::Array<RoutedCable> cables;

    for (const auto& r : p.routed)
        cables.add ({ r.source, r.target, r.from, r.to, r.route });

    return cables;
}

juce::Path getCableRoute (juce::Component* source, juce::Rectangle<float> from, juce::Component* target)
{
    auto* graph = target != nullptr ? target->findParentComponentOfClass<DspNetworkGraph>() : nullptr;

    if (graph == nullptr || source == nullptr)
        return {};

    for (const auto& c : getRoutedCables (*graph))
        if (c.source == source && c.target == target && c.from == from)
            return c.route;

    // A cable the graph does not draw: laid out on its own.
    RouteRequest r;
    r.source = source;
    r.target = target;
    r.from = from;
    r.to = getCablePlugArea (target, true);
    CableRouter router (*graph);
    router.route (r);
    return r.route;
}

juce::Path routeCable (juce::Point<float> start, float startGap, juce::Point<float> end, float endGap, float lane)
{
    juce::Path p;
    p.startNewSubPath (start);
    p.lineTo (start.x, startGap);
    p.lineTo (lane, startGap);
    p.lineTo (lane, endGap);
    p.lineTo (end.x, endGap);
    p.lineTo (end);
    return p.createPathWithRoundedCorners (5.0f);
}

juce::Colour getCableColour (juce::Component* c, juce::Colour defaultColour)
{
    auto* nc = dynamic_cast<NodeComponent*> (c);

    if (nc == nullptr && c != nullptr)
        nc = c->findParentComponentOfClass<NodeComponent>();

    if (auto* n = nc != nullptr ? nc->getNode() : nullptr)
        if (const auto colour = n->getColour(); colour.getAlpha() != 0)
            return colour;

    return defaultColour;
}

void paintCables (DspNetworkGraph& graph, juce::Graphics& g)
{
    Painter p (graph, &g);
    p.paintShownContainer();
    p.paintDragOverlay();
    p.collectMacroCables();
    p.collectMultiOutputCables();
    p.collectModulationCables();
    p.collectBypassCables();
    p.layOutRoutedCables();
    p.drawRoutedCables();
    p.paintUnconnectedKnobs();
    p.paintSendCables();
    p.paintLockedContainers();
    p.paintBreadcrumbCables();
}

} // namespace radedodade::CablePainting
