/*
 * Fills two kinds of voice, one with random samples and one with zeros, and sends both through the
 * synth's voice effects. Noise voices get their gain modulation before the effects. Silent voices
 * go straight to them, follow the routing's channel count and decide when to end by asking whether
 * the effects still ring.
 */
#include "modules/synths/NoiseAndSilentSynths.h"

#include "control/LockHelpers.h"

namespace vezu
{

// Noise ----------------------------------------------------------------------------------------

NoiseSynth::NoiseSynth (ModuleHost* mc, const juce::String& id, int numVoices) : ModulatorSynth (mc, id, numVoices)
{
    for (int i = 0; i < numVoices; ++i)
        addVoice (new NoiseVoice (this));

    addSound (new NoiseSound());

    // Noise has no pitch.
    getPitchChain()->setBypassed (true, juce::dontSendNotification);
}

NoiseVoice::NoiseVoice (NoiseSynth* owner) : ModulatorSynthVoice (owner), synth (*owner)
{
    // A generator of the voice's own: the C library's rand shares one state between threads
    // behind a lock, which the audio thread would wait for.
    random.setSeedRandomly();
}

void NoiseVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote (midiNoteNumber, velocity, s, pitchWheel);
    voiceUptime = 0.0;
    // The step is one per sample, so the uptime simply counts rendered samples: a block of 512
    // adds 512.
    uptimeDelta = 1.0;
}

void NoiseVoice::calculateBlock (int startSample, int numSamples)
{
    float* out = voiceBuffer.getWritePointer (0, startSample);

    // nextInt gives 0 to 32767, which the division and scaling map onto -1 to 1 with both ends
    // included: 0 becomes -1 and 32767 becomes 1.
    for (int i = 0; i < numSamples; ++i)
        out[i] = (float) random.nextInt (32768) / 32767.0f * 2.0f - 1.0f;

    voiceUptime += uptimeDelta * (double) numSamples;

    // The second channel is a copy and not a second run of the generator, so both sides carry the
    // same noise into the gain and effects.
    voiceBuffer.copyFrom (1, startSample, voiceBuffer, 0, startSample, numSamples);
    applyGainModulation (synth.getVoiceGainValues(), synth.getConstantGainModValue(), startSample, numSamples);

    if (auto* fx = synth.getEffectChain())
        fx->renderVoice (getVoiceIndex(), voiceBuffer, startSample, numSamples);
}

// Silent ---------------------------------------------------------------------------------------

SilentSynth::SilentSynth (ModuleHost* mc, const juce::String& id, int numVoices) : ModulatorSynth (mc, id, numVoices)
{
    getGainChain()->setBypassed (true, juce::dontSendNotification);
    getPitchChain()->setBypassed (true, juce::dontSendNotification);

    for (int i = 0; i < numVoices; ++i)
        addVoice (new SilentVoice (this));

    addSound (new SilentSound());
}

void SilentSynth::preVoiceRendering (int startSample, int numSamples)
{
    getEffectChain()->preVoiceRendering (startSample, numSamples);
}

void SilentSynth::numSourceChannelsChanged()
{
    {
        // The voices' buffers may change size below, which must not happen while the audio thread
        // renders into them. The inner scope ends the lock before the base class handles the
        // change.
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

        if (audioLock.mustStop())
            return;

        // Before the first prepare there is no rate to pass on; the voices then read the channel
        // count when they are prepared.
        if (getSampleRate() > 0.0)
            for (int i = 0; i < getNumVoices(); ++i)
                if (auto* v = dynamic_cast<SilentVoice*> (getVoice (i)))
                    v->prepareToPlay (getSampleRate(), getLargestBlockSize());
    }

    ModulatorSynth::numSourceChannelsChanged();
}

SilentVoice::SilentVoice (SilentSynth* owner) : ModulatorSynthVoice (owner), synth (*owner) {}

void SilentVoice::calculateBlock (int startSample, int numSamples)
{
    // The effects work in place on this buffer, so without clearing, their output from an earlier
    // block would be fed into them again.
    for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
        voiceBuffer.clear (c, startSample, numSamples);

    if (auto* fx = synth.getEffectChain())
        fx->renderVoice (getVoiceIndex(), voiceBuffer, startSample, numSamples);
}

void SilentVoice::prepareToPlay (double sampleRate, int blockSize)
{
    const int n = synth.getMatrix().getNumSourceChannels();

    // The buffer is resized only if the channel count differs, and never to fewer samples than it
    // holds: with 512 samples present, a block size of 256 keeps 512. The resize does not keep or
    // clear the contents, hence the clear after it.
    if (n > 0 && voiceBuffer.getNumChannels() != n)
    {
        voiceBuffer.setSize (n, juce::jmax (blockSize, voiceBuffer.getNumSamples()), false, false, true);
        voiceBuffer.clear();
    }

    ModulatorSynthVoice::prepareToPlay (sampleRate, blockSize);
}

void SilentVoice::checkRelease()
{
    // A kill ends the voice once its level is within 0.001 of zero, even if an effect still rings:
    // 0.0005 resets it, while at 0.5 the check for tails below decides.
    if (isBeingKilled() && getKillLevel() > -0.001f && getKillLevel() < 0.001f)
    {
        resetVoice();
        return;
    }

    auto* fx = synth.getEffectChain();

    // The question goes to the chain as a whole and not to this voice, so one ringing voice effect
    // keeps it alive. Without a chain or a tail it ends at this check.
    if (fx == nullptr || !fx->hasActiveVoiceTails())
        resetVoice();
}

} // namespace vezu
