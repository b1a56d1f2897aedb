/*
 * Draws a bar from which a modulation cable is dragged, and opens the list of modulation targets
 * on a right click. The source node is found through the enclosing NodeComponent on first use and
 * kept in a weak reference that painting, the popup and dragging all go through. resized fits the
 * two icons into the bar and publishes the cable's anchor as component properties. A drag starts
 * in mouseDrag, which also switches on the graph's drag overlay, and mouseUp switches it off
 * again.
 */
#include "ui/radedodade/ModulationSourceBaseComponent.h"

#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/gui/PathFactory.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/MacroPropertyEditor.h"
#include "ui/widgets/ZoomableViewport.h"

namespace radedodade
{

namespace
{

juce::Colour brightenModulationBar (juce::Colour c)
{
    return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * 1.4f));
}

/** One piece of the open ring both icons draw around their centre, from angle `from` to `to`. */
void addModulationIconRingPiece (juce::Path& p, float from, float to)
{
    // The outer arc runs forwards and the inner one back, joined to it because it starts no new
    // sub-path. Closing the outline gives a band 8 units thick in a 100 by 100 space.
    juce::Path arc;
    arc.addCentredArc (50.0f, 50.0f, 46.0f, 46.0f, 0.0f, from, to, true);
    arc.addCentredArc (50.0f, 50.0f, 38.0f, 38.0f, 0.0f, to, from, false);
    arc.closeSubPath();
    p.addPath (arc);
}

} // namespace

ModulationSourceBaseComponent::ModulationSourceBaseComponent (vezu::PooledUIUpdater* updater)
    : SimpleTimer (updater, updater != nullptr)
{
    // Both paths must exist before setSize, which calls resized, where they are scaled in place.
    unscaledIcon = createUnscaledIcon();
    targetIcon = createTargetIcon();
    // getDragAreaColour reads the mouse state while painting, so hovering and pressing have to
    // trigger repaints.
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    setSize (256, 28);
}

ModulationSourceBaseComponent::~ModulationSourceBaseComponent()
{
    sourceNode = nullptr;
    detachFromUpdater();
}

juce::Path ModulationSourceBaseComponent::createTargetIcon()
{
    // An open ring around a four-pointed star.
    juce::Path p;
    const juce::Point<float> c (50.0f, 50.0f);

    for (int i = 0; i < 4; ++i)
    {
        // The pieces cover 0.1 to 0.4 pi, 0.6 to 0.9 pi and so on, leaving gaps of 0.2 pi at the
        // top, right, bottom and left, where the star's points aim.
        const auto from = juce::MathConstants<float>::pi * (0.5f * (float) i + 0.1f);
        addModulationIconRingPiece (p, from, from + juce::MathConstants<float>::pi * 0.3f);
    }

    juce::Path star;
    star.startNewSubPath (50.0f, 18.0f);

    for (int i = 0; i < 4; ++i)
    {
        // Angles run clockwise from the top. Each pass adds the notch 45 degrees on and the point
        // 90 degrees on, so the fourth point falls on the start at (50, 18).
        const auto a = juce::MathConstants<float>::halfPi * (float) i;
        const auto inner = c.getPointOnCircumference (7.0f, a + juce::MathConstants<float>::pi * 0.25f);
        const auto outer = c.getPointOnCircumference (32.0f, a + juce::MathConstants<float>::halfPi);

        star.lineTo (inner);
        star.lineTo (outer);
    }

    star.closeSubPath();
    p.addPath (star);
    p.setUsingNonZeroWinding (true);
    return p;
}

juce::Path ModulationSourceBaseComponent::createUnscaledIcon()
{
    // A vertical double-headed arrow through an open ring.
    juce::Path p;

    for (int i = 0; i < 2; ++i)
    {
        // The two pieces leave gaps of 0.3 pi centred on top and bottom, through which the arrow
        // heads pass.
        const auto from = juce::MathConstants<float>::pi * ((float) i + 0.15f);
        addModulationIconRingPiece (p, from, from + juce::MathConstants<float>::pi * 0.7f);
    }

    p.addRectangle (46.0f, 28.0f, 8.0f, 44.0f);
    p.addTriangle (50.0f, 4.0f, 34.0f, 28.0f, 66.0f, 28.0f);
    p.addTriangle (50.0f, 96.0f, 66.0f, 72.0f, 34.0f, 72.0f);
    p.addEllipse (44.0f, 44.0f, 12.0f, 12.0f);
    // The centre dot overlaps the shaft; even-odd filling would turn that overlap into a hole.
    p.setUsingNonZeroWinding (true);
    return p;
}

NodeBase* ModulationSourceBaseComponent::getSourceNodeFromParent() const
{
    // The lookup can't happen in the constructor, when there is no parent yet. A null result is
    // not remembered, so the search repeats on the next call, as it does once the node has been
    // deleted.
    if (sourceNode.get() == nullptr)
    {
        if (auto* nc = findParentComponentOfClass<NodeComponent>())
        {
            NodeBase* found = nullptr;

            // A container's component stands for the modulation node that getLockedModNode
            // returns; any other node has to be a modulation source itself, or the result is null.
            if (auto* container = dynamic_cast<NodeContainer*> (nc->getNode()))
                found = container->getLockedModNode();
            else
            {
                found = dynamic_cast<ModulationSourceNode*> (nc->getNode());
            }

            sourceNode = found;
        }
    }

    return sourceNode.get();
}

juce::var ModulationSourceBaseComponent::createDragDescription() const
{
    auto* n = getSourceNodeFromParent();

    if (n == nullptr)
        return {};

    auto* o = new juce::DynamicObject();
    o->setProperty (PropertyIds::ID, n->getValueTree()[PropertyIds::ID].toString());
    o->setProperty (PropertyIds::Automated, true);
    return juce::var (o);
}

juce::Image ModulationSourceBaseComponent::createDragImage()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // The image is blank, 28 pixels times the display scale, so 42 at a scale of 1.5. It still has
    // to be a valid image, because startDragging replaces a null one with a snapshot of the
    // component.
    const auto size = juce::roundToInt (28.0 * (display != nullptr ? display->scale : 1.0));
    return juce::Image (juce::Image::ARGB, juce::jmax (1, size), juce::jmax (1, size), true);
}

void ModulationSourceBaseComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto c = juce::jmin (w, h);
    const juce::Rectangle<float> targetArea (4.0f, 4.0f, (float) juce::jmax (0, c - 8), (float) juce::jmax (0, h - 8));
    vezu::PathFactory::scalePathToArea (targetIcon, targetArea);

    const auto c2 = juce::jmin (w - c, h);
    const juce::Rectangle<float> unscaledArea ((float) (w - c2 + 4), 4.0f, (float) juce::jmax (0, c2 - 8),
                                               (float) juce::jmax (0, h - 8));
    vezu::PathFactory::scalePathToArea (unscaledIcon, unscaledArea);

    // Where the graph draws the cable's end: centred on the target icon.
    getProperties().set ("circleOffsetX", (double) targetArea.getWidth() * 0.5 + 4.0 - (double) (w / 2));
    // At 256 by 28 the icon is 20 wide, so x is 10 + 4 - 128 = -114, counted from the bar's
    // middle, and y is -14 - 3 = -17.
    getProperties().set ("circleOffsetY", (double) h * -0.5 - 3.0);
}

juce::Colour ModulationSourceBaseComponent::getDragAreaColour() const
{
    auto c = juce::Colour (baseColour);

    if (isMouseOver (true))
        c = brightenModulationBar (c);

    // A press or drag over the bar brightens it a second time: a brightness of 0.5 becomes 0.7 on
    // hover and 0.98 here. The break keeps several pointers from adding up.
    for (auto& s : juce::Desktop::getInstance().getMouseSources())
    {
        if (s.isDragging() || s.getCurrentModifiers().isAnyMouseButtonDown())
        {
            auto* under = s.getComponentUnderMouse();

            if (under == this || isParentOf (under))
            {
                c = brightenModulationBar (c);
                break;
            }
        }
    }

    return c;
}

void ModulationSourceBaseComponent::paint (juce::Graphics& g)
{
    drawDragArea (g, getLocalBounds().toFloat(), getDragAreaColour());
}

void ModulationSourceBaseComponent::drawDragArea (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                                                  const juce::String& text)
{
    const auto r = area.reduced (juce::jmin (1.0f, area.getWidth() * 0.5f), juce::jmin (1.0f, area.getHeight() * 0.5f));

    g.setColour (colour);
    g.drawRoundedRectangle (r, r.getHeight() * 0.5f, 1.0f);

    const juce::Font font (14.0f);
    g.setFont (font);
    // The icons lie where resized put them, in component coordinates; `area` moves only the frame
    // and the text.
    g.fillPath (targetIcon);

    if (auto* mod = dynamic_cast<ModulationSourceNode*> (getSourceNodeFromParent()))
        if (!mod->isUsingNormalisedRange())
            g.fillPath (unscaledIcon);

    const auto hint = text.isEmpty() ? juce::String ("Drag to modulation target") : text;

    // The text has to fit into 80 percent of the frame, 203 pixels at the default width, or it is
    // left out entirely.
    if (r.getWidth() * 0.8f > std::ceil (font.getStringWidthFloat (hint)))
        g.drawText (hint, r, juce::Justification::centred, true);
}

void ModulationSourceBaseComponent::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;

    auto* n = getSourceNodeFromParent();

    if (findParentComponentOfClass<vezu::ZoomableViewport>() == nullptr || n == nullptr)
        return;

    // The child type makes the editor list targets although the node need not be a container; it
    // picks that child out of the whole node tree passed here.
    auto editor = std::make_unique<MacroPropertyEditor> (n, n->getValueTree(), PropertyIds::ModulationTargets);
    editor->setName ("Edit Modulation Targets");
    showModalInViewport (this, std::move (editor));
}

void ModulationSourceBaseComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (getSourceNodeFromParent() == nullptr)
        return;

    // Cables are dropped inside a graph only: outside one, or without a container, nothing starts.
    auto* graph = findParentComponentOfClass<DspNetworkGraph>();

    if (graph == nullptr)
        return;

    // The graph hosts the drag itself unless it shows the root node; then its root component has
    // to be a drag container, or nothing starts.
    auto* container = !graph->isShowingRootNode()
                          ? static_cast<juce::DragAndDropContainer*> (graph)
                          : dynamic_cast<juce::DragAndDropContainer*> (graph->getRootComponent());

    if (container == nullptr)
        return;

    // mouseDrag arrives for every movement, so only the first one may start the drag.
    if (!container->isDragAndDropActive())
        container->startDragging (createDragDescription(), this, juce::ScaledImage (createDragImage()), false);

    vezu::ZoomableViewport::checkDragScroll (e, false);

    if (graph != nullptr)
        graph->dragOverlay.setEnabled (true);
}

void ModulationSourceBaseComponent::mouseUp (const juce::MouseEvent& e)
{
    // This also runs after a plain click; the flag tells the scroll helper that the gesture is
    // over.
    vezu::ZoomableViewport::checkDragScroll (e, true);

    if (auto* graph = findParentComponentOfClass<DspNetworkGraph>())
        graph->dragOverlay.setEnabled (false);
}

} // namespace radedodade
