// The bridge of the global cables to OSC over UDP: a receiver whose messages under the domain
// set cables, a sender that scripts and cable outputs send through, and the cable output that
// sends each value of a cable whose id starts with "/".
#pragma once

#include "radedodade/routing/GlobalRoutingManager.h"

#include <juce_osc/juce_osc.h>

namespace radedodade::routing
{

/** Listens on the source address and port only (127.0.0.1 by default), so that no other machine
    reaches the cables unless the script asks for it. */
class VezuOSCReceiver final : public GlobalRoutingManager::OSCBase, public juce::OSCReceiver
{
public:
    VezuOSCReceiver (GlobalRoutingManager* m, OSCConnectionData::Ptr data);
    ~VezuOSCReceiver() override;

    bool isConnectedTo (const juce::String& domainToCompare, int port) const override;

    /** The port the socket is bound to (the source port, or the one picked for port 0). */
    int getBoundPort() const;

private:
    struct InternalListener final : public juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
    {
        explicit InternalListener (VezuOSCReceiver& r) : owner (r) {}
        void oscMessageReceived (const juce::OSCMessage& message) override;
        void oscBundleReceived (const juce::OSCBundle& bundle) override;

        VezuOSCReceiver& owner;
    };

    void handleMessage (const juce::OSCMessage& message);

    InternalListener internalListener{ *this };
    const OSCConnectionData::Ptr data;
    const juce::String domain;
    const int sourcePort;
    std::unique_ptr<juce::DatagramSocket> socket;
};

/** Sends under one lock, so that scripts, cable outputs and the receiver thread may send side by
    side. Cable values sent on the audio thread are handed to the sender's own thread. */
class VezuOSCSender final : public GlobalRoutingManager::OSCBase, public juce::OSCSender, private juce::Thread
{
public:
    class OSCCableTarget;

    /** What the sender shares with its cable outputs: the one lock of every send, and the
        sender while it lives (outputs outlive it in their cables). */
    struct Link : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Link>;

        juce::CriticalSection lock;
        VezuOSCSender* sender = nullptr;
        juce::Array<OSCCableTarget*> outputs;

        // Set by outputs on the audio thread; the sender's thread sends their values.
        std::atomic<bool> anyPending{ false };
    };

    VezuOSCSender (GlobalRoutingManager* m, OSCConnectionData::Ptr data);
    ~VezuOSCSender() override;

    bool isConnectedTo (const juce::String& url, int port) const override;

    /** Sends under the link's lock; false when the socket refuses it. */
    bool sendLocked (const juce::OSCMessage& m);

    /** A new output for the cable, sending through this sender. */
    std::unique_ptr<OSCCableTarget> createOutput (const juce::String& cableId);

    const juce::String& getDomain() const noexcept { return domain; }
    const OSCConnectionData& getData() const noexcept { return *data; }

private:
    friend class OSCCableTarget;

    void run() override;

    const OSCConnectionData::Ptr data;
    const juce::String domain, targetURL;
    const int targetPort;
    Link::Ptr link;
};

/** Sends every value of its cable, mapped into the connection's range for the cable id, as one
    float to the sender's domain + the cable id. */
class VezuOSCSender::OSCCableTarget final : public GlobalRoutingManager::CableTargetBase
{
public:
    OSCCableTarget (VezuOSCSender& s, const juce::String& cableId);
    ~OSCCableTarget() override;

    /** False once its sender is gone. */
    bool hasSender() const;

    juce::String getTargetId() const override { return "OSC Output"; }

    /** Any thread: on the audio thread the value waits for the sender's thread. */
    void sendValue (double normalisedValue) override;

    juce::Path getTargetIcon() const override;

    const juce::String& getAddress() const noexcept { return fullAddress; }
    const ParameterRange& getRange() const noexcept { return range; }

private:
    friend class VezuOSCSender;

    /** With the link's lock held. */
    void sendNow (VezuOSCSender& s, double normalisedValue);

    VezuOSCSender::Link::Ptr link;
    const juce::String fullAddress;
    std::unique_ptr<juce::OSCAddressPattern> pattern;
    ParameterRange range;

    std::atomic<bool> pending{ false };
    std::atomic<double> pendingValue{ 0.0 };
};

} // namespace radedodade::routing
