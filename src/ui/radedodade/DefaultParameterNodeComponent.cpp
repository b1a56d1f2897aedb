/*
 * Chooses the component that shows a node and lays out the knob box, with an optional display on
 * top and a centred grid of knobs below. createNodeComponent() tests the node's type and, for the
 * knob boxes, passes a display to setExtraComponent(), which records its height before the first
 * layout can change it. Changes in the parameter tree lead to rebuildParameters(). Both methods
 * end in resized(), which works from the recorded height and the current list of knobs.
 */
#include "ui/radedodade/DefaultParameterNodeComponent.h"

#include "radedodade/core/DefaultNodeBounds.h"
#include "radedodade/core/WrapperNode.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/ContainerExtras.h"
#include "ui/radedodade/displays/GlobalRoutingEditors.h"
#include "ui/radedodade/displays/SpecNodeComponent.h"

namespace radedodade
{

namespace
{

constexpr int margin = 10;
constexpr int boxHeaderHeight = 24;
constexpr int cellWidth = knobCellWidth;
constexpr int cellHeight = knobCellHeight;

} // namespace

DefaultParameterNodeComponent::DefaultParameterNodeComponent (NodeBase* n) : NodeComponent (n)
{
    if (n != nullptr)
        parameterListener.setCallback (n->getParameterTree(), vezu::valuetree::DeliveryMode::Asynchronous,
                                       [this] (juce::ValueTree, bool) { rebuildParameters(); });

    rebuildParameters();
}

DefaultParameterNodeComponent::~DefaultParameterNodeComponent()
{
    // Stopped first, because the callback uses this object and its list of knobs, which is emptied
    // next.
    parameterListener.stopListening();
    sliders.clear();
    extraComponent = nullptr;
}

void DefaultParameterNodeComponent::setExtraComponent (juce::Component* c)
{
    extraComponent.reset (c);
    // Read before resized() below gives the display new bounds. Null is allowed and leaves the
    // whole area to the knobs.
    extraHeight = c != nullptr ? c->getHeight() : 0;

    if (c != nullptr)
        addAndMakeVisible (c);

    resized();
}

void DefaultParameterNodeComponent::rebuildParameters()
{
    // The old knobs go first, also when the node is gone; the box then stays without any.
    sliders.clear();

    if (auto* n = node.get())
        for (int i = 0; i < n->getNumParameters(); ++i)
            addAndMakeVisible (sliders.add (new ParameterSlider (n, i)));

    resized();
}

void DefaultParameterNodeComponent::resized()
{
    NodeComponent::resized();

    auto area = getLocalBounds().reduced (margin);
    area.removeFromTop (juce::jmin (boxHeaderHeight, area.getHeight()));

    const auto bw = area.getWidth();
    const auto top = area.getY();
    auto d = area.getHeight();
    auto y = top;

    if (extraComponent != nullptr)
    {
        // The display's own height, not its last bounds: a layout at a smaller size (or before
        // the box was sized) would otherwise shrink it for good.
        const auto eh = juce::jmin (extraHeight, d);
        extraComponent->setBounds (margin, y, bw, eh);
        d -= eh;
        const auto gap = juce::jmin (margin, d);
        d -= gap;
        y += eh + gap;
    }

    const auto n = sliders.size();

    if (n == 0)
        return;

    int c;

    // When two rows fit, the knobs are split evenly with the extra one on top: 5 knobs give 3
    // columns, so rows of 3 and 2. Otherwise as many columns are used as the width holds, at least
    // 1 and at most n.
    if (juce::jmax (1, (d + margin) / cellHeight) == 2)
        c = (n + 1) / 2;
    else
        c = juce::jmax (1, juce::jmin (juce::jmax (1, n), bw / cellWidth));

    // The width that the columns leave over is halved to centre the grid.
    const auto g = (bw - c * cellWidth) / 2;
    const auto rightEdge = margin + bw - g;
    const auto unevenRows = (n % c) != 0;

    auto rowHeight = juce::jmin (d, cellHeight);
    d -= rowHeight;
    auto x = margin + juce::jmin (bw, g);
    int wrappedRows = 0;

    for (auto* s : sliders)
    {
        auto w = cellWidth;

        if (rightEdge - x < cellWidth)
        {
            // An incomplete row sits half a cell to the right, every other wrapped row.
            ++wrappedRows;
            y += rowHeight;
            rowHeight = juce::jmin (d, cellHeight);
            d -= rowHeight;

            // With 5 knobs in 3 columns the second row holds 2, and half a cell of indent centres
            // it under the first.
            const auto u = (unevenRows && (wrappedRows % 2) == 1) ? g + cellWidth / 2 : g;
            x = margin + juce::jmin (bw, u);
            w = juce::jmax (0, juce::jmin (cellWidth, rightEdge - x));
        }

        // A row with height left below it gives up 10 pixels as a gap; when nothing is left, the
        // row keeps its full height.
        s->setBounds (x, y, w, d > 0 ? juce::jmax (0, rowHeight - margin) : rowHeight);
        x += w;
    }
}

juce::Rectangle<int> getRootPositionInCanvas (const NodeBase& root, juce::Point<int> topLeft)
{
    // A locked container shown as root is open, so its area comes from its children's layout and
    // not from the small knob box.
    if (auto* c = dynamic_cast<const NodeContainer*> (&root); c != nullptr && c->isLockedContainer())
        return c->getContainerPositionInCanvas (topLeft, !root.laysOutChildrenHorizontally());

    return root.getPositionInCanvas (topLeft);
}

std::unique_ptr<NodeComponent> createNodeComponent (NodeBase* node, bool shownAsRoot)
{
    // The special kinds are tested before containers and wrappers, so a node that also matches a
    // broader test still gets its own component.
    if (auto* spec = dynamic_cast<analyse::SpecNode*> (node))
        return std::make_unique<analyse::SpecNode::Comp> (spec);

    if (auto* editor = routing::createGlobalRoutingEditor (node))
    {
        auto c = std::make_unique<DefaultParameterNodeComponent> (node);
        c->setExtraComponent (editor);
        return c;
    }

    if (auto* c = dynamic_cast<NodeContainer*> (node))
    {
        // A locked serial container is a box with knobs; serial containers follow "IsVertical";
        // a parallel container shows its children whatever "Locked" says.
        if (c->isLockedContainer() && !shownAsRoot && dynamic_cast<SerialNode*> (node) != nullptr)
        {
            auto box = std::make_unique<DefaultParameterNodeComponent> (node);
            box->setExtraComponent (new LockedContainerExtraComponent (node));
            return box;
        }

        if (dynamic_cast<SerialNode*> (node) != nullptr && !node->laysOutChildrenHorizontally())
            return std::make_unique<SerialNodeComponent> (node);

        return std::make_unique<ParallelNodeComponent> (node);
    }

    if (auto* w = dynamic_cast<WrapperNode*> (node))
    {
        auto c = std::make_unique<DefaultParameterNodeComponent> (node);
        // The factory may return null here, since setExtraComponent() accepts it and then shows
        // knobs alone.
        c->setExtraComponent (w->createExtraComponent());
        return c;
    }

    return std::make_unique<NodeComponent> (node);
}

} // namespace radedodade
