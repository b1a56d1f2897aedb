/*
 * Draws one node of the graph as a box and turns mouse, key and drop gestures on its header into
 * changes of the node's value tree, the network's selection or the graph's drag state. State flows
 * back through listeners: tree changes update the icons, tooltip and colours, while selection and
 * error messages arrive from the network. The box can outlive its node, so methods look the node
 * up and test it before use. Deleting the node's tree or finishing a drag can destroy the box, so
 * such calls come last in their handlers.
 */
#include "ui/radedodade/NodeComponent.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "radedodade/containers/EventContainers.h"
#include "radedodade/containers/SoftBypassNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/look/PixelAlignedDrawer.h"
#include "ui/markdown/MarkdownRenderer.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/DynamicCableEditor.h"
#include "ui/radedodade/PropertyEditor.h"
#include "ui/widgets/ZoomableViewport.h"

namespace radedodade
{

namespace
{

constexpr int headerHeight = 24;
// Distance in pixels that the mouse must move before a press counts as a drag: 25 is still a
// click, 26 starts dragging.
constexpr int dragThreshold = 26;

// The error codes for which the header offers its fix button; other errors are shown as a message
// without one.
bool isFixableCode (int code)
{
    return code == Error::NoMatchingParent || code == Error::CompilationRequired || code == Error::CompilationForbidden;
}

} // namespace

//==============================================================================
NodeComponent::Header::Header (NodeComponent& p)
    : powerButton ("on", this, factory, "on"), closeButton ("close", this, factory),
      parameterButton ("parameter", this, factory), parent (p)
{
    // Runs while the owning box is still under construction. It reads parent.node and
    // parent.dataReference, so both members have to be initialised before the header. For a null
    // node the tree is invalid and its properties read as void, which converts to false.
    auto* n = parent.node.get();
    auto tree = parent.dataReference;

    addAndMakeVisible (powerButton);
    addAndMakeVisible (closeButton);
    // These two start hidden: the parameter button is shown further down for unlocked containers,
    // the fix button by updateAutoFixButton when a matching error arrives.
    addChildComponent (parameterButton);
    addChildComponent (autoFixButton);

    setWantsKeyboardFocus (true);
    setRepaintsOnMouseActivity (true);
    powerButton.enableToggleMode();
    parameterButton.enableToggleMode();

    // The tooltip follows "Name" and "ID": the graph keeps its boxes over a rename (the header's
    // own one too), and a tooltip set once would name the node by its old name and id.
    tooltipListener.setCallback (tree, { PropertyIds::Name, PropertyIds::ID },
                                 vezu::valuetree::DeliveryMode::Synchronous,
                                 [this] (const juce::Identifier&, const juce::var&) { updateTooltip(); });
    tooltipListener.keepLastValuePerProperty (true);
    updateTooltip();

    colourListener.setCallback (tree, { PropertyIds::NodeColour }, vezu::valuetree::DeliveryMode::Synchronous,
                                [this] (const juce::Identifier&, const juce::var& v)
                                {
                                    nodeColour = getColourFromVar (v);
                                    repaint();
                                });

    // The button shows the inverse of the property: lit means not bypassed. As this listener
    // delivers asynchronously, the icon is also set directly below, so that it is right from the
    // start.
    bypassListener.setCallback (tree, { PropertyIds::Bypassed }, vezu::valuetree::DeliveryMode::Asynchronous,
                                [this] (const juce::Identifier&, const juce::var& v)
                                {
                                    powerButton.setToggleStateAndUpdateIcon (!(bool) v, true);
                                    repaint();
                                });
    powerButton.setToggleStateAndUpdateIcon (!(bool) tree[PropertyIds::Bypassed], true);

    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
    {
        // A node's bypass source can appear or vanish with a change to nodes, connections or
        // modulation targets anywhere in the network. The callback therefore ignores which tree
        // changed and asks the node again.
        const juce::Identifier types[] = { PropertyIds::Nodes, PropertyIds::Connections,
                                           PropertyIds::ModulationTargets };

        for (int i = 0; i < 3; ++i)
        {
            networkListeners[i].setTypeToWatch (types[i]);
            networkListeners[i].setCallback (network->getValueTree(), vezu::valuetree::DeliveryMode::Asynchronous,
                                             [this] (juce::ValueTree, bool) { updatePowerButtonForBypassSource(); });
        }

        // The graph's bypass cables read the source the node keeps.
        n->getDynamicBypassSource (true);
    }

    if (auto* c = dynamic_cast<NodeContainer*> (n); c != nullptr && !c->isLockedContainer())
    {
        parameterButton.setVisible (true);
        parameterButtonListener.setCallback (tree, { PropertyIds::ShowParameters },
                                             vezu::valuetree::DeliveryMode::Asynchronous,
                                             [this] (const juce::Identifier&, const juce::var& v)
                                             { parameterButton.setToggleStateAndUpdateIcon ((bool) v); });
        parameterButton.setToggleStateAndUpdateIcon ((bool) tree[PropertyIds::ShowParameters], true);
    }

    // Node and network are looked up at the time of the click, since either may have gone since
    // the header was built.
    autoFixButton.onClick = [this]
    {
        if (auto* nd = parent.node.get())
            if (auto* network = nd->getRootNetwork())
                network->getExceptionHandler().fixErrors (nd);
    };
}

NodeComponent::Header::~Header() = default;

// A node whose bypass state is driven by a source hides its power button, as a manual switch would
// compete with that source. The graph is repainted because it draws the bypass cables.
void NodeComponent::Header::updatePowerButtonForBypassSource()
{
    // The shown root never gets one back (it can't be bypassed).
    if (auto* nd = parent.node.get())
        powerButton.setVisible (nd->getDynamicBypassSource (true).isEmpty() && !parent.isGraphRoot());

    if (auto* g = parent.findGraph())
        g->repaint();
}

// Name "Gain", ID "gain1" and path "core.gain" give "Gain, ID: gain1, Type: core.gain". The ID
// part is left out when it equals the name.
void NodeComponent::Header::updateTooltip()
{
    auto tree = parent.dataReference;
    const auto name = tree[PropertyIds::Name].toString();
    const auto id = tree[PropertyIds::ID].toString();
    auto t = name;

    if (id != name)
        t << ", ID: " << id;

    t << ", Type: " << tree[PropertyIds::FactoryPath].toString();
    setTooltip (t);
}

void NodeComponent::Header::updateAutoFixButton (NodeBase* n, Error e)
{
    // Any notification decides, one for another node (or a removal) included.
    const auto shouldShow = n != nullptr && n == parent.node.get() && isFixableCode (e.code);

    // The fix button takes up to 70 pixels on the left and pushes the others aside, so a change of
    // its visibility needs a new layout.
    if (shouldShow != autoFixButton.isVisible())
    {
        autoFixButton.setVisible (shouldShow);
        resized();
    }

    repaint();
}

void NodeComponent::Header::buttonClicked (juce::Button* b)
{
    auto* n = parent.node.get();

    if (n == nullptr)
        return;

    if (b == &powerButton)
    {
        // The toggle state is the new "on" state, so Bypassed gets its inverse.
        n->setValueTreeProperty (PropertyIds::Bypassed, !powerButton.getToggleState());
    }
    else if (b == &parameterButton)
    {
        // Passing no undo manager keeps showing or hiding the parameters out of the undo history,
        // unlike the removal of a node below.
        parent.dataReference.setProperty (PropertyIds::ShowParameters, parameterButton.getToggleState(), nullptr);
    }
    else if (b == &closeButton)
    {
        // The network is fetched and the node deselected while the node is still in its tree, so
        // that the selection doesn't keep a removed node.
        auto* network = n->getRootNetwork();

        if (network != nullptr)
            network->deselect (n);

        auto tree = parent.dataReference;
        auto p = tree.getParent();

        // The node component goes with its tree: nothing of this header is touched afterwards.
        if (p.isValid())
            p.removeChild (tree, network != nullptr ? network->getUndoManager() : nullptr);
    }
}

// Each button gets a square as wide as the header is high, reduced by 3: a height of 24 gives
// icons of 18 x 18. The parameter button's square is reserved even while the button is hidden.
void NodeComponent::Header::resized()
{
    auto area = getLocalBounds();
    const auto h = getHeight();

    if (autoFixButton.isVisible())
        autoFixButton.setBounds (area.removeFromLeft (juce::jmin (70, area.getWidth())).reduced (3));

    powerButton.setBounds (area.removeFromLeft (h).reduced (3));
    parameterButton.setBounds (area.removeFromLeft (h).reduced (3));
    closeButton.setBounds (area.removeFromRight (h).reduced (3));

    // Whether this is the root depends on the graph found through the parent components. The
    // constructor can't ask yet, because the box has no parent then, so it is decided on layout.
    const auto isRoot = parent.isGraphRoot();
    powerButton.setVisible (!isRoot);
    closeButton.setVisible (!isRoot);
}

juce::String NodeComponent::Header::getTitle() const
{
    auto* n = parent.node.get();

    if (n == nullptr)
        return {};

    auto t = n->getName();

    if (n->isPolyphonic())
        t << " [poly]";

    // The name, the poly mark and the load, no sample delay: the header's own description gives
    // the title so; the node base's description (and the graph editor's summary it cites) adds a
    // "1 sample" / "N samples" label, but what the header shows is the graph editor's to say.

    if (auto* g = parent.findGraph(); g != nullptr && g->isProfiling())
        t << n->getProcessingTimeText();

    return t;
}

// A fully transparent colour stands for "none set" and is reported as white, the value that
// getHeaderColour compares against.
juce::Colour NodeComponent::Header::getNodeColourOrWhite() const
{
    return nodeColour.getAlpha() != 0 ? nodeColour : juce::Colours::white;
}

void NodeComponent::Header::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (parent.getHeaderColour());
    g.setColour (juce::Colour (0x2B000000));
    g.fillRect (1, 1, w - 2, h - 1);

    g.setFont (vezu::EmbeddedTypefaces::getUIFont (true, 14.0f));

    // Widths taken at the two ends: one square on the left, or two with the parameter button, and
    // one on the right for the close button. Each icon drawn below adds another square on the
    // right.
    auto left = h + (parameterButton.isVisible() ? h : 0);
    auto right = h;

    auto* n = parent.node.get();

    if (n != nullptr && n->isInsideCloneNode())
    {
        auto p = factory.createPath ("clone");
        auto r = juce::Rectangle<int> (w - right - h, 0, h, h).reduced (5).toFloat();
        p.scaleToFit (r.getX(), r.getY(), r.getWidth(), r.getHeight(), true);
        g.setColour (juce::Colours::white.withAlpha (n->isBypassed() ? 0.05f : 0.2f));
        g.fillPath (p);
        right += h;
    }

    if (n != nullptr && n->isProcessingVezuEvent())
    {
        auto p = factory.createPath ("midichain");
        auto r = juce::Rectangle<int> (w - right - h, 0, h, h).reduced (4).toFloat();
        p.scaleToFit (r.getX(), r.getY(), r.getWidth(), r.getHeight(), true);
        // The event icon is bright when events reach this node and faint when the node could
        // process them but its parents supply none.
        g.setColour (juce::Colours::white.withAlpha (receivesMidi (n) ? 0.5f : 0.1f));
        g.fillPath (p);
        right += h;
    }

    if (dropHighlight)
    {
        g.setColour (juce::Colour (0xFF90FFB1));
        g.drawRect (powerButton.getBounds().expanded (3), 1);
    }

    if (renameEditor == nullptr)
    {
        // The larger margin is used on both sides, which keeps the title centred in the header. At
        // height 24 with the parameter button and both icons, left is 48 and right is 72, so a
        // header of 200 leaves 56 pixels for the title. While the rename editor is open, it covers
        // this area and no title is drawn.
        const auto m = juce::jmax (left, right);
        g.setColour (juce::Colours::white.withAlpha (n != nullptr && n->isBypassed() ? 0.5f : 1.0f));
        g.drawText (getTitle(), juce::Rectangle<int> (m, 0, juce::jmax (0, w - 2 * m), h), juce::Justification::centred,
                    true);
    }
}

// The right button opens the properties on press. The drag and release handlers ignore that
// button, so this neither moves nor selects the node.
void NodeComponent::Header::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        parent.handleNodeMenuCommand (6);
}

void NodeComponent::handleNodeMenuCommand (int command)
{
    // Command 6 opens the node's property editor: ignored, the "Show node properties [P]" button,
    // the P key and a right click on a header would do nothing while a node is selected.
    constexpr int editPropertiesCommand = 6;
    // Checked before the editor is built: it needs the node's tree for its content and a viewport
    // to be shown in.
    if (command != editPropertiesCommand || findParentComponentOfClass<vezu::ZoomableViewport>() == nullptr ||
        node == nullptr)
        return;

    auto editor = std::make_unique<PropertyEditor> (
        node.get(), false, node->getValueTree(),
        juce::Array<juce::Identifier>{ PropertyIds::ID, PropertyIds::FactoryPath, PropertyIds::Bypassed }, true);
    editor->setName ("Edit Properties");
    showModalInViewport (this, std::move (editor));
}

// Gives the graph the chance to scroll before the callers look at the mouse button, so it also
// runs for right-button gestures. Returns null when the header isn't inside a graph.
DspNetworkGraph* NodeComponent::Header::scrollGraphForDrag (const juce::MouseEvent& e, bool isMouseUp) const
{
    auto* graph = parent.findGraph();

    if (graph != nullptr)
        DspNetworkGraph::checkDragScroll (e, isMouseUp);

    return graph;
}

// Runs in two stages. Up to the threshold nothing moves, and the shown root is never picked up.
// Once the graph has accepted the drag, each event moves the box, repaints its parent and reports
// the position in graph coordinates along with the Alt state, which selects copying instead of
// moving.
void NodeComponent::Header::mouseDrag (const juce::MouseEvent& e)
{
    auto* graph = scrollGraphForDrag (e, false);

    if (e.mods.isRightButtonDown())
        return;

    if (!dragging)
    {
        if (parent.isGraphRoot() || juce::roundToInt (e.getDistanceFromDragStart()) < dragThreshold)
            return;

        dragging = true;

        if (graph != nullptr && graph->startNodeDrag (&parent))
            dragger.startDraggingComponent (&parent, e.getEventRelativeTo (&parent));
        else
            return;
    }

    if (graph == nullptr)
        return;

    dragger.dragComponent (&parent, e.getEventRelativeTo (&parent), nullptr);

    if (auto* p = parent.getParentComponent())
        p->repaint();

    // Compares Alt with the state the graph still holds from the previous event. This has to
    // happen before updateDragging passes on the new state, or a change would go unnoticed.
    if (e.mods.isAltDown() != parent.isDraggedAsCopy())
        repaint();

    graph->updateDragging (e.getEventRelativeTo (graph).getPosition(), e.mods.isAltDown());
}

// Ends either a drag or a click. A press that stayed below the threshold reaches the end and
// changes the selection, with the modifier keys deciding how.
void NodeComponent::Header::mouseUp (const juce::MouseEvent& e)
{
    auto* graph = scrollGraphForDrag (e, true);

    if (e.mods.isRightButtonDown())
        return;

    if (dragging)
    {
        // The graph replaces every node component here, this header included.
        if (graph != nullptr)
            graph->finishNodeDrag();
        else
            dragging = false;

        return;
    }

    if (auto* n = parent.node.get())
        if (auto* network = n->getRootNetwork())
            network->addToSelection (n, e.mods);
}

// A double click folds or unfolds the box as an undoable step, except around the power button,
// where it removes the bypass connection. A power button hidden by a bypass source keeps its
// bounds but lets the mouse through, so the header receives the double click there.
void NodeComponent::Header::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* n = parent.node.get();

    if (n == nullptr)
        return;

    auto* network = n->getRootNetwork();
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;

    if (!powerButton.getBounds().expanded (2).contains (e.getPosition()))
    {
        parent.dataReference.setProperty (PropertyIds::Folded, !(bool) parent.dataReference[PropertyIds::Folded], um);

        if (auto* p = parent.getParentComponent())
            p->repaint();
    }
    else
    {
        n->connectToBypass ({});

        if (auto* g = parent.findGraph())
            g->repaint();
    }
}

// The header can hold the keyboard focus itself, so it passes keys to the box, which handles F2
// for renaming.
bool NodeComponent::Header::keyPressed (const juce::KeyPress& k)
{
    return parent.keyPressed (k);
}

// Accepts drops for soft bypass nodes, and refuses drags that come from a dynamic cable editor.
bool NodeComponent::Header::isInterestedInDragSource (const SourceDetails& details)
{
    return dynamic_cast<SoftBypassNode*> (parent.node.get()) != nullptr &&
           dynamic_cast<cable::dynamic::editor*> (details.sourceComponent.get()) == nullptr;
}

void NodeComponent::Header::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void NodeComponent::Header::itemDragMove (const SourceDetails& details)
{
    // This flag is both the highlight and the drop condition: itemDropped connects only if the
    // last move was over the power button.
    dropHighlight = powerButton.getBounds().contains (details.localPosition);
    repaint();
}

void NodeComponent::Header::itemDragExit (const SourceDetails&)
{
    dropHighlight = false;
    repaint();
}

void NodeComponent::Header::itemDropped (const SourceDetails& details)
{
    // A drop elsewhere on the header is ignored. The drag description names the source that will
    // control the bypass state.
    if (dropHighlight)
        if (auto* n = parent.node.get())
            n->connectToBypass (details.description);

    dropHighlight = false;
    repaint();
}

void NodeComponent::Header::showRenameEditor (bool shouldShow)
{
    // Does nothing if the editor is already in the requested state, so a second F2 keeps the text
    // typed so far.
    if (shouldShow == (renameEditor != nullptr))
        return;

    if (!shouldShow)
    {
        renameEditor = nullptr;
        repaint();
        return;
    }

    renameEditor = std::make_unique<juce::TextEditor>();
    addAndMakeVisible (*renameEditor);
    renameEditor->setBounds (getLocalBounds());
    renameEditor->setJustification (juce::Justification::centred);

    // The focus is taken 100 ms later, when the editor may already be closed or hidden; the safe
    // pointer and the isShowing test cover both.
    juce::Component::SafePointer<juce::TextEditor> safeEditor (renameEditor.get());

    juce::Timer::callAfterDelay (100,
                                 [safeEditor]
                                 {
                                     if (auto* ed = safeEditor.getComponent(); ed != nullptr && ed->isShowing())
                                         ed->grabKeyboardFocus();
                                 });

    if (auto* n = parent.node.get())
        renameEditor->setText (n->getName(), juce::dontSendNotification);

    // The commit deletes the editor, so it runs after the editor's own handler has returned;
    // the header may be gone by then (a rebuild of the graph).
    juce::Component::SafePointer<Header> safeThis (this);
    auto post = [safeThis]
    {
        juce::MessageManager::callAsync (
            [safeThis]
            {
                if (auto* h = safeThis.getComponent())
                    h->commitRename();
            });
    };

    // Return, Escape and losing the focus all commit the text.
    renameEditor->onReturnKey = post;
    renameEditor->onEscapeKey = post;
    renameEditor->onFocusLost = post;

    vezu::GlobalVezuLookAndFeel::applyTextEditorStyle (*renameEditor);
    repaint();
}

void NodeComponent::Header::commitRename()
{
    // Several commits can be queued for one edit, for instance by Return and then by the focus
    // leaving the editor. The first one deletes the editor and later ones stop here.
    if (renameEditor == nullptr)
        return;

    // The text has to be copied before the editor is deleted. The editor goes before the name is
    // written, so listeners that react to the new name find the header in its normal state.
    const auto text = renameEditor->getText();
    auto* n = parent.node.get();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;

    renameEditor = nullptr;
    repaint();

    parent.dataReference.setProperty (PropertyIds::Name, text,
                                      network != nullptr ? network->getUndoManager() : nullptr);

    if (auto* g = parent.findGraph())
        g->resizeNodes();
}

//==============================================================================
NodeComponent::NodeComponent (NodeBase* n)
    : dataReference (n != nullptr ? n->getValueTree() : juce::ValueTree()), node (n), header (*this)
{
    setName (dataReference[PropertyIds::ID].toString());
    addAndMakeVisible (header);
    setOpaque (false);

    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
    {
        network->addSelectionListener (this);
        // Sets the starting value that selectionChanged compares with; a box created for an
        // already selected node would otherwise begin with the wrong state.
        selected = network->isSelected (n);

        network->getExceptionHandler().addErrorListener (this,
                                                         [] (NodeComponent& c, NodeBase* nd, Error e)
                                                         {
                                                             // Errors of other nodes are passed on as well,
                                                             // because the header hides its fix button on them.
                                                             // The box itself is repainted for its own node
                                                             // alone.
                                                             c.header.updateAutoFixButton (nd, e);

                                                             if (nd == c.node.get())
                                                                 c.repaint();
                                                         });
    }

    treeListener.setCallback (dataReference, { PropertyIds::ID, PropertyIds::NodeColour },
                              vezu::valuetree::DeliveryMode::Asynchronous,
                              [this] (const juce::Identifier& id, const juce::var&)
                              {
                                  if (id == PropertyIds::NodeColour)
                                      if (auto* g = findGraph())
                                          g->repaint();

                                  repaint();
                              });
}

// The node is the way to the network, so the listeners are removed before the reference is
// cleared. If the node has already gone, there is nothing to reach and this step is skipped.
NodeComponent::~NodeComponent()
{
    if (auto* n = node.get())
    {
        if (auto* network = n->getRootNetwork())
        {
            network->removeSelectionListener (this);
            network->getExceptionHandler().errorBroadcaster.removeListener (this);
        }
    }

    node = nullptr;
    // Turns the weak references to this box into null before the rest of it is destroyed.
    masterReference.clear();
}

juce::String NodeComponent::getErrorMessage() const
{
    if (auto* n = node.get())
        if (auto* network = n->getRootNetwork())
            return network->getExceptionHandler().getErrorMessageForNode (n);

    return {};
}

void NodeComponent::setColourOverride (juce::Colour c)
{
    colourOverride = c;
    repaint();
}

// The first match wins: the network's root shows its own colour or grey, even with an error; then
// come red for an error, the override, the node's colour, and last a grey that is translucent
// during a drag. A node with both a blue override and an error is therefore red.
juce::Colour NodeComponent::getHeaderColour() const
{
    auto* n = node.get();

    if (n != nullptr)
    {
        auto* network = n->getRootNetwork();

        if (network != nullptr && network->getRootNode() == n)
            return n->getColour().getAlpha() != 0 ? n->getColour() : juce::Colour (0xFF555555);

        if (getErrorMessage().isNotEmpty())
            return juce::Colour (0xFFFF0000);
    }

    if (colourOverride.getAlpha() != 0)
        return colourOverride;

    // Looks at the colour cached in the header as well as at the tree. The result is read from the
    // tree, and a fully transparent value falls through to the default grey.
    if (header.getNodeColourOrWhite() != juce::Colours::white || (int) dataReference[PropertyIds::NodeColour] != 0)
    {
        const auto c = getColourFromVar (dataReference[PropertyIds::NodeColour]);

        if (c.getAlpha() != 0)
            return c;
    }

    return header.isDragging() ? juce::Colour (0x88444444) : juce::Colour (0xFF555555);
}

void NodeComponent::paint (juce::Graphics& g)
{
    const auto h = header.getHeight();
    const auto body = juce::Rectangle<int> (0, h, getWidth(), getHeight() - h);

    g.fillAll (juce::Colour (0xFF353535));

    // The shadow below the header is at most 15 pixels high: a body of 100 gets 15, one of 8 gets
    // 8, and a box reduced to its header gets none.
    const auto shadow = juce::jmin (15, body.getHeight());

    if (shadow > 0)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.15f), 0.0f, (float) body.getY(),
                                                 juce::Colours::transparentBlack, 0.0f, (float) (body.getY() + shadow),
                                                 false));
        g.fillRect (body.withHeight (shadow));
    }

    g.setColour (getHeaderColour());
    g.drawRect (getLocalBounds(), 1);

    g.setColour (juce::Colour (0x69181818));
    g.drawRect (juce::Rectangle<int> (2, h + 1, getWidth() - 4, body.getHeight() - 3), 1);
}

// Draws what must stay visible above the header and other child components: the selection frame,
// the copy mark during an Alt drag, and the error text over a tinted body.
void NodeComponent::paintOverChildren (juce::Graphics& g)
{
    auto* n = node.get();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;

    if (network != nullptr && network->isSelected (n))
    {
        g.setColour (juce::Colour (0xFF90FFB1));
        vezu::PixelAlignedDrawer (g, this).drawRect (getLocalBounds().toFloat());
    }

    if (isDraggedAsCopy())
    {
        auto p = header.factory.createPath ("newnode");
        auto r = getLocalBounds().withSizeKeepingCentre (32, 32).toFloat();
        p.scaleToFit (r.getX(), r.getY(), r.getWidth(), r.getHeight(), true);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
        g.fillPath (p);
    }

    const auto message = getErrorMessage();

    if (message.isNotEmpty())
    {
        const auto h = header.getHeight();
        const auto c = juce::Colour (0xAA683333);
        auto body = juce::Rectangle<int> (0, h, getWidth(), getHeight() - h);

        g.setColour (c);
        g.drawRect (getLocalBounds().reduced (1), 1);
        g.fillRect (body.reduced (1));

        vezu::MarkdownRenderer r (message);
        // The font size is set before parsing, and the height is requested before drawing so that
        // the text is laid out for the box's width. The jmax calls keep the sizes at zero or above
        // in very small boxes.
        auto style = r.getStyleData();
        style.fontSize = 13.0f;
        r.setStyleData (style);
        r.parse();
        r.getHeightForWidth ((float) juce::jmax (0, getWidth() - 20));
        r.draw (
            g, juce::Rectangle<int> (20, h + 20, juce::jmax (0, getWidth() - 40), juce::jmax (0, body.getHeight() - 40))
                   .toFloat());
    }
}

void NodeComponent::resized()
{
    // A box lower than 24 pixels gives the header its whole height.
    header.setBounds (0, 0, getWidth(), juce::jmin (getHeight(), headerHeight));
}

bool NodeComponent::keyPressed (const juce::KeyPress& k)
{
    if (k.getKeyCode() == juce::KeyPress::F2Key && !k.getModifiers().isAnyModifierKeyDown())
    {
        header.showRenameEditor (true);
        return true;
    }

    // Returning false lets the parent components try other keys.
    return false;
}

void NodeComponent::selectionChanged (const juce::Array<juce::WeakReference<NodeBase>>& selection)
{
    // The selection is searched for this box's node, and the result is compared with the stored
    // flag. When one node out of fifty is selected, the boxes whose state stays the same are not
    // repainted.
    bool nowSelected = false;

    for (auto& s : selection)
        nowSelected |= (s.get() == node.get());

    if (nowSelected != selected)
    {
        selected = nowSelected;
        repaint();
    }
}

// Shared by the node menu and the action popup. An empty header adds the items without a section
// title, and each item's command becomes the menu result.
void NodeComponent::addMenuSection (juce::PopupMenu& m, const juce::String& header,
                                    std::initializer_list<MenuItem> items, bool enabled)
{
    if (header.isNotEmpty())
        m.addSectionHeader (header);

    for (const auto& item : items)
        m.addItem (item.command, item.text, enabled, false);
}

// The numbers match those of the action popup's menus, for example 9 for a chain and 18 for
// oversampling, so one command handler can serve both.
void NodeComponent::fillNodeMenu (juce::PopupMenu& m)
{
    addMenuSection (m, {}, { { 3, "Export as snippet" }, { 4, "Export as template" }, { 6, "Edit Properties" } });
    addMenuSection (m, "Wrap into container",
                    { { 9, "Chain" }, { 10, "Split" }, { 11, "Multi" }, { 12, "Frame" }, { 18, "Oversample(4x)" } });
    addMenuSection (m, "Surround with nodes", { { 19, "send / receive" }, { 20, "ms_encode / ms_decode" } });
}

// Inside a graph, the root is the node currently shown as root, which may be a container deep in
// the network. Outside a graph, the root node of the network counts instead.
bool NodeComponent::isGraphRoot() const
{
    auto* n = node.get();

    if (n == nullptr)
        return false;

    if (auto* g = findGraph())
        return g->getCurrentRootNode() == n;

    auto* network = n->getRootNetwork();
    return network != nullptr && network->getRootNode() == n;
}

bool NodeComponent::isDraggedAsCopy() const
{
    if (auto* g = findGraph())
        return g->getDraggedComponent() == this && g->isCopyDrag();

    return false;
}

DspNetworkGraph* NodeComponent::findGraph() const
{
    return findParentComponentOfClass<DspNetworkGraph>();
}

// The factory path "container.chain" becomes "radedodade/list/container/chain/". Without a node
// the link is empty, and getLink then returns an empty link object.
juce::String NodeComponent::getDocumentationLink() const
{
    if (node == nullptr)
        return {};

    return "radedodade/list/" + dataReference[PropertyIds::FactoryPath].toString().replaceCharacter ('.', '/') + "/";
}

vezu::MarkdownLink NodeComponent::getLink() const
{
    const auto link = getDocumentationLink();
    return link.isNotEmpty() ? vezu::MarkdownLink::createWithoutRoot (link) : vezu::MarkdownLink();
}

// Gives 1 for the exact path "container.chain" and 2 for paths that contain "diza" or start with
// "expr". Other nodes also get 2 if they are registered with the optional property and their mode
// is "Custom"; everything else, a null node included, gives 0.
int NodeComponent::getNetworkWrapMode (NodeBase* n)
{
    if (n == nullptr)
        return 0;

    const auto path = n->getValueTree()[PropertyIds::FactoryPath].toString();

    if (path == "container.chain")
        return 1;

    if (path.contains ("diza") || path.startsWith ("expr"))
        return 2;

    if (NodePropertyRegistry::nodeHasProperty (n->getPath().id, PropertyIds::IsOptionalDizaNode) &&
        n->getNodeProperty (PropertyIds::Mode).toString() == "Custom")
        return 2;

    return 0;
}

// Walks up the parents, starting with true in a polyphonic network. A MIDI chain above the node
// turns the answer to true, but a no-MIDI container at any level above ends the search with false.
// A node in a MIDI chain that sits inside a no-MIDI container therefore receives nothing. The node
// itself is not considered.
bool NodeComponent::receivesMidi (NodeBase* n)
{
    if (n == nullptr)
        return false;

    auto* network = n->getRootNetwork();
    bool midi = network != nullptr && network->isPolyphonic();

    for (auto* p = n->getParentNode(); p != nullptr; p = p->getParentNode())
    {
        if (dynamic_cast<NoMidiChainNode*> (p) != nullptr)
            return false;

        midi |= dynamic_cast<MidiChainNode*> (p) != nullptr;
    }

    return midi;
}

//==============================================================================
DeactivatedComponent::DeactivatedComponent (NodeBase* n) : NodeComponent (n)
{
    // Disabling the header disables its buttons too, since child components inherit the state.
    header.setEnabled (false);
    // An opaque component has to cover its whole area, which this class's paint does by filling it
    // first; the base class sets the flag to false.
    setOpaque (true);
}

// Returns false without a viewport above the anchor or without content; the content is then
// deleted with the unique_ptr.
bool showModalInViewport (juce::Component* anchor, std::unique_ptr<juce::Component> content)
{
    auto* viewport = anchor != nullptr ? anchor->findParentComponentOfClass<vezu::ZoomableViewport>() : nullptr;

    if (viewport == nullptr || content == nullptr)
        return false;

    // release() hands the component over as a raw pointer, so this function no longer owns it. The
    // anchor's bounds are converted to the viewport's coordinates, as the overlay belongs to the
    // viewport and not to the anchor.
    viewport->showInOverlay (content.release(), viewport->getLocalArea (anchor, anchor->getLocalBounds()));
    return true;
}

void DeactivatedComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF555555));
    g.setColour (juce::Colour (0xFF888888));
    g.drawRect (getLocalBounds(), 1);
}

} // namespace radedodade
