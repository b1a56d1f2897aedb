// The nodes that reach the global routing manager from a network: global_send writes its block
// into a global signal, global_receive adds a global signal to its block, and global_cable sends
// its "Value" to a global cable and forwards the cable's value to its modulation output. Each
// picks its slot by the node property "Connection".
#pragma once

#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/NodeProperty.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/routing/GlobalRoutingManager.h"

#include <atomic>

namespace radedodade::routing
{

/** What the send and receive nodes share: the slot, its lock and the status text. */
class GlobalRoutingNodeBase : public NodeBase, public GlobalRoutingManager::SelectableTargetBase
{
public:
    /** The inline editor (ui/radedodade/displays/GlobalRoutingEditors.h). */
    class Editor;

    GlobalRoutingNodeBase (DspNetwork* network, juce::ValueTree data);
    ~GlobalRoutingNodeBase() override;

    /** The gain the editor's meter applies. */
    virtual float getDisplayGain() const = 0;
    virtual bool isSendNode() const = 0;

    juce::String getTargetId() const override;
    juce::String getNodeDescription() const override { return "Send the signal anywhere in VEZU!"; }
    juce::Rectangle<int> getPositionInCanvas (juce::Point<int> topLeft) const override;
    void processFrame (FrameView&) override {}

    /** Frame processing is refused (error 5); otherwise the slot is told the new specs. */
    void prepare (PrepareSpecs specs) override;

    /** "Unconnected", empty, or the slot's refusal or mismatch text. */
    juce::String getStatusText() const;

    GlobalRoutingManager::Signal::Ptr getSignal() const;
    GlobalRoutingManager::Ptr getManager() const { return manager; }

protected:
    /** The derived constructors call it once their own state exists: binds "Connection" and
        connects to its slot. */
    void initialiseConnection (const juce::Identifier& nodeId);

    /** Connects the node to the slot "Connection" names (none for an empty text). */
    void updateConnection (const juce::var& newId);

    mutable vezu::SimpleReadWriteLock connectionLock{ true };
    GlobalRoutingManager::Signal::Ptr signal;
    GlobalRoutingManager::Ptr manager;
    NodePropertyT<juce::String> slotId{ "Connection", juce::String() };

private:
    void disconnectFromSignal();

    mutable juce::CriticalSection statusLock;
    juce::String statusText;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalRoutingNodeBase)
};

class GlobalSendNode final : public GlobalRoutingNodeBase
{
public:
    GlobalSendNode (DspNetwork* network, juce::ValueTree data);
    ~GlobalSendNode() override;

    static NodeBase* createNode (DspNetwork* network, juce::ValueTree data);

    void process (ProcessDataDyn& data) override;
    void reset() override;

    float getDisplayGain() const override { return 1.0f; }
    bool isSendNode() const override { return true; }

    void setValue (double v) noexcept { gain.store ((float) v, std::memory_order_relaxed); }

private:
    std::atomic<float> gain{ 1.0f };
};

template <int NV> class GlobalReceiveNode final : public GlobalRoutingNodeBase
{
public:
    GlobalReceiveNode (DspNetwork* network, juce::ValueTree data);
    ~GlobalReceiveNode() override;

    static NodeBase* createNode (DspNetwork* network, juce::ValueTree data);

    void prepare (PrepareSpecs specs) override;
    void process (ProcessDataDyn& data) override;
    void reset() override;
    bool isProcessingVezuEvent() const override { return NV > 1; }
    void handleVezuEvent (vezu::VezuEvent& e) override;
    bool isPolyphonic() const override { return NV > 1; }

    float getDisplayGain() const override;
    bool isSendNode() const override { return false; }

    /** The voice being set (every voice outside of voices). */
    void setValue (double v) noexcept;

    int getReadOffset() { return offset.getCurrent(); }

private:
    PerVoiceData<float, NV> gain;
    PerVoiceData<int, NV> offset;

    // Node rate over the rate of the module that hosts the network, read at a note-on.
    double eventRateRatio = 1.0;
};

class GlobalCableNode final : public ModulationSourceNode, public GlobalRoutingManager::CableTargetBase
{
public:
    /** The inline editor (ui/radedodade/displays/GlobalRoutingEditors.h). */
    class Editor;

    GlobalCableNode (DspNetwork* network, juce::ValueTree data);
    ~GlobalCableNode() override;

    static NodeBase* createNode (DspNetwork* network, juce::ValueTree data);

    void process (ProcessDataDyn&) override {}
    void processFrame (FrameView&) override {}
    void reset() override {}
    juce::Rectangle<int> getPositionInCanvas (juce::Point<int> topLeft) const override;

    void* getWrappedObject() const override { return const_cast<GlobalCableNode*> (this); }
    bool isUsingNormalisedRange() const override { return true; }
    parameter::dynamic_base_holder* getParameterHolder() override { return &holder; }

    /** The "Value" parameter: stored, and sent to the cable (which does not echo it back). */
    void setValue (double v);

    /** From the cable: on to the modulation output. Any thread. */
    void sendValue (double normalisedValue) override { holder.call (normalisedValue); }

    juce::String getTargetId() const override;

    GlobalRoutingManager::Cable::Ptr getCable() const;
    GlobalRoutingManager::Ptr getManager() const { return manager; }

private:
    void updateConnection (const juce::var& newId);

    mutable vezu::SimpleReadWriteLock connectionLock{ true };
    GlobalRoutingManager::Cable::Ptr cable;
    GlobalRoutingManager::Ptr manager;
    NodePropertyT<juce::String> slotId{ "Connection", juce::String() };
    parameter::dynamic_base_holder holder;
    std::atomic<double> lastValue{ 0.0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalCableNode)
};

} // namespace radedodade::routing
