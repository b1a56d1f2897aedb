// The metronome of the effect chain ("MidiMetronome"): a decaying sine click mixed with noise on
// every beat of a connected MIDI player, higher on the first beat of each bar.
#pragma once

#include "processors/effects/EffectProcessor.h"
#include "modules/midi/MidiPlayer.h"

#include <atomic>

namespace vezu
{

/** The beat comes from the player's position once per block: a new beat index starts a click
    (gain 1, decaying by 0.9988 per sample) of 0.1 radians per sample, 0.2 on a bar's first
    beat. While the player stops, or has no sequence, nothing sounds.

    Threads: setAttribute from any thread stores single words; connectToPlayer (message or
    loading thread) takes the audio lock; processEffectRange is the audio thread's. */
class MidiMetronome final : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        Enabled = 0,
        Volume,
        NoiseAmount,
        numParameters
    };

    static constexpr float decayPerSample = 0.9988f;
    static constexpr double beatIncrement = 0.1, barIncrement = 0.2;

    MidiMetronome (ModuleHost* mc, const juce::String& id);
    ~MidiMetronome() override;

    static juce::Identifier getClassType() { return "MidiMetronome"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MidiMetronome"; }
    juce::String getDescription() const override { return "A simple metronome that connects to a MIDI player."; }

    /** "Enabled" as 1 or 0, "Volume" in decibels (at least -100), "NoiseAmount"; 0 otherwise. */
    float getAttribute (int index) const override;

    /** 0, -12 dB and 0.5; 0 otherwise. */
    float getDefaultValue (int index) const override;

    bool hasTail() const override { return false; }

    /** Message thread: the player the clicks follow (none for null). */
    void connectToPlayer (MidiPlayer* player);
    MidiPlayer* getConnectedPlayer() const;

    /** Audio thread: the click is added to the channels the view has. */
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** The master effect's tree, then "PlayerID" (empty without a player), "Enabled", "Volume"
        and "NoiseAmount". */
    juce::ValueTree exportAsValueTree() const override;

    /** "PlayerID" is looked up from the main synth chain down; anything but a MIDI player
        leaves the metronome without one. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    std::atomic<bool> enabled{ false };
    std::atomic<float> volumeGain{ 0.25f };
    std::atomic<float> noiseAmount{ 0.5f };
    juce::WeakReference<MidiProcessor> player; // changed under the audio lock

    // Audio thread state.
    float clickGain = 0.0f;
    int lastBeatIndex = -1;
    double phase = 0.0, phaseIncrement = 0.0;
    int numerator = 4, denominator = 4;

    // The module's own generator: the shared system one is no thread-safe object, and other
    // threads draw from it while the audio thread would.
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE (MidiMetronome)
};

} // namespace vezu
