// The instance-wide table of named global slots: cables, each carrying one value between 0 and 1
// from any sender to any number of targets (cable nodes, script cables, interface components,
// custom automation slots, OSC), and signals, each carrying one block of audio from one send
// node to any number of receive nodes; plus a small table of per-event values scripts and nodes
// share, and the bridge of the cables to OSC.
//
// Sending never locks and never allocates, so the audio thread may send. Targets are added and
// removed under the cable's write lock; a send that meets a writer leaves its value for the
// writer to deliver when it leaves, so no value is lost and the sender never waits.
#pragma once

#include "processors/synth/GlobalCableSink.h"
#include "control/EventDataStorage.h"
#include "control/RuntimeTargets.h"
#include "radedodade/core/NetworkError.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/routing/NonWaitingDelivery.h"
#include "radedodade/routing/OSCConnectionData.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vezu
{
class MainController;
}

namespace juce
{
class OSCMessage;
class Component;
} // namespace juce

namespace radedodade
{
class NodeBase;
}

namespace radedodade::routing
{

class GlobalRoutingManager : public juce::ReferenceCountedObject,
                             public vezu::RuntimeTargetSource,
                             public vezu::EventDataStorage
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<GlobalRoutingManager>;

    /** Something a routing view can list. */
    struct SelectableTargetBase
    {
        virtual ~SelectableTargetBase() { masterReference.clear(); }
        virtual void selectCallback() {}
        virtual juce::String getTargetId() const = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (SelectableTargetBase)
    };

    /** A receiver of cable values. Any thread may call sendValue, the audio thread included.
        A target removes itself from its cable in its own destructor. */
    struct CableTargetBase : public SelectableTargetBase
    {
        ~CableTargetBase() override { masterReference.clear(); }

        virtual void sendValue (double normalisedValue) = 0;
        virtual void sendData (const void* data, size_t numBytes) { juce::ignoreUnused (data, numBytes); }
        virtual juce::Path getTargetIcon() const;

        /** The knob of the graph's "parameter" icon, for targets that drive a parameter. */
        static juce::Path getParameterIcon();

        JUCE_DECLARE_WEAK_REFERENCEABLE (CableTargetBase)
    };

    struct SlotBase : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<SlotBase>;

        enum class SlotType
        {
            Cable = 0,
            Signal
        };

        SlotBase (const juce::Identifier& slotId, SlotType t) : id (slotId), type (t) {}
        ~SlotBase() override = default;

        /** Drops what no longer exists; true when nothing is left. */
        virtual bool cleanup() = 0;
        virtual bool isConnected() const = 0;
        virtual juce::Array<juce::WeakReference<SelectableTargetBase>> getTargetList() const = 0;

        const juce::Identifier id;
        const SlotType type;

    protected:
        mutable vezu::SimpleReadWriteLock lock{ true };
    };

    using SlotType = SlotBase::SlotType;

    /** Also the sink a global modulator container sends its modulators' values into. */
    class Cable final : public SlotBase, public vezu::GlobalCableSink, public vezu::runtime_target::source_base
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Cable>;

        /** A compiled node's end of a runtime connection to a cable. Any thread may call it. */
        struct RuntimeValueTarget : public vezu::runtime_target::typed_target<double>
        {
            virtual void onData (const void* data, size_t numBytes) { juce::ignoreUnused (data, numBytes); }
        };

        /** The cable's own target that forwards to the compiled nodes connected to it. */
        class RuntimeTarget final : public CableTargetBase
        {
        public:
            juce::String getTargetId() const override;

            /** Any thread, never waits: a value that meets a connect or disconnect on another
                thread is delivered by it as it leaves. */
            void sendValue (double normalisedValue) override;

            /** Any thread; on the audio thread the block is dropped while a connection changes. */
            void sendData (const void* data, size_t numBytes) override;
            juce::Path getTargetIcon() const override;

            /** Message or scripting thread; each target once. True when it was appended. */
            bool connect (RuntimeValueTarget* t);
            /** Removes every entry of the target; true when one was there. */
            bool disconnect (RuntimeValueTarget* t);
            int getNumConnected() const;

        private:
            void deliver (double v);
            void deliverMissedValue();

            mutable vezu::SimpleReadWriteLock targetLock{ true };
            juce::Array<RuntimeValueTarget*> connected;
            std::atomic<double> latestValue{ 0.0 };
            NonWaitingDelivery delivery{ targetLock };
        };

        /** The send operations a cable's record keeps in its two data words. */
        using SendValueFunction = void (*) (vezu::runtime_target::source_base* cable, double normalisedValue);
        using SendDataFunction = void (*) (vezu::runtime_target::source_base* cable, const void* data, size_t numBytes);

        /** A record's send operations; null for the record of another source. */
        static SendValueFunction getSendValueFunction (const vezu::runtime_target::connection& c) noexcept;
        static SendDataFunction getSendDataFunction (const vezu::runtime_target::connection& c) noexcept;

        /** The kind a runtime connection names cables by. */
        static constexpr int runtimeSourceType = 2;

        explicit Cable (const juce::Identifier& cableId) : SlotBase (cableId, SlotType::Cable) {}
        ~Cable() override;

        /** Appends the target once and hands it the last value, also when it was there. */
        void addTarget (CableTargetBase* t);

        /** Removes every entry of the target; a null target drops the dead entries. */
        void removeTarget (CableTargetBase* t);

        /** Any thread, never waits: limits the value to 0..1 (NaN gives 0), stores it and hands
            it to every target but the sender (which may be null). */
        void sendValue (const void* sender, double v) noexcept override;

        /** Hands the bytes to every live target, the sender included. On the audio thread it
            never waits: while a target is being added or removed the block is dropped. */
        void sendData (const void* data, size_t numBytes);

        /** Keeps a target the cable itself owns (connections made without a script object to
            hold them) and adds it. Message or scripting thread. */
        void addOwnedTarget (std::unique_ptr<CableTargetBase> t);

        /** Removes and deletes the owned targets the predicate picks. */
        void removeOwnedTargets (const std::function<bool (CableTargetBase&)>& shouldRemove);

        double getLastValue() const noexcept { return lastValue.load(); }

        /** Sets the value without telling anyone (a cable taking over a new node's value). */
        void setLastValueSilently (double v) noexcept { lastValue.store (v); }
        int getNumTargets() const;

        /** The forwarder to compiled nodes, made and added as a target on first use. The
            manager's own description of its slots names it so, and the name says that it
            creates; the core's summary of the cable calls it getRuntimeTarget. */
        RuntimeTarget& getOrCreateRuntimeTarget();

        /** The hash of the id (h = h * 31 + code point, unsigned 32 bits) runtime connections
            find the cable by. */
        int getRuntimeHash() const override;
        int getType() const override { return runtimeSourceType; }

        /** The cable and its four operations: connect and disconnect a compiled node (taken as a
            RuntimeValueTarget, another kind is refused), send a value and send data. */
        vezu::runtime_target::connection createConnection() override;

        bool cleanup() override;
        bool isConnected() const override;
        juce::Array<juce::WeakReference<SelectableTargetBase>> getTargetList() const override;

        /** The targets as cable targets, in list order (dead ones as empty entries). */
        juce::Array<juce::WeakReference<CableTargetBase>> getCableTargets() const;

    private:
        void deliver (const void* sender, double v) noexcept;
        void deliverMissedValue() noexcept;

        std::atomic<double> lastValue{ 0.0 };
        juce::Array<juce::WeakReference<CableTargetBase>> targets;
        std::vector<std::unique_ptr<CableTargetBase>> ownedTargets;
        std::unique_ptr<RuntimeTarget> runtimeTarget;

        // A send that met a writer: the writer delivers it when it leaves.
        NonWaitingDelivery delivery{ lock };
        std::atomic<const void*> missedSender{ nullptr };
    };

    /** One block of audio from one send node to any number of receive nodes. The send node's
        specs lay the buffer out: one part of the block size per channel (1 ... 16 channels);
        every write and read stays inside its channel's part. */
    class Signal final : public SlotBase
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Signal>;
        static constexpr int maxChannels = 16;

        explicit Signal (const juce::Identifier& signalId);
        ~Signal() override;

        /** Makes the node the send node and lays the buffer out for the specs; refused with
            "Slot already has a send node" while another send node lives. Message or scripting
            thread (allocates). */
        juce::String setSendNode (NodeBase* node, PrepareSpecs ps);

        /** Forgets the send node when it is this node (it moved to another slot or went away). */
        void removeSendNode (NodeBase* node);

        /** Adds the node once; the status text for its specs ("Unconnected" without a send node). */
        juce::String addReceiveNode (NodeBase* node, PrepareSpecs ps);
        void removeReceiveNode (NodeBase* node);

        juce::String connectNode (NodeBase* node, bool add, PrepareSpecs ps, bool isSend);

        /** Compares the signal's specs with a receiver's: sample rate (7), channels (3), then a
            block size above the signal's (4); the last mismatch found counts. */
        Error checkSpecs (PrepareSpecs ps) const;

        /** Audio thread: the send node's block times the gain, written over each channel's part;
            skipped while the lock is busy and for any node but the send node. */
        void push (const NodeBase* sender, const ProcessDataDyn& block, float gain) noexcept;

        /** Audio thread: adds the signal times the gain to the block, from the offset (from 0
            when the block is as long as the signal's), wrapping inside each channel's part;
            returns the next offset, 0 when nothing was read. With receiver specs nothing is
            read (the offset comes back) unless they fit the signal. */
        int pull (ProcessDataDyn& block, float gain, int readOffset,
                  const PrepareSpecs* receiverSpecs = nullptr) noexcept;

        /** Zeroes the written part of the buffer; skipped while the lock is busy, and when a
            node is given that is not the send node (a refused one resetting). */
        void clear (const NodeBase* sender = nullptr) noexcept;

        bool isConfigured() const noexcept;
        PrepareSpecs getSpecs() const;
        int getNumLaidOutChannels() const;
        int getBufferSize() const;

        /** The sample where the channel's part begins; -1 for a channel outside the layout. */
        int getChannelOffset (int channel) const;

        /** The largest absolute sample of the channel in the last block written. */
        float getPeak (int channel) const noexcept;

        bool hasSendNode() const;
        int getNumReceiveNodes() const;

        bool cleanup() override;
        bool isConnected() const override;
        juce::Array<juce::WeakReference<SelectableTargetBase>> getTargetList() const override;

    private:
        bool fits (const PrepareSpecs& receiver) const noexcept;

        PrepareSpecs specs;
        int numLaidOut = 0;
        std::array<float*, maxChannels> channels{};
        std::array<std::atomic<float>, maxChannels> peaks{};
        juce::HeapBlock<float> buffer;
        int capacity = 0;
        juce::WeakReference<NodeBase> sendNode;
        juce::Array<juce::WeakReference<NodeBase>> receiveNodes;
    };

    /** The bridge's objects (receiver, sender) share this base: a connected flag and the
        manager they belong to. */
    struct OSCBase : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<OSCBase>;

        explicit OSCBase (GlobalRoutingManager* m) : manager (m) {}
        ~OSCBase() override = default;

        virtual bool isConnectedTo (const juce::String& urlOrDomain, int port) const = 0;

        std::atomic<bool> connected{ false };
        juce::WeakReference<GlobalRoutingManager> manager;
    };

    /** Receives the bridge's error texts (on the receiver's or the sender's thread). */
    struct OSCErrorHandler
    {
        virtual ~OSCErrorHandler() { masterReference.clear(); }
        virtual void onOSCError (const juce::String& message) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (OSCErrorHandler)
    };

    /** Hears every message the receiver takes (a script's OSC callbacks), on its thread. */
    struct OSCMessageListener
    {
        virtual ~OSCMessageListener() { masterReference.clear(); }
        virtual void oscMessageReceived (const juce::OSCMessage& message) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (OSCMessageListener)
    };

    /** Event data: 1024 rows of 16 slots, row by the event id's low ten bits. */
    static constexpr int numEventRows = 1024;
    static constexpr int numEventSlots = 16;

    GlobalRoutingManager();
    ~GlobalRoutingManager() override;

    /** The icons of the routing editors, the base those editors share and the viewer of every
        slot; the interface layer defines them. */
    struct RoutingIcons;
    struct EditorBase;
    class DebugComponent;

    /** Builds the viewer for the main controller's manager (set by the interface layer). */
    using DebugComponentFactory = juce::Component* (*) (vezu::MainController* mc);
    static DebugComponentFactory debugComponentFactory;

    /** The viewer ("Global Routing Viewer"), or null while no interface is registered. */
    static juce::Component* createDebugComponent (vezu::MainController* mc)
    {
        return debugComponentFactory != nullptr ? debugComponentFactory (mc) : nullptr;
    }

    /** The main controller's manager, made on first use. Message or scripting thread. */
    static Ptr getOrCreate (vezu::MainController* mc);

    /** The main controller's manager when one was made, else null. */
    static Ptr getIfExists (vezu::MainController* mc);

    /** The slot of that kind and id, made (and announced) when missing; null for an empty id.
        Cables and signals have separate ids. Message or scripting thread. */
    SlotBase::Ptr getSlotBase (const juce::String& id, SlotType type);

    // As the script manager's "getCable"; the components' summary calls it getCableById.
    Cable::Ptr getCable (const juce::String& id);
    Signal::Ptr getSignal (const juce::String& id);

    /** Each id of the kind once, in creation order. */
    juce::StringArray getIdList (SlotType type) const;

    /** Drops the slots of the kind that nothing uses, and announces the list when it changed. */
    void removeUnconnectedSlots (SlotType type);

    /** The cables, in creation order (a copy, taken under the slot lock). */
    juce::ReferenceCountedArray<Cable> getCables() const;

    /** (kind, ids of that kind) after every change of a slot list, on the message thread. */
    vezu::LambdaBroadcaster<SlotType, juce::StringArray> slotListBroadcaster;

    //==============================================================================
    // OSC

    /** Installs the connection (or refreshes the cables' outputs when it equals the current
        one): a receiver bound to the source address and port, and a sender unless the data is
        receive-only. True when the receiver and a sender it needs are connected. */
    bool connectToOSC (OSCConnectionData::Ptr data);

    /** One message to the domain + sub-address: an array gives one argument per element.
        False without a sender; throws a text for a value or an address OSC cannot carry. */
    bool sendOSCMessageToOutput (const juce::String& subAddress, const juce::var& data);

    /** Gives a cable whose id starts with "/" an output to the sender, unless it has a live one. */
    void addOSCOutputTarget (Cable& cable);

    void onOSCParsingError (const char* data, int dataSize);
    void sendOSCError (const juce::String& message);
    void setOSCErrorHandler (OSCErrorHandler* h);

    /** Clears the handler when it is this one; waits for an error it is being given. */
    void removeOSCErrorHandler (OSCErrorHandler* h);

    OSCConnectionData::Ptr getOSCConnectionData() const;
    OSCBase::Ptr getOSCReceiver() const;
    OSCBase::Ptr getOSCSender() const;

    /** Once each; removing waits for a message being delivered to the listener. */
    void addOSCMessageListener (OSCMessageListener* l);
    void removeOSCMessageListener (OSCMessageListener* l);

    /** The receiver's thread: the message to every listener. */
    void sendToOSCMessageListeners (const juce::OSCMessage& message);

    /** The address patterns scripts registered callbacks for. */
    void addScriptOSCAddress (const juce::String& address);
    void removeScriptOSCAddress (const juce::String& address);
    juce::StringArray getScriptOSCAddresses() const;

    /** Each newly installed connection. */
    vezu::LambdaBroadcaster<OSCConnectionData::Ptr> oscConnectionBroadcaster;

    /** Offers every cable to compiled nodes (kind 2, the id's hash). */
    void offerRuntimeTargets (const vezu::RuntimeTargetCallback& callback, bool connect) override;

    /** The receiver thread's work for one argument: the value (mapped by the connection's
        range for the name) goes to the cables of that name, or an error text is sent. */
    void handleOSCValue (const juce::String& argumentName, double value);

    /** Stores the value for (event id, slot) and tells the event-data listeners. */
    void setEventData (int eventId, int slot, double value);

    /** Audio thread: stores the value for (event id, slot) and keeps it as the broadcaster's last
        value without telling anyone. */
    void writeEventData (int eventId, int slot, double value) noexcept;

    /** False for event id 0 and for an entry another event has taken since. */
    bool getEventData (int eventId, int slot, double& value) const noexcept override;

    /** Lets modules below the routing layer reach (and make) a main controller's manager as
        their event data storage. Call once at start-up. */
    static void registerEventDataStorage();

    /** (event id, slot, value) for each stored event value. */
    vezu::LambdaBroadcaster<juce::uint16, juce::uint8, double> eventDataBroadcaster;

private:
    struct EventEntry
    {
        std::atomic<juce::uint16> eventId{ 0 };
        std::atomic<double> value{ 0.0 };
    };

    static int getEventIndex (int eventId, int slot) noexcept { return ((eventId & 0x3ff) << 4) | (slot & 0xf); }

    template <typename T>
    SlotBase* findSlot (const juce::ReferenceCountedArray<T>& list, const juce::Identifier& id) const
    {
        for (auto* s : list)
            if (s->id == id)
                return s;

        return nullptr;
    }

    mutable juce::CriticalSection slotLock;
    juce::ReferenceCountedArray<Signal> signals;
    juce::ReferenceCountedArray<Cable> cables;

    juce::CriticalSection oscErrorLock;
    juce::WeakReference<OSCErrorHandler> oscErrorHandler;

    mutable juce::CriticalSection oscListenerLock;
    juce::Array<juce::WeakReference<OSCMessageListener>> oscMessageListeners;

    mutable juce::CriticalSection oscLock;
    juce::StringArray scriptOSCAddresses;
    OSCConnectionData::Ptr oscData;
    OSCBase::Ptr oscSender, oscReceiver;
    std::unique_ptr<std::array<EventEntry, numEventRows * numEventSlots>> eventData;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalRoutingManager)
    JUCE_DECLARE_NON_COPYABLE (GlobalRoutingManager)
};

} // namespace radedodade::routing
