// The table of MIDI-learn assignments by channel and controller, and its iteration.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vezu
{

/** A MIDI controller as an assignment stores it. */
struct MidiControllerKey
{
    static constexpr uint8_t anyChannel = 255;
    static constexpr uint8_t noController = 254;

    uint8_t channel = noController; ///< 0 ... 15, anyChannel, or noController
    int16_t controller = 0;         ///< 0 ... 127 inside the table

    bool operator== (const MidiControllerKey& o) const noexcept
    {
        return channel == o.channel && controller == o.controller;
    }

    bool operator!= (const MidiControllerKey& o) const noexcept { return !(*this == o); }

    /** Controllers equal, and channels equal or either of them "any". */
    bool matches (const MidiControllerKey& other) const noexcept
    {
        return controller == other.controller &&
               (channel == other.channel || channel == anyChannel || other.channel == anyChannel);
    }
};

/** 17 x 128 growable lists: rows 0 ... 15 are the MIDI channels, row 16 holds assignments for
    any channel. Two more lists follow the cells: pitch bend (128) and aftertouch (129) on any
    channel, which have no controller number of their own; without them pitch bend and
    aftertouch could not be learned. The owner guards it with its own lock. */
template <class Data> class MidiLearnTable
{
public:
    using Key = MidiControllerKey;

    static constexpr int numControllers = 128;
    static constexpr int numAnyChannelControllers = 130;
    static constexpr int anyChannelRow = 16;

    MidiLearnTable() : vectors ((size_t) (17 * numControllers + numAnyChannelControllers - numControllers)) {}

    static bool isValid (const Key& k) noexcept
    {
        if (k.controller < 0)
            return false;

        if (k.channel == Key::anyChannel)
            return k.controller < numAnyChannelControllers;

        return k.channel < 16 && k.controller < numControllers;
    }

    /** The list of a key; any other key gives an empty list. */
    const std::vector<Data>& getAutomationVector (const Key& k) const
    {
        if (!isValid (k))
            return emptyVector();

        return vectors[indexOf (k)];
    }

    /** The list of a key for changing it; null for a key outside the table, so nothing can be
        stored where it would never be found. */
    std::vector<Data>* getAutomationVectorForWriting (const Key& k)
    {
        return isValid (k) ? &vectors[indexOf (k)] : nullptr;
    }

    /** Walks the assignments: the any-channel row first, then channels 0 ... 15, controllers in
        order, every list in its order. Each call starts at the beginning. */
    class AutomationTableIterator
    {
    public:
        explicit AutomationTableIterator (MidiLearnTable& t, bool anyChannelRowOnly = false)
            : table (t), anyRowOnly (anyChannelRowOnly)
        {
        }

        /** Running index of the first assignment at a position that matches the key; -1 if none. */
        int getIndexOf (const Key& k) const
        {
            int running = 0, found = -1;

            walk (
                [&] (const Key& position, std::vector<Data>& list)
                {
                    if (position.matches (k))
                    {
                        found = running;
                        return false;
                    }
                    running += (int) list.size();
                    return true;
                });

            return found;
        }

        /** Calls f for the assignment with that running index; false when there are fewer. The
            table's own description names it so; the panels' summary places it on the handler as
            callAtIndex. */
        bool callForIndex (int index, const std::function<bool (Data&)>& f) const
        {
            if (index < 0 || !f)
                return false;

            int running = 0;
            Data* target = nullptr;

            walk (
                [&] (const Key&, std::vector<Data>& list)
                {
                    if (index < running + (int) list.size())
                    {
                        target = &list[(size_t) (index - running)];
                        return false;
                    }
                    running += (int) list.size();
                    return true;
                });

            return target != nullptr && f (*target);
        }

        /** Number of assignments the walk visits. */
        int getNumAssignments() const
        {
            int n = 0;
            walk (
                [&] (const Key&, std::vector<Data>& list)
                {
                    n += (int) list.size();
                    return true;
                });
            return n;
        }

        /** Calls fn (position, list) for every non-empty list in walk order; fn returns false to
            stop. */
        template <class Fn> void forEachList (Fn&& fn) const { walk (std::forward<Fn> (fn)); }

        /** Erases every assignment at a position that matches the key; returns how many. */
        int removeMatching (const Key& k)
        {
            int removed = 0;

            walk (
                [&] (const Key& position, std::vector<Data>& list)
                {
                    if (position.matches (k))
                    {
                        removed += (int) list.size();
                        list.clear();
                    }
                    return true;
                });

            return removed;
        }

    private:
        template <class Fn> void walk (Fn&& fn) const
        {
            const int lastChannel = anyRowOnly ? -1 : 15;

            for (int channel = -1; channel <= lastChannel; ++channel)
                for (int cc = 0; cc < (channel < 0 ? numAnyChannelControllers : numControllers); ++cc)
                {
                    const Key position{ channel < 0 ? Key::anyChannel : (uint8_t) channel, (int16_t) cc };
                    auto& list = table.vectors[indexOf (position)];

                    if (!list.empty() && !fn (position, list))
                        return;
                }
        }

        MidiLearnTable& table;
        bool anyRowOnly;
    };

    /** Empties every list (their capacity stays). */
    void clear()
    {
        for (auto& v : vectors)
            v.clear();
    }

private:
    static size_t indexOf (const Key& k) noexcept
    {
        if (k.controller >= numControllers)
            return (size_t) (17 * numControllers + k.controller - numControllers);

        const int row = k.channel == Key::anyChannel ? anyChannelRow : k.channel;
        return (size_t) (row * numControllers + k.controller);
    }

    static const std::vector<Data>& emptyVector()
    {
        static const std::vector<Data> empty;
        return empty;
    }

    std::vector<std::vector<Data>> vectors;
};

} // namespace vezu
