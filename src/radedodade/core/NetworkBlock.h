// What script modules that host a network share on the audio thread: the voices that remember
// which note-on started them, and one block of audio for the network, cut into chunks while
// modulated root parameters ask for a smaller block.

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "runtime/events/VezuEvent.h"

#include <array>

namespace radedodade
{

/** All of it runs on the audio thread and allocates nothing. */
struct VoiceDataStack
{
    static constexpr int maxVoices = 255;

    struct VoiceData
    {
        int voiceIndex = -1;
        vezu::VezuEvent noteOn;
    };

    /** Records the voice (the 256th at once is not tracked), resets the network in the voice's
        scope and passes the note-on to the root node. */
    void startVoice (DspNetwork& network, PolyHandler& handler, int voiceIndex, vezu::VezuEvent& noteOn);

    /** Every event but note-ons: note-offs reach the voices their note-on started, controllers
        and pitch bend the voices of their MIDI channel, the rest every voice. */
    void handleVezuEvent (DspNetwork& network, PolyHandler& handler, vezu::VezuEvent& e);

    /** The hosting module's part: forgets the voice when it ends. */
    void removeVoice (int voiceIndex) noexcept;

    int getNumVoices() const noexcept { return numVoices; }

    std::array<VoiceData, maxVoices + 1> voices;
    int numVoices = 0;
};

/** One block for a network: channel pointers advanced to the block's start sample, its events
    and the network's modulation record. */
struct NetworkBlock
{
    static constexpr int maxChannels = 16;

    NetworkBlock (DspNetwork& network, vezu::VezuEvent* events, int numEvents, float* const* channels, int numChannels,
                  int startSample, int numSamples) noexcept;

    /** Applies the modulation values at each chunk's first sample (when a source is given and the
        record is active) and lets the network process each chunk. False when a writer held the
        network's lock for some chunk (that chunk was left as it was). */
    bool process (const vezu::ModulatorChain::ExtraModulatorRuntimeTargetSource* modulation) noexcept;

    std::array<float*, maxChannels> channelPointers{};
    vezu::VezuEvent* events = nullptr;
    int numSamples = 0;
    int numEvents = 0;
    int numChannels = 0;
    DspNetwork& network;
    const modulation::ParameterProperties& table;
    int startSample = 0;

private:
    void applyModulation (const vezu::ModulatorChain::ExtraModulatorRuntimeTargetSource* modulation,
                          int samplePosition) noexcept;
};

} // namespace radedodade
