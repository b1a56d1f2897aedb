/*
 * Draws and runs the row of drag handles for a list of outputs, together with the buttons that
 * change the number of outputs. The buttons write a node property and leave the handles alone;
 * updateHandles(), called from the constructor and from the timer, compares the handle count with
 * the list and recreates the handles when they differ. Dragging a handle hands a description of
 * node and output to the drag container at the graph's root. A right click or the edit button
 * builds a connection list and passes it to showPopup().
 */
#include "ui/radedodade/MultiOutputEditor.h"

#include "radedodade/core/NodeBase.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/MultiConnectionEditor.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/widgets/ZoomableViewport.h"

namespace radedodade::parameter::ui
{

namespace
{
// Two crossing bars in the unit square. A thickness of 0.2 makes each run from 0.4 to 0.6 across
// its short side.
juce::Path multiOutputPlus (float thickness)
{
    juce::Path p;
    p.addRectangle (0.5f - thickness / 2.0f, 0.0f, thickness, 1.0f);
    p.addRectangle (0.0f, 0.5f - thickness / 2.0f, 1.0f, thickness);
    return p;
}

// The icons are drawn in the unit square and scaled by whoever shows them. An unknown name gives
// an empty path.
juce::Path multiOutputIcon (const juce::String& name)
{
    juce::Path p;

    if (name == "add")
        return multiOutputPlus (0.2f);

    if (name == "delete")
    {
        p.addRectangle (0.0f, 0.4f, 1.0f, 0.2f);
        return p;
    }

    if (name == "local")
        return vezu::PathFactory::ring ({ 0.0f, 0.0f, 1.0f, 1.0f }, { 0.3f, 0.3f, 0.4f, 0.4f });

    if (name == "drag")
    {
        // A ring with a cross through it: a plug to pull a cable from.
        p = vezu::PathFactory::ring ({ 0.0f, 0.0f, 1.0f, 1.0f }, { 0.12f, 0.12f, 0.76f, 0.76f });
        p.addRectangle (0.46f, 0.2f, 0.08f, 0.6f);
        p.addRectangle (0.2f, 0.46f, 0.6f, 0.08f);
        return p;
    }

    if (name == "edit")
    {
        for (int i = 0; i < 3; ++i)
            p.addRoundedRectangle (0.0f, 0.1f + 0.3f * (float) i, 1.0f, 0.16f, 0.05f);

        return p;
    }

    return p;
}
} // namespace

juce::Path Factory::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);

    for (const char* id : { "add", "delete", "local", "drag", "edit" })
    {
        // Each id is registered before it is compared, so a name that matches none of them
        // registers all five and returns an empty path.
        registerId (id);

        if (key == id)
            return multiOutputIcon (key);
    }

    return {};
}

// DragComponent ------------------------------------------------------------------------------

dynamic_list_editor::DragComponent::DragComponent (dynamic_list* l, int i)
    : node (l != nullptr ? l->getParentNode() : nullptr), textFunction ([] (int n) { return juce::String (n + 1); }),
      index (i), list (l)
{
    dragIcon = Factory().createPath ("drag");
    // getAlpha() depends on hover and button state, so the handle has to repaint whenever the
    // mouse enters, leaves, presses or releases.
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

NodeBase* dynamic_list_editor::DragComponent::getNode() const
{
    return node.get();
}

int dynamic_list_editor::DragComponent::getNumOutputs() const
{
    return list != nullptr ? list->getNumOutputs() : 0;
}

bool dynamic_list_editor::DragComponent::isConnectedTo (Parameter* p) const
{
    // The list can shrink before updateHandles() has replaced the handles, so for a while a
    // handle's index may lie past the last output.
    if (list == nullptr || !juce::isPositiveAndBelow (index, getNumOutputs()))
        return false;

    auto* slot = list->getSlot (index);
    return slot != nullptr && slot->hasConnectionTo (p);
}

juce::var dynamic_list_editor::DragComponent::createDragDescription() const
{
    auto* n = getNode();

    if (n == nullptr)
        return {};

    // The var takes shared ownership of the new object. "ParameterId" carries the output's index
    // here, not a parameter name, and "SwitchTarget" is set to true alongside it.
    auto* d = new juce::DynamicObject();
    d->setProperty (PropertyIds::ID, n->getValueTree()[PropertyIds::ID]);
    d->setProperty (PropertyIds::ParameterId, index);
    d->setProperty (PropertyIds::SwitchTarget, true);
    return juce::var (d);
}

juce::Colour dynamic_list_editor::DragComponent::getColour (float alpha) const
{
    // Output 1 of 4 gets hue 0.2 + 0.6 * 1 / 4 = 0.35, and an alpha of 0.6 becomes 153 of 255. An
    // empty or vanished list would divide by zero, hence the transparent fallback.
    const int n = getNumOutputs();
    const auto c = n > 0 ? juce::Colour::fromHSV (0.2f + 0.6f * (float) index / (float) n, 0.3f, 1.0f, 1.0f)
                         : juce::Colours::transparentBlack;
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f)));
}

float dynamic_list_editor::DragComponent::getAlpha() const
{
    return (isMouseOver() ? 0.6f : 0.5f) + (isMouseButtonDown() ? 0.2f : 0.0f);
}

void dynamic_list_editor::DragComponent::mouseDown (const juce::MouseEvent& e)
{
    // The index is checked again because the list may have lost this output since the handle was
    // created. An output without connections makes a column of height 0, which showPopup() turns
    // down.
    if (!e.mods.isRightButtonDown() || list == nullptr || index >= list->getNumOutputs())
        return;

    showPopup (std::make_unique<MultiConnectionEditor::WrappedOutputEditor> (list->getSlot (index)), *this);
}

void dynamic_list_editor::DragComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    auto* graph = findParentComponentOfClass<DspNetworkGraph>();
    auto* container =
        graph != nullptr ? dynamic_cast<juce::DragAndDropContainer*> (graph->getRootComponent()) : nullptr;

    if (container == nullptr)
        return;

    // Drag events keep arriving during the gesture, so the drag is started only once. The later
    // ones just update the scrolling and repaint the graph.
    if (!container->isDragAndDropActive())
        container->startDragging (createDragDescription(), this,
                                  juce::ScaledImage (ModulationSourceBaseComponent::createDragImage()), false);

    vezu::ZoomableViewport::checkDragScroll (e, false);
    graph->repaint();
}

void dynamic_list_editor::DragComponent::mouseUp (const juce::MouseEvent& e)
{
    // Passes true, where mouseDrag() passes false, to tell the viewport that the gesture has
    // ended. This runs on each release, also when no drag was started.
    vezu::ZoomableViewport::checkDragScroll (e, true);

    if (auto* graph = findParentComponentOfClass<DspNetworkGraph>())
        graph->repaint();
}

void dynamic_list_editor::DragComponent::resized()
{
    // Places a 20 x 20 icon and its label. A 100 x 28 handle has x0 = 10 and y0 = 4, so the icon
    // spans x = 10 to 30 and the label starts at 40 with a width of 50. A handle narrower than it
    // is high puts the label below the icon: at 40 x 100 the icon is at y = 40 and the label at y
    // = 66.
    const int w = getWidth(), h = getHeight();
    const int iconW = juce::jmax (w - 20, 20);
    const int x0 = (w - iconW) / 2, y0 = (h - 20) / 2;
    const int rest = juce::jmax (w - 40, 0);

    if (w < h)
        textArea = juce::Rectangle<int> (x0, y0 + 26, 20, 20).toFloat();
    else
    {
        const int gap = juce::jmin (rest, 10);
        textArea = juce::Rectangle<int> (x0 + 20 + gap, y0, rest - gap, 20).toFloat();
    }

    vezu::PathFactory::scalePathToArea (dragIcon, juce::Rectangle<int> (x0, y0, 20, 20).toFloat());

    // The icon's centre, measured from the middle of the handle's bottom edge and moved up by 3.
    // For 100 x 28 that is 20 - 50 = -30 across and 14 - 28 - 3 = -17 down. These must be set
    // again on each resize, since they depend on the size.
    getProperties().set ("circleOffsetX", (double) (x0 + 10) - (double) w / 2.0);
    getProperties().set ("circleOffsetY", (double) ((y0 + 10) - h - 3));
}

void dynamic_list_editor::DragComponent::paint (juce::Graphics& g)
{
    // The size is clamped because a handle narrower than 2 pixels would otherwise give a negative
    // rectangle.
    const auto r = juce::Rectangle<float> (1.0f, 1.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f),
                                           juce::jmax (0.0f, (float) getHeight() - 2.0f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
    g.fillRoundedRectangle (r, juce::jmin (r.getWidth(), r.getHeight()) / 2.0f);

    const auto c = getColour (getAlpha());
    g.setColour (c);
    g.fillPath (dragIcon);
    g.setFont (juce::Font (14.0f));
    g.drawText (textFunction (index), textArea,
                getWidth() < getHeight() ? juce::Justification::centredTop : juce::Justification::centredLeft, true);
}

// dynamic_list_editor ------------------------------------------------------------------------

dynamic_list_editor::dynamic_list_editor (dynamic_list* l, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (l, updater), addButton ("add", this, factory), deleteButton ("delete", this, factory),
      editButton ("edit", this, factory)
{
    // The buttons were given a reference to factory in the initialiser list, so factory must stay
    // declared before them in the class.
    addButton.setTooltip ("Add a connection output");
    deleteButton.setTooltip ("Remove the last connection output");

    for (auto* b : { &addButton, &deleteButton, &editButton })
        addAndMakeVisible (b);

    // The first handles come with the editor: a box without a running timer still shows them.
    updateHandles();
}

bool dynamic_list_editor::updateHandles()
{
    auto* l = getObject();

    if (l == nullptr)
        return false;

    // Only the count is compared. Any difference replaces every handle, so pointers from
    // getHandle() don't outlive a change of the count.
    const bool recreate = dragComponents.size() != l->getNumOutputs();

    if (recreate)
    {
        dragComponents.clear();

        for (int i = 0; i < l->getNumOutputs(); ++i)
            addAndMakeVisible (dragComponents.add (new DragComponent (l, i)));

        // The editor's own size hasn't changed, so JUCE won't call this, and the new handles would
        // keep empty bounds.
        resized();
    }

    // Runs on every call, not just after a rebuild, so label functions that the owner sets later
    // still reach existing handles. Handles without a function in the array keep their numbers.
    for (int j = 0; j < dragComponents.size(); ++j)
        if (j < textFunctions.size() && textFunctions[j])
            dragComponents[j]->textFunction = textFunctions[j];

    return recreate;
}

void dynamic_list_editor::resized()
{
    const int w = getWidth(), hTotal = getHeight();
    // With a height of 100 and the buttons visible, the buttons' row takes y = 5 to 27, a gap of 5
    // follows, and the handles run from 32 to 90, leaving 10 free at the bottom. Each jmin() takes
    // no more than is left, so a small editor never yields negative heights.
    const int top = juce::jmin (hTotal, 5);
    int h = hTotal - top, y = top;

    if (addButton.isVisible())
    {
        const int rowH = juce::jmin (h, 22);
        h -= rowH;
        const int gap = juce::jmin (h, 5);
        h -= gap;
        h -= juce::jmin (h, 10);

        const int bh = juce::jmax (0, rowH - 4);
        const int c1 = juce::jmin (w, 22), c2 = juce::jmin (w - c1, 22), c3 = juce::jmin (w - c1 - c2, 22);
        addButton.setBounds (2, top + 2, juce::jmax (0, c1 - 4), bh);
        deleteButton.setBounds (c1 + 2, top + 2, juce::jmax (0, c2 - 4), bh);
        editButton.setBounds (c1 + c2 + 2, top + 2, juce::jmax (0, c3 - 4), bh);
        y = top + rowH + gap;
    }

    if (dragComponents.isEmpty())
        return;

    // Integer division: 100 pixels for 3 handles give 33 each, and the last pixel stays unused.
    // The check above also keeps this from dividing by zero.
    const int column = w / dragComponents.size();
    int x = 0;

    for (auto* d : dragComponents)
    {
        const int width = juce::jmin (w - x, column);
        d->setBounds (x, y, width, h);
        x += width;
    }
}

bool dynamic_list_editor::showPopup (std::unique_ptr<juce::Component> content, juce::Component& source)
{
    // Content that isn't shown is destroyed on return, as the function owns it.
    if (content == nullptr || content->getWidth() <= 0 || content->getHeight() <= 0)
        return false;

    return showModalInViewport (&source, std::move (content));
}

// Only writes the node property. The handles change once updateHandles() sees a different count in
// the list.
void dynamic_list_editor::setNumOutputs (int n)
{
    // The list's own node: the editor may show outside a node box (a popup), and a box may hold
    // the node of a container around the list's node.
    if (auto* l = getObject())
        if (auto* node = l->getParentNode())
            node->setNodeProperty (PropertyIds::NumParameters, n);
}

void dynamic_list_editor::buttonClicked (juce::Button* b)
{
    auto* l = getObject();

    if (l == nullptr)
        return;

    // Adding at 8 outputs writes 8 again, and removing at 0 writes 0 again.
    if (b == &editButton)
        showPopup (std::make_unique<MultiConnectionEditor> (l), *this);
    else if (b == &addButton)
        setNumOutputs (juce::jmin (l->getNumOutputs() + 1, maxOutputsFromEditor));
    else if (b == &deleteButton)
        setNumOutputs (juce::jmax (l->getNumOutputs() - 1, 0));
}

} // namespace radedodade::parameter::ui
