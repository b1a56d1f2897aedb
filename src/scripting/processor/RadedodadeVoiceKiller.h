// The envelope that keeps a synth voice alive until its DSP network ends it: a constant 1.0 per
// voice, playing from the voice start until the network resets the voice through the voice
// resetter, which the synth then ends as any voice whose envelopes have stopped.
//
// Threads: voices start, render and are asked whether they play on the audio thread; the network
// resets them from its processing (audio thread too); the registration with the synth's network
// holder runs once on the message thread.
#pragma once

#include "processors/modulators/Modulator.h"
#include "radedodade/core/PolyHandler.h"

#include <atomic>

namespace vezu
{

class RadedodadeVoiceKiller final : public EnvelopeModulator, public diza::Types::VoiceResetter
{
public:
    class State final : public EnvelopeModulator::ModulatorState
    {
    public:
        explicit State (int voiceIndex) : ModulatorState (voiceIndex) {}

        // Exchanged by the voice's rendering and the network's resets.
        std::atomic<bool> active{ false };
    };

    /** Schedules the registration with the synth's network holder on the message thread, 300 ms
        from now. */
    RadedodadeVoiceKiller (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    static constexpr int registrationDelayMs = 300;
    ~RadedodadeVoiceKiller() override;

    static juce::Identifier getClassType() { return "RadedodadeVoiceKiller"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Radedodade Voice Killer"; }
    juce::String getDescription() const override { return "kills the voices from a radedodade envelope's gate output"; }

    float getAttribute (int) const override { return 0.0f; }
    float getDefaultValue (int) const override { return 0.0f; }
    int getNumParameters() const override { return 0; }

    /** Events do not change the voices. */
    void handleVezuEvent (const VezuEvent&) override {}

    bool isPlaying (int voiceIndex) const override;
    void reset (int voiceIndex) override;
    ModulatorState* createSubclassedState (int voiceIndex) const override { return new State (voiceIndex); }

    float startVoice (int voiceIndex) override;

    /** A note-off does not end the voice, nor does an all-notes-off. */
    void stopVoice (int) override {}
    void allNotesOff() override {}

    void calculateBlock (int startSample, int numSamples) override;

    // diza::Types::VoiceResetter (audio thread).
    void onVoiceReset (bool allVoices, int voiceIndex) override;
    int getNumActiveVoices() const override;

    /** Message thread: once the killer sits in the gain chain of a synth that hosts networks, the
        synth's network holder resets voices through it. False (try again later) while the killer
        has no synth above it, or its synth hosts no networks. */
    bool registerWithSynth();
    bool isRegistered() const noexcept { return registered; }

protected:
    void applyAttribute (int, float) override {}

private:
    State* getState (int voiceIndex) const noexcept;

    bool registered = false;

    struct RegistrationTimer final : juce::Timer
    {
        explicit RegistrationTimer (RadedodadeVoiceKiller& k) : owner (k) {}
        void timerCallback() override;
        RadedodadeVoiceKiller& owner;
    };

    RegistrationTimer registrationTimer{ *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (RadedodadeVoiceKiller)
};

} // namespace vezu
