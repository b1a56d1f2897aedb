// The per-network voice record every node is prepared with, the voice resetter a polyphonic
// host module supplies, and the tempo information nodes read through it.

#pragma once

#include "engine/TempoListener.h"
#include "runtime/containers/UnorderedStack.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <array>
#include <atomic>
#include <bitset>

namespace diza::Types
{

/** What a polyphonic host offers so that nodes can end voices. */
struct VoiceResetter
{
    virtual ~VoiceResetter() { masterReference.clear(); }

    /** Audio thread. */
    virtual void onVoiceReset (bool allVoices, int voiceIndex) = 0;
    virtual int getNumActiveVoices() const = 0;

    /** Whether the host's voices wait for the network to end them. */
    virtual bool managesVoiceEnd() const { return true; }

    /** The voice being started while its network is reset; -1 outside of that. */
    int voiceIndexToStart = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VoiceResetter)
};

/** Voice resets a network asks for while its host renders voices: ending a voice then would
    change the active voices under the render loop, so they wait for the end of the block.
    Audio thread only. */
class DeferredVoiceResets
{
public:
    void beginRender() noexcept { rendering = true; }

    /** Resets at once, or records the request while voices render. */
    template <typename ResetFunction> void request (bool allVoices, int voiceIndex, ResetFunction&& reset)
    {
        if (!rendering)
        {
            reset (allVoices, voiceIndex);
            return;
        }

        if (allVoices)
            all = true;
        else if (voiceIndex >= 0 && voiceIndex < (int) pending.size())
            pending.set ((size_t) voiceIndex);
    }

    /** Ends the render and carries out what was recorded during it. */
    template <typename ResetFunction> void endRender (ResetFunction&& reset)
    {
        rendering = false;

        if (all)
        {
            all = false;
            pending.reset();
            reset (true, -1);
            return;
        }

        if (pending.none())
            return;

        for (int i = 0; i < (int) pending.size(); ++i)
            if (pending[(size_t) i])
                reset (false, i);

        pending.reset();
    }

private:
    bool rendering = false;
    bool all = false;
    std::bitset<256> pending;
};

/** Tempo and transport as the main controller reports them (audio thread), read by nodes and
    passed on to the tempo listeners of compiled nodes registered with it. */
class DllBoundaryTempoSyncer : public vezu::TempoListener
{
public:
    /** 256 slots hold at most 255 listeners. The fixed stacks' own description, which lists this
        stack, gives 255; the shared module helpers' description of the syncer says up to 256.
        The stack's holds: its spare slot takes no listener. */
    static constexpr int maxListeners = 255;

    // The tempo listener's own description names these; the node descriptions call the last
    // two onTransportChange and onResync.
    void tempoChanged (double newTempo) override;
    void transportChanged (bool isPlaying, double ppqPosition) override;
    void transportJumped (double ppqPosition) override;

    double getTempo() const noexcept { return bpm.load (std::memory_order_relaxed); }
    double getPpqPosition() const noexcept { return ppq.load (std::memory_order_relaxed); }
    bool isPlaying() const noexcept { return playing.load (std::memory_order_relaxed); }

    /** Adds the listener once (at most 255 are kept: the shared module helpers' "up to 256" are
        the list's slots), then tells it the current tempo and transport so that it starts in
        step. Message or scripting thread. */
    void addTempoListener (vezu::TempoListener* listener);
    void removeTempoListener (vezu::TempoListener* listener);
    int getNumListeners() const noexcept { return listeners.size(); }

private:
    /** Audio thread: skipped (false) while the list changes. */
    template <typename F> bool forEachListener (F&& f);
    void forwardMissedJump();

    std::atomic<double> bpm{ 120.0 };
    std::atomic<double> ppq{ 0.0 };
    std::atomic<bool> playing{ false };

    // What the listeners last heard (audio thread only).
    double forwardedTempo = 120.0, forwardedPpq = 0.0, missedJumpPpq = 0.0;
    bool forwardedPlaying = false, forwardedTransport = false, missedJump = false;

    vezu::SimpleReadWriteLock listenerLock;
    vezu::UnorderedStack<juce::WeakReference<vezu::TempoListener>, maxListeners + 1> listeners;
};

} // namespace diza::Types

namespace radedodade
{

struct PolyHandler
{
    explicit PolyHandler (bool isEnabled) noexcept : enabled (isEnabled) {}
    ~PolyHandler() { masterReference.clear(); }

    /** Sets the current voice for its lifetime (only while polyphony is on), then -1 again. */
    struct ScopedVoiceSetter
    {
        ScopedVoiceSetter (PolyHandler& h, int voiceIndex) noexcept : handler (h)
        {
            if (handler.enabled)
                handler.voiceIndex.store (voiceIndex, std::memory_order_relaxed);
        }

        ~ScopedVoiceSetter()
        {
            if (handler.enabled)
                handler.voiceIndex.store (-1, std::memory_order_relaxed);
        }

        PolyHandler& handler;
    };

    /** Gives the second voice holder a voice index for its lifetime and then writes the index it
        had before back into it, if that holder still exists. Nothing without a second holder. */
    struct ScopedVoiceIndexRestore
    {
        ScopedVoiceIndexRestore (PolyHandler& h, int voiceIndexToSet) noexcept : handler (h)
        {
            if (auto* second = handler.secondVoiceHolder.get())
                previousVoiceIndex = second->voiceIndex.exchange (voiceIndexToSet, std::memory_order_relaxed);
        }

        ~ScopedVoiceIndexRestore()
        {
            // The second holder may have gone while the scope was open.
            if (auto* second = handler.secondVoiceHolder.get())
                second->voiceIndex.store (previousVoiceIndex, std::memory_order_relaxed);
        }

        PolyHandler& handler;
        int previousVoiceIndex = -1;
    };

    /** The voice being processed (-1 outside of voices) times the enabled state, so 0 when
        polyphony is off; on the thread that sets parameter values now, whose changes address
        every voice, -1 (0 when polyphony is off). */
    int getVoiceIndex() const noexcept
    {
        const int on = enabled ? 1 : 0;

        if (isAllVoiceThread())
            return -on;

        return voiceIndex.load (std::memory_order_relaxed) * on;
    }

    bool isEnabled() const noexcept { return enabled; }

    /** The thread that is setting parameter values now (one word, exchanged atomically). */
    bool isAllVoiceThread() const noexcept
    {
        const auto t = parameterThread.load (std::memory_order_relaxed);
        return t != nullptr && t == juce::Thread::getCurrentThreadId();
    }

    /** Asks the host's voice resetter to end the current voice, unless it is that voice being
        started. Nodes call it when their voice has ended. Audio thread. */
    void sendVoiceResetMessage() const
    {
        if (auto* r = voiceResetter.get())
        {
            const auto index = getVoiceIndex();

            if (r->voiceIndexToStart != index)
                r->onVoiceReset (false, index);
        }
    }

    /** Written by the audio thread, read by setters on any thread. */
    std::atomic<int> voiceIndex{ -1 };
    bool enabled;
    juce::WeakReference<diza::Types::VoiceResetter> voiceResetter;
    diza::Types::DllBoundaryTempoSyncer* tempoSyncer = nullptr;
    std::atomic<juce::Thread::ThreadID> parameterThread{ nullptr };

    /** A second holder of a current voice index (set by its owner), held weakly: it may go first. */
    juce::WeakReference<PolyHandler> secondVoiceHolder;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PolyHandler)
};

/** The voice a per-voice array addresses now: -1 for all (or no handler), else the voice being
    rendered (0 when polyphony is off). Computed on each call, so any thread may ask. */
inline int getAddressedVoiceIndex (const PolyHandler* handler) noexcept
{
    return handler == nullptr ? -1 : handler->getVoiceIndex();
}

} // namespace radedodade
