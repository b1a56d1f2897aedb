/*
 * Adds a short click to the audio when a connected MIDI player reaches a new beat. Each block
 * turns the player's position and time signature into a beat index and compares it with the last
 * one; a change restarts the click, whose level and phase live in members so that it can ring on
 * over later blocks. The attributes are atomics that the render reads once per block, and a
 * restore finds the player by its saved ID.
 */
#include "modules/effects/MidiMetronome.h"

#include "modules/effects/EffectAttributeState.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <cmath>

namespace vezu
{

namespace
{
constexpr float defaults[MidiMetronome::numParameters] = { 0.0f, -12.0f, 0.5f };
} // namespace

MidiMetronome::MidiMetronome (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    for (const char* name : { "Enabled", "Volume", "NoiseAmount" })
        parameterNames.add (name);

    completeModulationChains();
}

MidiMetronome::~MidiMetronome() = default;

float MidiMetronome::getAttribute (int index) const
{
    switch (index)
    {
    case Enabled:
        return enabled.load() ? 1.0f : 0.0f;
    case Volume:
    {
        const float g = volumeGain.load();
        // A gain of 0 has no finite logarithm, so silence reads as -100, which applyAttribute
        // turns back into 0.
        return g > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (g)) : -100.0f;
    }
    case NoiseAmount:
        return noiseAmount.load();
    default:
        return 0.0f;
    }
}

float MidiMetronome::getDefaultValue (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numParameters) ? defaults[index] : 0.0f;
}

void MidiMetronome::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Enabled:
        enabled.store (value > 0.5f);
        break;
    case Volume:
        // Kept as linear gain, so the render needs no power: -6 dB is stored as about 0.5. At -100
        // or below, and for NaN, the gain is 0.
        volumeGain.store (value > -100.0f ? std::pow (10.0f, value * 0.05f) : 0.0f);
        break;
    case NoiseAmount:
        noiseAmount.store (value);
        break;
    default:
        break;
    }
}

void MidiMetronome::connectToPlayer (MidiPlayer* newPlayer)
{
    if (auto* host = getModuleHost())
    {
        const juce::ScopedLock sl (host->getAudioLockWithTrace());
        player = newPlayer;
    }
    else
    {
        player = newPlayer;
    }
}

MidiPlayer* MidiMetronome::getConnectedPlayer() const
{
    // Null once the player is deleted, as the reference is weak, so callers check each time.
    return dynamic_cast<MidiPlayer*> (player.get());
}

void MidiMetronome::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    auto* p = enabled.load (std::memory_order_relaxed) ? getConnectedPlayer() : nullptr;

    if (p == nullptr || numSamples <= 0 || b.getNumChannels() == 0)
        return;

    const auto sequence = p->getCurrentSequence();

    VezuMidiSequence::PlaybackInfo info;

    // An edit in the middle of its exchange: no click this block, rather than a wait.
    if (sequence != nullptr && !sequence->tryGetPlaybackInfo (info))
        return;

    if (sequence != nullptr)
    {
        numerator = (int) info.signature.nominator;
        denominator = (int) info.signature.denominator;
    }

    if (p->getPlayState() == MidiPlayer::PlayState::Stop || sequence == nullptr)
    {
        // Forgetting the beat makes the next start click even when it begins on the beat where the
        // player stopped.
        lastBeatIndex = -1;
        phaseIncrement = 0.0;
        return;
    }

    // Quarters times denominator / 4 gives beats: halfway through 16 quarters of 6/8 is 8 x 2 = 16
    // eighths, and 16 % 6 = 4 is no first beat.
    const double beatPosition = p->getNormalisedPosition() * info.lengthInQuarters * ((double) denominator * 0.25);

    // A position that no int holds (or NaN) starts no click.
    const int beat = std::abs (beatPosition) < 1.0e9 ? (int) std::floor (beatPosition) : -1;

    // A step backwards counts too, so a loop from beat 7 to 0 clicks. The test runs once per
    // block, so a click starts on a block's first sample.
    if (beat != lastBeatIndex && beat >= 0)
    {
        clickGain = 1.0f;
        phase = 0.0;
        phaseIncrement = (numerator > 0 && beat % numerator == 0) ? barIncrement : beatIncrement;
        lastBeatIndex = beat;
    }

    if (clickGain == 0.0f)
        return;

    b.setNotClear();

    const float volume = volumeGain.load (std::memory_order_relaxed);
    const float noise = noiseAmount.load (std::memory_order_relaxed);
    const int numChannels = juce::jmin (2, b.getNumChannels());
    float* channels[2] = { b.getWritePointer (0, startSample),
                           numChannels > 1 ? b.getWritePointer (1, startSample) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        // At 0.9988 per sample the level halves about every 577 samples, at any sample rate.
        clickGain *= decayPerSample;
        const float r = juce::jmin (random.nextFloat(), 0.9999999f);
        const float click =
            ((float) std::sin (phase) * clickGain * (1.0f - noise) + (r * 0.5f - 0.5f) * clickGain * noise) * volume;
        // Radians per sample, so the pitch follows the sample rate: at 44100 Hz, 0.1 is about 702
        // Hz and 0.2 about 1404 Hz.
        phase += phaseIncrement;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] += click;
    }
}

juce::ValueTree MidiMetronome::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    const auto* p = getConnectedPlayer();
    v.setProperty ("PlayerID", p != nullptr ? p->getId() : juce::String(), nullptr);
    EffectAttributeState::exportAttributes (*this, v, { Enabled, Volume, NoiseAmount });
    return v;
}

void MidiMetronome::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);

    const auto id = v.getProperty ("PlayerID").toString();
    MidiPlayer* found = nullptr;

    if (auto* host = getModuleHost(); host != nullptr && id.isNotEmpty())
        if (auto* root = host->getMainSynthChain())
            found = dynamic_cast<MidiPlayer*> (ProcessorHelpers::findProcessorById (root, id));

    // Called for null as well, so a tree whose player cannot be found disconnects the earlier one.
    connectToPlayer (found);
    sendOtherChangeMessage (CustomChange, juce::sendNotificationAsync);

    EffectAttributeState::restoreAttributes (*this, v, { Enabled, Volume, NoiseAmount });
}

} // namespace vezu
