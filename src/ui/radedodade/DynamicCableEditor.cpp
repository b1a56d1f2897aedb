/*
 * Shows one end of a cable as a small box and lets the user wire two ends together by dragging. A
 * press finds the outermost node component that can run drags, starts the drag there and
 * highlights every editor that could be the other end. The target's drag callbacks then recognise
 * the source by its type, and the drop connects the receive to the send's cable. The timer feeds
 * the cable's peaks to the meter, while refresh() decides whether the meter or the drag hint
 * shows. The node object is held weakly, so each access has to cope with null.
 */
#include "ui/radedodade/DynamicCableEditor.h"

#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/widgets/ZoomableViewport.h"

namespace radedodade::cable
{

namespace
{
/** The outermost enclosing node component that runs drags (the graph's root container), where
    every cable editor of the graph lives; not the graph itself. */
juce::Component* findContainer (juce::Component* c)
{
    // Each match overwrites the last one, so the outermost match wins. The result is null while c
    // has no such parent.
    juce::Component* found = nullptr;

    for (auto* p = c->getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<NodeComponent*> (p) != nullptr && dynamic_cast<juce::DragAndDropContainer*> (p) != nullptr)
            found = p;

    return found;
}

void forEachEditorBelow (juce::Component* root, const std::function<void (dynamic::editor&)>& f)
{
    // findContainer() returns null for an editor outside a graph, so null is accepted here and
    // does nothing.
    if (root == nullptr)
        return;

    for (auto* child : root->getChildren())
    {
        if (auto* e = dynamic_cast<dynamic::editor*> (child))
            f (*e);

        forEachEditorBelow (child, f);
    }
}

juce::Path createIcon()
{
    // A ring with a dot: the end of a cable.
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    // With the even-odd rule each nested ellipse flips the fill: the outer band is filled, the
    // next one is a hole and the innermost dot is filled again. Non-zero winding would fill the
    // whole disc.
    p.setUsingNonZeroWinding (false);
    p.addEllipse (2.0f, 2.0f, 6.0f, 6.0f);
    p.addEllipse (3.5f, 3.5f, 3.0f, 3.0f);
    return p;
}
} // namespace

dynamic::editor::editor (routing::base* o, vezu::PooledUIUpdater* updater)
    : SimpleTimer (updater, false), object (o), icon (createIcon())
{
    meter.setType (vezu::VuMeter::StereoHorizontal);
    meter.setLinearMode();
    meter.setColour (vezu::VuMeter::backgroundColour, juce::Colour (0xff383838));
    meter.setColour (vezu::VuMeter::ledColour, juce::Colour (0xffaaaaaa));
    // Presses on the meter have to reach the editor below it, as they start the drag.
    meter.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (meter);

    // This calls resized(), which places the meter and scales the icon, so both must exist by now.
    setSize (100, 18);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    start();
    refresh();
}

dynamic::editor::~editor()
{
    // Leaves the updater while the meter and the object reference still exist, because
    // timerCallback() uses both.
    detachFromUpdater();
    masterReference.clear();
}

void dynamic::editor::registerFactory()
{
    dynamic::editorFactory = [] (routing::base* o, vezu::PooledUIUpdater* u) -> juce::Component*
    { return new editor (o, u); };
}

routing::base* dynamic::editor::getObject() const
{
    // Null once the node object is deleted; the same holds for the two getters below, which also
    // return null for the other kind of node.
    return dynamic_cast<routing::base*> (object.get());
}

routing::send_base* dynamic::editor::getSendObject() const
{
    return dynamic_cast<routing::send_base*> (object.get());
}

routing::receive_base* dynamic::editor::getReceiveObject() const
{
    return dynamic_cast<routing::receive_base*> (object.get());
}

dynamic* dynamic::editor::getOwnCable() const
{
    // A send owns its cable, whereas a receive only reaches one through its source. Null also
    // results when the cable is of another type than dynamic.
    if (auto* s = getSendObject())
        return dynamic_cast<dynamic*> (&s->getCable());

    if (auto* r = getReceiveObject())
        return dynamic_cast<dynamic*> (r->getSource());

    return nullptr;
}

bool dynamic::editor::isSend() const
{
    // False for a receive, but also once the object is gone.
    return getSendObject() != nullptr;
}

bool dynamic::editor::isConnected() const
{
    // A receive knows its own state; a send counts as connected when its cable has a connection
    // text.
    if (auto* r = getReceiveObject())
        return r->isConnected();

    if (auto* c = getOwnCable())
        return c->getConnectionText().isNotEmpty();

    return false;
}

bool dynamic::editor::canConnect (const editor& other) const
{
    // The object checks are needed because an editor whose object is gone would otherwise pass for
    // a receive.
    return &other != this && isSend() != other.isSend() && getObject() != nullptr && other.getObject() != nullptr;
}

dynamic* dynamic::editor::getSendCable (const editor& a, const editor& b)
{
    // Expects exactly one send in the pair: when a is not one, b is taken without a check. The
    // result can still be null.
    auto& s = a.isSend() ? a : b;
    return s.getOwnCable();
}

void dynamic::editor::refresh()
{
    // The meter's visibility doubles as the connected state for paint(), which draws the hint
    // while it is hidden.
    meter.setVisible (isConnected());
    repaint();
}

void dynamic::editor::timerCallback()
{
    // A send shows the cable's peaks unscaled, a receive scales them by its feedback: with 0.5,
    // peaks of 0.8 and 0.6 show as 0.4 and 0.3.
    float gain = 1.0f;

    if (auto* r = getReceiveObject())
        gain = r->getFeedbackValue();

    if (auto* c = getOwnCable())
    {
        const auto peaks = c->getPeakValues();
        meter.setPeak (gain * peaks.first, gain * peaks.second);
    }
    else
        meter.setPeak (0.0f, 0.0f);
}

void dynamic::editor::resized()
{
    // At the initial 100 x 18 the meter gets 68 x 16 at (16, 1). The icon square is 18 wide, at x
    // = 82 for a send and x = 0 for a receive.
    meter.setBounds (getLocalBounds().withTrimmedRight (15).withTrimmedLeft (15).reduced (1));

    const int side = juce::jmin (getWidth(), getHeight());
    auto square = isSend() ? getLocalBounds().removeFromRight (side) : getLocalBounds().removeFromLeft (side);
    icon.scaleToFit ((float) square.getX() + 2.0f, (float) square.getY() + 2.0f, (float) side - 4.0f,
                     (float) side - 4.0f, true);

    // At a width of 100 the ring's centre is at x = 91 for a send and x = 9 for a receive, 41 to
    // either side of the middle. The values are fixed and do not follow a resize.
    getProperties().set ("circleOffsetX", isSend() ? 41.0 : -41.0);
    getProperties().set ("circleOffsetY", -11.5);
}

void dynamic::editor::paint (juce::Graphics& g)
{
    const auto colour = juce::Colours::white.withAlpha ((juce::uint8) 0x80);
    g.setColour (colour);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1), (float) juce::jmax (0, getHeight() - 1),
                            (float) (getHeight() / 2), 1.0f);
    g.fillPath (icon);

    if (!meter.isVisible())
    {
        g.setFont (juce::Font (12.0f));
        g.drawText (juce::String ("Drag to ") + (isSend() ? "receive" : "send"), meter.getBounds(),
                    juce::Justification::centred, true);
    }

    if (dragOver)
    {
        g.setColour (dragError.code != Error::OK ? juce::Colours::red : juce::Colour (0xff90ffb1));
        g.drawRect (getLocalBounds(), 1);
    }
}

void dynamic::editor::paintOverChildren (juce::Graphics& g)
{
    const auto corner = (float) (getHeight() / 2);

    if (highlighted)
    {
        g.setColour (juce::Colour (0x1a90ffb1));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
    }

    // Red marks the end that a right or double click would disconnect, which is only ever a
    // receive.
    if (isMouseOverOrDragging (true) && !isSend() && isConnected())
    {
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
    }
}

void dynamic::editor::repaintContainer()
{
    if (auto* c = findContainer (this))
        c->repaint();
}

void dynamic::editor::repaintGraph()
{
    // The cables are drawn by the graph over its nodes.
    if (auto* g = findParentComponentOfClass<DspNetworkGraph>())
        g->repaint();
}

void dynamic::editor::disconnectReceive()
{
    // The source is used only while the receive reports a connection.
    if (auto* r = getReceiveObject(); r != nullptr && r->isConnected())
    {
        r->getSource()->disconnect (*r);
        repaintGraph();
    }
}

void dynamic::editor::highlightPartners (bool shouldHighlight)
{
    forEachEditorBelow (findContainer (this),
                        [this, shouldHighlight] (editor& e)
                        {
                            // Switching on picks the possible partners; switching off clears every
                            // editor, as the answer of canConnect() may have changed since.
                            if (!shouldHighlight || canConnect (e))
                            {
                                e.highlighted = shouldHighlight;
                                e.repaint();
                            }
                        });
}

void dynamic::editor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (!isSend())
            disconnectReceive();

        refresh();
        return;
    }

    if (auto* c = findContainer (this))
    {
        // The description stays empty because targets identify the source by its component type.
        // The last argument keeps the drag inside this window.
        if (auto* dnd = dynamic_cast<juce::DragAndDropContainer*> (c))
            dnd->startDragging ({}, this, juce::ScaledImage (ModulationSourceBaseComponent::createDragImage(), 1.0),
                                false);
    }

    repaintGraph();
    highlightPartners (true);
}

void dynamic::editor::mouseDrag (const juce::MouseEvent& e)
{
    vezu::ZoomableViewport::checkDragScroll (e, false);
    repaintGraph();
}

void dynamic::editor::mouseUp (const juce::MouseEvent& e)
{
    highlightPartners (false);
    vezu::ZoomableViewport::checkDragScroll (e, true);
    repaintGraph();
}

void dynamic::editor::mouseDoubleClick (const juce::MouseEvent&)
{
    if (!isSend())
        disconnectReceive();

    refresh();
}

bool dynamic::editor::isInterestedInDragSource (const SourceDetails& details)
{
    // The cast fails for drags of other components, so those are ignored.
    auto* source = dynamic_cast<editor*> (details.sourceComponent.get());
    return source != nullptr && canConnect (*source);
}

void dynamic::editor::itemDragEnter (const SourceDetails& details)
{
    dragOver = true;
    // Cleared first, so that the verdict of an earlier drag does not remain when there is no cable
    // to compare.
    dragError = {};

    if (auto* source = dynamic_cast<editor*> (details.sourceComponent.get()))
        if (auto* c = getSendCable (*this, *source))
            dragError = compareSpecs (c->getSendSpecs(), c->getReceiveSpecs());

    repaint();
}

void dynamic::editor::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void dynamic::editor::connectPair (editor& a, editor& b)
{
    if (!a.canConnect (b))
        return;

    // The order of the arguments does not matter: the send is sorted out here, so a drag works
    // from either end.
    auto& sendEditor = a.isSend() ? a : b;
    auto& receiveEditor = a.isSend() ? b : a;

    // A mismatch only colours the outline: the connection is made all the same.
    if (auto* s = sendEditor.getSendObject())
        if (auto* r = receiveEditor.getReceiveObject())
            s->getCable().connect (*r);

    a.refresh();
    b.refresh();
}

void dynamic::editor::itemDropped (const SourceDetails& details)
{
    if (auto* source = dynamic_cast<editor*> (details.sourceComponent.get()))
        connectPair (*this, *source);

    repaintContainer();
    // A drop ends the hover without a call to itemDragExit(), so the flag has to be cleared here.
    dragOver = false;
    refresh();
}

} // namespace radedodade::cable
