// Modulation signals that modules compute outside a DSP network and nodes read inside it: the
// table of 16 signal slots a source publishes, the source and target sides of a runtime
// connection that carries such a table (the record's typeId is the source type, its id the
// source hash in decimal, its target the source_base), and the list of targets a source keeps.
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

struct source_base;
template <typename ValueType> struct typed_target;

/** A runtime target: it holds the one source it is connected to, or none. */
struct target_base
{
    virtual ~target_base() = default;

    /** The source goes away: the target forgets it (no disconnect call follows). */
    virtual void onSourceDeleted (source_base* source) = 0;

    source_base* getConnectedSource() const noexcept { return connectedSource; }

protected:
    source_base* connectedSource = nullptr;
};

/** The object a runtime connection of a signal source points at. */
struct source_base
{
    virtual ~source_base() = default;
    virtual int getRuntimeHash() const = 0;
    virtual int getRuntimeType() const = 0;

    /** Adds the target (false when it is listed or the list is full) and hands it the table. */
    virtual bool connectTarget (typed_target<radedodade::modulation::SignalSource>* target) = 0;

    /** False when the target was not listed. */
    virtual bool disconnectTarget (typed_target<radedodade::modulation::SignalSource>* target) = 0;

    RuntimeTargetConnection createConnection() { return { getRuntimeType(), juce::String (getRuntimeHash()), this }; }

    /** Offers this source to a target (connect) or takes it back; false when there is no callback. */
    bool connectToTarget (const RuntimeTargetCallback& callback, bool connect)
    {
        if (!callback)
            return false;

        callback (connect, createConnection());
        return true;
    }

    /** The source of a record of this kind, or null. */
    static source_base* fromConnection (const RuntimeTargetConnection& c, int type, int hash) noexcept
    {
        if (c.typeId != type || c.target == nullptr || c.id != juce::String (hash))
            return nullptr;

        auto* s = static_cast<source_base*> (c.target);
        return s->getRuntimeType() == type && s->getRuntimeHash() == hash ? s : nullptr;
    }
};

/** A reader of a source's values (signal tables for the modulation source nodes), of one source
    at a time: a source offered with the connected one's hash is ignored, one of another hash
    replaces it (the old one lets go first), and losing the source hands the target an empty
    value. Message thread. The owner calls disconnectFromSource in its destructor, while its
    members still live. */
template <typename ValueType> struct typed_target : public target_base
{
    /** The thread that connects or changes the source: a new value. */
    virtual void onValue (const ValueType& value) = 0;

    /** The source of a runtime connection offered (add) or taken away; null changes nothing. */
    void connectToSource (bool add, source_base* s);
    void disconnectFromSource();
    void onSourceDeleted (source_base* s) override;
};

extern template struct typed_target<radedodade::modulation::SignalSource>;

namespace indexers
{
/** Accepts only the source whose runtime hash is H. */
template <int H> struct fix_hash
{
    static constexpr int hash = H;
};
} // namespace indexers

/** A target that accepts only the sources of its type number whose hash the indexer takes. */
template <class Indexer, int Type, typename ValueType> struct indexable_target : public typed_target<ValueType>
{
    static constexpr int runtimeType = Type;

    /** A connection of a source of the kind offered (add) or taken away; others change nothing. */
    void connectToRuntimeTarget (bool add, const RuntimeTargetConnection& c)
    {
        this->connectToSource (add, source_base::fromConnection (c, Type, Indexer::hash));
    }
};

/** A source whose table is a member: keeps at most 255 targets (each once) and pushes every
    new table to all of them. Message thread (or the thread that changes the source); the
    targets hand the table over to their audio thread themselves. */
class signal_source_list : public source_base
{
public:
    static constexpr int maxTargets = 255;

    ~signal_source_list() override;

    bool connectTarget (typed_target<radedodade::modulation::SignalSource>* target) override;
    bool disconnectTarget (typed_target<radedodade::modulation::SignalSource>* target) override;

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
