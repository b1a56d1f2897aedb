// The instance-wide table of named global cables: each carries one value between 0 and 1 from
// any sender to any number of targets (cable nodes, script cables, interface components, custom
// automation slots), plus a small table of per-event values scripts and nodes share.
//
// Sending never locks and never allocates, so the audio thread may send. Targets are added and
// removed under the cable's write lock; a send that meets a writer leaves its value for the
// writer to deliver when it leaves, so no value is lost and the sender never waits.
#pragma once

#include "processors/synth/GlobalCableSink.h"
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

namespace radedodade::routing
{

class GlobalRoutingManager : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<GlobalRoutingManager>;

    /** Something a routing view can list. */
    struct SelectableTargetBase
    {
        virtual ~SelectableTargetBase() = default;
        virtual void selectCallback() {}
        virtual juce::String getTargetId() const = 0;
    };

    /** A receiver of cable values. Any thread may call sendValue, the audio thread included.
        A target removes itself from its cable in its own destructor. */
    struct CableTargetBase : public SelectableTargetBase
    {
        ~CableTargetBase() override { masterReference.clear(); }

        virtual void sendValue (double normalisedValue) = 0;
        virtual void sendData (const void* data, size_t numBytes) { juce::ignoreUnused (data, numBytes); }
        virtual juce::Path getTargetIcon() const;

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
        virtual juce::Array<juce::WeakReference<CableTargetBase>> getTargetList() const = 0;

        const juce::Identifier id;
        const SlotType type;

    protected:
        mutable vezu::SimpleReadWriteLock lock{ true };
    };

    using SlotType = SlotBase::SlotType;

    /** Also the sink a global modulator container sends its modulators' values into. */
    class Cable final : public SlotBase, public vezu::GlobalCableSink
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Cable>;

        explicit Cable (const juce::Identifier& cableId) : SlotBase (cableId, SlotType::Cable) {}
        ~Cable() override;

        /** Appends the target once and hands it the last value, also when it was there. */
        void addTarget (CableTargetBase* t);

        /** Removes every entry of the target; a null target drops the dead entries. */
        void removeTarget (CableTargetBase* t);

        /** Any thread, never waits: limits the value to 0..1 (NaN gives 0), stores it and hands
            it to every target but the sender (which may be null). */
        void sendValue (const void* sender, double v) noexcept override;

        /** Hands the bytes to every live target, the sender included. Not for the audio thread. */
        void sendData (const void* data, size_t numBytes);

        /** Keeps a target the cable itself owns (connections made without a script object to
            hold them) and adds it. Message or scripting thread. */
        void addOwnedTarget (std::unique_ptr<CableTargetBase> t);

        /** Removes and deletes the owned targets the predicate picks. */
        void removeOwnedTargets (const std::function<bool (CableTargetBase&)>& shouldRemove);

        double getLastValue() const noexcept { return lastValue.load(); }
        int getNumTargets() const;

        bool cleanup() override;
        bool isConnected() const override;
        juce::Array<juce::WeakReference<CableTargetBase>> getTargetList() const override;

    private:
        void deliver (const void* sender, double v) noexcept;
        void deliverMissedValue() noexcept;

        std::atomic<double> lastValue{ 0.0 };
        juce::Array<juce::WeakReference<CableTargetBase>> targets;
        std::vector<std::unique_ptr<CableTargetBase>> ownedTargets;

        // A send that met a writer: the writer delivers it when it leaves.
        std::atomic<bool> missedDelivery{ false };
        std::atomic<const void*> missedSender{ nullptr };
    };

    /** Event data: 1024 rows of 16 slots, row by the event id's low ten bits. */
    static constexpr int numEventRows = 1024;
    static constexpr int numEventSlots = 16;

    GlobalRoutingManager();
    ~GlobalRoutingManager() override;

    /** The main controller's manager, made on first use. Message or scripting thread. */
    static Ptr getOrCreate (vezu::MainController* mc);

    /** The main controller's manager when one was made, else null. */
    static Ptr getIfExists (vezu::MainController* mc);

    /** The cable of that id, made when missing; null for an empty id. */
    Cable::Ptr getCable (const juce::String& id);

    /** Each id of the kind once, in creation order (signal slots are not built: none for them). */
    juce::StringArray getIdList (SlotType type) const;

    void removeUnconnectedSlots (SlotType type);

    /** Stores the value for (event id, slot) and tells the event-data listeners. */
    void setEventData (int eventId, int slot, double value);

    /** False for event id 0 and for an entry another event has taken since. */
    bool getEventData (int eventId, int slot, double& value) const noexcept;

    /** (event id, slot, value) for each stored event value. */
    vezu::LambdaBroadcaster<juce::uint16, juce::uint8, double> eventDataBroadcaster;

private:
    struct EventEntry
    {
        std::atomic<juce::uint16> eventId{ 0 };
        std::atomic<double> value{ 0.0 };
    };

    static int getEventIndex (int eventId, int slot) noexcept { return ((eventId & 0x3ff) << 4) | (slot & 0xf); }

    mutable juce::CriticalSection slotLock;
    juce::ReferenceCountedArray<Cable> cables;
    std::unique_ptr<std::array<EventEntry, numEventRows * numEventSlots>> eventData;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalRoutingManager)
    JUCE_DECLARE_NON_COPYABLE (GlobalRoutingManager)
};

} // namespace radedodade::routing
