/*
 * Carries out the graph's commands: editing the selected nodes, opening popups, zooming, stepping
 * through nodes, bookmarks and the parameter list. Most commands take a snapshot of the selection,
 * change the nodes' value trees through the network's undo manager and leave it to the components
 * to follow. Commands that alter the layout zoom afterwards, either delayed through
 * callOnGraphLater() or after an explicit resizeNodes(), because boxes can only be measured once
 * they are laid out. resetZoom() and foldUnselectedNodes() may open a content swap on the
 * viewport, which the zoom step that follows closes.
 */
#include "ui/radedodade/GraphActions.h"

#include "engine/settings/DocumentationSettings.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/updaters/SafeLambda.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "ui/codeeditor/JavascriptTokeniser.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/JSONEditor.h"
#include "ui/floatingtiles/WrapperWithMenuBarBase.h"
#include "ui/look/PopupLookAndFeel.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/GraphToolbarStates.h"
#include "ui/radedodade/KeyboardPopup.h"
#include "ui/radedodade/MacroParameterSlider.h"
#include "ui/radedodade/NetworkEditorToolbar.h"
#include "ui/radedodade/ParameterPopup.h"
#include "ui/radedodade/PropertyEditor.h"
#include "ui/widgets/ZoomableViewport.h"

namespace radedodade
{

namespace
{

using Actions = DspNetworkGraph::Actions;

juce::UndoManager* graphActionUndoManager (DspNetworkGraph& g)
{
    // A null result is accepted by the value tree calls, which then change the tree without
    // recording an undo step.
    return g.getNetwork() != nullptr ? g.getNetwork()->getUndoManager() : nullptr;
}

NodeBase* firstSnapshotNode (const juce::Array<juce::WeakReference<NodeBase>>& items)
{
    // Null means an empty selection or a first node that was deleted since, so callers that must
    // tell these apart check the array too.
    return items.isEmpty() ? nullptr : items.getFirst().get();
}

/** The graph may be gone when a delayed step runs. */
void callOnGraphLater (DspNetworkGraph& g, int delayMs, std::function<void (DspNetworkGraph&)> f)
{
    juce::Component::SafePointer<DspNetworkGraph> safeGraph (&g);
    auto call = [safeGraph, f]
    {
        if (auto* graph = safeGraph.getComponent())
            f (*graph);
    };

    // Even without a delay the call runs only after the current message is handled, never inside
    // this function.
    if (delayMs > 0)
        vezu::SafeAsyncCall::DelayedCall::start (delayMs, call);
    else
        juce::MessageManager::callAsync (call);
}

/** The bounds (graph coordinates) of the showing node boxes whose node is selected. */
juce::Rectangle<int> selectedGraphBoxArea (DspNetworkGraph& g)
{
    // The network must exist here, so callers check it first. Boxes at (0, 0, 100, 50) and (150,
    // 20, 50, 60) give (0, 0, 200, 80); with no selected box showing, the area stays empty.
    juce::Rectangle<int> area;
    bool first = true;
    juce::Array<NodeComponent*> boxes;
    GraphLookup::collectVisibleComponentsOfClass (boxes, &g);

    auto add = [&] (juce::Rectangle<int> r)
    {
        if (r.getWidth() <= 0 || r.getHeight() <= 0)
            return;

        area = first ? r : area.getUnion (r);
        first = false;
    };

    for (auto* c : boxes)
        if (g.getNetwork()->isSelected (c->getNode()))
            add (g.getLocalArea (c, c->getLocalBounds()));

    return area;
}

/** Adds the bounds (graph coordinates) of the visible macro knobs in edit mode under c. */
void addEditedMacroKnobAreas (DspNetworkGraph& g, juce::Component& c, juce::Rectangle<int>& area)
{
    // Extends the area in place. A hidden child is skipped together with everything below it.
    for (auto* child : c.getChildren())
    {
        if (!child->isVisible())
            continue;

        if (auto* knob = dynamic_cast<MacroParameterSlider*> (child); knob != nullptr && knob->isEditEnabled())
        {
            const auto r = g.getLocalArea (knob, knob->getLocalBounds());

            if (r.getWidth() > 0 && r.getHeight() > 0)
                area = area.isEmpty() ? r : area.getUnion (r);
        }

        addEditedMacroKnobAreas (g, *child, area);
    }
}

void repaintAndFocusGraph (DspNetworkGraph& g)
{
    g.repaint();

    // A component can take the keyboard focus only while it is showing.
    if (g.isShowing())
        g.grabKeyboardFocus();
}

} // namespace

juce::Array<juce::WeakReference<NodeBase>> Actions::getSelectionSnapshot (DspNetworkGraph& g)
{
    if (g.getNetwork() == nullptr)
        return {};

    // Returned as a copy of weak references, so callers may change the selection or delete nodes
    // while looping, but must check each item for null.
    return g.getNetwork()->getSelection().getItemArray();
}

vezu::ZoomableViewport* Actions::getViewport (DspNetworkGraph& g)
{
    return g.findParentComponentOfClass<vezu::ZoomableViewport>();
}

NodeComponent* Actions::findNodeComponent (DspNetworkGraph& g, NodeBase* node)
{
    if (node == nullptr)
        return nullptr;

    // Only visible boxes are searched, so a node without one, for example inside a folded
    // container, can yield null.
    juce::Array<NodeComponent*> boxes;
    GraphLookup::collectVisibleComponentsOfClass (boxes, &g);

    for (auto* c : boxes)
        if (c->getNode() == node)
            return c;

    return nullptr;
}

//==============================================================================
bool Actions::deselectAll (DspNetworkGraph& g)
{
    if (auto* n = g.getNetwork())
        n->getSelection().deselectAll();

    return true;
}

bool Actions::deleteSelection (DspNetworkGraph& g)
{
    auto* network = g.getNetwork();

    if (network == nullptr)
        return true;

    auto* um = graphActionUndoManager (g);

    for (auto& item : getSelectionSnapshot (g))
    {
        if (auto* n = item.get())
        {
            // This handle keeps the node's data alive during the removal, even if the node object
            // is deleted by it. A tree without a parent is already detached and is skipped.
            auto tree = n->getValueTree();

            if (auto parent = tree.getParent(); parent.isValid())
                parent.removeChild (parent.indexOf (tree), um);
        }
    }

    network->getSelection().deselectAll();
    return true;
}

bool Actions::duplicateSelection (DspNetworkGraph&)
{
    // Copies are made by dragging a node with Alt held.
    return true;
}

bool Actions::copySelection (DspNetworkGraph& g)
{
    auto* first = firstSnapshotNode (getSelectionSnapshot (g));

    if (first == nullptr)
        return false;

    // The system clipboard is left alone: only the creation popup reads node descriptions there.
    if (auto* c = findNodeComponent (g, first))
        c->handleNodeMenuCommand (exportAsSnippet);

    return true;
}

bool Actions::foldSelection (DspNetworkGraph& g)
{
    const auto items = getSelectionSnapshot (g);
    auto* first = firstSnapshotNode (items);

    if (items.isEmpty())
        return false;

    // The first node decides for all, so a mixed selection ends up uniform: if the first is folded
    // and the second open, both end up open.
    const auto folded = first != nullptr && (bool) first->getValueTree()[PropertyIds::Folded];

    for (auto& item : items)
        if (auto* n = item.get())
            n->getValueTree().setProperty (PropertyIds::Folded, !folded, graphActionUndoManager (g));

    return true;
}

bool Actions::toggleLock (DspNetworkGraph& g)
{
    const auto items = getSelectionSnapshot (g);

    if (items.isEmpty())
        return true;

    auto* first = firstSnapshotNode (items);
    const auto locked = first != nullptr && (bool) first->getValueTree()[PropertyIds::Locked];

    // Only containers are written, although the state to flip is read from the first selected node
    // of whatever kind.
    for (auto& item : items)
        if (auto* n = item.get(); dynamic_cast<NodeContainer*> (n) != nullptr)
            n->getValueTree().setProperty (PropertyIds::Locked, !locked, graphActionUndoManager (g));

    return true;
}

bool Actions::toggleBypass (DspNetworkGraph& g)
{
    // The first node's state decides for all, as in foldSelection().
    const auto items = getSelectionSnapshot (g);

    if (items.isEmpty())
        return false;

    // The node's own state: a bypass connection switches it without writing "Bypassed".
    auto* first = firstSnapshotNode (items);
    const auto bypassed = first != nullptr && first->isBypassed();

    // Through the tree, which the node follows: the header's power button and undo see it. The
    // node is set too, as the tree may hold that value already.
    for (auto& item : items)
    {
        if (auto* n = item.get())
        {
            n->setValueTreeProperty (PropertyIds::Bypassed, !bypassed);
            n->setBypassed (!bypassed);
        }
    }

    return true;
}

bool Actions::randomiseSelectionColours (DspNetworkGraph& g)
{
    // One random hue is shared by the whole selection. The colour is stored as a 64-bit integer
    // because an opaque ARGB value does not fit a signed 32-bit one.
    const auto h = juce::Random::getSystemRandom().nextFloat();
    const auto colour = juce::Colour (h, 0.5f, 0.7f, (juce::uint8) 255);

    for (auto& item : getSelectionSnapshot (g))
        if (auto* n = item.get())
            n->getValueTree().setProperty (PropertyIds::NodeColour, (juce::int64) colour.getARGB(),
                                           graphActionUndoManager (g));

    return true;
}

bool Actions::swapOrientation (DspNetworkGraph& g)
{
    for (auto& item : getSelectionSnapshot (g))
    {
        // Only the first serial node of the selection is turned; the break below ends the loop
        // after it.
        auto* n = dynamic_cast<SerialNode*> (item.get());

        if (n == nullptr)
            continue;

        // The orientation is not a plain property of the node but a child tree with its own ID and
        // Value.
        auto p = n->getPropertyTree().getChildWithProperty (PropertyIds::ID, PropertyIds::IsVertical.toString());

        if (p.isValid())
            p.setProperty (PropertyIds::Value, !(bool) p[PropertyIds::Value], graphActionUndoManager (g));

        // The zoom waits for the changed layout, and the node may be deleted in the meantime.
        // zoomToNode() ignores a null node.
        juce::WeakReference<NodeBase> target (n);
        callOnGraphLater (g, 0, [target] (DspNetworkGraph& graph) { zoomToNode (graph, target.get()); });
        break;
    }

    return true;
}

bool Actions::toggleComments (DspNetworkGraph& g)
{
    if (auto* network = g.getNetwork())
    {
        auto tree = network->getValueTree();
        // Passed without the undo manager, so this switch of the view is no undo step.
        tree.setProperty (PropertyIds::ShowComments, !(bool) tree[PropertyIds::ShowComments], nullptr);
        g.rebuildNodes();
    }

    return true;
}

bool Actions::toggleCableDisplay (DspNetworkGraph& g)
{
    g.showCables = !g.showCables;
    g.repaint();
    return true;
}

bool Actions::toggleSignalDisplay (DspNetworkGraph& g)
{
    GraphToolbarStates::setSignalDisplay (g, !GraphToolbarStates::isSignalOn (g));
    return true;
}

bool Actions::selectNodesWithError (DspNetworkGraph& g)
{
    GraphToolbarStates::selectNodesWithErrors (g);
    return true;
}

bool Actions::undoLastAction (DspNetworkGraph& g)
{
    auto* um = graphActionUndoManager (g);
    return um != nullptr && um->undo();
}

bool Actions::redoLastAction (DspNetworkGraph& g)
{
    auto* um = graphActionUndoManager (g);
    return um != nullptr && um->redo();
}

//==============================================================================
bool Actions::showParameterPopup (DspNetworkGraph& g)
{
    // Released to the tile only in the branch that shows it; otherwise it is deleted on return.
    auto popup = std::make_unique<ParameterPopup> (g.getNetwork());
    auto* tile = g.findParentComponentOfClass<vezu::FloatingTile>();
    auto* wrapper = g.findParentComponentOfClass<DspNetworkGraph::WrapperWithMenuBar>();
    juce::Component* anchor = wrapper != nullptr ? wrapper->getButton ("parameters") : nullptr;

    if (anchor == nullptr)
        anchor = &g;

    // The graph owns the flag, so the tile only clears it while the graph exists.
    if (tile != nullptr && tile->togglePopupButton (&g, &g.parameterPopupShown))
        tile->showPopupForComponent (popup.release(), anchor, { 12, 24 });

    return true;
}

bool Actions::showCreateNodePopup (DspNetworkGraph& g)
{
    // The place for the new node is found in two steps. A selected container that has a parent is
    // the target itself, with the position left open as -1; for another child node the target is
    // its parent, right behind the node, so a node at index 2 gives 3.
    auto* n = firstSnapshotNode (getSelectionSnapshot (g));
    NodeBase* target = nullptr;
    int index = -1;

    if (dynamic_cast<NodeContainer*> (n) != nullptr && n->getParentNode() != nullptr)
    {
        target = n;
    }
    else if (n != nullptr)
    {
        target = n->getParentNode();
        index = n->getValueTree().getParent().indexOf (n->getValueTree()) + 1;
    }

    juce::Array<ContainerComponent*> containers;
    GraphLookup::collectVisibleComponentsOfClass (containers, &g);

    // An insert position under the mouse overrules the selection.
    const auto mouseOverGraph = g.isMouseOver (true);

    for (auto* c : containers)
        if (mouseOverGraph && c->getHoverInsertPosition() != -1)
        {
            target = nullptr;
            index = -1;
            break;
        }

    auto* viewport = getViewport (g);

    for (auto* c : containers)
    {
        // With a target only its own container passes; without one, only a container that has an
        // insert position under the mouse.
        const auto hover = c->getHoverInsertPosition();

        if (c->getNode() != target && (target != nullptr || hover == -1))
            continue;

        if (index == -1)
            index = hover;

        // Built before the size check because its own size is needed for it. Up to 3 pixels of
        // overhang are accepted: a popup 400 wide needs a viewport of at least 397. If it does not
        // fit, it is deleted at the end of this pass.
        auto popup = std::make_unique<KeyboardPopup> (c->getNode(), index);
        popup->setDocumentationBaseAddress (vezu::DocumentationSettings::getBaseAddress());

        if (viewport == nullptr)
            continue;

        const auto area = viewport->getLocalArea (c, c->getInsertRuler (index));

        if (viewport->getWidth() + 3 >= popup->getWidth() && viewport->getHeight() + 3 >= popup->getHeight())
            viewport->showInOverlay (popup.release(), area);
    }

    return true;
}

bool Actions::showNodeProperties (DspNetworkGraph& g)
{
    // A selected node gets its own dialog through its box; only without one do the network's
    // properties open.
    if (auto* first = firstSnapshotNode (getSelectionSnapshot (g)))
    {
        if (auto* c = findNodeComponent (g, first))
            c->handleNodeMenuCommand (editProperties);

        return true;
    }

    if (g.getNetwork() == nullptr)
        return false;

    auto* network = g.getNetwork();
    auto editor = std::make_unique<PropertyEditor> (
        network->getRootNode(), false, network->getValueTree(),
        juce::Array<juce::Identifier>{ PropertyIds::ID, PropertyIds::FactoryPath }, false);
    editor->setName ("Edit Network Properties");

    showModalInViewport (&g, std::move (editor));

    return false;
}

juce::PopupMenu Actions::createWrapMenu (NodeBase* first)
{
    juce::PopupMenu m;
    // The item numbers go unchanged through sendWrapChoice() to handleNodeMenuCommand(), so they
    // must match the commands handled there. This item is enabled only when the first selected
    // node reports a wrap mode other than 0.
    m.addItem (8, "Wrap into DSP Network", first != nullptr && NodeComponent::getNetworkWrapMode (first) != 0, false);
    NodeComponent::addMenuSection (m, {},
                                   { { 9, "Wrap into chain" },
                                     { 12, "Wrap into frame processing container" },
                                     { 11, "Wrap into multichannel container" },
                                     { 10, "Wrap into split container" },
                                     { 13, "Wrap into fix32 container" },
                                     { 16, "Wrap into clone container" },
                                     { 14, "Wrap into midichain container" },
                                     { 15, "Wrap into nomidi container" },
                                     { 17, "Wrap into soft bypass container" },
                                     { 18, "Wrap into 4x oversample container" },
                                     { 7, "Replace local cable connections" } });
    return m;
}

bool Actions::showWrapMenu (DspNetworkGraph& g)
{
    // Static because the menu stays open after this function has returned and still uses the look.
    static vezu::PopupLookAndFeel menuLook;
    auto m = createWrapMenu (firstSnapshotNode (getSelectionSnapshot (g)));
    m.setLookAndFeel (&menuLook);

    // No modal loop: inside a plug-in host it can run the host's events in the middle of the
    // key handler and block the editor's window; the choice is applied when the menu closes.
    juce::Component::SafePointer<DspNetworkGraph> safeGraph (&g);
    m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&g),
                     [safeGraph] (int result)
                     {
                         if (auto* graph = safeGraph.getComponent())
                             sendWrapChoice (*graph, result);
                     });
    return true;
}

void Actions::sendWrapChoice (DspNetworkGraph& g, int result)
{
    auto* network = g.getNetwork();

    if (network == nullptr)
        return;

    // The command goes to one box only, the first selected one in component order, which need not
    // be the node selected first. A dismissed menu arrives as 0 and is passed on as well.
    juce::Array<NodeComponent*> boxes;
    GraphLookup::collectVisibleComponentsOfClass (boxes, &g);

    for (auto* c : boxes)
        if (network->isSelected (c->getNode()))
        {
            c->handleNodeMenuCommand (result);
            break;
        }
}

void Actions::ApplyNodeDataFromVar::operator() (const juce::var& value) const
{
    // Only the first node and the first array element take part: for [a, b], b is ignored.
    auto* first = nodes.isEmpty() ? nullptr : nodes.getFirst().get();

    // Only an object describes a node: anything else would come back as an empty tree and wipe it.
    if (first == nullptr || !value.isArray() || value.size() == 0 || value[0].getDynamicObject() == nullptr)
        return;

    const auto source = vezu::ValueTreeConverters::convertVarToValueTree (value[0], PropertyIds::Node);

    auto* network = first->getRootNetwork();
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;
    // Replaces all properties and children of the node, so whatever the source lacks is removed.
    first->getValueTree().copyPropertiesAndChildrenFrom (source, um);
}

//==============================================================================
bool Actions::isSelfOrAncestor (NodeBase* a, NodeBase* b)
{
    // True if b is a itself or encloses it, so the order of the arguments matters. Two null
    // pointers count as equal.
    if (a == b)
        return true;

    for (auto* p = a != nullptr ? a->getParentNode() : nullptr; p != nullptr; p = p->getParentNode())
        if (p == b)
            return true;

    return false;
}

namespace
{

bool stepGraphZoom (DspNetworkGraph& g, float factor)
{
    auto* viewport = Actions::getViewport (g);

    if (viewport == nullptr)
        return false;

    // The new factor is clamped to the viewport's range. From 1.0 a step in gives 1.1, or 1.05 if
    // that is the maximum; a further step changes nothing and returns false.
    const auto current = viewport->getZoomFactor();
    auto z = current * factor;
    z = z < vezu::ZoomableViewport::minZoom ? vezu::ZoomableViewport::minZoom
                                            : juce::jmin (z, viewport->getMaxZoomFactor());

    if (!(z < current || z > current))
        return false;

    viewport->applyZoom (z);
    return true;
}

void endGraphContentSwap (vezu::ZoomableViewport* viewport)
{
    // The zoom steps also run without a swap, for instance for big networks, so one is ended only
    // if it is in progress.
    if (viewport != nullptr && viewport->isSwappingContent())
        viewport->endContentSwap();
}

} // namespace

bool Actions::zoomIn (DspNetworkGraph& g)
{
    return stepGraphZoom (g, 1.1f);
}

bool Actions::zoomOut (DspNetworkGraph& g)
{
    // The exact inverse of zoomIn(), so one step in and one out lead back to the same factor
    // unless a limit cuts in.
    return stepGraphZoom (g, 1.0f / 1.1f);
}

bool Actions::resetZoom (DspNetworkGraph& g)
{
    // The swap has to begin before the nodes unfold; zoomToFitRoot() ends it after the delay.
    if (auto* viewport = getViewport (g))
        viewport->beginContentSwap (resetTransition);

    if (auto* network = g.getNetwork())
        for (auto& n : network->getListOfNodesWithType<NodeBase>())
            if (n != nullptr)
                n->getValueTree().setProperty (PropertyIds::Folded, false, graphActionUndoManager (g));

    callOnGraphLater (g, resetDelayMs, [] (DspNetworkGraph& graph) { zoomToFitRoot (graph); });
    return true;
}

void Actions::zoomToFitRoot (DspNetworkGraph& g)
{
    auto* viewport = getViewport (g);
    endGraphContentSwap (viewport);

    // The whole graph is the fallback when the root node's box is not shown.
    juce::Rectangle<int> area (0, 0, g.getWidth(), g.getHeight());

    if (g.isShowingRootNode())
        if (auto* root = g.getRootComponent())
            area = root->getBoundsInParent();

    // A margin of 20 on each side: a box of 400 x 300 at (10, 10) becomes 440 x 340 at (-10, -10).
    area = { area.getX() - 20, area.getY() - 20, juce::jmax (0, area.getWidth() + 40),
             juce::jmax (0, area.getHeight() + 40) };

    if (viewport != nullptr)
        viewport->fitToArea (area);

    repaintAndFocusGraph (g);
}

bool Actions::foldUnselectedNodes (DspNetworkGraph& g)
{
    auto* network = g.getNetwork();
    const auto items = getSelectionSnapshot (g);

    // With nothing selected there is nothing to focus on, so everything is unfolded and shown
    // instead.
    if (network == nullptr || items.isEmpty())
        return resetZoom (g);

    // If the view shows only a part inside the selected node, that node has no box there, so the
    // view moves up to it first.
    if (auto* first = firstSnapshotNode (items); first != nullptr)
        if (auto* shown = g.getCurrentRootNode();
            shown != nullptr && shown->getValueTree().isAChildOf (first->getValueTree()))
            g.setCurrentRootNode (first, true, true);

    // Counting stops as soon as the limit is exceeded, so numNodes never goes beyond foldNodeLimit
    // + 1 and a huge tree is not walked to its end.
    int numNodes = 0;
    std::function<void (const juce::ValueTree&)> count = [&] (const juce::ValueTree& t)
    {
        if (numNodes > foldNodeLimit)
            return;

        if (t.hasType (PropertyIds::Node))
            ++numNodes;

        for (const auto& c : t)
            count (c);
    };
    count (network->getValueTree());

    // A big network skips both the transition and the delay and zooms at once.
    const auto big = numNodes > foldNodeLimit;
    auto* viewport = getViewport (g);

    if (!big && viewport != nullptr)
        viewport->beginContentSwap (foldTransition);

    for (auto& o : network->getListOfNodesWithType<NodeBase>())
    {
        // The root node is left as it is, since folding it would hide the whole network.
        if (o == nullptr || o.get() == network->getRootNode())
            continue;

        // Nodes that enclose a selected node or lie inside one stay open. With B selected in root
        // > A > (B, C), A, B and the content of B are unfolded and C is folded.
        bool related = false;

        for (auto& s : items)
            related |= s != nullptr && (isSelfOrAncestor (s.get(), o.get()) || isSelfOrAncestor (o.get(), s.get()));

        o->getValueTree().setProperty (PropertyIds::Folded, !related, graphActionUndoManager (g));
    }

    if (big)
        zoomToSelection (g);
    else
        callOnGraphLater (g, foldDelayMs, [] (DspNetworkGraph& graph) { zoomToSelection (graph); });

    return true;
}

void Actions::zoomToSelection (DspNetworkGraph& g)
{
    // The swap is ended before the check for a network, so that it does not stay open when the
    // network is gone.
    auto* viewport = getViewport (g);
    endGraphContentSwap (viewport);

    if (g.getNetwork() == nullptr)
        return;

    // Folding changes the boxes' sizes on the next layout: lay them out before measuring.
    g.resizeNodes();
    auto area = selectedGraphBoxArea (g);

    // Knobs being wired up stay in view with the nodes they are dragged to.
    addEditedMacroKnobAreas (g, g, area);
    area = area.expanded (10);

    if (viewport != nullptr)
        viewport->fitToArea (area);

    repaintAndFocusGraph (g);
}

void Actions::zoomToNode (DspNetworkGraph& g, NodeBase* node)
{
    // Null for a null node or one without a visible box; the view then stays where it is.
    auto* c = findNodeComponent (g, node);
    auto* viewport = getViewport (g);

    if (c != nullptr && viewport != nullptr)
        viewport->fitToArea (g.getLocalArea (c, c->getLocalBounds()));
}

void Actions::selectAndShowNode (DspNetworkGraph& g, NodeBase* node)
{
    auto* network = g.getNetwork();

    if (network == nullptr || node == nullptr)
        return;

    // Unfolds the node and every node around it up to the network, as a single folded ancestor
    // would keep its box hidden.
    for (auto t = node->getValueTree(); t.isValid() && !t.hasType (PropertyIds::Network); t = t.getParent())
        if (t.hasType (PropertyIds::Node))
            t.setProperty (PropertyIds::Folded, false, graphActionUndoManager (g));

    network->getSelection().deselectAll();
    network->addToSelection (node, juce::ModifierKeys());

    // Unfolding changes the sizes, so the layout must be done before the area is measured.
    g.resizeNodes();
    auto area = selectedGraphBoxArea (g);
    // A margin of 310 on each side keeps the surroundings in view: a box of 200 x 100 at (500,
    // 400) gives 820 x 720 at (190, 90).
    area = { area.getX() - 310, area.getY() - 310, area.getWidth() + 620, area.getHeight() + 620 };

    if (auto* viewport = getViewport (g))
        viewport->fitToArea (area);

    repaintAndFocusGraph (g);
}

bool Actions::goToSelectedNode (DspNetworkGraph& g)
{
    auto* n = firstSnapshotNode (getSelectionSnapshot (g));

    if (n == nullptr)
        return true;

    // A node counts as hidden if it or any node around it is folded; only then is the whole chain
    // unfolded.
    bool hidden = false;

    for (auto* p = n; p != nullptr; p = p->getParentNode())
        hidden |= (bool) p->getValueTree()[PropertyIds::Folded];

    if (hidden)
        for (auto* p = n; p != nullptr; p = p->getParentNode())
            p->setValueTreeProperty (PropertyIds::Folded, false);

    selectAndShowNode (g, n);
    return true;
}

bool Actions::selectNeighbourNode (DspNetworkGraph& g, const juce::KeyPress& k)
{
    const auto items = getSelectionSnapshot (g);

    // A step needs one definite starting point, so no selection or several selected nodes are
    // refused.
    if (items.size() != 1 || items.getFirst() == nullptr)
        return false;

    auto* n = items.getFirst().get();
    auto* parent = n->getParentNode();
    auto* container = dynamic_cast<NodeContainer*> (parent);
    const auto index = container != nullptr ? container->getChildNodes().indexOf (n) : -1;
    const auto mods = k.getModifiers();
    // Only Up without Shift, Ctrl or Alt steps backwards. Every other key takes the forward path,
    // so the key must have been chosen before this call.
    const auto up =
        k.getKeyCode() == juce::KeyPress::upKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();

    auto show = [&g] (NodeBase* target)
    {
        selectAndShowNode (g, target);
        return true;
    };

    if (up)
    {
        if (container == nullptr)
            return false;

        // The first child steps out to its container.
        if (index <= 0)
            return show (parent);

        // Stepping back enters a previous container at its last child, one level deep. With A (A1,
        // A2) followed by B, Up leads from B to A2, then to A1 and then to A.
        auto* previous = container->getChildNodes()[index - 1].get();

        if (auto* pc = dynamic_cast<NodeContainer*> (previous); pc != nullptr && pc->getNumChildren() > 0)
            return show (pc->getChildNodes().getLast().get());

        return show (previous);
    }

    // Stepping forward enters a container at its first child, unless it or a node around it is
    // folded and the children are hidden.
    if (auto* own = dynamic_cast<NodeContainer*> (n); own != nullptr && own->getNumChildren() > 0)
    {
        bool folded = false;

        for (auto* p = n; p != nullptr; p = p->getParentNode())
            folded |= (bool) p->getValueTree()[PropertyIds::Folded];

        if (!folded)
            return show (own->getChildNodes().getFirst().get());
    }

    if (container == nullptr)
        return false;

    // Next comes the following sibling.
    if (index + 1 < container->getNumChildren())
        return show (container->getChildNodes()[index + 1].get());

    // After the last child the step goes to the sibling behind the parent, so with A (A1, A2)
    // followed by B, A2 leads to B. It looks up one level only. The parent is not null here, as
    // container is the same node.
    auto* grandParent = dynamic_cast<NodeContainer*> (parent->getParentNode());

    if (grandParent == nullptr)
        return false;

    const auto parentIndex = grandParent->getChildNodes().indexOf (parent);

    if (parentIndex + 1 < grandParent->getNumChildren())
        return show (grandParent->getChildNodes()[parentIndex + 1].get());

    return false;
}

//==============================================================================
juce::ValueTree Actions::getBookmarkTree (DspNetwork& network)
{
    // The list is created on first use, and that creation is an undo step of its own.
    return network.getValueTree().getOrCreateChildWithName (PropertyIds::Bookmarks, network.getUndoManager());
}

int Actions::addBookmark (DspNetwork& network)
{
    const auto name = ContainerComponent::askForName ("Bookmark", "Enter the name for the bookmark");
    return storeBookmark (network, name);
}

int Actions::storeBookmark (DspNetwork& network, const juce::String& name)
{
    // Returns the bookmark's index in the list, or -1 for an empty name, in which case nothing is
    // stored.
    if (name.isEmpty())
        return -1;

    auto* um = network.getUndoManager();
    auto bookmarks = getBookmarkTree (network);

    juce::StringArray ids;

    // The nodes are stored by ID, for example "a;b", so a bookmark does not keep them alive. An
    // empty selection stores an empty value.
    for (auto& item : network.getSelection().getItemArray())
        if (auto* n = item.get())
            ids.add (n->getId());

    const auto value = ids.joinIntoString (";");

    for (int i = 0; i < bookmarks.getNumChildren(); ++i)
    {
        auto b = bookmarks.getChild (i);

        // A name in use is overwritten rather than added twice, and keeps its place in the list.
        if (b[PropertyIds::ID].toString() == name)
        {
            b.setProperty (PropertyIds::Value, value, um);
            return i;
        }
    }

    juce::ValueTree b (PropertyIds::Bookmark);
    // The new tree is not part of the network yet, so there is nothing to undo.
    b.setProperty (PropertyIds::ID, name, nullptr);
    b.setProperty (PropertyIds::Value, value, nullptr);

    // Without the undo manager: an undo keeps a bookmark added to the existing list.
    bookmarks.appendChild (b, nullptr);
    return bookmarks.getNumChildren() - 1;
}

void Actions::selectBookmarkedNodes (DspNetworkGraph& g, const juce::StringArray& ids)
{
    auto* network = g.getNetwork();

    if (network == nullptr)
        return;

    auto& selection = network->getSelection();
    selection.deselectAll();

    for (const auto& id : ids)
    {
        // An ID without a matching node gives null and is skipped, so a bookmark still works after
        // some of its nodes are deleted.
        auto* n = dynamic_cast<NodeBase*> (network->get (id).getObject());

        // A node listed twice is selected once: added again as the only selection it would clear
        // it, so a bookmark naming a node twice would select nothing, or only the nodes after it.
        if (n != nullptr && !selection.isSelected (n))
            network->addToSelection (n, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    }

    // If none of the nodes was found the selection is empty, and this resets the zoom instead.
    foldUnselectedNodes (g);
}

juce::String Actions::createParameterListScript (DspNetwork& network)
{
    // The var below takes shared ownership, so the raw pointer is valid as long as object lives.
    auto* data = new juce::DynamicObject();
    juce::var object (data);

    for (auto& p : network.getParameterList())
        if (p != nullptr)
            data->setProperty (p->getParentNode()->getId() + "." + p->getId(), p->getValue());

    // The text has to define a variable called data, because evaluateParameterListScript() reads
    // the result from that name.
    return "// Set the properties of this object to the parameter values\nvar data = " +
           juce::JSON::toString (object, false, 15) + ";";
}

bool Actions::toggleParameterListMode (DspNetworkGraph& g)
{
    g.parameterListMode = !g.parameterListMode;
    auto* tile = g.findParentComponentOfClass<vezu::FloatingTile>();
    auto* root = tile != nullptr ? tile->getRootFloatingTile() : nullptr;

    // The flag was flipped above, so the editor opens on leaving the mode, not on entering it, and
    // only if no other popup is open. A root tile also proves that tile is not null.
    if (!g.parameterListMode && root != nullptr && root->getCurrentPopup() == nullptr && g.getNetwork() != nullptr)
    {
        auto* editor =
            new vezu::JSONEditor (createParameterListScript (*g.getNetwork()), new vezu::JavascriptTokeniser());
        editor->setParseFunction (evaluateParameterListScript);

        // Held weakly because the editor can still be open when the network is deleted; applying
        // the values then does nothing.
        juce::WeakReference<DspNetwork> network (g.getNetwork());
        editor->setCallback (
            [network] (const juce::var& value)
            {
                if (auto* n = network.get())
                    n->setParameterDataFromJSON (value);
            });
        editor->setEditable (true);
        editor->setName ("Edit Parameter List");
        editor->setSize (600, 400);

        auto* wrapper = g.findParentComponentOfClass<vezu::WrapperWithMenuBarBase>();
        // Item 3 exists only with at least four items; otherwise the popup gets no anchor.
        auto* anchor = wrapper != nullptr && wrapper->getNumToolbarItems() >= 4 ? wrapper->getToolbarItem (3) : nullptr;
        tile->showPopupForComponent (editor, anchor, {});
    }

    g.repaint();
    return true;
}

juce::Result Actions::evaluateParameterListScript (const juce::String& text, juce::var& value)
{
    // A new engine for each run, so no variable survives from an earlier one. The time limit ends
    // a script that loops forever.
    juce::JavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime::milliseconds (scriptTimeLimitMs);

    auto result = engine.execute (text);
    // Read even if the script failed, so callers must check the result before using the value.
    // Without a data variable it is an undefined var.
    value = engine.getRootObjectProperties().getWithDefault ("data", juce::var());
    return result;
}

} // namespace radedodade
