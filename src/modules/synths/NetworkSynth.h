// What the sound generators whose voices a network renders have in common: the two extra chains
// ("Extra1", "Extra2") after the synth's own four, the network's list of its voices, a voice that
// starts in the network on its first block, and the voice resets the network asks for while the
// voices render, which wait for the end of the sub-block.
//
// Threads: voice starts, rendering and the network's voice resets run on the audio thread.
#pragma once

#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "radedodade/core/NetworkBlock.h"

namespace vezu
{

class NetworkSynth : public ModulatorSynth, public diza::Types::VoiceResetter
{
public:
    enum ExtraChains
    {
        Extra1ChainIndex = ModulatorSynth::numInternalChains,
        Extra2ChainIndex,
        numChainsWithExtras
    };

    class NetworkVoice;
    class Sound;

    // Children: the synth's four chains, then "Extra1" and "Extra2" -----------------------------

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numChainsWithExtras; }
    int getNumInternalChains() const override { return numChainsWithExtras; }

    ModulatorChain::BufferedChain* getExtraChain (int index) const noexcept { return extraChains[index]; }

    // Voices (audio thread) ---------------------------------------------------------------------

    /** Starts the extra chains' voice; with a network to render, the voice starts in it on its
        first block. */
    void prepareVoiceStart (int voiceIndex, const VezuEvent& e) override;
    void preVoiceRendering (int startSample, int numSamples) override;
    void postVoiceRendering (int startSample, int numSamples) override;

    /** The voices the network plays. */
    int getNumActiveVoices() const override { return voiceStack.getNumVoices(); }

    /** The network ends one voice or all of them. Asked while the voices render, the resets wait
        until every voice of the sub-block has rendered. */
    void onVoiceReset (bool allVoices, int voiceIndex) override;

    const radedodade::VoiceDataStack& getVoiceStack() const noexcept { return voiceStack; }

protected:
    using ModulatorSynth::ModulatorSynth;

    /** Builds "Extra1" and "Extra2" (combined mode). */
    void addExtraChains();

    /** Whether a voice that starts now is rendered by a network. */
    virtual bool hasNetworkForAudio() const noexcept = 0;

    /** After the network ended every voice, each active one through its reset. */
    virtual void networkEndedAllVoices() noexcept {}

    juce::OwnedArray<ModulatorChain::BufferedChain> extraChains;
    radedodade::VoiceDataStack voiceStack;

private:
    void resetNetworkVoices (bool allVoices, int voiceIndex);

    diza::Types::DeferredVoiceResets deferredResets;
};

/** A voice the network renders; the extra chains follow its stop and its reset. */
class NetworkSynth::NetworkVoice : public ModulatorSynthVoice
{
public:
    explicit NetworkVoice (NetworkSynth* owner) : ModulatorSynthVoice (owner), networkSynth (*owner) {}

    void stopNote (float velocity, bool allowTailOff) override;

    /** Also leaves the network's voice list and the extra chains. */
    void resetVoice() override;

    void setPendingStart() noexcept { pendingStart = true; }
    bool isPendingStart() const noexcept { return pendingStart; }

protected:
    /** Starts the voice in the network when this is its first block since the note-on. */
    template <typename Network> void startInNetworkIfPending (Network& network, radedodade::PolyHandler& handler)
    {
        if (!pendingStart)
            return;

        pendingStart = false;
        auto noteOn = getCurrentEvent();
        networkSynth.voiceStack.startVoice (network, handler, getVoiceIndex(), noteOn);
    }

    /** The synth's gain modulation over every channel of the voice, then its voice effects. */
    void applyGainAndVoiceEffects (int startSample, int numSamples);

private:
    NetworkSynth& networkSynth;
    bool pendingStart = false;
};

/** Every note, channel and velocity. */
class NetworkSynth::Sound final : public ModulatorSynthSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

} // namespace vezu
