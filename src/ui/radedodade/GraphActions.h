// What the user does to a network in the graph editor: the editing actions on the selection,
// the actions that move the view, bookmarks and the parameter list. Each takes the graph and
// answers whether it handled the request, so the key bindings return it as the key-consumed
// answer and the toolbar buttons call them as they are.
//
// Actions that work on the selection copy it first: selection changes they make themselves
// do not disturb their loop. Changes go through the network's undo manager while it has one
// and join its current transaction.
//
// Message thread only.

#pragma once

#include "ui/radedodade/DspNetworkGraph.h"

namespace vezu
{
class ZoomableViewport;
}

namespace radedodade
{

struct DspNetworkGraph::Actions
{
    /** Node-menu commands sent to the node components. */
    enum NodeMenuCommand
    {
        exportAsSnippet = 3,
        editProperties = 6,
        replaceLocalCables = 7,
        wrapIntoNetwork = 8
    };

    static constexpr int foldNodeLimit = 30;
    static constexpr float resetTransition = 0.998f;
    static constexpr float foldTransition = 1.005f;
    static constexpr int resetDelayMs = 400;
    static constexpr int foldDelayMs = 300;

    static bool deselectAll (DspNetworkGraph& g);
    static bool deleteSelection (DspNetworkGraph& g);
    static bool duplicateSelection (DspNetworkGraph& g);

    /** The first selected node on the clipboard, as "RadedoDade" and its tree in base 64: the
        form the node creation popup pastes from. */
    static bool copySelection (DspNetworkGraph& g);
    static bool foldSelection (DspNetworkGraph& g);
    static bool toggleLock (DspNetworkGraph& g);
    static bool toggleBypass (DspNetworkGraph& g);
    static bool randomiseSelectionColours (DspNetworkGraph& g);
    static bool swapOrientation (DspNetworkGraph& g);
    static bool toggleComments (DspNetworkGraph& g);
    static bool toggleCableDisplay (DspNetworkGraph& g);
    static bool toggleSignalDisplay (DspNetworkGraph& g);
    static bool selectNodesWithError (DspNetworkGraph& g);
    static bool undoLastAction (DspNetworkGraph& g);
    static bool redoLastAction (DspNetworkGraph& g);

    /** In the container under the mouse, else after the selected node (inside a selected
        container); only where the popup fits the viewport. */
    static bool showCreateNodePopup (DspNetworkGraph& g);

    /** Opens the root parameters' popup at the "parameters" button of the tile the graph is
        in, or closes the one it opened; nothing outside a tile. */
    static bool showParameterPopup (DspNetworkGraph& g);

    /** False when no node is selected and the network's properties were shown instead. */
    static bool showNodeProperties (DspNetworkGraph& g);

    /** The wrap menu; the choice (0 when dismissed) goes to the first showing box (depth first)
        of a selected node as a node-menu command. */
    static bool showWrapMenu (DspNetworkGraph& g);

    /** Every item enabled except "Wrap into DSP Network", which needs a first node that can be
        turned into a network of its own (NodeComponent::getNetworkWrapMode). */
    static juce::PopupMenu createWrapMenu (NodeBase* firstSelected);
    static void sendWrapChoice (DspNetworkGraph& g, int result);

    /** A callback that holds nodes: the first element of an array it is given, as a tree,
        replaces the properties and children of the first node's tree (with the network's undo
        manager). Anything else, or a first node that is gone, changes nothing. */
    struct ApplyNodeDataFromVar
    {
        void operator() (const juce::var& value) const;

        juce::Array<juce::WeakReference<NodeBase>> nodes;
    };

    /** The first showing node component (depth first) that shows the node. */
    static NodeComponent* findNodeComponent (DspNetworkGraph& g, NodeBase* node);

    //==============================================================================
    // The view.

    static bool zoomIn (DspNetworkGraph& g);
    static bool zoomOut (DspNetworkGraph& g);

    /** Unfolds every used node and fits the shown root into the view 400 ms later. */
    static bool resetZoom (DspNetworkGraph& g);
    static void zoomToFitRoot (DspNetworkGraph& g);

    /** Folds every node outside the selection's family and zooms onto the selection: at once
        for networks of more than 30 nodes, else after a 300 ms transition. */
    static bool foldUnselectedNodes (DspNetworkGraph& g);
    static void zoomToSelection (DspNetworkGraph& g);
    static void zoomToNode (DspNetworkGraph& g, NodeBase* node);
    static void selectAndShowNode (DspNetworkGraph& g, NodeBase* node);
    static bool goToSelectedNode (DspNetworkGraph& g);

    /** Up or Down to the previous or next node in tree order. */
    static bool selectNeighbourNode (DspNetworkGraph& g, const juce::KeyPress& k);

    /** b is a or one of a's ancestors. */
    static bool isSelfOrAncestor (NodeBase* a, NodeBase* b);

    //==============================================================================
    // Bookmarks: named selections in the network tree's "Bookmarks".

    /** Asks for a name and stores the selection under it: the bookmark's index, -1 for no name. */
    static int addBookmark (DspNetwork& network);

    /** Stores the selection under the name (replacing a bookmark of that name). */
    static int storeBookmark (DspNetwork& network, const juce::String& name);

    /** Selects the listed nodes (each once) and folds everything else. */
    static void selectBookmarkedNodes (DspNetworkGraph& g, const juce::StringArray& ids);

    /** The network tree's "Bookmarks", created when missing. */
    static juce::ValueTree getBookmarkTree (DspNetwork& network);

    //==============================================================================
    // The parameter list.

    /** Switching it off opens the editor of the listed parameters' values in a popup of the
        root tile (none while the root shows a popup). */
    static bool toggleParameterListMode (DspNetworkGraph& g);

    /** The editor's text: "var data = " and the listed parameters' values as an object. */
    static juce::String createParameterListScript (DspNetwork& network);

    /** Runs the text in a fresh script engine that gives up after the time limit; value is its
        "data". */
    static juce::Result evaluateParameterListScript (const juce::String& text, juce::var& value);
    static constexpr int scriptTimeLimitMs = 500;

    /** The selection as it was when the action started; gone nodes are kept as null. */
    static juce::Array<juce::WeakReference<NodeBase>> getSelectionSnapshot (DspNetworkGraph& g);
    static vezu::ZoomableViewport* getViewport (DspNetworkGraph& g);
};

} // namespace radedodade
