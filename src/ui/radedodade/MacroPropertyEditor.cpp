/*
 * Gathers the connection trees of one parameter or modulation source and shows them as rows that
 * can be searched, deleted, followed or rerouted. The constructor picks between two modes: it
 * lists the children of one tree and listens for changes, or it collects once the connections that
 * drive a parameter. Both fill `connections`, from which rebuildRows derives the rows, filtered by
 * `searchTerm`; the search box and the listener both lead back to that method. Row clicks take
 * copies and weak references, then act on the network from a posted callback.
 */
#include "ui/radedodade/MacroPropertyEditor.h"

#include "radedodade/core/DragDescription.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/Parameter.h"
#include "ui/look/PopupLookAndFeel.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/GraphActions.h"
#include "ui/radedodade/LocalCableEditor.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/PropertyWidgets.h"
#include "ui/widgets/ZoomableViewport.h"

namespace radedodade
{

namespace
{

constexpr int macroRowGap = 10;
// Rows start below the title (y 5 to 35) and the search bar (y 40 to 64), which Content places at
// fixed positions.
constexpr int macroContentTop = 84;

} // namespace

std::function<int (juce::PopupMenu&)> MacroPropertyEditor::showMenu = [] (juce::PopupMenu& m) { return m.show(); };

//==============================================================================
MacroPropertyEditor::ConnectionEditor::ConnectionEditor (NodeBase* n, const juce::ValueTree& c, bool source)
    : node (n), connection (c), deleteButton ("delete", this, factory), gotoButton ("goto", this, factory),
      localButton ("local", this, factory), showSource (source)
{
    deleteButton.setTooltip ("Delete connection");
    gotoButton.setTooltip ("Show target");
    localButton.setTooltip ("Replace connection with local cable node");

    for (auto* b : { &deleteButton, &gotoButton, &localButton })
        addAndMakeVisible (b);

    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;

    // The colour is that of the driven node, whichever text form the row uses. Without a network
    // or target it stays transparent, which paint takes as a sign to draw no bars.
    if (auto* target = network != nullptr ? network->getNodeWithId (c[PropertyIds::NodeId].toString()) : nullptr)
    {
        colour = juce::Colour (getEffectiveNodeColour (target->getValueTree()));

        if (target->getPath().toString().contains ("local_cable"))
            localButton.setVisible (false);
    }

    setSize (400, 24);
}

void MacroPropertyEditor::ConnectionEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = juce::jmin (h, 24);
    const auto r = w - juce::jmin (w, 24);
    // At 400 by 24, r is 376 and m is 24: goto lands at x 2, local at x 26 and delete at x 378,
    // each 20 by 20. The clamps keep sizes from going negative in a smaller row.
    const auto m = juce::jmin (r, s);

    deleteButton.setBounds (r + 2, 2, juce::jmax (juce::jmin (w, 24) - 4, 0), juce::jmax (s - 4, 0));
    gotoButton.setBounds (2, 2, juce::jmax (m - 4, 0), juce::jmax (s - 4, 0));
    localButton.setBounds (m + 2, 2, juce::jmax (juce::jmin (r - m, s) - 4, 0), juce::jmax (s - 4, 0));
}

void MacroPropertyEditor::ConnectionEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto s = juce::jmin (getHeight(), 24);

    g.setColour (juce::Colour (0x0DFFFFFF));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    const auto text = describeConnection (connection, showSource);
    const juce::Font font ("Consolas", 15.0f, juce::Font::plain);

    if (colour.getAlpha() != 0)
    {
        auto strip = juce::Rectangle<int> (3, 4, juce::jmax (w - 6, 0), juce::jmax (s - 8, 0));
        // The room on each side of the centred text. A text 185 wide in a row of 400 gives 100:
        // the left bar then spans x 43 to 103 once both button slots are cut off, the right bar
        // 297 to 377. Text wider than the row makes this negative, and the clamps leave both bars
        // empty.
        const auto half = (w - (font.getStringWidth (text) + 15)) / 2;
        auto left = strip.removeFromLeft (juce::jmin (strip.getWidth(), juce::jmax (half, 0)));
        left.removeFromLeft (juce::jmin (left.getWidth(), 20));

        if (localButton.isVisible())
            left.removeFromLeft (juce::jmin (left.getWidth(), localButton.getWidth()));

        auto right = strip.removeFromRight (juce::jmin (strip.getWidth(), juce::jmax (half, 0)));
        right.removeFromRight (juce::jmin (right.getWidth(), deleteButton.getWidth()));

        g.setColour (colour);
        g.fillRoundedRectangle (left.toFloat(), 3.0f);
        g.fillRoundedRectangle (right.toFloat(), 3.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<int> (0, 0, w, s), juce::Justification::centred, true);
}

void MacroPropertyEditor::ConnectionEditor::buttonClicked (juce::Button* b)
{
    // The lambdas capture these locals and not `this`, as the row may be gone when they run. A
    // copied ValueTree refers to the same shared data, so removing `c` removes the real
    // connection.
    auto* n = node.get();
    juce::WeakReference<DspNetwork> network (n != nullptr ? n->getRootNetwork() : nullptr);
    auto c = connection;

    if (network == nullptr)
        return;

    if (b == &deleteButton)
    {
        juce::MessageManager::callAsync (
            [network, c]() mutable
            {
                // The parent is checked when the callback runs, not at the click: after two quick
                // clicks the second callback finds `c` without a parent and does nothing.
                if (auto* nw = network.get(); nw != nullptr && c.getParent().isValid())
                    c.getParent().removeChild (c, nw->getUndoManager());
            });
    }
    else if (b == &gotoButton)
    {
        NodeBase* target = nullptr;

        if (showSource)
        {
            // A connection is stored below its source, so the first Node above it is the source;
            // its NodeId property names the other end.
            auto t = c.getParent();

            while (t.isValid() && !t.hasType (PropertyIds::Node))
                t = t.getParent();

            if (t.isValid())
                target = network->getNodeForValueTree (t, true);
        }
        else
        {
            target = network->getNodeWithId (c[PropertyIds::NodeId].toString());
        }

        if (target == nullptr)
            return;

        // Looked up now, while the row still has parents. showNode accepts null for either
        // reference, and without a viewport it still unfolds and selects the node.
        juce::Component::SafePointer<vezu::ZoomableViewport> viewport (
            findParentComponentOfClass<vezu::ZoomableViewport>());
        juce::WeakReference<NodeBase> weakTarget (target);
        juce::MessageManager::callAsync ([viewport, weakTarget]()
                                         { showNode (viewport.getComponent(), weakTarget.get()); });
    }
    else if (b == &localButton)
    {
        juce::MessageManager::callAsync (
            [network, c]()
            {
                if (auto* nw = network.get())
                    routing::local_cable_base::editor::createFromConnection (nw, c);
            });
    }
}

//==============================================================================
MacroPropertyEditor::Content::Content (MacroPropertyEditor& p) : parent (p)
{
    searchBar.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x33FFFFFF));
    searchBar.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF90FFB1));
    searchBar.setFont (juce::Font (13.0f));
    searchBar.setSelectAllWhenFocused (true);
    searchBar.addListener (&parent);
    addAndMakeVisible (searchBar);
}

void MacroPropertyEditor::Content::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    searchBar.setBounds (juce::jmin (24, w), juce::jmin (40, h), juce::jmax (w - 24, 0),
                         juce::jmax (juce::jmin (24, h - 40), 0));
}

void MacroPropertyEditor::Content::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (15.0f));
    g.drawText ("Connections", juce::Rectangle<int> (16, 5, getWidth() - 16, 30), juce::Justification::centred);

    auto icon = vezu::PathFactory::magnifierUpsideDown();
    icon.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
    vezu::PathFactory::scalePathToArea (icon, { 4.0f, 44.0f, 16.0f, 16.0f });
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.fillPath (icon);
}

//==============================================================================
MacroPropertyEditor::MacroPropertyEditor (NodeBase* n, const juce::ValueTree& tree, const juce::Identifier& childType)
    : node (n), propertyEditor (n, false, tree, { PropertyIds::IsVertical }, false), viewport (juce::String()),
      content (*this), resizer (this, &constrainer)
{
    // Containers and modulation sources list what they drive. For any other node `tree` is taken
    // as one of its parameters, and the sources that drive it are looked up instead.
    listTargets = dynamic_cast<NodeContainer*> (n) != nullptr || childType == PropertyIds::ModulationTargets;

    if (listTargets)
    {
        connectionsTree = tree.getChildWithName (childType);

        for (auto c : connectionsTree)
            connections.add (c);

        // rebuildRows reads `connections`, not the tree, so a removed child must leave the array
        // first or its row would come back.
        connectionListener.setCallback (connectionsTree, vezu::valuetree::AsyncMode::Asynchronously,
                                        [this] (juce::ValueTree child, bool wasAdded)
                                        {
                                            if (!wasAdded)
                                                connections.removeAllInstancesOf (child);

                                            rebuildRows();
                                        });
    }
    else if (n != nullptr)
    {
        // ValueTree equality means the same underlying data, not equal contents. Without a match
        // `parameter` stays null, and the popup shows the properties alone.
        for (int i = 0; i < n->getNumParameters(); ++i)
            if (auto* p = n->getParameterFromIndex (i); p != nullptr && p->getTreeData() == tree)
                parameter = p;

        if (auto* p = parameter.get())
        {
            // A macro can drive several targets, so each connection is compared by node and
            // parameter id. If it drives gain1.Gain and osc1.Freq, the editor for osc1.Freq takes
            // just the second.
            for (auto* macro : p->getConnectedMacroParameters())
                for (auto c : macro->getTreeData().getChildWithName (PropertyIds::Connections))
                    if (c[PropertyIds::NodeId].toString() == n->getId() &&
                        c[PropertyIds::ParameterId].toString() == p->getId())
                        connections.addIfNotAlreadyThere (c);

            if ((bool) tree[PropertyIds::Automated])
            {
                if (const auto source = p->getConnectionSourceTree (true); source.isValid())
                    connections.addIfNotAlreadyThere (source);
            }
            else
            {
                // Only this branch makes the button visible, and isVisible then decides whether 32
                // pixels are reserved for it, so this must come before the height is computed.
                addButton.setLookAndFeel (&blackLaf);
                addButton.addListener (this);
                addAndMakeVisible (addButton);
            }
        }
    }

    addAndMakeVisible (propertyEditor);
    viewport.setViewedComponent (&content, false);
    addChildComponent (viewport);
    addChildComponent (resizer);

    const auto width = propertyEditor.getWidth() + viewport.getScrollBarThickness();
    const auto n2 = connections.size();
    // Three connections ask for 3 * 110 + 100 = 430 pixels; six would ask for 760 and are capped
    // at 700. The button strip and the properties are added after the cap.
    const auto height =
        juce::jmin (n2 > 0 ? n2 * 110 + 100 : 10, 700) + (addButton.isVisible() ? 32 : 0) + propertyEditor.getHeight();
    // Equal limits leave the corner resizer only the height to change.
    constrainer.setMinimumWidth (width);
    constrainer.setMaximumWidth (width);
    setSize (width, height);
    rebuildRows();
}

MacroPropertyEditor::~MacroPropertyEditor()
{
    // Members are destroyed in reverse order, so `blackLaf` goes before `addButton`, which has to
    // let go of it first. The search bar and the listener also call back into this object and are
    // detached while it is whole.
    addButton.setLookAndFeel (nullptr);
    content.searchBar.removeListener (this);
    connectionListener.stopListening();
    rows.clear();
}

juce::String MacroPropertyEditor::describeConnection (const juce::ValueTree& c, bool sourceForm)
{
    // A macro connection lies two levels below its parameter and four below the container, giving
    // for example chain1.Cutoff. A modulation connection lies two levels below its source node, so
    // the same walk yields the id of that node's container, then the id of the node.
    if (sourceForm)
        return c.getParent().getParent().getParent().getParent()[PropertyIds::ID].toString() + "." +
               c.getParent().getParent()[PropertyIds::ID].toString();

    return c[PropertyIds::NodeId].toString() + "." + c[PropertyIds::ParameterId].toString();
}

void MacroPropertyEditor::rebuildRows()
{
    rows.clear();
    const auto sourceForm = !listTargets;
    auto y = macroContentTop;

    for (auto& c : connections)
    {
        if (searchTerm.isNotEmpty() && !describeConnection (c, sourceForm).toLowerCase().contains (searchTerm))
            continue;

        // While targets are listed `parameter` is null, so rows use the target form. Otherwise a
        // connection stored outside the parameter's own tree belongs to a source, and the row
        // names that source.
        const auto show = parameter != nullptr && !c.isAChildOf (parameter->getTreeData());
        auto* row = rows.add (new ConnectionEditor (node.get(), c, show));
        content.addAndMakeVisible (row);
        row->setBounds (0, y, 400, 24);
        // Rows begin at y 84, 118, 152 and so on; a connection that is filtered out never gets
        // here and leaves no gap.
        y += row->getHeight() + macroRowGap;
    }

    content.setSize (propertyEditor.getWidth(), y);
    resized();
}

void MacroPropertyEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto thickness = viewport.getScrollBarThickness();

    // This follows the connections, not the rows: otherwise a search without hits would hide the
    // search bar along with the list.
    viewport.setVisible (!connections.isEmpty());
    resizer.setVisible (connections.size() > 2);

    propertyEditor.setTopLeftPosition (0, 0);
    const auto top = juce::jmin (h, propertyEditor.getBottom());
    auto bottom = h;

    if (addButton.isVisible())
    {
        // With a height of 300 and properties ending at 120, the button takes y 268 to 300 and the
        // viewport 120 to 268. With less room the button shrinks and does not cover the
        // properties.
        const auto b = juce::jmin (h - top, 32);
        addButton.setBounds (0, h - b, w, b);
        bottom -= b;
    }

    viewport.setBounds (0, top, w, juce::jmax (bottom - top, 0));
    resizer.setBounds (juce::jmax (w - thickness, 0), juce::jmax (h - thickness, 0), juce::jmin (w, thickness),
                       juce::jmin (h, thickness));
}

void MacroPropertyEditor::textEditorTextChanged (juce::TextEditor& e)
{
    searchTerm = e.getText().toLowerCase();
    rebuildRows();
}

void MacroPropertyEditor::buttonClicked (juce::Button* b)
{
    if (b == &addButton)
        showAddConnectionMenu();
}

void MacroPropertyEditor::showAddConnectionMenu()
{
    auto* p = parameter.get();
    auto* n = node.get();

    if (p == nullptr || n == nullptr)
        return;

    juce::Array<std::pair<juce::String, juce::String>> modulation, macros;

    // Starting at the parent keeps the node's own parameters out of the menu. Each ancestor offers
    // its parameters and, if it is a container, its direct modulation source children.
    for (auto* c = n->getParentNode(); c != nullptr; c = c->getParentNode())
    {
        if (auto* container = dynamic_cast<NodeContainer*> (c))
            for (auto* child : container->getChildNodes())
                if (dynamic_cast<ModulationSourceNode*> (child) != nullptr)
                    modulation.add ({ c->getId(), child->getId() });

        for (int i = 0; i < c->getNumParameters(); ++i)
            if (auto* mp = c->getParameterFromIndex (i))
                macros.add ({ c->getId(), mp->getId() });
    }

    vezu::PopupLookAndFeel plaf;
    juce::PopupMenu m;
    // The menu holds only a pointer, so `plaf` has to outlive it; declared first, it is destroyed
    // last.
    m.setLookAndFeel (&plaf);

    if (!macros.isEmpty())
    {
        m.addSectionHeader ("Connect to Macro Parameter");

        for (int i = 0; i < macros.size(); ++i)
            m.addItem (9000 + i, macros[i].first + macros[i].second);
    }

    if (!modulation.isEmpty())
    {
        m.addSectionHeader ("Connect to Modulation");

        for (int i = 0; i < modulation.size(); ++i)
            m.addItem (12000 + i, modulation[i].first + modulation[i].second);
    }

    const auto result = showMenu (m);

    // The id encodes list and index: 12001 is the second modulation entry, 9000 the first macro. A
    // dismissed menu returns 0 and matches neither range.
    if (result >= 12000 && result - 12000 < modulation.size())
        p->addConnectionFrom (createDragDescription (modulation[result - 12000].second, {}, true));
    else if (result >= 9000 && result < 12000 && result - 9000 < macros.size())
        p->addConnectionFrom (createDragDescription (macros[result - 9000].first, macros[result - 9000].second, false));
}

void MacroPropertyEditor::showNode (vezu::ZoomableViewport* viewport, NodeBase* n)
{
    if (n == nullptr)
        return;

    auto* network = n->getRootNetwork();

    if (network == nullptr)
        return;

    auto* um = network->getUndoManager();
    juce::ValueTree toShow;

    // Unfolds the node and its ancestors up to and including the first locked one, which becomes
    // the node to show; those above it keep their folding. A node that is itself locked ends the
    // walk at once.
    for (auto t = n->getValueTree(); t.isValid(); t = t.getParent())
    {
        if (!t.hasType (PropertyIds::Node))
            continue;

        t.setProperty (PropertyIds::Folded, false, um);

        if ((bool) t[PropertyIds::Locked])
        {
            toShow = t;
            break;
        }
    }

    DspNetworkGraph* graph = nullptr;

    if (viewport != nullptr)
    {
        graph = dynamic_cast<DspNetworkGraph*> (viewport->getContentComponent());
        viewport->showInOverlay (nullptr, {});
    }

    if (graph != nullptr)
    {
        auto* shownRoot = graph->getCurrentRootNode() != nullptr ? graph->getCurrentRootNode() : network->getRootNode();
        const auto nodeTree = n->getValueTree();

        // isAChildOf is strict, so a node that is itself the shown root counts as out of view and
        // the graph moves to its container. A locked ancestor found above takes precedence.
        if (!toShow.isValid() && shownRoot != nullptr && !nodeTree.isAChildOf (shownRoot->getValueTree()))
            toShow = nodeTree.getParent().hasType (PropertyIds::Nodes) ? nodeTree.getParent().getParent() : nodeTree;

        if (toShow.isValid())
            if (auto* shown = network->getNodeForValueTree (toShow, false))
                graph->setCurrentRootNode (shown, true, false);

        if (auto* nc = DspNetworkGraph::Actions::findNodeComponent (*graph, n))
            nc->grabKeyboardFocus();
    }

    // Runs with or without a graph; clearing first drops whatever was selected before.
    network->getSelection().deselectAll();
    network->addToSelection (n, juce::ModifierKeys());
}

} // namespace radedodade
