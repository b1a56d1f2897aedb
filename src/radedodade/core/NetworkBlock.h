// What script modules that host a network share on the audio thread: the voices that remember
// which note-on started them, and one block of audio for the network, cut into chunks while
// modulated root parameters ask for a smaller block.

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "runtime/events/ActiveVoiceList.h"
#include "runtime/events/VezuEvent.h"

#include <array>

namespace radedodade
{

/** All of it runs on the audio thread and allocates nothing. The description of the hosted
    networks' voices names it VoiceDataStack; the script modules' summaries call it
    NetworkVoiceStack, the hosts' and the module tree's VoiceDataList, and give way. */
struct VoiceDataStack
{
    static constexpr int maxVoices = vezu::ActiveVoiceList::capacity - 1;

    /** Records the voice (the 256th at once is not tracked), resets the network in the voice's
        scope and passes the note-on to the root node. Network: a DspNetwork or an OpaqueNode.
        Returns nothing: the voice list's summary has it return the root node's answer, but a
        node's event entry gives no result (the node's own description holds). */
    template <class Network>
    void startVoice (Network& network, PolyHandler& handler, int voiceIndex, vezu::VezuEvent& noteOn)
    {
        voices.addVoice (voiceIndex, noteOn);

        PolyHandler::ScopedVoiceSetter svs (handler, voiceIndex);
        auto* resetter = handler.voiceResetter.get();
        const int previous = resetter != nullptr ? resetter->voiceIndexToStart : -1;

        if (resetter != nullptr)
            resetter->voiceIndexToStart = voiceIndex;

        network.reset();

        if (resetter != nullptr)
            resetter->voiceIndexToStart = previous;

        network.handleVezuEvent (noteOn);
    }

    /** Every event but note-ons: note-offs reach the voices their note-on started, controllers
        and pitch bend the voices of their MIDI channel, the rest every voice. A network may end
        voices while it handles the event (the stack shrinks under the loop): every voice that
        was recorded still gets the event once. */
    template <class Network> void handleVezuEvent (Network& network, PolyHandler& handler, vezu::VezuEvent& e)
    {
        if (e.isNoteOn())
            return;

        const bool controllerLike = e.isController() || e.isPitchBend() || e.isAftertouch();

        if (controllerLike && voices.isEmpty())
        {
            network.handleVezuEvent (e);
            return;
        }

        for (int i = 0; i < voices.size();)
        {
            const auto v = voices[i];

            const bool matches = e.isNoteOff()    ? v.startEvent.getEventId() == e.getEventId()
                                 : controllerLike ? v.startEvent.getChannel() == e.getChannel()
                                                  : true;

            if (matches)
            {
                PolyHandler::ScopedVoiceSetter svs (handler, v.voiceIndex);

                if (e.isAllNotesOff())
                {
                    auto off = v.startEvent;
                    off.setType (vezu::VezuEvent::Type::NoteOff);
                    off.setVelocity (0);
                    network.handleVezuEvent (off);
                }
                else
                {
                    network.handleVezuEvent (e);
                }
            }

            // Ended meanwhile, the voice's place holds the list's former last one.
            if (i < voices.size() && voices[i].voiceIndex == v.voiceIndex)
                ++i;
        }
    }

    bool containsVoice (int voiceIndex) const noexcept
    {
        for (int i = 0; i < voices.size(); ++i)
            if (voices[i].voiceIndex == voiceIndex)
                return true;

        return false;
    }

    /** The hosting module's part: forgets the voice when it ends (the list's last entry takes
        its place). */
    void removeVoice (int voiceIndex) noexcept { voices.removeVoice (voiceIndex); }

    /** A network's voice reset: forgets every voice, or the one. */
    void removeVoices (bool allVoices, int voiceIndex) noexcept
    {
        if (allVoices)
            voices.clear();
        else
            removeVoice (voiceIndex);
    }

    int getNumVoices() const noexcept { return voices.size(); }

    void clear() noexcept { voices.clear(); }

    vezu::ActiveVoiceList voices;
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

    /** Set when the caller holds the network's read lock: each chunk then skips taking it again. */
    bool lockHeld = false;

private:
    // The extra chains' own description names this step sendParameterValues; the script
    // processors' summary calls it applyModulationValues.
    void sendParameterValues (const vezu::ModulatorChain::ExtraModulatorRuntimeTargetSource* modulation,
                              int samplePosition) noexcept;
};

} // namespace radedodade
