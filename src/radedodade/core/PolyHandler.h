// The per-network voice record every node is prepared with, the voice resetter a polyphonic
// host module supplies, and the tempo information nodes read through it.

#pragma once

#include "engine/TempoListener.h"

#include <atomic>

namespace diza::Types
{

/** What a polyphonic host offers so that nodes can end voices. */
struct VoiceResetter
{
    virtual ~VoiceResetter() { masterReference.clear(); }

    /** Audio thread. */
    virtual void onVoiceReset (bool allVoices, int voiceIndex) = 0;
    virtual int getNumActiveVoices() const = 0;

    /** The voice being started while its network is reset; -1 outside of that. */
    int voiceIndexToStart = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VoiceResetter)
};

/** Tempo and transport as the main controller reports them (audio thread), read by nodes. */
class DllBoundaryTempoSyncer : public vezu::TempoListener
{
public:
    void tempoChanged (double newTempo) override { bpm.store (newTempo, std::memory_order_relaxed); }
    void transportChanged (bool isPlaying, double ppqPosition) override
    {
        playing.store (isPlaying, std::memory_order_relaxed);
        ppq.store (ppqPosition, std::memory_order_relaxed);
    }
    void transportJumped (double ppqPosition) override { ppq.store (ppqPosition, std::memory_order_relaxed); }

    double getTempo() const noexcept { return bpm.load (std::memory_order_relaxed); }
    double getPpqPosition() const noexcept { return ppq.load (std::memory_order_relaxed); }
    bool isPlaying() const noexcept { return playing.load (std::memory_order_relaxed); }

private:
    std::atomic<double> bpm{ 120.0 };
    std::atomic<double> ppq{ 0.0 };
    std::atomic<bool> playing{ false };
};

} // namespace diza::Types

namespace radedodade
{

struct PolyHandler
{
    explicit PolyHandler (bool isEnabled) noexcept : enabled (isEnabled) {}

    /** Sets the current voice for its lifetime (only while polyphony is on), then -1 again. */
    struct ScopedVoiceSetter
    {
        ScopedVoiceSetter (PolyHandler& h, int voiceIndex) noexcept : handler (h)
        {
            if (handler.enabled)
                handler.voiceIndex = voiceIndex;
        }

        ~ScopedVoiceSetter()
        {
            if (handler.enabled)
                handler.voiceIndex = -1;
        }

        PolyHandler& handler;
    };

    int getVoiceIndex() const noexcept { return voiceIndex; }
    bool isEnabled() const noexcept { return enabled; }

    int voiceIndex = -1;
    bool enabled;
    juce::WeakReference<diza::Types::VoiceResetter> voiceResetter;
    diza::Types::DllBoundaryTempoSyncer* tempoSyncer = nullptr;
};

} // namespace radedodade
