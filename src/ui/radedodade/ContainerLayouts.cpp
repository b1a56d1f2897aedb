// The two container layouts: serial (stacked, signal flowing down) and parallel (side by side,
// signal fanning out), with their stripes and animated signal arrows.

#include "radedodade/containers/ChainNode.h"
#include "radedodade/containers/CloneNode.h"
#include "radedodade/containers/SplitNode.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/ui/HelpManager.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/ContainerExtras.h"

namespace radedodade
{

namespace
{

/** The dark body, a shade falling from y = shadeFrom to nothing at shadeTo, and the frame in the
    header colour. */
void fillContainerBackground (juce::Graphics& g, const ContainerComponent& c, juce::uint32 shade, int shadeFrom,
                              int shadeTo)
{
    g.fillAll (juce::Colour (0xFF232323));
    // Above its start a gradient keeps its first colour, so with 24 and 50 the shade is full down
    // to y = 24 and gone at y = 50. The fill ends at shadeTo, or at the box's bottom if that comes
    // first.
    g.setGradientFill (juce::ColourGradient (juce::Colour (shade), 0.0f, (float) shadeFrom,
                                             juce::Colours::transparentBlack, 0.0f, (float) shadeTo, false));
    g.fillRect (0, 0, c.getWidth(), juce::jmin (c.getHeight(), shadeTo));
    // The frame follows the shade, which would otherwise darken its upper part.
    g.setColour (c.getHeaderColour());
    g.drawRect (c.getLocalBounds(), 1);
}

// Scales the marker into a 10 by 10 square around the centre. The grey stays set in the graphics
// context, so a caller has to choose its own colour before it draws on.
void fillLayoutMarker (juce::Graphics& g, juce::Point<float> centre)
{
    auto p = createContainerMarkerPath();
    vezu::PathFactory::scalePathToArea (p, juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre));
    g.setColour (juce::Colour (0xFF888888));
    g.fillPath (p);
}

/** Help to the right of a child (its parent is no serial container or a vertical one), else
    below it. */
bool helpGoesRight (NodeBase* n)
{
    return n == nullptr || !n->getHelpManager().showsBelowNode();
}

// Where a channel's cable meets a child's top edge, in the parent's coordinates. A child at x = 10
// with a width of 201 and an offset of -5 gives 10 + 100.5 - 5 = 105.5; the float maths keeps the
// half pixel.
juce::Point<float> topCentre (const juce::Component& c, float offset)
{
    return { (float) c.getX() + (float) c.getWidth() * 0.5f + offset, (float) c.getY() };
}

// The counterpart for the lower edge, with the same x, so a channel enters and leaves a child on
// one vertical line.
juce::Point<float> bottomCentre (const juce::Component& c, float offset)
{
    return { (float) c.getX() + (float) c.getWidth() * 0.5f + offset, (float) c.getBottom() };
}

// Adds the line as a closed outline 2 pixels thick, because the parallel container fills its
// signal path; a bare line has no area and would not show there.
void addSegment (juce::Path& p, juce::Point<float> a, juce::Point<float> b)
{
    p.addLineSegment ({ a, b }, 2.0f);
}

/** Puts the children one after another from the start, each at its place in the canvas seen
    from there; next gives the start of the following one. */
template <typename NextStart>
void placeChildren (const juce::OwnedArray<NodeComponent>& children, juce::Point<int> p, NextStart next)
{
    for (auto* c : children)
    {
        auto* n = c->getNode();

        // A child without a node keeps its bounds and does not move the start, so the next child
        // takes the place it would have had.
        if (n == nullptr)
            continue;

        // The component covers the box alone. The space for the help is added by the next
        // callback, which has to count it or the following child would lie over the help.
        const auto r = n->getBoundsWithoutHelp (n->getPositionInCanvas (p));
        c->setBounds (r);
        // Called after setBounds, so the callback may still move the component, as the serial
        // layout does to centre it. r stays the area from before that move.
        p = next (*c, n, r);
    }
}

/** Where a child dropped at `position` goes: before the first child whose centre lies past it,
    down the column (vertical) or along the row. */
int insertIndexBeforeCentre (const juce::OwnedArray<NodeComponent>& children, int position, bool vertical)
{
    // Two children 40 high at y = 50 and y = 100 have their centres at 70 and 120: a drop at 80
    // gives 1, and one at 130 gives 2, which appends. A drop exactly on a centre counts as past
    // that child.
    for (int i = 0; i < children.size(); ++i)
    {
        const auto b = children[i]->getBounds();

        if ((vertical ? b.getY() + b.getHeight() / 2 : b.getX() + b.getWidth() / 2) > position)
            return i;
    }

    return children.size();
}

/** The heights of a serial container's input and output markers in a box h high: the input
    under the header (and the parameter area where it shows), the output near the bottom. */
std::pair<float, float> serialMarkerHeights (int h, bool showParameters)
{
    // Each step takes no more than the height that is left, so a box lower than its header gives
    // markers at its bottom edge instead of below it.
    auto top = juce::jmin (h, ContainerComponent::headerHeight);

    if (showParameters)
        top += juce::jmin (h - top, ContainerComponent::parameterHeight);

    // With 100 pixels left under the header the input sits 12 below top and the output 10 above
    // the bottom. With 30 left the input keeps its 24 pixels, 6 remain, and the output moves to 6
    // above the bottom.
    const auto rest = h - top;
    return { (float) (top + juce::jmin (rest, 24) / 2), (float) (h - juce::jmin (rest - juce::jmin (rest, 24), 10)) };
}

/** The strips of a parallel container's input and output markers: the input under the header
    (and the parameter area where it shows), the output at the bottom. */
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> parallelMarkerStrips (juce::Rectangle<int> area,
                                                                            bool showParameters)
{
    area.removeFromTop (juce::jmin (area.getHeight(), ContainerComponent::headerHeight));

    if (showParameters)
        area.removeFromTop (juce::jmin (area.getHeight(), ContainerComponent::parameterHeight));

    // A border of 5 pixels above and below keeps the markers off the header and the frame.
    area.removeFromTop (juce::jmin (area.getHeight(), 5));
    area.removeFromBottom (juce::jmin (area.getHeight(), 5));
    // The input strip is cut first, so in a low box the output strip gets the rest: 34 pixels give
    // 24 for the input and 10 for the output.
    const auto inStrip = area.removeFromTop (juce::jmin (area.getHeight(), 24));
    const auto outStrip = area.removeFromBottom (juce::jmin (area.getHeight(), 24));
    return { inStrip, outStrip };
}

} // namespace

//==============================================================================
SerialNodeComponent::SerialNodeComponent (NodeBase* n) : ContainerComponent (n) {}

int SerialNodeComponent::getInsertPosition (juce::Point<int> position) const
{
    return insertIndexBeforeCentre (childNodeComponents, position.y, true);
}

juce::Rectangle<int> SerialNodeComponent::getInsertRuler (int index) const
{
    const auto y = juce::isPositiveAndBelow (index, childNodeComponents.size()) ? childNodeComponents[index]->getY()
                                                                                : getHeight() - 24;
    return { 10, y - 7, getWidth() - 20, 5 };
}

void SerialNodeComponent::resized()
{
    ContainerComponent::resized();

    placeChildren (childNodeComponents, getStartPosition(),
                   [this] (NodeComponent& c, NodeBase* n, juce::Rectangle<int> r)
                   {
                       // Help on the right widens the row, help below makes it higher. A child of
                       // 200 by 80 with help of 100 by 120 takes 300 by 120 in the first case and
                       // 200 by 200 in the second.
                       const auto help = getHelpAreaSize (n);
                       const auto right = helpGoesRight (n);
                       const auto totalWidth = right ? r.getWidth() + help.x : juce::jmax (r.getWidth(), help.x);
                       const auto totalHeight = right ? juce::jmax (r.getHeight(), help.y) : r.getHeight() + help.y;

                       // Child and help are centred as one block: a block 300 wide in a box of 500
                       // starts at 100. Only x changes here, y stays as placed.
                       c.setTopLeftPosition ((getWidth() - totalWidth) / 2, r.getY());
                       // The x of 10 has no effect on where the next child ends up, since centring
                       // replaces it; the y moves past the higher of child and help, or past both
                       // when the help is below.
                       return juce::Point<int> (10, r.getY() + totalHeight + childGap);
                   });

    if (duplicateDisplay != nullptr)
    {
        // The stack of clones is at most 128 high and ends one headerHeight above the bottom of
        // the box.
        const auto h = getHeight() - juce::jmin (getHeight(), headerHeight);
        const auto d = juce::jmin (h, 128);
        duplicateDisplay->setBounds (0, h - d, getWidth(), d);
    }
}

// Builds open lines plus arrows for one channel, meant to be stroked by paint(). The arrows depend
// on animationTime, which paint() sets first.
juce::Path SerialNodeComponent::createSignalPath (int channel) const
{
    juce::Path p;
    const auto w = getWidth();
    const auto h = getHeight();
    const auto offset = getChannelXOffset (channel);
    const auto x = (float) w * 0.5f + offset;
    const auto [inY, outY] = serialMarkerHeights (h, (bool) dataReference[PropertyIds::ShowParameters]);
    const juce::Point<float> in (x, inY);
    const juce::Point<float> out (x, outY);

    const auto numChildren = childNodeComponents.size();
    // Without children the input gets a stub 22 pixels long and the output one that starts 34
    // above the bottom, so an empty container shows two loose ends.
    const auto firstTarget =
        numChildren > 0 ? topCentre (*childNodeComponents.getFirst(), offset) : in.translated (0.0f, 22.0f);
    const auto lastSource = numChildren > 0 ? bottomCentre (*childNodeComponents.getLast(), offset)
                                            : juce::Point<float> (x, (float) (h - 34));

    // Each line begins its own sub-path; otherwise the stroke would join the end of one connection
    // to the start of the next.
    const auto line = [&] (juce::Point<float> a, juce::Point<float> b, float thickness)
    {
        p.startNewSubPath (a);
        p.lineTo (b);
        addArrowLine (p, { a, b }, thickness, animationTime);
    };

    // The index -1 is passed where no child's output is meant, here for the signal that enters the
    // container.
    line (in, firstTarget, getSignalThickness (-1, channel, false));

    // A modulation chain gets no line to the output, just as paint() leaves out its output marker.
    if (dynamic_cast<ModulationChainNode*> (node.get()) == nullptr)
        line (lastSource, out, getSignalThickness (numChildren > 0 ? numChildren - 1 : -1, channel, true));

    // Three children give the connections 0 to 1 and 1 to 2, each as thick as the upper child's
    // output. With fewer than two the loop does not run.
    for (int i = 0; i + 1 < numChildren; ++i)
        line (bottomCentre (*childNodeComponents[i], offset), topCentre (*childNodeComponents[i + 1], offset),
              getSignalThickness (i, channel, true));

    return p;
}

void SerialNodeComponent::paint (juce::Graphics& g)
{
    // Read once per paint, in seconds, so the arrows of all channels are drawn for the same
    // moment.
    animationTime = (float) juce::Time::getMillisecondCounter() / 1000.0f;
    fillContainerBackground (g, *this, 0x22000000, 24, 50);

    const auto w = getWidth();
    const auto h = getHeight();
    const auto headerColour = getHeaderColour();

    // Nested containers share one stripe grid.
    auto* graph = findGraph();
    const auto y0 = graph != nullptr ? (graph->getLocalPoint (this, juce::Point<int>()).y + 39) % 10 : 0;

    for (auto y = y0; y < h + 10; y += 10)
    {
        // The stripes grow stronger downwards: with an opaque header colour the alpha is 10 at y =
        // 0 (0.5 * 0.08 * 255) and 31 at y = h. jmax avoids a division by zero in a box without
        // height, jmin keeps the value within the uint8 cast.
        const auto a = juce::jmin (255, juce::roundToInt (((float) y / (float) juce::jmax (1, h) + 0.5f) * 0.08f *
                                                          (float) headerColour.getAlpha()));
        g.setColour (headerColour.withAlpha ((juce::uint8) a));
        // 9 of every 10 pixels are filled, which leaves a gap of one pixel between stripes.
        g.fillRect (2, y, w - 2, 9);
    }

    // Without a node there are no channels, so no signal is drawn and the node is not used further
    // down.
    const auto numChannels = node != nullptr ? node->getNumChannelsToProcess() : 0;
    const auto lineColour = getSignalColour();
    const auto isModChain = dynamic_cast<ModulationChainNode*> (node.get()) != nullptr;

    for (int c = 0; c < numChannels; ++c)
    {
        auto p = createSignalPath (c);
        const auto offset = getChannelXOffset (c);
        const auto x = (float) w * 0.5f + offset;
        const auto [inY, outY] = serialMarkerHeights (h, (bool) dataReference[PropertyIds::ShowParameters]);

        // The marker goes under the line, so the line's end covers its middle.
        fillLayoutMarker (g, { x, inY });

        if (!isModChain)
            fillLayoutMarker (g, { x, outY });

        // The path is stroked twice, 4 pixels dark and then 2 pixels in the signal colour. This
        // leaves a dark edge of one pixel on both sides that sets the line off from the stripes.
        g.setColour (juce::Colour (0xFF262626));
        g.strokePath (p, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        g.setColour (lineColour);
        g.strokePath (p, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    }

    paintMarkers (g, juce::Colour (0xFF90FFB1));
}

//==============================================================================
ParallelNodeComponent::ParallelNodeComponent (NodeBase* n) : ContainerComponent (n) {}

int ParallelNodeComponent::getInsertPosition (juce::Point<int> position) const
{
    return insertIndexBeforeCentre (childNodeComponents, position.x, false);
}

// The ruler is 5 wide and runs from y = 24 to the bottom. Before a child it leaves 2 pixels free,
// after the last one it keeps 2 pixels from the right edge, and in an empty container it stands in
// the middle.
juce::Rectangle<int> ParallelNodeComponent::getInsertRuler (int index) const
{
    int x;

    if (childNodeComponents.isEmpty())
        x = getWidth() / 2 - 2;
    else if (juce::isPositiveAndBelow (index, childNodeComponents.size()))
        x = childNodeComponents[index]->getX() - 7;
    else
        x = getWidth() - 7;

    return { x, 24, 5, getHeight() - 24 };
}

void ParallelNodeComponent::resized()
{
    ContainerComponent::resized();

    const auto start = getStartPosition();

    // Every child starts again at start.y, which is why start is captured. Only help on the right
    // pushes the next child away; help below takes no width.
    placeChildren (childNodeComponents, start,
                   [start] (NodeComponent&, NodeBase* n, juce::Rectangle<int> r)
                   {
                       const auto help = helpGoesRight (n) ? getHelpAreaSize (n).x : 0;
                       return juce::Point<int> (r.getX() + r.getWidth() + childGap + help, start.y);
                   });

    if (duplicateDisplay != nullptr)
    {
        const auto w = juce::jmin (getWidth(), 128);
        // The stack of clones sits at the right edge, at most 128 wide, from 10 above the
        // children's start down to one headerHeight above the bottom. The limits keep its height
        // from going negative in a low box.
        const auto top = juce::jmin (getHeight(), start.y - 10);
        duplicateDisplay->setBounds (getWidth() - w, top, w,
                                     getHeight() - top - juce::jmin (getHeight() - top, headerHeight));
    }
}

// Returns closed outlines for one channel, to be filled by paint(). The kind of node selects the
// wiring, and the first case that matches wins; a node that matches none gets an empty path.
juce::Path ParallelNodeComponent::createSignalPath (int channel) const
{
    juce::Path p;
    const auto offset = getChannelXOffset (channel);
    const auto x = (float) getWidth() * 0.5f + offset;

    const auto [inStrip, outStrip] =
        parallelMarkerStrips (getLocalBounds(), (bool) dataReference[PropertyIds::ShowParameters]);
    const juce::Point<float> in (x, inStrip.toFloat().getCentreY());
    const juce::Point<float> out (x, outStrip.toFloat().getCentreY());

    // May be null. The casts then give null too, and the last case tests n before it uses it.
    auto* n = node.get();
    const auto numChildren = childNodeComponents.size();
    const auto isModChain = dynamic_cast<ModulationChainNode*> (n) != nullptr;
    auto* clone = dynamic_cast<CloneNode*> (n);

    // Wires one child between the container's markers. In a modulation chain it stops after the
    // input side, so nothing leads to the output.
    const auto connect = [&] (int i, bool arrows)
    {
        auto& c = *childNodeComponents[i];
        const auto a = topCentre (c, offset);
        addSegment (p, in, a);

        if (arrows)
            addArrowLine (p, { in, a }, getSignalThickness (-1, channel, false), animationTime);

        if (isModChain)
            return;

        const auto b = bottomCentre (c, offset);
        addSegment (p, b, out);

        if (arrows)
            addArrowLine (p, { b, out }, getSignalThickness (i, channel, true), animationTime);
    };

    // A clone container in Serial mode does not count as a split and goes on to the cases below.
    if (dynamic_cast<SplitNode*> (n) != nullptr || (clone != nullptr && clone->getSplitMode() != CloneNode::Serial))
    {
        // With more than 7 children only the outer two and a straight line through the middle are
        // drawn, without arrows: 8 children take 5 segments instead of 16.
        if (numChildren > 7)
        {
            connect (0, false);
            connect (numChildren - 1, false);
            addSegment (p, in, out);
        }
        else
        {
            for (int i = 0; i < numChildren; ++i)
                connect (i, true);
        }
    }
    else if (auto* branch = dynamic_cast<BranchNode*> (n))
    {
        // Only the active branch carries a signal. An index outside the children draws nothing.
        if (juce::isPositiveAndBelow (branch->getBranchIndex(), numChildren))
            connect (branch->getBranchIndex(), false);
    }
    else if (dynamic_cast<SerialNode*> (n) != nullptr)
    {
        if (numChildren > 0)
        {
            addSegment (p, in, topCentre (*childNodeComponents.getFirst(), offset));
            addSegment (p, bottomCentre (*childNodeComponents.getLast(), offset), out);

            for (int i = 0; i + 1 < numChildren; ++i)
            {
                const auto& a = *childNodeComponents[i];
                const auto& b = *childNodeComponents[i + 1];
                // From the middle of the right edge to the centre of the next child. Children are
                // painted over their parent, so the part inside the next child is hidden. No
                // channel offset is used, so the channels share this line.
                addSegment (p, { (float) a.getRight(), (float) a.getY() + (float) a.getHeight() * 0.5f },
                            b.getBounds().toFloat().getCentre());
            }
        }
    }
    else if (n != nullptr && n->getValueTree()[PropertyIds::FactoryPath].toString() == "container.multi")
    {
        // The channels go to the children in order, as many to each as it processes.
        auto first = 0;
        const auto numChannels = n->getNumChannelsToProcess();

        for (int i = 0; i < numChildren; ++i)
        {
            auto* cn = childNodeComponents[i]->getNode();
            // A child without a node counts as 0 channels and cannot be chosen, because channel is
            // never below first here.
            const auto count = cn != nullptr ? cn->getNumChannelsToProcess() : 0;

            // With two children of 2 channels each, channel 3 fails 3 < 2, first becomes 2, and 3
            // < 4 picks the second child, where it is channel 1.
            if (channel < first + count)
            {
                // A bypassed child leaves its channels without cables; the search still ends here,
                // as these channels belong to no other child.
                if (cn != nullptr && !cn->isBypassed())
                {
                    auto& c = *childNodeComponents[i];
                    const auto local = getChannelXOffset (channel - first, numChannels);
                    const juce::Point<float> a ((float) c.getX() + (float) c.getWidth() * 0.5f + local,
                                                (float) c.getY());
                    const juce::Point<float> b (a.x, (float) c.getBottom());
                    addSegment (p, in, a);
                    addArrowLine (p, { in, a }, getSignalThickness (-1, channel, false), animationTime);
                    addSegment (p, b, out);
                    addArrowLine (p, { b, out }, getSignalThickness (-1, channel, true), animationTime);
                }

                break;
            }

            first += count;
        }
    }

    return p;
}

void ParallelNodeComponent::paint (juce::Graphics& g)
{
    animationTime = (float) juce::Time::getMillisecondCounter() / 1000.0f;

    const auto w = getWidth();
    const auto h = getHeight();
    const auto headerColour = getHeaderColour();
    const auto dragged = header.isDragging();

    // Everything up to endTransparencyLayer is blended as one image at 30 percent while the header
    // is dragged. The two calls have to stay paired, so no early return may come between them.
    if (dragged)
        g.beginTransparencyLayer (0.3f);

    fillContainerBackground (g, *this, 0x1A000000, 0, 15);

    const auto half = (float) w * 0.5f;

    for (auto x = 2; x < w + 10; x += 10)
    {
        // Here the stripes are weakest in the middle and strongest at the sides: with an opaque
        // header colour the alpha goes from 9 (0.5 * 0.07 * 255) to 27 (1.5 * 0.07 * 255).
        const auto a =
            juce::jmin (255, juce::roundToInt ((std::abs ((float) x - half) / juce::jmax (1.0f, half) + 0.5f) * 0.07f *
                                               (float) headerColour.getAlpha()));
        g.setColour (headerColour.withAlpha ((juce::uint8) a));
        g.fillRect (x, 2, 9, h - 2);
    }

    const auto numChannels = node != nullptr ? node->getNumChannelsToProcess() : 0;
    const auto horizontalSerial = dynamic_cast<SerialNode*> (node.get()) != nullptr;
    const auto lineColour = getSignalColour();

    for (int c = 0; c < numChannels; ++c)
    {
        const auto x = half + getChannelXOffset (c);

        const auto [inStrip, outStrip] =
            parallelMarkerStrips (getLocalBounds(), (bool) dataReference[PropertyIds::ShowParameters]);

        fillLayoutMarker (g, { x, inStrip.toFloat().getCentreY() });
        fillLayoutMarker (g, { x, outStrip.toFloat().getCentreY() });

        if (horizontalSerial)
        {
            auto icon = DspNetworkPathFactory().createPath ("swap-orientation");
            // In a box of at least 24 by 24 the icon gets 20 by 20 pixels; smaller boxes shrink
            // its area down to nothing, never below.
            vezu::PathFactory::scalePathToArea (icon,
                                                juce::Rectangle<int> (2, 2, juce::jmax (juce::jmin (w, 24) - 4, 0),
                                                                      juce::jmax (juce::jmin (h, 24) - 4, 0))
                                                    .toFloat());
            g.setColour (juce::Colour (0x1AFFFFFF));
            g.fillPath (icon);
        }

        // A bypassed container keeps its markers but shows no cables.
        if (node != nullptr && !node->isBypassed())
        {
            g.setColour (lineColour);
            g.fillPath (createSignalPath (c));
        }
    }

    paintMarkers (g, juce::Colour (0xCC90FFB1));

    if (dragged)
        g.endTransparencyLayer();
}

} // namespace radedodade
