// Modulation signals that modules compute outside a DSP network and nodes read inside it: the
// table of 16 signal slots a source publishes and the list of targets a source of such tables
// keeps, which its connection's functions reach.
#pragma once

#include "control/RuntimeTargets.h"
#include "runtime/containers/UnorderedStack.h"

#include <array>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::modulation
{

/** What one slot delivers for one voice. */
struct ModulationSignal
{
    enum Kind
    {
        None = 0,
        VoiceStart = 1,
        TimeVariant = 2,
        Envelope = 3
    };

    /** A buffer: values and a count pointer whose count is not 0; else kinds 1 ... 3 are the
        constant. */
    bool hasBuffer() const noexcept { return data != nullptr && numValues != nullptr && *numValues > 0; }
    bool isValid() const noexcept { return kind != None; }

    int kind = None;
    const float* data = nullptr;
    float constant = 0.0f;
    const int* numValues = nullptr;
};

/** Audio or message thread: the signal of the slot's object for the event (an empty event when
    there is none); polyphonic asks for the event's voice rather than the monophonic values. */
using SignalFunction = ModulationSignal (*) (void* context, const vezu::VezuEvent& e, bool polyphonic);

struct SignalSlot
{
    bool isEmpty() const noexcept { return context == nullptr || function == nullptr; }

    void* context = nullptr;
    SignalFunction function = nullptr;
};

/** The table a source pushes to its targets. */
struct SignalSource
{
    static constexpr int numSlots = 16;

    /** An empty signal for an index outside 0 ... 15 or an empty slot. */
    ModulationSignal getSignal (int index, const vezu::VezuEvent& e, bool polyphonic) const noexcept;

    std::array<SignalSlot, numSlots> slots{};
    double sampleRate = -1.0;
    int blockSize = 0;
};

} // namespace radedodade::modulation

namespace vezu::runtime_target
{

/** A source whose table is a member: keeps at most 255 targets (each once) and pushes every
    new table to all of them. Message thread (or the thread that changes the source); the
    targets hand the table over to their audio thread themselves. */
class signal_source_list : public source_base
{
public:
    static constexpr int maxTargets = 255;

    ~signal_source_list() override;

    /** Its connect and disconnect functions take the target as a reader of signal tables (one
        of another kind is refused) and call connectTarget or disconnectTarget. */
    connection createConnection() override;

    /** Adds the target (false when it is listed or the list is full) and hands it the table. */
    virtual bool connectTarget (typed_target<radedodade::modulation::SignalSource>* target);

    /** False when the target was not listed. */
    virtual bool disconnectTarget (typed_target<radedodade::modulation::SignalSource>* target);

    /** Stores the table and hands it to every target. */
    void setTable (const radedodade::modulation::SignalSource& newTable);
    radedodade::modulation::SignalSource getTable() const;

    int getNumTargets() const;

private:
    using TargetList = vezu::UnorderedStack<typed_target<radedodade::modulation::SignalSource>*, maxTargets + 1>;

    juce::CriticalSection lock;
    radedodade::modulation::SignalSource table;
    TargetList targets;
};

} // namespace vezu::runtime_target
