// Per-voice node state: a fixed array of one or 256 states addressed through the network's
// polyphony handler, and the two small bases node types share (a weakly referenceable node
// object, and the base that lists a node type as polyphonic).

#pragma once

#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PolyHandler.h"

#include <array>
#include <utility>

namespace radedodade
{

/** NV states of type T. Audio operations use the current state (the voice being rendered, state
    0 outside of voices); setters, prepare and reset use the addressed states (all of them
    outside of voices and on the handler's all-voice thread, else the rendered voice's one). The
    nodes' own description names the type PerVoiceData; the sampler's summary calls the slot
    access polyDataVoiceSlot. */
template <typename T, int NV> class PerVoiceData
{
public:
    static_assert (NV == 1 || NV == 256, "one or 256 voices");
    static constexpr int NumVoices = NV;

    /** Prepare (under the network's lock). */
    void prepare (PolyHandler* newHandler) noexcept { handler = newHandler; }
    PolyHandler* getPolyHandler() const noexcept { return handler; }

    /** -1 for all voices; otherwise the voice being rendered (0 when polyphony is off). The
        result is computed on each call, so any thread may ask. */
    int getVoiceIndex() const noexcept { return getAddressedVoiceIndex (handler); }

    /** The state of the voice being rendered (the first state to address); audio thread. The
        node registration's own description names it so; the MIDI logic's summary calls the
        double form getCurrentDouble, the modules' summaries getForCurrentVoice. */
    T& getCurrent() noexcept
    {
        if constexpr (NV == 1)
            return states[0];
        else
            return states[(size_t) juce::jlimit (0, NV - 1, getVoiceIndex())];
    }

    const T& getCurrent() const noexcept { return const_cast<PerVoiceData*> (this)->getCurrent(); }

    /** Calls f with every addressed state. */
    template <typename F> void forEachAddressed (F&& f) { forEachAddressed (getVoiceIndex(), std::forward<F> (f)); }

    /** Calls f with the states of a voice index given by the caller (-1: all), for work that
        another thread asked for and the audio thread carries out later. */
    template <typename F> void forEachAddressed (int index, F&& f)
    {
        if constexpr (NV == 1)
        {
            juce::ignoreUnused (index);
            f (states[0]);
        }
        else
        {
            if (index < 0)
            {
                for (auto& s : states)
                    f (s);
            }
            else
                f (states[(size_t) juce::jmin (index, NV - 1)]);
        }
    }

    /** Every state, whatever the voice. */
    T* begin() noexcept { return states.data(); }
    T* end() noexcept { return states.data() + NV; }
    T& operator[] (int index) noexcept { return states[(size_t) index]; }

private:
    PolyHandler* handler = nullptr;
    std::array<T, (size_t) NV> states{};
};

/** The base of node objects that editors and displays refer to weakly. */
struct mothernode
{
    virtual ~mothernode() { masterReference.clear(); }

    /** Every weak reference to the node reads null from now on. */
    void clearWeakReferences() noexcept { masterReference.clear(); }

    JUCE_DECLARE_WEAK_REFERENCEABLE (mothernode)
};

/** Lists the node type under "IsPolyphonic" on construction (once per type, for every voice
    count). Thread that builds the node. */
struct polyphonic_base
{
    explicit polyphonic_base (const juce::Identifier& nodeId);
    virtual ~polyphonic_base() = default;
};

} // namespace radedodade
