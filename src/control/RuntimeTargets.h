// Runtime targets: objects of one instance that modules and nodes connect to while they run
// (global cables, global modulators, modulator chains, neural networks). A source publishes
// itself through a connection record (its connect and disconnect functions, two data words and
// the source); a target holds the record of the one source it is connected to. Owners offer
// records to a callback; modules that hold such connections rebuild them after a full
// recompilation.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

namespace vezu
{

class Processor;

namespace runtime_target
{

struct source_base;
struct target_base;

/** What a source hands a target: called with the target, an empty function counts as
    success. The data words are the source's own (the cable keeps its send functions there). */
struct connection
{
    using Function = bool (*) (source_base* source, target_base* target);

    bool connect (target_base* target) const { return connectFunction == nullptr || connectFunction (source, target); }
    bool disconnect (target_base* target) const
    {
        return disconnectFunction == nullptr || disconnectFunction (source, target);
    }

    /** The source's hash and type; -1 and 0 without a source. */
    int getHash() const;
    int getType() const;

    bool hasSource() const noexcept { return source != nullptr; }
    void clear() noexcept { *this = {}; }

    Function connectFunction = nullptr;
    Function disconnectFunction = nullptr;
    std::array<void*, 2> data{};
    source_base* source = nullptr;
};

/** The record of a source of one value type, as the targets of that type hold it. */
template <typename ValueType> struct typed_connection : public connection
{
    typed_connection() = default;
    explicit typed_connection (const connection& c) : connection (c) {}
};

/** An object that publishes a value to runtime targets. */
struct source_base
{
    virtual ~source_base() = default;
    virtual int getRuntimeHash() const = 0;

    // The runtime source's own description names this getType; the modulator chain's source
    // and the neural network call it getType and getSourceType.
    virtual int getType() const = 0;

    /** This source with both functions empty: a target then connects without telling it. */
    virtual connection createConnection()
    {
        connection c;
        c.source = this;
        return c;
    }

    /** Offers this source to a target (connect) or takes it back; false when there is no callback. */
    bool connectToTarget (const std::function<void (bool, const connection&)>& callback, bool connect)
    {
        if (!callback)
            return false;

        callback (connect, createConnection());
        return true;
    }

    /** The source of a record of this kind, or null. */
    static source_base* fromConnection (const connection& c, int type, int hash)
    {
        return c.getType() == type && c.getHash() == hash ? c.source : nullptr;
    }
};

inline int connection::getHash() const
{
    return source != nullptr ? source->getRuntimeHash() : -1;
}
inline int connection::getType() const
{
    return source != nullptr ? source->getType() : 0;
}

/** A runtime target: it holds the record of the one source it is connected to, or none. */
struct target_base
{
    virtual ~target_base() = default;

    /** A target's first operation: none of ours has anything to do in it. The value operation
        comes next in the description; it is typed, so typed_target declares it. */
    virtual void onReserved() {}

    /** After the held connection changed (made, dropped or lost). */
    virtual void onConnectionChange() {}

    /** The source goes away: the target forgets it (no disconnect call follows), so that it
        never reads what the source owned. */
    virtual void onSourceDeleted (source_base* source) = 0;

    source_base* getConnectedSource() const noexcept { return currentConnection.source; }
    const connection& getCurrentConnection() const noexcept { return currentConnection; }

protected:
    connection currentConnection;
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

    /** A connection offered (add) or taken away; one without a source changes nothing. */
    void connectToSource (bool add, const connection& c)
    {
        auto* s = c.source;

        if (s == nullptr)
            return;

        if (add)
        {
            const auto hadSource = currentConnection.hasSource();

            if (hadSource)
            {
                if (s->getRuntimeHash() == currentConnection.getHash())
                    return;

                const auto oldConnection = currentConnection;
                currentConnection.clear();
                oldConnection.disconnect (this);
                onValue ({});
            }

            // Held before the connect function runs: a source hands the value from inside it.
            currentConnection = typed_connection<ValueType> (c);

            if (!c.connect (this))
                currentConnection.clear();

            if (hadSource || currentConnection.hasSource())
                onConnectionChange();
        }
        else if (s == currentConnection.source && currentConnection.disconnect (this))
        {
            currentConnection.clear();
            // The old value's objects belong to the source: nothing of it is read any more.
            onValue ({});
            onConnectionChange();
        }
    }

    void connectToSource (bool add, source_base* s)
    {
        if (s != nullptr)
            connectToSource (add, s->createConnection());
    }

    void disconnectFromSource()
    {
        if (currentConnection.hasSource())
        {
            const auto oldConnection = currentConnection;
            currentConnection.clear();
            oldConnection.disconnect (this);
        }
    }

    void onSourceDeleted (source_base* s) override
    {
        if (s == nullptr || s != currentConnection.source)
            return;

        currentConnection.clear();
        onValue ({});
        onConnectionChange();
    }
};

namespace indexers
{
/** Accepts only the source whose runtime hash is H. */
template <int H> struct fix_hash
{
    static constexpr int hash = H;
    static bool accepts (const source_base& s) { return s.getRuntimeHash() == H; }
};

/** Accepts only the source whose runtime hash is the index the target sets (none before). */
struct dynamic
{
    void setIndex (int newIndex) noexcept
    {
        index = newIndex;
        hasIndex = true;
    }

    bool accepts (const source_base& s) const { return hasIndex && s.getRuntimeHash() == index; }

private:
    int index = 0;
    bool hasIndex = false;
};
} // namespace indexers

/** A target that accepts only the sources of its type number that the indexer takes. */
template <class Indexer, int Type, typename ValueType> struct indexable_target : public typed_target<ValueType>
{
    static constexpr int runtimeType = Type;

    /** A connection of a source of the kind offered (add) or taken away; others change nothing. */
    void connectToRuntimeTarget (bool add, const connection& c)
    {
        if (c.source != nullptr && c.source->getType() == Type && indexer.accepts (*c.source))
            this->connectToSource (add, c);
    }

protected:
    Indexer indexer;
};

} // namespace runtime_target

/** Called with the connect flag (false: disconnect) and one record. */
using RuntimeTargetCallback = std::function<void (bool, const runtime_target::connection&)>;

/** A callback that names its owner, so that a source can keep it as a listener and tell it when
    the source goes (a plain callback is told once and not kept). */
struct KeyedRuntimeTargetCallback
{
    const void* owner = nullptr;
    std::function<void (bool, const runtime_target::connection&)> function;

    void operator() (bool connect, const runtime_target::connection& c) const
    {
        if (function)
            function (connect, c);
    }
};

/** An owner of runtime targets, registered with the main controller. */
class RuntimeTargetSource
{
public:
    virtual ~RuntimeTargetSource() { masterReference.clear(); }
    virtual void offerRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (RuntimeTargetSource)
};

/** A module holding connections to runtime targets; both operations get the module itself. */
class RuntimeTargetHolder
{
public:
    virtual ~RuntimeTargetHolder() = default;
    virtual void disconnectAllRuntimeTargets (Processor* owner) = 0;
    virtual void connectToRuntimeTargets (Processor* owner) = 0;
};

} // namespace vezu
