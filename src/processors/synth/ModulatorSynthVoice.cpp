/*
 * Carries one voice from its start event to its reset. The event sets the gain and pitch factors,
 * startNote marks the voice active and registers it with the owner synth, and each render call has
 * the concrete voice fill the voice buffer, scales it by the fades and adds it to the output. A
 * note stop and the end of a render call both lead to checkRelease, which decides whether
 * resetVoice ends the voice.
 */
#include "processors/synth/ModulatorSynthVoice.h"

#include "processors/synth/ModulatorSynth.h"

#include <cmath>

namespace vezu
{

namespace
{
bool modulatorSynthVoiceHoldsVoiceModulators (const ModulatorChain* c) noexcept
{
    return c != nullptr && !c->isBypassed() && (c->hasVoiceModulators() || c->hasActiveMonoEnvelopes());
}

bool holdsEnvelopes (const ModulatorChain* c) noexcept
{
    return c != nullptr && !c->isBypassed() && c->hasActiveEnvelopes();
}
} // namespace

// The index is the number of voices the synth holds at construction, so a voice must be added to
// the synth before the next is built; otherwise two voices would use the same index in the chains.
ModulatorSynthVoice::ModulatorSynthVoice (ModulatorSynth* o)
    : voiceIndex (o != nullptr ? o->getNumVoices() : 0), ownerSynth (o)
{
    setCurrentPlaybackSampleRate (44100.0);
    pitchRamp.setValueWithoutRamp (1.0);
    gainRamp.setValueWithoutRamp (1.0f);
}

ModulatorSynthVoice::~ModulatorSynthVoice() = default;

void ModulatorSynthVoice::prepareToPlay (double sampleRate, int blockSize)
{
    setCurrentPlaybackSampleRate (sampleRate);

    if (blockSize > voiceBuffer.getNumSamples())
    {
        voiceBuffer.setSize (2, blockSize, false, false, true);
        voiceBuffer.clear();
    }
}

void ModulatorSynthVoice::startNote (int, float, juce::SynthesiserSound*, int)
{
    killPending = false;
    // The pitch step is 0 after this call, so a concrete voice sets its step after calling the
    // base and stores it with saveStartPitchStep; computePitchStep multiplies the stored step and
    // would otherwise give 0.
    uptimeDelta = 0.0;
    startUptimeDelta = 0.0;
    voiceUptime = 0.0;
    released = false;
    active = true;

    if (ownerSynth != nullptr)
        ownerSynth->addToActiveVoices (this);
}

void ModulatorSynthVoice::setStartEvent (const VezuEvent& e)
{
    currentEvent = e;
    transposeAmount = e.getTransposeAmount();

    const int g = e.getGain();
    // Decibels to a factor: -6 gives 10^-0.3, about 0.5. From -100 down the factor is exactly 0,
    // which renderNextBlock takes as a reason to kill the voice.
    gainFadeValue = g > -100 ? std::pow (10.0f, (float) g * 0.05f) : 0.0f;
    gainRamp.setValueWithoutRamp (gainFadeValue);

    const int coarse = e.getCoarseDetune();
    const int fine = e.getFineDetune();
    // Semitones plus cents: coarse 1 and fine 50 give 2^(1.5 / 12), about 1.09.
    pitchFadeRatio =
        (coarse != 0 || fine != 0) ? std::pow (2.0, ((double) fine / 100.0 + (double) coarse) / 12.0) : 1.0;
    pitchRamp.setValueWithoutRamp (pitchFadeRatio);
}

void ModulatorSynthVoice::stopNote (float, bool)
{
    released = true;
    // The chains hear of the stop first, because checkRelease then asks the gain envelopes whether
    // they still play. With nothing left to sound, the voice is reset within this call.
    stopVoiceInChains();
    checkRelease();
}

void ModulatorSynthVoice::stopVoiceInChains()
{
    if (ownerSynth == nullptr)
        return;

    for (auto* c : { ownerSynth->getGainChain(), ownerSynth->getPitchChain() })
        if (modulatorSynthVoiceHoldsVoiceModulators (c))
            c->stopVoice (voiceIndex);

    if (auto* fx = ownerSynth->getEffectChain())
        fx->stopVoice (voiceIndex);
}

void ModulatorSynthVoice::deactivate()
{
    uptimeDelta = 0.0;
    active = false;
}

void ModulatorSynthVoice::resetVoice()
{
    clearCurrentNote();

    if (ownerSynth != nullptr)
    {
        for (auto* c : { ownerSynth->getGainChain(), ownerSynth->getPitchChain() })
            if (holdsEnvelopes (c))
                c->reset (voiceIndex);

        if (auto* fx = ownerSynth->getEffectChain())
            fx->resetVoice (voiceIndex);
    }

    uptimeDelta = 0.0;
    startTime = std::numeric_limits<double>::max();
    voiceUptime = 0.0;
    fadeOutStart = -1.0;
    pitchRamp.setValueWithoutRamp (1.0);
    pitchFadeRatio = 1.0;
    released = false;
    active = false;
    killPending = false;
    killLevel = 1.0f;
    fadeTime = 0.0;
    gainRamp.setValueWithoutRamp (1.0f);
    gainFadeValue = 1.0f;

    if (ownerSynth != nullptr)
        ownerSynth->addPendingRemoval (this);

    currentEvent = {};
}

void ModulatorSynthVoice::checkRelease()
{
    // A finished kill fade wins over envelopes and effect tails that still run.
    if (killPending && killLevel > -0.001f && killLevel < 0.001f)
    {
        resetVoice();
        return;
    }

    if (ownerSynth != nullptr)
    {
        auto* gain = ownerSynth->getGainChain();

        if (holdsEnvelopes (gain) && gain->isPlaying (voiceIndex))
            return;

        if (auto* fx = ownerSynth->getEffectChain(); fx != nullptr && fx->hasActiveVoiceTails())
            return;
    }

    // The released flag plays no part: a voice with no playing gain envelope and no effect tail is
    // reset at the first check, even while its note is held.
    resetVoice();
}

void ModulatorSynthVoice::setVolumeFade (double seconds, float targetGain)
{
    gainRamp.setTargetAndRampLength (targetGain, getSampleRate(), seconds);

    // A jump leaves no ramp for renderNextBlock to follow, so the new value is taken over here; a
    // running ramp updates it block by block.
    if (!gainRamp.isRamping())
        gainFadeValue = gainRamp.getValue();
}

void ModulatorSynthVoice::setPitchFade (double seconds, double targetPitchFactor)
{
    pitchRamp.setTargetAndRampLength (targetPitchFactor, getSampleRate(), seconds);

    if (!pitchRamp.isRamping())
        pitchFadeRatio = pitchRamp.getValue();
}

bool ModulatorSynthVoice::applyPitchFade (float* pitchValues, int numSamples) noexcept
{
    // With no ramp running, computePitchStep has already put the ratio into the block's step, and
    // multiplying here as well would apply it twice.
    if (!pitchRamp.isRamping())
        return false;

    for (int i = 0; i < numSamples; ++i)
    {
        pitchFadeRatio = pitchRamp.advance();
        pitchValues[i] *= (float) pitchFadeRatio;
    }

    return true;
}

void ModulatorSynthVoice::applyGainModulation (const float* values, float constant, int startSample,
                                               int numSamples) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        auto* d = voiceBuffer.getWritePointer (c, startSample);

        // These values are indexed from the start of the block, like the voice buffer, whereas
        // applyPitchFade expects a pointer to the first value of its range.
        if (values != nullptr)
            juce::FloatVectorOperations::multiply (d, values + startSample, numSamples);
        else if (constant != 1.0f)
            juce::FloatVectorOperations::multiply (d, constant, numSamples);
    }
}

void ModulatorSynthVoice::applyKillFade (int startSample, int numSamples) noexcept
{
    const float k = killFactor.load (std::memory_order_relaxed);
    const int numChannels = voiceBuffer.getNumChannels();

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        // With the initial factor of 0.5 the level is 0.5 after one sample and about 0.00098 after
        // ten, below the limit in checkRelease. It is kept between blocks, so a slower fade
        // continues where it stopped.
        killLevel *= k;

        for (int c = 0; c < numChannels; ++c)
            voiceBuffer.getWritePointer (c)[i] *= killLevel;
    }
}

void ModulatorSynthVoice::renderNextBlock (juce::AudioSampleBuffer& output, int startSample, int numSamples)
{
    if (!active)
        return;

    calculateBlock (startSample, numSamples);

    const int numChannels = voiceBuffer.getNumChannels();

    // Tested once per block, so the fade begins at the first sample of this range, not at the
    // exact uptime. Setting the start to 0 afterwards disarms the test; otherwise each block would
    // start the ramp anew.
    if (fadeOutStart > 0.0 && fadeOutStart < voiceUptime)
    {
        gainRamp.setTargetAndRampLength (0.0f, getSampleRate(), fadeTime);

        if (!gainRamp.isRamping())
            gainFadeValue = gainRamp.getValue();

        fadeOutStart = 0.0;
        fadeTime = 0.0;
    }

    if (gainRamp.isRamping())
    {
        for (int i = startSample; i < startSample + numSamples; ++i)
        {
            const float g = gainRamp.advance();

            for (int c = 0; c < numChannels; ++c)
                voiceBuffer.getWritePointer (c)[i] *= g;
        }

        // A ramp that reached 0 ends the voice from the next block on.
        gainFadeValue = gainRamp.getValue();
    }
    else if (gainFadeValue != 1.0f)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (voiceBuffer.getWritePointer (c, startSample), gainFadeValue,
                                                   numSamples);

        // The kill fade below then runs in this same call, so a fast factor lets checkRelease
        // reset the voice at the end of this block.
        if (gainFadeValue == 0.0f)
            killPending = true;
    }

    if (killPending)
        applyKillFade (startSample, numSamples);

    for (int c = 0; c < juce::jmin (output.getNumChannels(), numChannels); ++c)
        output.addFrom (c, startSample, voiceBuffer, c, startSample, numSamples);

    // Comes after the output is written, so the block in which the voice ends is still heard.
    checkRelease();
}

} // namespace vezu
