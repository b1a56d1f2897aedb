// The common part of every source that drives other nodes' parameters through "Connection"
// records (modulation source nodes, macro parameters of containers): one clean-up listener per
// record, and the target the records are turned into whenever they change.
//
// A record's listener finds the target node in the description, marks the target parameter
// "Automated", removes the record when the source or target node is deleted (not when it is
// moved), and rebuilds the source when the target's range changes. A target that does not
// exist yet (the network is still being built) is looked for again in the network's
// post-initialisation pass.

#pragma once

#include "radedodade/core/DynamicChain.h"
#include "radedodade/core/NodeBase.h"
#include "runtime/valuetree/ValueTreeListeners.h"

namespace radedodade
{

class DspNetwork;
class NodeBase;
class Parameter;

class ConnectionSourceManager
{
public:
    /** Watches one record; "Automated" of its target parameter stays true while it lives. */
    struct CableRemoveListener
    {
        CableRemoveListener (ConnectionSourceManager& parent, const juce::ValueTree& connection,
                             const juce::ValueTree& sourceNodeTree);
        ~CableRemoveListener();

        /** True when the target was found and the listeners are attached. */
        bool initListeners();

        /** Lets the target go ("Automated" false) and stops reacting; the object may still be
            running one of its callbacks. */
        void retire();

        juce::ValueTree findTargetNodeTree() const;
        void removeConnection (const juce::ValueTree& removed);

        juce::ValueTree connection;
        juce::ValueTree sourceNodeTree;
        juce::ValueTree targetNodeTree;
        juce::ValueTree targetParameterTree;
        ConnectionSourceManager& parent;
        vezu::valuetree::RemoveListener targetRemoveListener, sourceRemoveListener;
        vezu::valuetree::PropertyListener rangeListener;
        bool active = true;

        JUCE_DECLARE_WEAK_REFERENCEABLE (CableRemoveListener)
    };

    /** A record the last build could not use, and why. */
    struct BuildError
    {
        juce::ValueTree connection;
        juce::String text;
    };

    ConnectionSourceManager (DspNetwork* network, const juce::ValueTree& connectionsTree);
    virtual ~ConnectionSourceManager();

    /** Each kind of source installs the built target its own way. */
    virtual void rebuildConnections() = 0;

    /** Attaches the child listener, which reports the existing records at once. */
    void initConnectionSourceListeners();

    /** Marks the target "Automated" and returns a connection object for its record (created
        when there is none), with the network's undo manager. */
    juce::var addTarget (Parameter* target);

    bool hasConnectionTo (const Parameter* target) const;

    juce::ValueTree getConnectionsTree() const { return connectionsTree; }
    DspNetwork* getNetwork() const;

    /** What the last build of createChainFromConnections could not use. */
    const juce::Array<BuildError>& getBuildErrors() const noexcept { return buildErrors; }

    /** The target that carries the source's values to its records' targets: a target itself
        when one record's target has the source's range (or takes the value unscaled), else a
        chain. All or nothing: the first record that cannot be used (a missing node or parameter,
        a bypass of a node that is no soft bypass) is listed in the build errors and the source
        gets none. Targets past the chain's 32 are left out with an error on the source. The
        connections' own description names it so; the data slots' summary calls it
        createFromConnectionTree. */
    parameter::dynamic_base::Ptr createChainFromConnections (NodeBase* sourceNode, bool scaleInput);

private:
    void connectionChildChanged (const juce::ValueTree& child, bool wasAdded);

    juce::WeakReference<DspNetwork> network;
    juce::ValueTree connectionsTree;
    juce::OwnedArray<CableRemoveListener> listeners, retired;
    vezu::valuetree::ChildListener childListener;
    bool initialised = false;
    juce::Array<BuildError> buildErrors;
    juce::Array<juce::WeakReference<NodeBase>> nodesWithErrors;
};

} // namespace radedodade
