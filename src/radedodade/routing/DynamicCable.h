// The cable of a routing.send node: the block cable its receives read, the ids of the receives
// it feeds (the send node's "Connection" property, so that loading a network connects them
// again), and the check that both ends run with the same channels, rate and block size.
//
// Connecting and disconnecting run on the message thread; the stored ids are applied, and a
// mismatch is reported (as error 3, 7 or 4 of the send node), in the network's
// post-initialisation run, so they wait until the receives exist.

#pragma once

#include "radedodade/core/NetworkError.h"
#include "radedodade/core/NodeProperty.h"
#include "radedodade/routing/RoutingBases.h"

#include <atomic>
#include <utility>

namespace vezu
{
class PooledUIUpdater;
}

namespace juce
{
class Component;
}

namespace radedodade
{

class DspNetwork;

namespace cable
{

class dynamic
{
public:
    /** The inline editor of send and receive nodes (ui/radedodade/DynamicCableEditor.h). */
    class editor;

    /** Builds that editor for a send or receive object; the interface layer sets it. */
    using EditorFactory = juce::Component* (*) (routing::base* object, vezu::PooledUIUpdater* updater);
    static EditorFactory editorFactory;

    static juce::Component* createEditor (routing::base* object, vezu::PooledUIUpdater* updater)
    {
        return editorFactory != nullptr ? editorFactory (object, updater) : nullptr;
    }

    dynamic();
    virtual ~dynamic();

    /** Left and right level of the first voice: frame values 0 and 1 in frame mode, the largest
        magnitudes of the first two channels in block mode; the first one twice unless the cable
        has exactly two channels. The cable's own description gives this rule for both modes; the
        send and receive nodes' description shows frame values 0 and 1 for any count above one.
        The levels are the cable editor's, which the cable's description specifies, so its rule
        holds. */
    virtual std::pair<float, float> getPeakValues() const = 0;

    /** The first mismatch of the send side against the receive side, in the order channels,
        sample rate, block size (expected = send side); code 0 when they agree or either record
        is empty. */
    static Error compareSpecs (const PrepareSpecs& sendSide, const PrepareSpecs& receiveSide) noexcept;

    static bool isValid (const PrepareSpecs& s) noexcept
    {
        return s.numChannels > 0 && s.sampleRate > 0.0 && s.blockSize > 0;
    }

    /** The receive object of a routing.receive node; null for other nodes. */
    static routing::receive_base* getReceiveOfNode (NodeBase* node);

    /** Splits a "Connection" text at ";" and drops empty, blank and repeated entries (kept in
        their first order). */
    static juce::StringArray parseConnectionText (const juce::String& text);

    juce::String getConnectionText() const { return connectionProperty.getValue(); }
    NodeBase* getParentNode() const { return parentNode.get(); }
    const PrepareSpecs& getSendSpecs() const noexcept { return sendSpecs; }
    const PrepareSpecs& getReceiveSpecs() const noexcept { return receiveSpecs; }
    bool isFrameMode() const noexcept { return frameMode; }
    int getNumChannels() const noexcept { return channelCount; }
    bool isCheckPending() const noexcept { return checkPending; }

    /** The colour the editors show for the cable (ARGB; 0, transparent, until set). */
    juce::uint32 getColour() const noexcept { return colour.load (std::memory_order_relaxed); }
    void setColour (juce::uint32 newColour) noexcept { colour.store (newColour, std::memory_order_relaxed); }

protected:
    virtual cable_base& getCableBase() noexcept = 0;

    void initialiseConnection (NodeBase* node);
    void storeSendSpecs (const PrepareSpecs& specs);
    void storeReceiveSpecs (const PrepareSpecs& specs);

    /** Points the receive here (away from another send's cable) and lists its id. */
    void connectReceive (routing::receive_base& r);
    void disconnectReceive (routing::receive_base& r);
    void forgetReceive (routing::receive_base& r) { receivers.removeAllInstancesOf (&r); }

    /** Before the cable goes: its receives read their idle cables again. */
    void releaseReceivers();

private:
    void connectionPropertyChanged (const juce::Identifier& id, const juce::var& value);
    void updateConnectionProperty (routing::receive_base& r, bool add);
    void checkSpecs();
    bool validateSpecs();
    static bool restoreConnections (juce::WeakReference<dynamic> cable, const juce::Identifier& id,
                                    const juce::var& value);

    int channelCount = 0;
    bool frameMode = false;
    juce::WeakReference<NodeBase> parentNode;
    juce::WeakReference<DspNetwork> network;
    NodePropertyT<juce::String> connectionProperty;
    PrepareSpecs sendSpecs, receiveSpecs;
    bool checkPending = false;
    std::atomic<juce::uint32> colour{ 0 };

    // The receives that read this cable now (message thread).
    juce::Array<routing::receive_base*> receivers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (dynamic)
    JUCE_DECLARE_NON_COPYABLE (dynamic)
};

template <int NV> class dynamic_cable : public dynamic, public block_base<NV, 16>
{
public:
    dynamic_cable() = default;
    ~dynamic_cable() override { releaseReceivers(); }

    void setReceiveSpecs (PrepareSpecs specs) override { storeReceiveSpecs (specs); }

    void prepare (PrepareSpecs specs) override
    {
        storeSendSpecs (specs);
        this->prepareBlocks (specs);
    }

    void initialise (NodeBase* node) override { initialiseConnection (node); }
    void reset() override { this->resetBlocks(); }
    void connect (routing::receive_base& r) override;
    void disconnect (routing::receive_base& r) override;

    void receiveDeleted (routing::receive_base& r) override { forgetReceive (r); }

    std::pair<float, float> getPeakValues() const override;

protected:
    cable_base& getCableBase() noexcept override { return *this; }
};

} // namespace cable
} // namespace radedodade
