/*
 * Builds the toolbar around the graph canvas and the panels that show a network as a graph or as a
 * property list. rebuildToolbar() walks a fixed sequence of ids, and addButton() looks each one up
 * in a table that supplies the tooltip and the functions for click, lit state and enablement.
 * Those functions receive the graph when called, so the table itself holds no state. The panels
 * turn the selected index into a network through the connected processor, and each subclass
 * decides which component to create for it.
 */
#include "ui/radedodade/NetworkEditorToolbar.h"

#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/PropertyIds.h"
#include "ui/radedodade/GraphActions.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/GraphToolbarStates.h"
#include "ui/radedodade/PropertyEditor.h"

namespace radedodade
{

// Registers the button for selection changes of the graph's network. The destructor must undo
// this, or the network would go on calling a deleted button. Without a graph or network nothing is
// registered.
DspNetworkGraph::ActionButton::ActionButton (DspNetworkGraph* graph, const juce::String& iconId)
    : ActionButtonBase (graph, iconId), network (graph != nullptr ? graph->getNetwork() : nullptr)
{
    if (auto* n = network.get())
        n->addSelectionListener (this);
}

DspNetworkGraph::ActionButton::~ActionButton()
{
    if (auto* n = network.get())
        n->removeSelectionListener (this);
}

//==============================================================================
DspNetworkGraph::WrapperWithMenuBar::WrapperWithMenuBar (DspNetworkGraph* graph)
    : WrapperWithMenuBarBase (graph), network (graph != nullptr ? graph->getNetwork() : nullptr)
{
    getCanvas().setMaxZoomFactor (1.5f);
    // The items have to exist before resized() runs, so that this first layout can include them.
    rebuildToolbar();
    resized();
}

DspNetworkGraph::WrapperWithMenuBar::~WrapperWithMenuBar()
{
    network = nullptr;
}

// Looked up from the canvas on each call rather than stored. The result is null when the canvas
// holds no graph, so callers check it. The const_cast is needed to call getCanvas() from a const
// method.
DspNetworkGraph* DspNetworkGraph::WrapperWithMenuBar::getGraph() const
{
    return dynamic_cast<DspNetworkGraph*> (const_cast<WrapperWithMenuBar*> (this)->getCanvas().getContentComponent());
}

// Finds a button by its component name. Spacers and the bookmark box fail the cast and are passed
// over. An id that is in addButton()'s table but not on the toolbar, such as "copy", gives null.
DspNetworkGraph::ActionButton* DspNetworkGraph::WrapperWithMenuBar::getButton (const juce::String& iconId) const
{
    for (int i = 0; i < getNumToolbarItems(); ++i)
        if (auto* b = dynamic_cast<ActionButton*> (getToolbarItem (i)); b != nullptr && b->getName() == iconId)
            return b;

    return nullptr;
}

void DspNetworkGraph::WrapperWithMenuBar::rebuildToolbar()
{
    // Done ahead of the early return below, so a repeated call still picks up the network of the
    // current graph.
    if (auto* g = getGraph(); g != nullptr && g->getNetwork() != network.get())
        network = g->getNetwork();

    // The items are created once; without this check a second call would append the whole set
    // again.
    if (getNumToolbarItems() > 0)
        return;

    // The order here is the order in which items are added. "|" stands for a spacer and
    // "bookmarks" for the combo box; every other id goes to addButton() and needs an entry in its
    // table.
    const char* items[] = { "zoom",
                            "bookmarks",
                            "|",
                            "foldunselected",
                            "swap-orientation",
                            "|",
                            "error",
                            "cable",
                            "probe",
                            "signal",
                            "parameters",
                            "comment",
                            "|",
                            "wrap",
                            "colour",
                            "profile",
                            "|",
                            "lock",
                            "|",
                            "undo",
                            "redo",
                            "|",
                            "save",
                            "eject",
                            "|",
                            "properties" };

    for (auto* id : items)
    {
        const juce::String s (id);

        if (s == "|")
            addSpacer();
        else if (s == "bookmarks")
            addBookmarkComboBox();
        else
            addButton (s);
    }
}

int DspNetworkGraph::WrapperWithMenuBar::getCurrentBookmarkIndex()
{
    // Despite the method's name, this call adds a bookmark, so it must not be used as a plain
    // query. Without a network the result is -1.
    return network != nullptr ? Actions::addBookmark (*network) : -1;
}

void DspNetworkGraph::WrapperWithMenuBar::applyBookmark (const juce::StringArray& ids)
{
    if (auto* g = getGraph())
        Actions::selectBookmarkedNodes (*g, ids);
}

void DspNetworkGraph::WrapperWithMenuBar::getBookmarkTree (juce::ValueTree& tree)
{
    // Without a network the caller's tree is left as it came in.
    if (network != nullptr)
        tree = Actions::getBookmarkTree (*network);
}

// Creates a button and fills it from the first table entry with the same id. An id without an
// entry still yields a button on the toolbar, but with no tooltip and no functions. To add a
// button, add its entry here and its id in rebuildToolbar().
void DspNetworkGraph::WrapperWithMenuBar::addButton (const juce::String& iconId)
{
    using A = Actions;
    namespace S = GraphToolbarStates;
    using F = std::function<bool (DspNetworkGraph&)>;

    auto* b = new ActionButton (getGraph(), iconId);

    // Shared by the entries that act on selected nodes, which are enabled only while the graph has
    // a selection.
    const F selected = [] (DspNetworkGraph& g) { return g.hasSelectedNodes(); };
    // The buttons whose work belongs to the host application: always usable, a click does nothing.
    const F done = [] (DspNetworkGraph&) { return true; };

    // One row of the table. An empty pair of braces leaves that std::function empty, so code
    // calling it has to test it first.
    struct Entry
    {
        const char* id;
        const char* tooltip;
        F action, state, enabled;
    };

    // clang-format off
    const Entry entries[] = {
        { "zoom", "Reset Zoom (Ctrl+Backspace)", A::resetZoom, {}, {} },
        { "foldunselected", "Folds all unselected nodes", A::foldUnselectedNodes, {}, selected },
        { "swap-orientation", "Swap the orientation of the selected containers", A::swapOrientation, {}, selected },
        { "error", "Select nodes with error", A::selectNodesWithError, S::isErrorOn, S::isErrorOn },
        { "cable", "Show / Hide cables [C]", A::toggleCableDisplay, S::isCableOn, {} },
        { "probe", "Enable parameter list selection", A::toggleParameterListMode,
          [] (DspNetworkGraph& g) { return g.isParameterListMode(); }, {} },
        { "signal", "Display the signal flow in the cables", A::toggleSignalDisplay, S::isSignalOn, {} },
        { "parameters", "Show all parameters in a popup", A::showParameterPopup, {}, {} },
        { "comment", "Show / Hide comments", A::toggleComments, S::isCommentOn, {} },
        { "wrap", "", A::showWrapMenu, {}, selected },
        { "colour", "Randomize colours for selection", A::randomiseSelectionColours, {}, selected },
        { "profile", "Activate CPU profiling", done, S::isProfileOn, {} },
        { "lock", "Locks the current container", A::toggleLock, S::isLockOn, S::isLockEnabled },
        { "undo", "Undo the last action [Ctrl+Z]", A::undoLastAction, {}, {} },
        { "redo", "Redo the last action [Ctrl+Y]", A::redoLastAction, {}, {} },
        { "save", "", done, {}, {} },
        { "eject", "Unload this Network", done, {}, {} },
        { "properties", "Show node properties [P]", A::showNodeProperties, {}, {} },
        { "export", "Export the node and all references DIZA files as snippet", done, {}, {} },
        { "debug", "Debug this network", done, S::isDebugOn, {} },
        { "add", "Create node after selection [N]", A::showCreateNodePopup, {}, selected },
        { "fold", "Fold the selected nodes [F]", A::foldSelection, S::isFoldOn, selected },
        { "deselect", "Deselect all nodes [Esc]", A::deselectAll, {}, selected },
        { "copy", "Copy nodes to clipboard [Ctrl+C]", A::copySelection, {}, selected },
        { "delete", "Delete selected nodes [Del]", A::deleteSelection, {}, selected },
        { "duplicate", "Duplicate node [Ctrl+D]", A::duplicateSelection, {}, selected },
        { "bypass", "Bypass the selected nodes", A::toggleBypass, S::isBypassOn, selected },
        { "goto", "", A::goToSelectedNode, {}, selected },
    };
    // clang-format on

    for (const auto& e : entries)
    {
        // Compares the text of the ids, not their addresses, as iconId is a juce::String.
        if (iconId != e.id)
            continue;

        b->setTooltip (e.tooltip);
        b->actionFunction = e.action;
        b->stateFunction = e.state;
        b->enabledFunction = e.enabled;
        break;
    }

    // The one button with its own colour for the lit state.
    if (iconId == "error")
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFFAA4444));

    addToolbarItem (b);
}

//==============================================================================
DspNetworkPanel::DspNetworkPanel (vezu::FloatingTile* parent) : PanelWithProcessorConnection (parent)
{
    // An opaque component promises JUCE that it paints its whole area, which paint() keeps by
    // filling it with a solid colour. A translucent fill there would break that promise.
    setOpaque (true);
}

DspNetwork* DspNetworkPanel::getNetworkForIndex (int index) const
{
    // The cast gives null both when no processor is connected and when the connected one holds no
    // networks.
    auto* holder = dynamic_cast<DspNetwork::Holder*> (getConnectedProcessor());

    if (holder == nullptr)
        return nullptr;

    // An index outside the list gives an empty string, so -1 or a stale index ends in null and
    // getOrCreate() isn't asked for a network without a name.
    const auto id = holder->getIdList()[index];
    return id.isNotEmpty() ? holder->getOrCreate (id) : nullptr;
}

juce::Component* DspNetworkPanel::buildContent (int index)
{
    // The subclass's createNetworkContent() runs only with an existing network, which is why it
    // takes a reference.
    if (auto* network = getNetworkForIndex (index))
        return createNetworkContent (*network);

    return nullptr;
}

void DspNetworkPanel::listSelectableModules (juce::StringArray& ids)
{
    GraphLookup::getScriptProcessorIds (getMainController(), ids);
}

void DspNetworkPanel::listSelectableIndexes (juce::StringArray& ids)
{
    // Uses the same id list that getNetworkForIndex() reads by position. Both must keep the same
    // order, or choosing an entry would open another network.
    if (auto* holder = dynamic_cast<DspNetwork::Holder*> (getConnectedProcessor()))
        ids.addArray (holder->getIdList());
}

void DspNetworkPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d1d1d));
}

juce::Component* DspNetworkGraphPanel::createNetworkContent (DspNetwork& network)
{
    // The wrapper takes the new graph as its canvas content, which is where getGraph() finds it
    // again.
    return new DspNetworkGraph::WrapperWithMenuBar (new DspNetworkGraph (&network));
}

juce::Component* DspNetworkPropertyPanel::createNetworkContent (DspNetwork& network)
{
    return new NodePropertyContent (&network);
}

} // namespace radedodade
