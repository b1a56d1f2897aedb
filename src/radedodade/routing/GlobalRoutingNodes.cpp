/*
 * Connects nodes of a network to named global slots that carry a block of audio or a single value.
 * A change of "Connection" runs updateConnection, which holds the write side of connectionLock
 * while the node leaves its old slot and joins the new one. Sending and receiving only try the
 * read side and give up at once if another thread is swapping, so they do not wait for it. Receive
 * nodes also keep a gain and a read offset per voice. The destructors unhook the property callback
 * first, then leave the slot, then let the manager drop slots that nothing uses.
 */
#include "radedodade/routing/GlobalRoutingNodes.h"

#include "processors/core/Processor.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/SlotColour.h"
#include "runtime/events/VezuEvent.h"

#include <cmath>

namespace radedodade::routing
{

using Manager = GlobalRoutingManager;

namespace
{
// A node without a network gets no manager, so every use of the manager pointer below is preceded
// by a null test.
Manager::Ptr managerOf (DspNetwork* network)
{
    return network != nullptr ? Manager::getOrCreate (network->getMainController()) : nullptr;
}

// Joins network id and node id: node "send1" in network "synth" gives "synth.send1 (Node)".
// Without a root network the first part stays empty and the text starts with the dot.
juce::String targetIdOf (const NodeBase& node)
{
    juce::String networkId;

    if (auto* n = node.getRootNetwork())
        networkId = n->getId();

    return networkId + "." + node.getId() + " (Node)";
}

/** The one "Value" parameter of the global nodes: 0 ... 1, default 1. */
template <typename Node> void addValueParameter (Node& node)
{
    ParameterData d ("Value", ParameterRange (0.0, 1.0));
    d.info.defaultValue = 1.0;
    // The node travels as a void pointer, so the cast must name the same type that was passed in.
    // Node is deduced from the caller's *this, which keeps the two equal.
    d.callback.referTo (&node, [] (void* o, double v) { static_cast<Node*> (o)->setValue (v); });
    Parameter::createFromDescription (node, d);
}

void setColourFor (NodeBase& node, const juce::String& id)
{
    // ARGB is an unsigned 32-bit number. An opaque colour does not fit a signed int, so it is
    // stored as int64 and stays positive.
    node.setValueTreeProperty (PropertyIds::NodeColour, (juce::int64) getSlotColour (id).getARGB());
}
} // namespace

// GlobalRoutingNodeBase --------------------------------------------------------------------------

GlobalRoutingNodeBase::GlobalRoutingNodeBase (DspNetwork* network, juce::ValueTree d)
    : NodeBase (network, d), manager (managerOf (network))
{
}

GlobalRoutingNodeBase::~GlobalRoutingNodeBase()
{
    // The slot forgets this node, so it can go when nothing else uses it.
    slotId.setAdditionalCallback ({});

    {
        // The write lock waits until no reader is inside, so no process call still uses the signal
        // when it is dropped.
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (connectionLock);
        disconnectFromSignal();
        signal = nullptr;
    }

    // Comes after the node has left its slot, so the manager can find that slot unconnected, and
    // outside connectionLock.
    if (manager != nullptr)
        manager->removeUnconnectedSlots (Manager::SlotType::Signal);

    masterReference.clear();
}

// Leads to updateConnection, which asks the virtual isSendNode(). That is pure in this class, so
// the call belongs in a derived constructor and not in the base one.
void GlobalRoutingNodeBase::initialiseConnection (const juce::Identifier& nodeId)
{
    NodePropertyRegistry::addNodeToProperty (nodeId, PropertyIds::UncompileableNode);
    // Set before initialise, so the value the property is bound with already reaches
    // updateConnection.
    slotId.setAdditionalCallback ([this] (const juce::Identifier&, const juce::var& v) { updateConnection (v); });
    slotId.initialise (this);
}

// The caller holds the write side of connectionLock. The signal pointer itself stays set, and both
// callers clear it straight afterwards.
void GlobalRoutingNodeBase::disconnectFromSignal()
{
    if (signal == nullptr)
        return;

    // A send node leaves its old slot entirely, so another send node may take it. (Both
    // forms: the destructor cannot ask which kind this is.)
    signal->removeSendNode (this);
    signal->removeReceiveNode (this);
}

// Leaves the current slot and joins the one newId names, then publishes the outcome as status
// text. Choosing the same id again also leaves and rejoins.
void GlobalRoutingNodeBase::updateConnection (const juce::var& newId)
{
    const auto id = newId.toString();
    juce::String status;

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (connectionLock);
        setColourFor (*this, id);
        disconnectFromSignal();
        signal = nullptr;

        if (id.isNotEmpty() && manager != nullptr)
        {
            // The new slot is joined with lastSpecs, the specs the node already has. A later
            // prepare repeats the join with its own specs.
            signal = manager->getSignal (id);

            if (signal != nullptr)
                status =
                    isSendNode() ? signal->setSendNode (this, lastSpecs) : signal->addReceiveNode (this, lastSpecs);
        }

        // Covers three cases: an empty id, no manager, and a manager that returned no signal. A
        // slot that was found but refused the node keeps the text it returned.
        if (signal == nullptr)
            status = "Unconnected";
    }

    {
        // The text has its own lock, so reading the status does not have to wait for a change of
        // connection.
        const juce::ScopedLock sl (statusLock);
        statusText = status;
    }

    if (manager != nullptr)
        manager->removeUnconnectedSlots (Manager::SlotType::Signal);
}

void GlobalRoutingNodeBase::prepare (PrepareSpecs specs)
{
    // Checked first, so refused specs reach neither the base class nor the slot.
    specs.checkNotFrameProcessing();
    NodeBase::prepare (specs);

    vezu::SimpleReadWriteLock::ScopedReadLock sl (connectionLock);

    if (signal != nullptr)
    {
        // Joining again is how the slot learns the new specs, so the slot sees the same node more
        // than once. statusLock is taken inside connectionLock here; code that holds statusLock
        // must therefore not ask for connectionLock.
        const auto status = isSendNode() ? signal->setSendNode (this, specs) : signal->addReceiveNode (this, specs);
        const juce::ScopedLock sl2 (statusLock);
        statusText = status;
    }
}

juce::String GlobalRoutingNodeBase::getStatusText() const
{
    const juce::ScopedLock sl (statusLock);
    return statusText;
}

// Returns a counted pointer taken under the lock, so the slot stays alive for the caller even if
// the node changes its connection right after.
Manager::Signal::Ptr GlobalRoutingNodeBase::getSignal() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (connectionLock);
    return signal;
}

juce::String GlobalRoutingNodeBase::getTargetId() const
{
    return targetIdOf (*this);
}

juce::Rectangle<int> GlobalRoutingNodeBase::getPositionInCanvas (juce::Point<int> topLeft) const
{
    return getBoundsToDisplay (juce::Rectangle<int> (256, 250).withPosition (topLeft));
}

// GlobalSendNode ---------------------------------------------------------------------------------

GlobalSendNode::GlobalSendNode (DspNetwork* network, juce::ValueTree d) : GlobalRoutingNodeBase (network, d)
{
    initialiseConnection ("global_send");
    addValueParameter (*this);
}

GlobalSendNode::~GlobalSendNode() = default;

NodeBase* GlobalSendNode::createNode (DspNetwork* network, juce::ValueTree d)
{
    return new GlobalSendNode (network, d);
}

void GlobalSendNode::process (ProcessDataDyn& data)
{
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (connectionLock);

    // A failed try normally means that another thread is changing the connection, and this block
    // is skipped. If the current thread is itself the writer it may go on, as it cannot race with
    // itself.
    if (!sl.holdsLock() && !connectionLock.writeAccessIsLockedByCurrentThread())
        return;

    // The gain is read once per block. Relaxed order is enough because no other data depends on
    // it.
    if (signal != nullptr && !isBypassed())
        signal->push (this, data, gain.load (std::memory_order_relaxed));
}

void GlobalSendNode::reset()
{
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (connectionLock);

    if (!sl.holdsLock() && !connectionLock.writeAccessIsLockedByCurrentThread())
        return;

    // Unlike process, this does not look at the bypass state, so a bypassed node still clears what
    // it sent.
    if (signal != nullptr)
        signal->clear (this);
}

// GlobalReceiveNode ------------------------------------------------------------------------------

template <int NV>
GlobalReceiveNode<NV>::GlobalReceiveNode (DspNetwork* network, juce::ValueTree d) : GlobalRoutingNodeBase (network, d)
{
    // Sets every voice to full gain, matching the parameter's default of 1.
    for (auto& g : gain)
        g = 1.0f;

    initialiseConnection ("global_receive");
    addValueParameter (*this);
}

template <int NV> GlobalReceiveNode<NV>::~GlobalReceiveNode() = default;

template <int NV> NodeBase* GlobalReceiveNode<NV>::createNode (DspNetwork* network, juce::ValueTree d)
{
    return new GlobalReceiveNode<NV> (network, d);
}

template <int NV> void GlobalReceiveNode<NV>::prepare (PrepareSpecs specs)
{
    GlobalRoutingNodeBase::prepare (specs);
    gain.prepare (specs.voiceIndex);
    offset.prepare (specs.voiceIndex);

    // Stays at 1 when there is no host processor or its sample rate is still 0, which also avoids
    // a division by zero.
    eventRateRatio = 1.0;

    if (auto* host = InterpretedNodeCore::findHostProcessor (*this))
        if (const auto hostRate = host->getSampleRate(); hostRate > 0.0)
            eventRateRatio = specs.sampleRate / hostRate;

    reset();
}

template <int NV> void GlobalReceiveNode<NV>::reset()
{
    // Inside a voice only that voice goes back to offset 0, so the others keep their place in the
    // signal.
    offset.forEachAddressed ([] (int& o) { o = 0; });
}

template <int NV> void GlobalReceiveNode<NV>::setValue (double v) noexcept
{
    gain.forEachAddressed ([v] (float& g) { g = (float) v; });
}

template <int NV> float GlobalReceiveNode<NV>::getDisplayGain() const
{
    // Shows the gain of index 0 for all voices. The const_cast is only there to reach the index
    // operator; nothing is written.
    return const_cast<PerVoiceData<float, NV>&> (gain)[0];
}

template <int NV> void GlobalReceiveNode<NV>::process (ProcessDataDyn& data)
{
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (connectionLock);

    if (!sl.holdsLock() && !connectionLock.writeAccessIsLockedByCurrentThread())
        return;

    if (signal == nullptr || isBypassed())
        return;

    auto& o = offset.getCurrent();
    // pull returns the offset for the next block, and it is stored with the current voice. Each
    // voice thus reads on from its own place.
    o = signal->pull (data, gain.getCurrent(), o, &lastSpecs);
}

template <int NV> void GlobalReceiveNode<NV>::handleVezuEvent (vezu::VezuEvent& e)
{
    if constexpr (NV > 1)
    {
        // Starts the voice at the note's position, converted from host rate to node rate. With a
        // node at 96000 Hz in a host at 48000 Hz the ratio is 2, so time stamp 100 gives offset
        // 200. The mask keeps the low 28 bits of the time stamp.
        if (e.isNoteOn())
            offset.getCurrent() = (int) std::lround (eventRateRatio * (double) (e.getTimeStamp() & 0x0FFFFFFF));
    }
    else
        juce::ignoreUnused (e);
}

// The member bodies are in this source file, so only the voice counts instantiated here can be
// linked from elsewhere.
template class GlobalReceiveNode<1>;
template class GlobalReceiveNode<256>;

// GlobalCableNode --------------------------------------------------------------------------------

GlobalCableNode::GlobalCableNode (DspNetwork* network, juce::ValueTree d)
    : ModulationSourceNode (network, d), manager (managerOf (network))
{
    NodePropertyRegistry::addNodeToProperty ("global_cable", PropertyIds::IsControlNode);
    NodePropertyRegistry::addNodeToProperty ("global_cable", PropertyIds::IsFixRuntimeTarget);

    slotId.setAdditionalCallback ([this] (const juce::Identifier&, const juce::var& v) { updateConnection (v); });
    slotId.initialise (this);
    addValueParameter (*this);
}

GlobalCableNode::~GlobalCableNode()
{
    // Unhooked first, so a late property change cannot connect the node again while it is being
    // destroyed.
    slotId.setAdditionalCallback ({});

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (connectionLock);

        if (cable != nullptr)
            cable->removeTarget (this);

        cable = nullptr;
    }

    if (manager != nullptr)
        manager->removeUnconnectedSlots (Manager::SlotType::Cable);

    masterReference.clear();
}

NodeBase* GlobalCableNode::createNode (DspNetwork* network, juce::ValueTree d)
{
    return new GlobalCableNode (network, d);
}

// Same order as for signals: leave the old cable, then join the new one under the write lock, then
// let the manager clean up outside it.
void GlobalCableNode::updateConnection (const juce::var& newId)
{
    const auto id = newId.toString();

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (connectionLock);
        setColourFor (*this, id);

        if (cable != nullptr)
            cable->removeTarget (this);

        cable = nullptr;

        if (id.isNotEmpty() && manager != nullptr)
        {
            cable = manager->getCable (id);

            if (cable != nullptr)
            {
                // A new cable starts from this node's value; an existing one hands over its own.
                if (cable->getNumTargets() == 0)
                    cable->setLastValueSilently (lastValue.load());

                cable->addTarget (this);
            }
        }
    }

    if (manager != nullptr)
        manager->removeUnconnectedSlots (Manager::SlotType::Cable);
}

void GlobalCableNode::setValue (double v)
{
    // Stored before the lock is tried, so that updateConnection can pass it to a cable that has no
    // targets yet.
    lastValue.store (v);

    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (connectionLock);

    // A value set while the connection changes is kept in lastValue for the next cable.
    if (!sl.holdsLock() && !connectionLock.writeAccessIsLockedByCurrentThread())
        return;

    // The cast names the same base class that addTarget and removeTarget receive. With two base
    // classes the address differs from that of the node, and the cable needs it to recognise the
    // sender.
    if (cable != nullptr)
        cable->sendValue (static_cast<CableTargetBase*> (this), v);
}

juce::String GlobalCableNode::getTargetId() const
{
    return targetIdOf (*this);
}

Manager::Cable::Ptr GlobalCableNode::getCable() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (connectionLock);
    return cable;
}

juce::Rectangle<int> GlobalCableNode::getPositionInCanvas (juce::Point<int> topLeft) const
{
    return getBoundsToDisplay (juce::Rectangle<int> (256, 234).withPosition (topLeft));
}

} // namespace radedodade::routing
