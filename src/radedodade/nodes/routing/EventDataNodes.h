// Per-note values shared through the event-data table of the instance's global routing manager:
// "routing.event_data_writer" stores its "Value" for the event id of each voice's last note-on,
// "routing.event_data_reader" sends the value stored for its voice's note as its modulation
// output (on every call, or once per note with "Static"). Both need a MIDI context (error 1)
// and a global routing manager (error 27). "routing.public_mod" takes its network's public
// modulation slot at prepare.

#pragma once

#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/nodes/control/ControlNodeBases.h"
#include "radedodade/routing/GlobalRoutingManager.h"

#include <atomic>
#include <cstdint>

namespace vezu
{
class VezuEvent;
}

namespace radedodade
{

class DspNetwork;

namespace routing
{

/** The prepare check of the event data nodes: a MIDI context, then the manager. */
struct ProcessingCheck
{
    /** Throws error 1 outside a MIDI context, 27 without a global routing manager. */
    static GlobalRoutingManager::Ptr getManager (NodeBase* node);
};

/** "SlotIndex": the value truncated, its low byte, at most 15 (one slot per storage column). */
uint8_t toSlotIndex (double value) noexcept;

template <int NV, typename Check> class event_data_writer : public mothernode, public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "writes data to the event ID storage of the global routing manager"; }

    event_data_writer() : polyphonic_base (getNodeTypeId()) {}

    void initialise (NodeBase* n) { node = n; }
    void prepare (PrepareSpecs specs);
    void reset() noexcept {}
    void process (ProcessDataDyn&) noexcept {}
    bool isProcessingVezuEvent() const { return true; }

    /** Audio thread: a note-on stores the voice's value for the event's id. */
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    void setSlotIndex (double v) noexcept { slot.store (toSlotIndex (v), std::memory_order_relaxed); }

    /** Any thread: nothing before the node was prepared. */
    void setValue (double v) noexcept;

    void createParameters (ParameterDataList& list);

private:
    struct Voice
    {
        std::atomic<uint16_t> eventId{ 0 };
        std::atomic<double> value{ 0.0 };
    };

    void write (Voice& v, double value) noexcept;

    GlobalRoutingManager::Ptr storage;
    PerVoiceData<Voice, NV> voices;
    std::atomic<uint8_t> slot{ 0 };
    NodeBase* node = nullptr;
};

template <int NV, typename Check> class event_data_reader : public mothernode, public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription()
    {
        return "reads data that was written to the event ID storage of the global routing manager";
    }

    event_data_reader();

    void initialise (NodeBase* n) { node = n; }
    void prepare (PrepareSpecs specs);
    void reset() noexcept {}
    void process (ProcessDataDyn&) noexcept {}
    bool isProcessingVezuEvent() const { return true; }
    bool isNormalisedModulation() const { return true; }

    /** Audio thread: a note-on remembers its id (and with "Static" reads the value once). */
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    /** True with the value stored for the voice's note. */
    bool handleModulation (double& value) noexcept;

    void setSlotIndex (double v) noexcept { slot.store (toSlotIndex (v), std::memory_order_relaxed); }
    void setStatic (double v) noexcept { isStatic.store (v > 0.5, std::memory_order_relaxed); }

    void createParameters (ParameterDataList& list);

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return control::pimpl::modulation_display_factory::template createFrom<event_data_reader> (object, updater);
    }

private:
    GlobalRoutingManager::Ptr storage;
    std::atomic<bool> isStatic{ false };
    PerVoiceData<std::atomic<uint16_t>, NV> eventIds;
    std::atomic<bool> hasPendingValue{ false };
    std::atomic<float> pendingValue{ 0.0f };
    std::atomic<uint8_t> slot{ 0 };
    NodeBase* node = nullptr;
};

/** The slot a nested network's "public_mod" node fills for the node that holds the network. */
struct PublicModSlot : public juce::ReferenceCountedObject
{
    explicit PublicModSlot (DspNetwork&) {}

    std::atomic<double> value{ 0.0 };
    std::atomic<bool> changed{ false };
};

class public_mod : public mothernode
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription()
    {
        return "Creates a modulation signal slot in the compiled node / nested network";
    }

    public_mod();

    void initialise (NodeBase* n) { node = n; }

    /** Links the network's slot, once. */
    void prepare (PrepareSpecs specs);
    void process (ProcessDataDyn&) noexcept {}

    /** Stores a new value and marks it changed only when it differs. */
    void setValue (double v) noexcept;

    void createParameters (ParameterDataList& list);

    PublicModSlot* getSlot() const noexcept { return slot.get(); }

private:
    juce::ReferenceCountedObjectPtr<PublicModSlot> slot;
    std::atomic<double> lastValue{ 0.0 };
    NodeBase* node = nullptr;
};

using event_data_writer1 = event_data_writer<1, ProcessingCheck>;
using event_data_writer256 = event_data_writer<256, ProcessingCheck>;
using event_data_reader1 = event_data_reader<1, ProcessingCheck>;
using event_data_reader256 = event_data_reader<256, ProcessingCheck>;

} // namespace routing
} // namespace radedodade
