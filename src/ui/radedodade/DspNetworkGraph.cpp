/*
 * Shows one container of a network as a tree of components and follows changes in the network's
 * value tree. Such changes lead to rebuildNodes(), which replaces the components, to
 * resizeNodes(), which measures and lays them out again, or just to a repaint.
 * setCurrentRootNode() changes the shown container, with an undo history of its own, and
 * finishRootChange() completes the change. A node drag runs from startNodeDrag() over
 * updateDragging() to dropDraggedNode(), and the graph owns the dragged component in between.
 * Steps that would delete the component handling an event are posted to the message loop.
 */
#include "ui/radedodade/DspNetworkGraph.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "radedodade/ui/HelpManager.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/markdown/MarkdownRenderer.h"
#include "ui/radedodade/CablePainting.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/GraphActions.h"
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"
#include "ui/widgets/ZoomableViewport.h"

namespace radedodade
{

namespace
{

constexpr int barHeight = 60;
constexpr int rootChangeDelayMs = 350;

/** Changes the shown root; the root may be gone by the time it is undone (then the network
    root is shown). */
struct RootUndoAction : public juce::UndoableAction
{
    RootUndoAction (DspNetworkGraph& g, NodeBase* before, NodeBase* after) : graph (&g), previous (before), next (after)
    {
    }

    bool perform() override
    {
        // Undo is off in this call: with it on, the graph would record another action and call
        // perform() again without end.
        if (auto* g = graph.getComponent())
            g->setCurrentRootNode (next.get(), false, true);

        // True even if the graph is gone, because the UndoManager takes false for a failed action.
        return true;
    }

    bool undo() override
    {
        if (auto* g = graph.getComponent())
            g->setCurrentRootNode (previous.get(), false, true);

        return true;
    }

    juce::Component::SafePointer<DspNetworkGraph> graph;
    // Weak, as a node may be deleted while the action is still in the history. A null here stands
    // for the network root.
    juce::WeakReference<NodeBase> previous, next;
};

struct MarkdownHelp : public HelpManager::Renderer
{
    MarkdownHelp (const juce::String& text, juce::Colour headline, float fontSize) : renderer (text)
    {
        // Works on a copy of the style, so everything but the headline colour and the font size
        // stays as the renderer had it.
        auto style = renderer.getStyleData();
        style.headlineColour = headline;
        style.fontSize = fontSize;
        renderer.setStyleData (style);
        renderer.parse();
    }

    float getHeightForWidth (float width) override { return renderer.getHeightForWidth (width); }
    void draw (juce::Graphics& g, juce::Rectangle<float> area) override { renderer.draw (g, area); }

    vezu::MarkdownRenderer renderer;
};

} // namespace

// Fills the hooks through which HelpManager gets its renderer, its comment button and the new
// layout of a graph. Every graph sets them again; the lambdas capture nothing and so depend on no
// particular graph.
void DspNetworkGraph::registerFactories()
{
    HelpManager::rendererFactory = [] (const juce::String& text, juce::Colour headline, float fontSize)
    { return std::make_unique<MarkdownHelp> (text, headline, fontSize); };

    HelpManager::commentButtonFactory = [] (const vezu::PathFactory& icons) -> std::unique_ptr<juce::ShapeButton>
    { return std::make_unique<vezu::VezuShapeButton> ("comment", nullptr, icons); };

    HelpManager::relayoutGraph = [] (juce::Component& c)
    {
        // Looks for the graph above the component; one that sits in no graph is ignored.
        if (auto* g = c.findParentComponentOfClass<DspNetworkGraph>())
            g->resizeNodes();
    };
}

//==============================================================================
DspNetworkGraph::DspNetworkGraph (DspNetwork* n)
    : rootUndoButtons (std::make_unique<RootUndoButtons> (*this)),
      networkTree (n != nullptr ? n->getValueTree() : juce::ValueTree()), network (n)
{
    // Comes before rebuildNodes(), which already works with the help managers and their comment
    // buttons.
    registerFactories();
    addChildComponent (*rootUndoButtons);
    // The second argument includes nested children, so RootUndoButtons::mouseDown also hears
    // presses on the nodes. The destructor has to take this listener away again.
    addMouseListener (rootUndoButtons.get(), true);

    // Without a network the graph stays empty: no root component and no listeners. The other
    // methods therefore check for a null network or root.
    if (network == nullptr)
        return;

    if (auto* holder = network->getParentHolder())
        holder->holderBroadcaster.addListener (this, [] (DspNetworkGraph& g, DspNetwork::Holder*)
                                               { g.triggerAsyncUpdate(); });

    network->addSelectionListener (this);
    rebuildNodes();
    setWantsKeyboardFocus (true);

    using vezu::valuetree::DeliveryMode;

    // Locking changes which kind of component a container gets, so the components are built anew;
    // bypassing changes only how they are drawn.
    lockListener.setCallback (networkTree, { PropertyIds::Locked }, DeliveryMode::Asynchronous,
                              [this] (juce::ValueTree, const juce::Identifier&) { rebuildNodes(); });
    bypassListener.setCallback (networkTree, { PropertyIds::Bypassed }, DeliveryMode::Asynchronous,
                                [this] (juce::ValueTree, const juce::Identifier&) { repaint(); });
    // Reported synchronously but handled later: several nodes added or removed in a row end in a
    // single async update. Children of other types are ignored.
    nodeListener.setCallback (networkTree, DeliveryMode::Synchronous,
                              [this] (juce::ValueTree child, bool)
                              {
                                  if (child.hasType (PropertyIds::Node))
                                      triggerAsyncUpdate();
                              });
    parameterListener.setTypeToWatch (PropertyIds::Parameters);
    parameterListener.setCallback (networkTree, DeliveryMode::Asynchronous,
                                   [this] (juce::ValueTree, bool) { rebuildNodes(); });
    foldListener.setCallback (
        networkTree,
        { PropertyIds::Folded, PropertyIds::ShowParameters, PropertyIds::ShowClones, PropertyIds::DisplayedClones },
        DeliveryMode::Asynchronous,
        [this] (juce::ValueTree, const juce::Identifier& id)
        {
            // The clone properties can change which children are shown, and that needs new
            // components. Folding and the parameter area only change sizes.
            if (id == PropertyIds::ShowClones || id == PropertyIds::DisplayedClones)
                rebuildNodes();
            else
                resizeNodes();
        });

    network->getExceptionHandler().addErrorListener (this,
                                                     [] (DspNetworkGraph& g, NodeBase*, Error) { g.resizeNodes(); });
    setOpaque (true);
}

DspNetworkGraph::~DspNetworkGraph()
{
    // Comes first, so that no pending update can run on a graph that is being taken apart.
    cancelPendingUpdate();

    if (network != nullptr)
    {
        network->removeSelectionListener (this);
        network->getExceptionHandler().errorBroadcaster.removeListener (this);

        if (auto* holder = network->getParentHolder())
            holder->holderBroadcaster.removeListener (this);
    }

    removeMouseListener (rootUndoButtons.get());
    draggedComponent = nullptr;
    // The components go while the network pointer is still set; it is cleared only near the end.
    root = nullptr;
    lockListener.stopListening();
    bypassListener.stopListening();
    foldListener.stopListening();
    nodeListener.stopListening();
    parameterListener.stopListening();
    breadcrumbs.clear();
    rootUndoManager.clearUndoHistory();
    network = nullptr;
    masterReference.clear();
}

// A null currentRoot means the whole network. If the shown container is deleted, the weak
// reference becomes null and the graph falls back to the network root by itself.
NodeBase* DspNetworkGraph::getCurrentRootNode() const
{
    if (auto* c = currentRoot.get())
        return c;

    return network != nullptr ? network->getRootNode() : nullptr;
}

bool DspNetworkGraph::isShowingRootNode() const
{
    return network != nullptr && getCurrentRootNode() == network->getRootNode();
}

void DspNetworkGraph::setCurrentRootNode (NodeBase* node, bool useUndo, bool animate)
{
    if (network == nullptr)
        return;

    // The network root is stored as null, so there is one value for it and the comparison below
    // also catches a repeated request for it.
    if (node == network->getRootNode())
        node = nullptr;

    // Showing the same root again adds no undo step and starts no animation.
    if (node == currentRoot.get())
        return;

    // perform() comes straight back to this method with useUndo off and makes the change there, so
    // nothing is left to do after it but refresh the buttons.
    if (useUndo)
    {
        const auto id = node != nullptr ? node->getId() : networkTree[PropertyIds::ID].toString();
        rootUndoManager.beginNewTransaction ("show " + id + " as root");
        rootUndoManager.perform (new RootUndoAction (*this, currentRoot.get(), node));
        rootUndoButtons->refresh();
        return;
    }

    auto* before = getCurrentRootNode();
    currentRoot = node;
    auto* after = getCurrentRootNode();
    // True when the new root lies inside the old one, for example when a nested container is
    // opened. Going back up gives false.
    const auto inwards =
        before != nullptr && after != nullptr && after->getValueTree().isAChildOf (before->getValueTree());

    // A container shown alone shows its signal; the whole network goes back to none.
    network->setSignalDisplayEnabled (node != nullptr);

    auto* viewport = findParentComponentOfClass<vezu::ZoomableViewport>();

    // Without a viewport there is nothing to animate, and the change is finished at once.
    if (animate && viewport != nullptr)
    {
        viewport->beginContentSwap (inwards ? 1.008f : 0.993f);

        // The graph or its viewport may be deleted before the change finishes.
        juce::Component::SafePointer<DspNetworkGraph> safeThis (this);
        // currentRoot has changed already, but the old components stay on screen until the delay
        // is over.
        juce::Timer::callAfterDelay (rootChangeDelayMs,
                                     [safeThis]
                                     {
                                         if (auto* g = safeThis.getComponent())
                                             g->finishRootChange();
                                     });
    }
    else
    {
        finishRootChange();
    }
}

void DspNetworkGraph::finishRootChange()
{
    auto* viewport = findParentComponentOfClass<vezu::ZoomableViewport>();

    // Two changes within the delay lead to two calls, so the swap is ended only if one is running.
    if (viewport != nullptr && viewport->isSwappingContent())
        viewport->endContentSwap();

    rebuildNodes();

    // Needs the new size and therefore follows rebuildNodes(). The area leaves 20 pixels free on
    // each side, hence 40 more in width and height.
    if (viewport != nullptr)
        viewport->fitToArea ({ -20, -20, getWidth() + 40, getHeight() + 40 });

    repaint();

    // The rebuild may have deleted the component that had the focus; taking it back keeps the
    // shortcuts working. A component that is not showing cannot take the focus.
    if (isShowing())
        grabKeyboardFocus();
}

void DspNetworkGraph::rebuildNodes()
{
    auto* shown = getCurrentRootNode();

    if (shown == nullptr)
        return;

    // The new tree is built before the assignment deletes the old one. Plain pointers to old node
    // components are invalid from here on.
    root = createNodeComponent (shown, true);
    addAndMakeVisible (*root);

    // The container shown as root has its comment drawn in full beside it.
    if (auto* c = currentRoot.get())
    {
        auto& help = c->getHelpManager();
        help.setCollapsed (false);

        if (auto* b = help.getCommentButton())
            b->setVisible (false);
    }
    // Has to come before resizeNodes(), which adds up the widths of the breadcrumbs.
    rebuildBreadcrumbs();
    resizeNodes();
}

void DspNetworkGraph::rebuildBreadcrumbs()
{
    breadcrumbs.clear();

    if (isShowingRootNode() || network == nullptr)
        return;

    bool first = true;

    // Walks from the shown container up to the network root, so index 0 is the innermost one and
    // the only one marked as current.
    for (auto* n = getCurrentRootNode(); n != nullptr; n = n->getParentNode())
    {
        addAndMakeVisible (breadcrumbs.add (new BreadcrumbButton (*this, n, first)));
        first = false;

        if (n == network->getRootNode())
            break;
    }
}

void DspNetworkGraph::resizeNodes()
{
    auto* shown = getCurrentRootNode();

    if (shown == nullptr)
        return;

    // Displays may have changed size with the node's state.
    juce::Array<juce::Component*> stack{ root.get() };

    // Visits all nested components with a stack of its own instead of recursion. This runs before
    // the measuring below, which should see the displays at their present size.
    while (!stack.isEmpty())
    {
        auto* c = stack.removeAndReturn (stack.size() - 1);

        if (c == nullptr)
            continue;

        if (auto* nc = dynamic_cast<NodeComponent*> (c))
            if (auto* w = dynamic_cast<WrapperNode*> (nc->getNode()))
                w->resetExtraComponentSize();

        for (auto* child : c->getChildren())
            stack.add (child);
    }

    auto r = getRootPositionInCanvas (*shown, { 10, 10 });

    if (isShowingRootNode())
    {
        // Help below the root adds height, help beside it adds width. It counts only if both of
        // its sides are above zero.
        const auto help = shown->getHelpManager().getHelpSize();

        if (help.getWidth() > 0.0f && help.getHeight() > 0.0f)
        {
            if (shown->getHelpManager().showsBelowNode())
                r.setHeight (r.getHeight() + juce::roundToInt (help.getHeight()));
            else
                r.setWidth (r.getWidth() + juce::roundToInt (help.getWidth()));
        }
    }

    // Room for the undo buttons (drawn from x 10 to 70; 60 would cut into them) and every
    // breadcrumb at its full width.
    auto minWidth = 70;

    for (auto* b : breadcrumbs)
        minWidth += b->getWidth();

    // 20 is the border of 10 on both sides; with the bar of 60 on top it becomes 80.
    setSize (juce::jmax (r.getWidth() + 20, minWidth), r.getHeight() + (isShowingRootNode() ? 20 : 80));
    // setSize() calls resized() only when the size changes, but the contents may need a new layout
    // at the same size.
    resized();
}

void DspNetworkGraph::resized()
{
    if (root == nullptr)
        return;

    const auto showingContainer = !isShowingRootNode();
    rootUndoButtons->setVisible (showingContainer);

    auto top = 0;
    auto remainingHeight = getHeight();

    if (showingContainer)
    {
        const auto c = juce::jmin (getHeight(), barHeight);
        rootUndoButtons->setBounds (juce::jmin (getWidth(), 10), 0, juce::jmax (0, juce::jmin (getWidth() - 10, 60)),
                                    c);
        auto x = rootUndoButtons->getRight();
        auto remaining = getWidth() - x;

        // Backwards, because the innermost container is stored first: this puts the network root
        // on the left and the shown container on the right.
        for (int i = breadcrumbs.size(); --i >= 0;)
        {
            auto* b = breadcrumbs[i];
            const auto f = b->getWidth();
            const auto w = juce::jmin (remaining, f);
            // The button keeps its full width f even if only w is left, and is centred on that
            // slot. With 100 wanted and 60 left it starts 20 to the left of x.
            b->setBounds (x + (w - f) / 2, (c - 32) / 2, f, 32);
            x += w;
            remaining -= w;
        }

        top = c;
        remainingHeight -= c;
    }

    auto* shown = getCurrentRootNode();
    auto r = getRootPositionInCanvas (*shown, { 10, 10 });

    // The component covers the container alone; its help is drawn outside it.
    if (showingContainer)
        r = shown->getBoundsWithoutHelp (r);

    // Centres the root between the borders: 300 wide in a graph of 500 starts at 10 + (480 - 300)
    // / 2 = 100.
    auto x = 10 + (juce::jmax (0, getWidth() - 20) - r.getWidth()) / 2;
    auto y = top + 10 + (juce::jmax (0, remainingHeight - 20) - r.getHeight()) / 2;

    if (showingContainer)
    {
        // Help on the right moves the container to the left border, help below moves it up under
        // the bar, so the free space is on the side of the help.
        if (!shown->getHelpManager().showsBelowNode())
            x = 10;
        else
            y = top + 10;
    }

    root->setBounds (x, y, r.getWidth(), r.getHeight());
    // Called directly because setBounds() skips it when the size is unchanged, while the children
    // may have moved or folded.
    root->resized();
    rootUndoButtons->refresh();
}

void DspNetworkGraph::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1D1D1D));
}

void DspNetworkGraph::paintOverChildren (juce::Graphics& g)
{
    // Painted after the children, so the cables lie over the nodes.
    CablePainting::paintCables (*this, g);
}

bool DspNetworkGraph::isProfiling() const noexcept
{
    return network != nullptr && network->isCpuProfilingEnabled();
}

void DspNetworkGraph::setProfiling (bool shouldProfile)
{
    if (network != nullptr)
        network->setCpuProfilingEnabled (shouldProfile);

    repaint();
}

bool DspNetworkGraph::startNodeDrag (NodeComponent* c)
{
    // The container a node leaves has to be a NodeDropTarget; a null component or one elsewhere
    // does not start a drag.
    auto* container = c != nullptr ? dynamic_cast<NodeDropTarget*> (c->getParentComponent()) : nullptr;

    // The shown root sits in the graph itself; its header does not drag it either.
    if (container == nullptr)
        return false;

    // Drawn from an image while it moves.
    if (c->getCachedComponentImage() == nullptr)
        c->setBufferedToImage (true);

    // The component leaves its container for the drag; the graph owns it until the drop. It keeps
    // its place on screen: at the graph's origin the header's dragger, which moves it by the
    // mouse's travel, would draw it away from the mouse.
    const auto bounds = getLocalArea (c->getParentComponent(), c->getBounds());
    // The container gives up the component here without deleting it. This has to come before
    // draggedComponent takes it, or it would have two owners. The bounds were read earlier, while
    // the parent was still known.
    container->removeDraggedNode (c);

    if (auto* p = c->getParentComponent())
        p->removeChildComponent (c);

    draggedComponent.reset (c);
    addAndMakeVisible (c);
    c->setBounds (bounds);
    return true;
}

void DspNetworkGraph::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    addDragSource (this, details.sourceComponent.get());
}

void DspNetworkGraph::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details)
{
    removeDragSource (this, details.sourceComponent.get());
}

void DspNetworkGraph::addDragSource (juce::Component* container, juce::Component* source)
{
    // Container and source are kept as a pair, so the end of one drag does not remove a drag that
    // another container reported.
    if (container != nullptr && source != nullptr)
        dragSources.add ({ container, source });

    repaint();
}

void DspNetworkGraph::removeDragSource (juce::Component* container, juce::Component* source)
{
    // Also clears out entries whose container or source was deleted in the meantime.
    dragSources.removeIf (
        [&] (const DragSource& d)
        { return d.container == nullptr || d.source == nullptr || (d.container == container && d.source == source); });
    repaint();
}

juce::Array<juce::Component*> DspNetworkGraph::getDragSources() const
{
    juce::Array<juce::Component*> sources;

    // A container deleted during its drag never reports the end: only active drags count.
    for (const auto& d : dragSources)
        if (auto* dnd = dynamic_cast<juce::DragAndDropContainer*> (d.container.getComponent());
            dnd != nullptr && dnd->isDragAndDropActive() && d.source != nullptr)
            sources.addIfNotAlreadyThere (d.source.getComponent());

    return sources;
}

void DspNetworkGraph::DragOverlay::setEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled != enabled)
    {
        // The timer starts only when the state flips. A flip in the middle of a fade continues
        // from the current alpha, so nothing jumps.
        enabled = shouldBeEnabled;
        startTimer (30);
    }

    graph.repaint();
}

void DspNetworkGraph::DragOverlay::timerCallback()
{
    // Steps of 0.1 every 30 ms make a full fade last about 0.3 seconds.
    alpha += enabled ? 0.1f : -0.1f;

    if (alpha >= 1.0f || alpha <= 0.0f)
        stopTimer();

    // The limit comes after the test for the end, since rounding can carry the sum slightly past 0
    // or 1.
    alpha = juce::jlimit (0.0f, 1.0f, alpha);
    graph.repaint();
}

NodeDropTarget::~NodeDropTarget()
{
    // Sets the weak references to this target to null, among them the graph's dropTarget, if it
    // goes away during a drag.
    masterReference.clear();
}

void DspNetworkGraph::updateDragging (juce::Point<int> position, bool copy)
{
    copyDrag = copy;

    if (auto* t = dynamic_cast<NodeDropTarget*> (root.get()))
        t->setDropTarget ({});

    if (root == nullptr)
        return;

    const auto local = root->getLocalPoint (this, position);
    auto* c = root->getComponentAt (local);
    NodeDropTarget* found = nullptr;

    // Climbs from the innermost component under the mouse, so the nearest container around it wins
    // over those outside. The search ends at the graph.
    for (; c != nullptr && found == nullptr; c = c->getParentComponent())
    {
        if (c == this)
            break;

        found = dynamic_cast<NodeDropTarget*> (c);
    }

    // Away from any container the last target stays, and a drop there still goes to it.
    if (found == nullptr)
        return;

    // The old target loses its mark only when another one takes over, not on each mouse move.
    if (auto* previous = dropTarget.get(); previous != nullptr && previous != found)
        previous->clearDropTarget();

    dropTarget = found;

    // The target expects the position in its own coordinates, as its insert index is found from
    // its children's bounds.
    if (auto* fc = dynamic_cast<juce::Component*> (found))
        found->setDropTarget (fc->getLocalPoint (this, position));
}

void DspNetworkGraph::dropDraggedNode()
{
    // The target receives the component while the graph still owns it; it is deleted only further
    // down.
    if (auto* t = dropTarget.get())
        t->insertDraggedNode (draggedComponent.get(), copyDrag);

    // Runs without a target as well: the dragged component has left its container, and only a
    // rebuild puts a new one in its place.
    rebuildNodes();
    draggedComponent = nullptr;
    dropTarget = nullptr;
    copyDrag = false;
}

void DspNetworkGraph::finishNodeDrag()
{
    juce::Component::SafePointer<DspNetworkGraph> safeThis (this);

    // Posted, because the drop deletes the dragged component, which must not happen while one of
    // its mouse callbacks is running.
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (auto* g = safeThis.getComponent())
                g->dropDraggedNode();
        });
}

void DspNetworkGraph::checkDragScroll (const juce::MouseEvent& e, bool isMouseUp)
{
    vezu::ZoomableViewport::checkDragScroll (e, isMouseUp);
}

//==============================================================================
bool DspNetworkGraph::keyPressed (const juce::KeyPress& k)
{
    namespace ids = ShortcutIds;
    using A = Actions;
    const auto mods = k.getModifiers();
    const auto none = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    const auto code = k.getKeyCode();
    const auto ctrl = mods.isCtrlDown();
    // Compares the key with the mapping registered for a shortcut id. The tests run in order and
    // the first match wins, so a mapped key can take precedence over a fixed one further down.
    const auto is = [&] (const juce::Identifier& id)
    { return vezu::TopLevelWindowWithKeyMappings::matches (this, k, id); };

    if (is (ids::sn_deselect_all))
        return A::deselectAll (*this);

    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && none)
        return A::deleteSelection (*this);

    // Both letter cases are tested, because the key code may arrive as either.
    if (ctrl && (code == 'Z' || code == 'z'))
        return A::undoLastAction (*this);

    if (ctrl && (code == 'Y' || code == 'y'))
        return A::redoLastAction (*this);

    if (is (ids::sn_duplicate))
        return A::duplicateSelection (*this);

    if (is (ids::sn_new_node))
        return A::showCreateNodePopup (*this);

    if (is (ids::sn_fold))
        return A::foldSelection (*this);

    if (is (ids::sn_add_bookmark))
    {
        // The name prompt runs a modal loop: not inside the key callback.
        juce::WeakReference<DspNetwork> target (network.get());
        juce::MessageManager::callAsync (
            [target]
            {
                if (auto* n = target.get())
                    A::addBookmark (*n);
            });

        // The key counts as handled although the prompt opens later.
        return true;
    }

    if (is (ids::sn_zoom_fit))
        return A::resetZoom (*this);

    if (is (ids::sn_zoom_reset))
        return A::foldUnselectedNodes (*this);

    if (is (ids::sn_edit_property))
        return A::showNodeProperties (*this);

    if (ctrl && code == '+')
        return A::zoomIn (*this);

    if (ctrl && code == '-')
        return A::zoomOut (*this);

    if (is (ids::sn_toggle_bypass))
        return A::toggleBypass (*this);

    if (is (ids::sn_toggle_cables))
        return A::toggleCableDisplay (*this);

    if (ctrl && (code == 'C' || code == 'c'))
        return A::copySelection (*this);

    // The key is passed on, as one action serves both directions.
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && none)
        return A::selectNeighbourNode (*this, k);

    // False lets the parent components try the key.
    return false;
}

bool DspNetworkGraph::hasSelectedNodes() const
{
    return network != nullptr && network->getSelection().getNumSelected() > 0;
}

//==============================================================================
DspNetworkGraph::RootUndoButtons::RootUndoButtons (DspNetworkGraph& g)
    : undoButton ("undo", this, *this), redoButton ("redo", this, *this), graph (g)
{
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
}

DspNetworkGraph::RootUndoButtons::~RootUndoButtons() = default;

juce::Path DspNetworkGraph::RootUndoButtons::createPath (const juce::String& id) const
{
    const auto key = getIconKey (id);
    juce::Path p;
    // A bar and a triangle form an arrow to the right. For "undo" a half turn around (50, 50)
    // moves its tip from (95, 50) to (5, 50), so both icons come from one shape.
    p.addRectangle (10.0f, 42.0f, 50.0f, 16.0f);
    p.addTriangle (55.0f, 20.0f, 95.0f, 50.0f, 55.0f, 80.0f);

    if (key == "undo")
        p.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, 50.0f, 50.0f));

    return p;
}

void DspNetworkGraph::RootUndoButtons::buttonClicked (juce::Button* b)
{
    if (b == &undoButton)
        graph.rootUndoManager.undo();
    else
        graph.rootUndoManager.redo();

    // The change of root may finish only after its delay, so the buttons are updated here at once.
    refresh();
}

void DspNetworkGraph::RootUndoButtons::resized()
{
    // At 60 by 60 the border leaves 52 by 52, and each button gets a half of 26, which shrinks to
    // 20 by 46.
    auto area = getLocalBounds().reduced (4);
    undoButton.setBounds (area.removeFromLeft (area.getWidth() / 2).reduced (3));
    redoButton.setBounds (area.reduced (3));
    refresh();
}

// Has to follow every change of the undo history. A button with nothing to do is disabled and
// loses its tooltip.
void DspNetworkGraph::RootUndoButtons::refresh()
{
    auto& um = graph.rootUndoManager;
    undoButton.setEnabled (um.canUndo());
    redoButton.setEnabled (um.canRedo());
    undoButton.setTooltip (um.canUndo() ? um.getUndoDescription() : juce::String());
    redoButton.setTooltip (um.canRedo() ? um.getRedoDescription() : juce::String());
}

void DspNetworkGraph::RootUndoButtons::mouseDown (const juce::MouseEvent& e)
{
    // Called for presses on the graph's other components too, so only the two tested flags lead to
    // an action. triggerClick() does nothing on a disabled button.
    const auto flags = e.mods.getRawFlags();

    if ((flags & 128) != 0)
        undoButton.triggerClick();
    else if ((flags & 256) != 0)
        redoButton.triggerClick();
}

//==============================================================================
DspNetworkGraph::BreadcrumbButton::BreadcrumbButton (DspNetworkGraph& g, NodeBase* n, bool isCurrent)
    : graph (g), node (n), currentRoot (isCurrent), font (vezu::EmbeddedTypefaces::getUIFont (true, 14.0f))
{
    NodeComponentFactory f;
    icon = f.createPath (n->getPath().id.toString());
    arrow = f.createPath ("next");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true);
    // The text plus 84: 32 for the icon, 32 for the arrow and 20 of free space. A name 100 wide
    // gives a button of 184.
    setSize ((int) std::ceil (font.getStringWidthFloat (n->getId())) + 84, 32);
    setTooltip ("Show " + n->getId() + " as root node");
}

void DspNetworkGraph::BreadcrumbButton::resized()
{
    getProperties().set ("circleOffsetY", 5);
    getProperties().set ("circleOffsetX", 10 - getWidth() / 2);

    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = juce::jmin (w, h);
    const auto t = juce::jmin (w - s, h);

    // In a button of 184 by 32 the icon gets 16 by 16 at (8, 8), and the arrow 12 by 12 at x =
    // 162. The limits at 0 matter when the button is smaller than these borders.
    icon.scaleToFit (8.0f, 8.0f, (float) juce::jmax (0, s - 16), (float) juce::jmax (0, h - 16), true);
    arrow.scaleToFit ((float) (w - t + 10), 10.0f, (float) juce::jmax (0, t - 20), (float) juce::jmax (0, h - 20),
                      true);
}

void DspNetworkGraph::BreadcrumbButton::paint (juce::Graphics& g)
{
    auto* n = node.get();

    // The node may be deleted before the breadcrumbs are rebuilt; the button then paints nothing.
    if (n == nullptr)
        return;

    auto c = n->getColour();

    // A fully transparent colour would make the whole button invisible, so grey replaces it.
    if (c.getAlpha() == 0)
        c = juce::Colour (0xFF999999);

    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = juce::jmin (w, h);
    const auto over = isMouseOver();

    g.setColour (c.withAlpha (over ? 0.2f : 0.1f));
    g.fillRect (5, 5, w - s - 10, h - 10);
    g.setColour (c);
    g.drawRoundedRectangle (juce::Rectangle<int> (2, 2, w - s - 4, h - 4).toFloat(), 3.0f, 2.0f);

    g.setFont (font);
    // The text has an opacity of 0.5, 0.6 under the mouse and up to 0.9 while pressed there.
    g.setColour (juce::Colours::white.withAlpha ((over ? 0.6f : 0.5f) + (isMouseButtonDown() ? 0.3f : 0.0f)));
    g.drawText (n->getId(), juce::Rectangle<int> (s, 0, w - s, h), juce::Justification::centredLeft, true);

    g.setColour (c);
    g.fillPath (icon);

    // The arrow leads on to the next button, and the current container is the last in the row.
    if (!currentRoot)
    {
        g.setColour (juce::Colour (0x33FFFFFF));
        g.fillPath (arrow);
    }
}

void DspNetworkGraph::BreadcrumbButton::mouseDrag (const juce::MouseEvent& e)
{
    DspNetworkGraph::checkDragScroll (e, false);
}

void DspNetworkGraph::BreadcrumbButton::mouseUp (const juce::MouseEvent& e)
{
    // Ends the scrolling that mouseDrag() may have started.
    DspNetworkGraph::checkDragScroll (e, true);

    // The click deletes this button (the breadcrumbs are rebuilt), so it runs afterwards.
    juce::Component::SafePointer<DspNetworkGraph> safeGraph (&graph);
    // If the node is deleted before the callback runs, this gives null, and the graph then shows
    // the whole network.
    juce::WeakReference<NodeBase> target (node);

    juce::MessageManager::callAsync (
        [safeGraph, target]
        {
            if (auto* g = safeGraph.getComponent())
                g->setCurrentRootNode (target.get(), true, true);
        });
}

} // namespace radedodade
