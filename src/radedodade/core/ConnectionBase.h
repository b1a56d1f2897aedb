// A "Connection" record as a script object: a snapshot of its source, signal source, target
// and enclosing container taken when it is made; "isConnected" and "disconnect" look at the
// live record.

#pragma once

#include "runtime/scripting/ConstScriptingObject.h"

#include <juce_data_structures/juce_data_structures.h>

namespace radedodade
{

class DspNetwork;
class NodeBase;
class Parameter;

class ConnectionBase : public vezu::ConstScriptingObject
{
public:
    /** What the connection is, as "getConnectionType" gives it to scripts: a bypass switch
        whatever drives it, else the kind of source that owns the record. Unknown for a record
        that sits in no source. */
    enum class Type : int
    {
        Unknown = 0,
        Modulation,
        MacroParameter,
        Bypass,
        MultiOutput
    };

    /** The type of a record, from its target and the tree it sits in. */
    static Type getTypeOfRecord (const juce::ValueTree& connection);

    ConnectionBase (DspNetwork* network, const juce::ValueTree& connection, Type type = Type::Unknown);
    ~ConnectionBase() override;

    juce::Identifier getObjectTypeName() const override { return "Connection"; }
    bool objectExists() const override { return connection.getParent().isValid(); }
    bool objectDeleted() const override { return !objectExists(); }

    /** The first record of the list with the pair, or a new one appended with the undo manager. */
    static juce::ValueTree getOrCreateConnection (juce::ValueTree connectionsTree, const juce::String& nodeId,
                                                  const juce::String& parameterId, juce::UndoManager* um);

    /** The node whose signal really feeds a node: itself, or for a control node the signal
        source of what drives its first parameter (none when nothing does). */
    static NodeBase* findSignalSource (NodeBase* node);

    Parameter* getTarget() const;
    NodeBase* getSourceNode (bool signalSource) const;
    NodeBase* getContainer() const;
    void disconnect();
    bool isConnected() const { return objectExists(); }
    Type getConnectionType() const noexcept { return connectionType; }
    int getUpdateRate() const;

private:
    juce::WeakReference<DspNetwork> network;
    juce::WeakReference<NodeBase> sourceNode, signalSource, container;
    Type connectionType;
    juce::ValueTree connection;
    juce::WeakReference<Parameter> target;
};

} // namespace radedodade
