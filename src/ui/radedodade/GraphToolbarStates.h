// What the graph toolbar's buttons show and whether they can be used, as plain functions of the
// graph: the buttons only ask. Functions that look at the selection read its first node and
// answer false without one.
//
// Message thread only.

#pragma once

namespace radedodade
{

class DspNetworkGraph;
class NodeBase;

namespace GraphToolbarStates
{

NodeBase* getFirstSelectedNode (DspNetworkGraph& g);

/** "signal": the network's signal display. */
bool isSignalOn (DspNetworkGraph& g);
/** "lock": enabled for a container; on while it is locked. */
bool isLockEnabled (DspNetworkGraph& g);
bool isLockOn (DspNetworkGraph& g);
/** "cable": the cables are drawn in full. */
bool isCableOn (DspNetworkGraph& g);
/** "comment": the network's "ShowComments". */
bool isCommentOn (DspNetworkGraph& g);
/** "profile": the boxes show their load. */
bool isProfileOn (DspNetworkGraph& g);
/** "debug": the network is the one its holder runs. */
bool isDebugOn (DspNetworkGraph& g);
/** "error": the network holds errors. */
bool isErrorOn (DspNetworkGraph& g);
/** "fold": the selected node is folded. */
bool isFoldOn (DspNetworkGraph& g);
/** "bypass": on while the selected node is not bypassed. */
bool isBypassOn (DspNetworkGraph& g);

/** "error" action: selects exactly the nodes that have an error text. */
bool selectNodesWithErrors (DspNetworkGraph& g);

/** "signal" action: switches the signal display and the containers' arrow animation. */
bool setSignalDisplay (DspNetworkGraph& g, bool shouldShow);

} // namespace GraphToolbarStates

} // namespace radedodade
