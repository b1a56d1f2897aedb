#include "ui/radedodade/ContainerComponent.h"

#include "radedodade/containers/BlockSizeNodes.h"
#include "radedodade/containers/CloneNode.h"
#include "radedodade/containers/OversampleNode.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/PropertyIds.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/radedodade/ContainerExtras.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/GraphActions.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/MacroParameterSlider.h"

namespace radedodade
{

namespace
{

constexpr int parameterSlotWidth = 100;

void clearDropTargetsBelow (juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        if (auto* cc = dynamic_cast<ContainerComponent*> (child))
            cc->clearDropTarget();
        else
            clearDropTargetsBelow (*child);
    }
}

} // namespace

std::function<juce::String (const juce::String&, const juce::String&)> ContainerComponent::askForName =
    [] (const juce::String& prefilled, const juce::String& message)
{ return vezu::AlertHelpers::askForName (prefilled, message); };

std::function<void (const juce::String&, const juce::String&)> ContainerComponent::showMessage =
    [] (const juce::String& title, const juce::String& message)
{ vezu::AlertHelpers::showMessageWindow (title, message, 0); };

//==============================================================================
juce::Path ContainerComponent::MacroToolbar::Factory::createPath (const juce::String& id) const
{
    const auto key = getIconKey (id);
    registerId (key);
    juce::Path p;

    if (key == "add")
    {
        p.addRectangle (40.0f, 10.0f, 20.0f, 80.0f);
        p.addRectangle (10.0f, 40.0f, 80.0f, 20.0f);
    }
    else if (key == "drag")
    {
        // Four arrows pointing out of the centre.
        p.addRectangle (45.0f, 20.0f, 10.0f, 60.0f);
        p.addRectangle (20.0f, 45.0f, 60.0f, 10.0f);
        p.addTriangle (50.0f, 0.0f, 35.0f, 20.0f, 65.0f, 20.0f);
        p.addTriangle (50.0f, 100.0f, 35.0f, 80.0f, 65.0f, 80.0f);
        p.addTriangle (0.0f, 50.0f, 20.0f, 35.0f, 20.0f, 65.0f);
        p.addTriangle (100.0f, 50.0f, 80.0f, 35.0f, 80.0f, 65.0f);
    }

    return p;
}

ContainerComponent::MacroToolbar::MacroToolbar() : dragButton ("drag", this, factory), addButton ("add", this, factory)
{
    dragButton.setTooltip ("Edit parameters");
    dragButton.enableToggleMode();
    addButton.setTooltip ("Create a new parameter");
    addAndMakeVisible (dragButton);
    addAndMakeVisible (addButton);
    setSize (NodeContainer::macroToolbarWidth, 40);
}

void ContainerComponent::MacroToolbar::setFixedParameters (bool isFixed)
{
    fixedParameters = isFixed;
    dragButton.setVisible (!isFixed);
    addButton.setVisible (!isFixed);
}

void ContainerComponent::MacroToolbar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = juce::jmin (w, h / 3);
    const auto b = juce::jmax (s - 10, 0);
    const auto first = juce::jmin (h, s);

    addButton.setBounds (5, 5, b, juce::jmax (first - 10, 0));
    dragButton.setBounds (5, first + 5, b, juce::jmax (juce::jmin (h - first, s) - 10, 0));
}

void ContainerComponent::MacroToolbar::buttonClicked (juce::Button* b)
{
    auto* pc = findParentComponentOfClass<ParameterComponent>();
    auto* cc = findParentComponentOfClass<ContainerComponent>();

    if (pc == nullptr || cc == nullptr || cc->getNode() == nullptr)
        return;

    if (b == &dragButton)
    {
        for (auto* s : pc->getSliders())
            if (auto* m = dynamic_cast<MacroParameterSlider*> (s))
                m->setEditEnabled (dragButton.getToggleState());

        return;
    }

    auto* n = cc->getNode();
    auto name = askForName ("Parameter", "Enter the parameter name");

    while (name.isNotEmpty() && n->getParameterFromName (name) != nullptr)
    {
        showMessage ("Already there", "The parameter " + name + " already exists. You need to be more creative.");
        name = askForName ("Parameter", "Enter a new parameter name");
    }

    if (name.isEmpty())
        return;

    auto* o = new juce::DynamicObject();
    o->setProperty (PropertyIds::ID, name);
    n->getOrCreateParameter (juce::var (o));
}

//==============================================================================
ContainerComponent::ParameterComponent::ParameterComponent (ContainerComponent& p)
    : parent (p), parameterTree (p.getNode() != nullptr ? p.getNode()->getParameterTree() : juce::ValueTree())
{
    parameterTree.addListener (this);
    leftComponent = createLeftTabComponent (parent.getNode());

    if (leftComponent != nullptr)
    {
        addAndMakeVisible (*leftComponent);

        if (auto* tb = dynamic_cast<MacroToolbar*> (leftComponent.get()))
            tb->setFixedParameters (isFixed());
    }

    setSize (500, parameterHeight);
    rebuildParameters();
}

ContainerComponent::ParameterComponent::~ParameterComponent()
{
    cancelPendingUpdate();
    parameterTree.removeListener (this);
    sliders.clear();
    leftComponent = nullptr;
}

bool ContainerComponent::ParameterComponent::isFixed() const
{
    auto* c = parent.getContainer();
    return c != nullptr && c->hasFixedParameters();
}

void ContainerComponent::ParameterComponent::rebuildParameters()
{
    sliders.clear();

    // Fixed parameters can be neither connected from here nor removed: plain knobs.
    if (auto* n = parent.getNode())
    {
        const auto fixed = isFixed();

        for (int i = 0; i < n->getNumParameters(); ++i)
        {
            auto* s = fixed ? static_cast<juce::Component*> (new ParameterSlider (n, i))
                            : static_cast<juce::Component*> (new MacroParameterSlider (n, i));
            addAndMakeVisible (sliders.add (s));
        }
    }

    resized();
}

void ContainerComponent::ParameterComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == PropertyIds::ID)
        rebuildParameters();
}

void ContainerComponent::ParameterComponent::treeChildrenChanged (const juce::ValueTree& parentTree)
{
    // Connecting a parameter adds a record below it; that leaves the knobs as they are.
    if (isFixed() || parentTree.hasType (PropertyIds::Connections))
        return;

    triggerAsyncUpdate();
}

void ContainerComponent::ParameterComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    const auto top = juce::jmin (15, h);
    auto x = 0;

    if (leftComponent != nullptr)
    {
        const auto lw = juce::jmin (w, leftComponent->getWidth());
        leftComponent->setBounds (0, top, lw, h - top);
        x = lw;
    }

    for (auto* s : sliders)
    {
        const auto sw = juce::jmax (0, juce::jmin (parameterSlotWidth, w - x));
        s->setBounds (x, top, sw, h - top);
        x += sw;
    }
}

void ContainerComponent::ParameterComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    area.removeFromTop (juce::jmin (10.0f, area.getHeight()));
    g.setColour (juce::Colour (0x1A000000));
    g.fillRoundedRectangle (area, 10.0f);

    if (sliders.isEmpty())
    {
        g.setColour (juce::Colour (0x4CFFFFFF));
        g.setFont (juce::Font (14.0f));
        g.drawText ("No parameters", getLocalBounds(), juce::Justification::centred);
    }
}

//==============================================================================
ContainerComponent::Updater::Updater (ContainerComponent& p, vezu::PooledUIUpdater* u)
    : parent (p), tree (p.getNode() != nullptr ? p.getNode()->getValueTree() : juce::ValueTree()), pooled (u != nullptr)
{
    attachToUpdater (u);
    addChangeListener (this);
    tree.addListener (this);
}

ContainerComponent::Updater::~Updater()
{
    tree.removeListener (this);
    removeChangeListener (this);
    clearPooledReference();
}

void ContainerComponent::Updater::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == PropertyIds::Bypassed)
        pending = juce::jmax (pending, 1);
    else if (id == PropertyIds::Folded || id == PropertyIds::ShowParameters)
        pending = 2;
    else
        return;

    // Without the pooled timer (a graph outside an instance) one message does the same.
    if (!pooled)
        sendAsyncChangeMessage();
    else
        postUpdate();
}

void ContainerComponent::Updater::changeListenerCallback (vezu::SafeChangeBroadcaster*)
{
    const auto kind = pending;
    pending = 0;

    if (kind == 2)
        parent.rebuildNodeComponents();
    else if (kind == 1)
        parent.repaint();
}

//==============================================================================
vezu::PooledUIUpdater* ContainerComponent::findUpdater (NodeBase* n)
{
    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
        if (auto* holder = network->getParentHolder())
            if (auto* mc = holder->getHolderMainController())
                return vezu::hostOf (mc)->getGlobalUIUpdater();

    return nullptr;
}

ContainerComponent::ContainerComponent (NodeBase* n)
    : NodeComponent (n), SimpleTimer (findUpdater (n), true), workspaceButton ("workspace", nullptr, iconFactory)
{
    jassert (dynamic_cast<NodeContainer*> (n) != nullptr);

    workspaceButton.setTooltip ("Show this container as root");
    addAndMakeVisible (workspaceButton);

    juce::Component::SafePointer<ContainerComponent> safeThis (this);
    workspaceButton.onClick = [safeThis]
    {
        auto* c = safeThis.getComponent();
        auto* g = c != nullptr ? c->findGraph() : nullptr;

        if (g == nullptr)
            return;

        juce::Component::SafePointer<DspNetworkGraph> safeGraph (g);
        juce::WeakReference<NodeBase> target (c->getNode());

        juce::MessageManager::callAsync (
            [safeGraph, target]
            {
                if (auto* graph = safeGraph.getComponent())
                    graph->setCurrentRootNode (target.get(), true, true);
            });
    };

    updater = std::make_unique<Updater> (*this, findUpdater (n));
    parameterComponent = std::make_unique<ParameterComponent> (*this);
    addChildComponent (*parameterComponent);

    if (dynamic_cast<SerialNode*> (n) != nullptr)
    {
        orientationValue.referTo (n->getNodePropertyAsValue (PropertyIds::IsVertical));
        orientationValue.addListener (this);
    }

    setOpaque (true);
    rebuildNodeComponents();
}

ContainerComponent::~ContainerComponent()
{
    detachFromUpdater();
    updater = nullptr;
    orientationValue.removeListener (this);

    for (auto* c : childNodeComponents)
        if (auto* n = c->getNode())
            n->getHelpManager().removeHelpListener (this);

    if (auto* p = lasso.getParentComponent())
        p->removeChildComponent (&lasso);

    duplicateDisplay = nullptr;
    parameterComponent = nullptr;
    childNodeComponents.clear();
    masterReference.clear();
}

namespace
{
void installContainerToolbarFactories()
{
    NodeContainer::macroToolbarFactory = [] (NodeContainer&) -> std::unique_ptr<juce::Component>
    { return std::make_unique<ContainerComponent::MacroToolbar>(); };

    CloneNode::optionsFactory = [] (NodeContainer& c) -> std::unique_ptr<juce::Component>
    { return std::make_unique<CloneOptionComponent> (dynamic_cast<CloneNode*> (&c)); };

    FixedBlockXNode::modeSelectorFactory = [] (NodeContainer& c) -> std::unique_ptr<juce::Component>
    { return std::make_unique<FixBlockXComponent> (dynamic_cast<FixedBlockXNode*> (&c)); };
}
} // namespace

std::unique_ptr<juce::Component> ContainerComponent::createLeftTabComponent (NodeBase* container)
{
    // The container types choose through createMacroToolbar; their components are ours.
    static const bool installed = (installContainerToolbarFactories(), true);
    juce::ignoreUnused (installed);

    if (auto* c = dynamic_cast<NodeContainer*> (container))
        if (auto toolbar = c->createMacroToolbar())
            return toolbar;

    return std::make_unique<MacroToolbar>();
}

NodeContainer* ContainerComponent::getContainer() const
{
    return dynamic_cast<NodeContainer*> (node.get());
}

void ContainerComponent::rebuildNodeComponents()
{
    for (auto* c : childNodeComponents)
        if (auto* n = c->getNode())
            n->getHelpManager().removeHelpListener (this);

    duplicateDisplay = nullptr;
    childNodeComponents.clear();

    auto* container = getContainer();

    if (container != nullptr && !(bool) dataReference[PropertyIds::Folded])
    {
        auto* clone = dynamic_cast<CloneNode*> (node.get());
        int numHidden = 0;
        int i = 0;

        for (auto* child : container->getChildNodes())
        {
            const auto index = i++;

            if (clone != nullptr && !clone->shouldShowClone (index))
            {
                ++numHidden;
                continue;
            }

            auto c = createNodeComponent (child);

            if (c == nullptr)
                continue;

            auto& help = child->getHelpManager();
            help.addHelpListener (this);
            help.initCommentButton (*this);

            addAndMakeVisible (*c);
            childNodeComponents.add (c.release());
        }

        if (clone != nullptr)
        {
            const auto showClones = (bool) dataReference[PropertyIds::ShowClones];
            const auto needed =
                numHidden > 0 || (!showClones && dataReference.hasProperty (PropertyIds::DisplayedClones));

            if (needed)
            {
                duplicateDisplay = std::make_unique<DuplicateComponent> (clone, numHidden);
                addAndMakeVisible (*duplicateDisplay);
            }
        }
    }

    resized();
    repaint();
}

void ContainerComponent::resized()
{
    NodeComponent::resized();

    const auto w = getWidth();
    const auto h = getHeight();
    const auto showParameters = (bool) dataReference[PropertyIds::ShowParameters];

    parameterComponent->setVisible (showParameters);
    parameterComponent->setBounds (10, juce::jmin (juce::jmax (h, 0), headerHeight), juce::jmax (w - 20, 0),
                                   parameterHeight);

    workspaceButton.setVisible (!isGraphRoot());
    const auto buttonY = showParameters ? parameterComponent->getBottom() + 10 : parameterComponent->getY() + 10;
    workspaceButton.setBounds (10, buttonY, 16, 16);
}

juce::Point<int> ContainerComponent::getStartPosition() const
{
    return { 10, (bool) dataReference[PropertyIds::ShowParameters] ? 58 + parameterHeight : 58 };
}

juce::Point<int> ContainerComponent::getHelpAreaSize (NodeBase* n)
{
    if (n == nullptr)
        return {};

    auto& help = n->getHelpManager();
    const auto w = help.getHelpWidth();
    const auto h = help.getHelpHeight();

    if (help.isCollapsed())
        return (w != 0.0f || h != 0.0f) ? juce::Point<int> (30, 30) : juce::Point<int>();

    if (h > 0.0f)
        return { juce::roundToInt (w + 30.0f), juce::roundToInt (h + 20.0f) };

    return {};
}

void ContainerComponent::paintHelpAreas (juce::Graphics& g)
{
    for (auto* c : childNodeComponents)
    {
        auto* n = c->getNode();

        if (n == nullptr)
            continue;

        const auto size = getHelpAreaSize (n);

        if (size.x == 0 || size.y == 0)
            continue;

        const auto right = !n->getHelpManager().showsBelowNode();
        const auto origin = right ? c->getBounds().getTopRight() : c->getBounds().getBottomLeft();
        n->getHelpManager().render (g, juce::Rectangle<int> (origin.x, origin.y, size.x, size.y).toFloat());
    }
}

//==============================================================================
void ContainerComponent::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (auto* g = findGraph())
        g->addDragSource (this, details.sourceComponent.get());
}

void ContainerComponent::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (auto* g = findGraph())
        g->removeDragSource (this, details.sourceComponent.get());
}

void ContainerComponent::mouseDown (const juce::MouseEvent& e)
{
    auto* g = findGraph();
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (g == nullptr || network == nullptr)
        return;

    if (!e.mods.isShiftDown())
    {
        DspNetworkGraph::Actions::showCreateNodePopup (*g);
        return;
    }

    if (!e.mods.isCtrlDown())
        network->getSelection().deselectAll();

    g->addAndMakeVisible (lasso);
    lasso.beginLasso (e.getEventRelativeTo (g), this);
}

void ContainerComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (!lasso.isVisible())
        return;

    if (auto* g = findGraph())
        lasso.dragLasso (e.getEventRelativeTo (g));
}

void ContainerComponent::mouseUp (const juce::MouseEvent&)
{
    if (!lasso.isVisible())
        return;

    lasso.endLasso();

    if (auto* p = lasso.getParentComponent())
        p->removeChildComponent (&lasso);
}

void ContainerComponent::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (e.mods.isShiftDown() ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);
    hoverInsertPosition = getInsertPosition (e.getPosition());
    repaint();
}

void ContainerComponent::mouseEnter (const juce::MouseEvent& e)
{
    hoverInsertPosition = getInsertPosition (e.getPosition());
    repaint();
}

void ContainerComponent::mouseExit (const juce::MouseEvent&)
{
    hoverInsertPosition = -1;
    repaint();
}

bool ContainerComponent::keyPressed (const juce::KeyPress& k)
{
    const auto mods = k.getModifiers();
    const auto none = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();

    if (none && k.getKeyCode() == juce::KeyPress::F2Key)
    {
        header.showRenameEditor (true);
        return true;
    }

    if (none && k.getKeyCode() == juce::KeyPress::F3Key)
    {
        juce::Component::SafePointer<vezu::VezuShapeButton> b (&workspaceButton);
        juce::MessageManager::callAsync (
            [b]
            {
                if (auto* button = b.getComponent())
                    button->triggerClick();
            });
        return true;
    }

    return NodeComponent::keyPressed (k);
}

void ContainerComponent::helpChanged (float, float)
{
    if (auto* g = findGraph())
        g->resizeNodes();

    repaint();
}

void ContainerComponent::valueChanged (juce::Value&)
{
    // A serial container changes between the stacked and the side-by-side component.
    juce::Component::SafePointer<DspNetworkGraph> safeGraph (findGraph());

    juce::MessageManager::callAsync (
        [safeGraph]
        {
            if (auto* g = safeGraph.getComponent())
                g->rebuildNodes();
        });
}

//==============================================================================
void ContainerComponent::findLassoItemsInArea (juce::Array<juce::WeakReference<NodeBase>>& items,
                                               const juce::Rectangle<int>& area)
{
    auto* g = findGraph();
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (g == nullptr || network == nullptr)
        return;

    juce::Array<NodeComponent*> list;
    GraphLookup::collectVisibleComponentsOfClass (list, this);

    for (auto* c : list)
    {
        auto* n = c->getNode();

        if (n == nullptr || n == network->getRootNode() || c == this)
            continue;

        if (g->getLocalArea (c, c->getLocalBounds()).getIntersection (area).isEmpty())
            continue;

        // A container in the list stands for everything inside it.
        auto covered = false;

        for (auto* p = n; p != nullptr && !covered; p = p->getParentNode())
            covered = items.contains (juce::WeakReference<NodeBase> (p));

        if (!covered)
            items.addIfNotAlreadyThere (juce::WeakReference<NodeBase> (n));
    }
}

juce::SelectedItemSet<juce::WeakReference<NodeBase>>& ContainerComponent::getLassoSelection()
{
    return node->getRootNetwork()->getSelection();
}

//==============================================================================
void ContainerComponent::setDropTarget (juce::Point<int> position)
{
    if (position.isOrigin())
    {
        clearDropTarget();
        return;
    }

    const auto index = getInsertPosition (position);

    if (index != dropIndex)
    {
        dropIndex = index;
        repaint();
    }
}

void ContainerComponent::clearDropTarget()
{
    if (dropIndex != -1)
    {
        dropIndex = -1;
        repaint();
    }

    clearDropTargetsBelow (*this);
}

void ContainerComponent::removeDraggedNode (NodeComponent* c)
{
    const auto index = childNodeComponents.indexOf (c);

    if (index == -1)
        return;

    childNodeComponents.removeObject (c, false);
    removeChildComponent (c);

    auto* placeholder = new DeactivatedComponent (c->getNode());
    childNodeComponents.insert (index, placeholder);
    addAndMakeVisible (placeholder);
    resized();
    repaint();
}

void ContainerComponent::insertDraggedNode (NodeComponent* c, bool copy)
{
    for (int i = 0; i < childNodeComponents.size(); ++i)
    {
        if (dynamic_cast<DeactivatedComponent*> (childNodeComponents[i]) != nullptr)
        {
            if (!copy && i < dropIndex)
                --dropIndex;

            childNodeComponents.remove (i);
            break;
        }
    }

    auto* dragged = c != nullptr ? c->getNode() : nullptr;
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    auto* container = getContainer();

    if (dropIndex == -1 || dragged == nullptr || network == nullptr || container == nullptr)
        return;

    auto* um = network->getUndoManager();

    if (copy)
    {
        juce::Array<DspNetwork::IdChange> changes;
        auto clone = network->cloneValueTreeWithNewIds (dragged->getValueTree(), changes, true);
        network->buildNodeFromTree (node->isPolyphonic(), clone, true);
        container->getNodeTree().addChild (clone, dropIndex, um);
        return;
    }

    const auto target = node->getValueTree();
    const auto tree = dragged->getValueTree();

    // A container never goes into itself.
    if (target == tree || target.isAChildOf (tree))
        return;

    const NodeBase::ScopedMoveGuard guard (*dragged);

    if (auto p = tree.getParent(); p.isValid())
        p.removeChild (tree, um);

    container->getNodeTree().addChild (tree, dropIndex, um);
}

//==============================================================================
float ContainerComponent::getChannelXOffset (int channel) const
{
    return getChannelXOffset (channel, node != nullptr ? node->getNumChannelsToProcess() : 0);
}

float ContainerComponent::getChannelXOffset (int channel, int numChannels) const
{
    return (float) (getWidth() / 2) + 12.0f * (float) (2 * channel - numChannels + 1) - (float) getWidth() * 0.5f;
}

float ContainerComponent::getSignalThickness (int source, int channel, bool output) const
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (network == nullptr || !network->isSignalDisplayEnabled())
        return 0.0f;

    NodeBase* n = node.get();

    if (source != -1)
    {
        auto* container = getContainer();

        if (container == nullptr || !juce::isPositiveAndBelow (source, container->getNumChildren()))
            return 0.0f;

        n = container->getChildNodes()[source].get();
    }

    const auto v = n != nullptr ? n->getSignalPeak (output ? 1 : 0, channel) : 0.0f;
    auto t = v < 0.0f ? 0.0f : juce::jmin (v, 1.0f);

    if (t >= 0.001f)
        t = 0.25f + 0.75f * t;

    return getMaxSignalThickness() * t;
}

void ContainerComponent::addArrowLine (juce::Path& p, juce::Line<float> l, float thickness, float time)
{
    if (thickness == 0.0f)
        return;

    const auto length = l.getLength();

    if (length <= 0.0f)
        return;

    const auto n = juce::jmax (1, juce::roundToInt (length / 12.0f));
    const auto b = 0.75f * thickness;
    const auto spacing = length / (float) n;
    const auto d = (l.getEnd() - l.getStart()) / length;
    const juce::Point<float> across (-d.y, d.x);
    const auto at = [&] (float along, float side) { return l.getStart() + d * along + across * side; };

    for (int k = 0; k < n; ++k)
    {
        const auto s = std::fmod ((float) k * spacing + 20.0f * time, length);
        p.addTriangle (at (s - b, b), at (s - b, -b), at (juce::jmin (s + b, length), 0.0f));
    }
}

juce::Colour ContainerComponent::getHeaderColour() const
{
    auto* n = node.get();
    const auto c = n != nullptr ? n->getContainerColour() : juce::Colour();
    return c.getAlpha() != 0 ? c : NodeComponent::getHeaderColour();
}

juce::Colour ContainerComponent::getSignalColour() const
{
    const auto c = getColourFromVar (dataReference[PropertyIds::NodeColour]);

    if (c == juce::Colour (0u))
        return juce::Colour (0xFFAAAAAA);

    return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * 0.7f));
}

void ContainerComponent::paintMarkers (juce::Graphics& g, juce::Colour dropRulerColour)
{
    paintHelpAreas (g);

    if (hoverInsertPosition != -1)
    {
        g.fillAll (juce::Colour (0x03FFFFFF));
        g.setColour (juce::Colour (0x14FFFFFF));
        g.fillRoundedRectangle (getInsertRuler (hoverInsertPosition).toFloat(), 2.5f);
    }

    if (dropIndex != -1)
    {
        g.setColour (juce::Colour (0x0D90FFB1));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
        g.setColour (dropRulerColour);
        g.fillRoundedRectangle (getInsertRuler (dropIndex).toFloat(), 2.5f);
    }
}

juce::Path createContainerMarkerPath()
{
    // A hexagon 2.27 wide and 2.62 high with a round hole.
    juce::Path p;
    const auto w = 2.27f, h = 2.62f;
    p.startNewSubPath (w * 0.5f, 0.0f);
    p.lineTo (w, h * 0.25f);
    p.lineTo (w, h * 0.75f);
    p.lineTo (w * 0.5f, h);
    p.lineTo (0.0f, h * 0.75f);
    p.lineTo (0.0f, h * 0.25f);
    p.closeSubPath();
    p.addEllipse (w * 0.5f - 0.5f, h * 0.5f - 0.5f, 1.0f, 1.0f);
    p.setUsingNonZeroWinding (false);
    return p;
}

} // namespace radedodade
