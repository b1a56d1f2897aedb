/*
 * Plays one sampler voice through one streamer per mic position, each rendering into its own
 * stereo pair of voiceBuffer. startNote picks the sound and either starts the streamers through
 * startVoiceInternal or hands the note to the purge reloader; calculateBlock then stays silent
 * until finishReload succeeds. Each block works out the pitch, renders the streamers and applies
 * gains, filter and voice effects in that order. voiceUptime and uptimeDelta carry the position
 * and the starting pitch step between blocks, both taken from the first position that started.
 * resetVoice ends the note and clears sound, without which nothing is rendered.
 */
#include "modules/sampler/ModulatorSamplerVoice.h"

#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "engine/debug/DebugLogger.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "modules/sampler/ComplexGroupManager.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/SamplerEnvelopeFilter.h"

#include <cmath>

namespace vezu
{

namespace
{
// Gives null without a sampler or a host; the streamers are then built with a null pool.
SampleThreadPool* modulatorSamplerVoiceLoadingPoolOf (ModulatorSampler* s)
{
    auto* host = s != nullptr ? s->getModuleHost() : nullptr;
    return host != nullptr ? &host->getSampleManager().getGlobalSampleThreadPool() : nullptr;
}
} // namespace

ModulatorSamplerVoice::ModulatorSamplerVoice (ModulatorSampler* owner, int numMics)
    : ModulatorSynthVoice (owner), sampler (*owner)
{
    auto* pool = modulatorSamplerVoiceLoadingPoolOf (owner);

    // At least one streamer is built, even for a mic count of 0, so code that uses the first one
    // has something to work with.
    for (int i = 0; i < juce::jmax (1, numMics); ++i)
    {
        auto v = std::make_unique<StreamingSamplerVoice> (pool);
        v->setVoiceIndex (getVoiceIndex());
        v->setLoaderBufferSize (owner->getBufferSize());
        // The callback keeps the plain owner pointer, so the sampler has to outlive every call the
        // streamer makes through it.
        v->setStartCallback ([owner] (bool deferred, int voiceIndex)
                             { owner->notifyVoicePending (deferred, voiceIndex); });
        streamers.push_back (std::move (v));
    }

    // Only the channel count is set here, 6 for three mic positions; prepareToPlay gives the
    // buffer its length.
    if (numMics > 1)
        voiceBuffer.setSize (2 * numMics, 0);
}

ModulatorSamplerVoice::~ModulatorSamplerVoice()
{
    // Done in the destructor's body, while the streamers and the other members still exist.
    setUsesPurgeReloader (false);
}

void ModulatorSamplerVoice::prepareToPlay (double sampleRate, int blockSize)
{
    const int channels = 2 * getNumMicPositions();

    // The buffer grows but does not shrink: after blocks of 512 samples, a call with 256 leaves it
    // alone. A resize keeps no old content and may reuse the memory, hence the clear.
    if (voiceBuffer.getNumChannels() != channels || voiceBuffer.getNumSamples() < blockSize)
    {
        voiceBuffer.setSize (channels, blockSize, false, false, true);
        voiceBuffer.clear();
    }

    ModulatorSynthVoice::prepareToPlay (sampleRate, blockSize);

    // Without a valid sample rate the streamers keep their earlier setup; only the buffer and the
    // base class are prepared.
    if (sampleRate > 0.0)
        for (auto& s : streamers)
        {
            s->prepareToPlay (sampleRate, blockSize);
            s->setCurrentPlaybackSampleRate (sampleRate);
        }
}

void ModulatorSamplerVoice::setLoaderBufferSize (int numSamples)
{
    for (auto& s : streamers)
        s->setLoaderBufferSize (numSamples);
}

float ModulatorSamplerVoice::getDiskUsage() noexcept
{
    float sum = 0.0f;

    for (auto& s : streamers)
        sum += s->getLoader().getDiskUsage();

    return sum;
}

size_t ModulatorSamplerVoice::getMemoryUsage() const noexcept
{
    size_t sum = 0;

    for (const auto& s : streamers)
        sum += s->getLoader().getMemoryUsage();

    return sum;
}

void ModulatorSamplerVoice::setStreamingBufferDataType (bool useFloat)
{
    for (auto& s : streamers)
        s->getLoader().setStreamingBufferDataType (useFloat);
}

void ModulatorSamplerVoice::setTemporaryVoiceBuffers (zevu::ZevuSampleBuffer* buffer,
                                                      juce::AudioBuffer<float>* stretchBuffer)
{
    for (auto& s : streamers)
        s->setTemporaryVoiceBuffers (buffer, stretchBuffer);
}

void ModulatorSamplerVoice::setNonRealtime (bool shouldBeNonRealtime)
{
    nonRealtime = shouldBeNonRealtime;

    for (auto& s : streamers)
        s->getLoader().setSynchronous (shouldBeNonRealtime);
}

void ModulatorSamplerVoice::triggerReleaseStart()
{
    // While the lock is not 0 the release start is skipped for this voice. startNote lifts a lock
    // of 2 when the next note begins.
    if (releaseStartLock.load() != 0)
        return;

    for (auto& s : streamers)
        s->triggerReleaseStart();
}

void ModulatorSamplerVoice::setTimestretchOptions (const ModulatorSampler::TimestretchOptions& options)
{
    const bool enabled = options.mode != (int) ModulatorSampler::TimestretchOptions::Mode::Disabled;

    for (auto& s : streamers)
    {
        s->setTimeStretchEnabled (enabled, options.preferredEngine.toString());
        s->setPreRollMode (options.skipLatency ? 2 : 3);
        s->setTonality (juce::jlimit (0.0, 1.0, options.tonality));
    }
}

void ModulatorSamplerVoice::setTimestretchRatio (double ratio) noexcept
{
    for (auto& s : streamers)
        s->setStretchRatio (ratio);
}

// The start offset in samples, from 0 up to the sound's modulation range m. A value from 0 up is a
// share of m: with m = 1000, 0.25 gives 250 and 1.5 gives 1000. A negative value is a plain sample
// count with its sign turned: -300 gives 300 and -3000 is held at 1000.
int ModulatorSamplerVoice::getSampleStartModValue() const noexcept
{
    auto* first = sound != nullptr ? sound->getReferenceToSound (0) : nullptr;
    const int m = first != nullptr ? first->getSampleStartModulation() : 0;

    if (sampleStartValue >= 0.0f)
        return (int) ((float) m * juce::jmin (sampleStartValue, 1.0f));

    return m == 0 ? 0 : juce::jmin ((int) -sampleStartValue, m);
}

void ModulatorSamplerVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote (midiNoteNumber, velocity, s, pitchWheel);

    // Only the value 2 is turned back to 0; another value stays as it is. The expected value sits
    // in a local because a failed exchange overwrites it with the value found.
    int blockedForThisNote = 2;
    releaseStartLock.compare_exchange_strong (blockedForThisNote, 0);

    sound = dynamic_cast<ModulatorSamplerSound*> (s);

    if (sound == nullptr)
    {
        resetVoice();
        return;
    }

    // Set ahead of the reload branch, because startVoiceInternal does not set it. The cast cuts
    // off the fraction, so a velocity of 0.5 looks up step 63.
    velocityGain = sound->getVelocityCrossfadeGain ((int) (velocity * 127.0f));

    // The filter does not carry the last note's state into this one.
    if (getNumMicPositions() == 1 && sound->getEnvelope (ModulatorSamplerSound::EnvelopeKind::LowPass) != nullptr)
        if (auto* f = sampler.getEnvelopeFilter())
            f->resetVoice (getVoiceIndex());

    // A sound that is not loaded yet does not start here. If the reloader refuses the note, the
    // voice is reset at once; offline rendering tries to finish the reload on the spot, while in
    // real time calculateBlock asks for it at each block.
    if (purgeReloader != nullptr && (sound->isLazyLoadRunning() || needsReload (*sound)))
    {
        if (!purgeReloader->start (midiNoteNumber + getTransposeAmount(), velocity))
            resetVoice();
        else if (nonRealtime)
            finishReload();

        return;
    }

    startVoiceInternal (midiNoteNumber + getTransposeAmount(), velocity);
}

// The group manager's start delay is not taken off the position here: the synth already holds
// a delayed start in its pending list, and both would delay the sound twice.
void ModulatorSamplerVoice::startVoiceInternal (int noteNumber, float velocity)
{
    const AudioDebugLog::ScopedPerformanceCheck check (AudioDebugLog::SampleStart, &sampler);
    const int offset = getSampleStartModValue();
    // Without pitch tracking the root equals the played note, so the distance between them is 0 on
    // every key. With tracking, note 72 on root 60 is 12 semitones up.
    const int root = sampler.isPitchTrackingEnabled() ? sound->getRootNote() : noteNumber;
    auto* host = sampler.getModuleHost();
    const double globalPitch = host != nullptr ? host->getScriptedEngineSettings().getGlobalPitchFactor() : 1.0;
    bool started = false;

    for (int i = 0; i < getNumMicPositions(); ++i)
    {
        auto* streamed = sound->getReferenceToSound (i);

        // Several mic positions skip a missing or purged sample so that the others can still play;
        // a single position skips only a null one.
        if (streamed == nullptr || (getNumMicPositions() > 1 && (streamed->isMissing() || streamed->isPurged())))
            continue;

        auto& v = *streamers[(size_t) i];
        v.setPitchFactor (noteNumber, root, streamed, globalPitch);
        v.setSampleStartModValue (offset);
        v.startNote (noteNumber, velocity, streamed, 0);

        // The first position that starts gives the voice its position and pitch step; later ones
        // must not overwrite them, as the envelope tables are read from this one position.
        if (!started)
        {
            voiceUptime = v.getPosition();
            uptimeDelta = v.getPitchFactor();
            started = true;
        }
    }

    saveStartPitchStep();
}

void ModulatorSamplerVoice::resetVoice()
{
    // Cleared first, so that a later block does not ask for the reload of a note that has ended.
    waitingForReload.store (false);

    // The displayed voice's key stops showing as played (a voice that ends by itself gets no
    // note-off); the display forgets the voice once it is inactive.
    if (sampler.getLastStartedVoice() == this && getCurrentlyPlayingNote() >= 0)
        sampler.clearNoteVelocity (juce::jlimit (0, 127, getCurrentlyPlayingNote() + getTransposeAmount()));

    for (auto& s : streamers)
        s->resetVoice();

    sound = nullptr;
    // Comes last, because the key release above still asks for the playing note.
    ModulatorSynthVoice::resetVoice();
}

void ModulatorSamplerVoice::calculateBlock (int startSample, int numSamples)
{
    const bool multiMic = getNumMicPositions() > 1;
    const AudioDebugLog::ScopedPerformanceCheck check (
        multiMic ? AudioDebugLog::MultiMicSampleRendering : AudioDebugLog::SampleRendering, &sampler);
    auto* host = sampler.getModuleHost();
    auto* logger = host != nullptr ? &host->getDebugLogger() : nullptr;

    // A position or pitch that is no number any more is logged at the block that meets it.
    if (logger != nullptr)
        logger->logFailure (&sampler, AudioDebugLog::SampleRendering,
                            std::isfinite (voiceUptime) && std::isfinite (uptimeDelta), voiceUptime);

    // Every early return below relies on this: the voice leaves silence in the block instead of
    // the last block's samples.
    for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
        voiceBuffer.clear (c, startSample, numSamples);

    if (waitingForReload.load() && !finishReload())
        return;

    // The code below reads sound without further checks, so a voice that has none ends here, with
    // its block already cleared.
    if (sound == nullptr)
    {
        resetVoice();
        return;
    }

    // While the loading thread runs the first position's pre-roll the voice is silent, and
    // nothing after it (gains, filter, voice effects) runs on the block.
    if (!streamers.empty())
        if (auto& first = *streamers.front(); first.getLoader().getPendingVoice() == &first)
            return;

    // Several mic positions as well: without it a multi-mic sampler would never follow the host
    // tempo.
    if (sampler.getTimestretchMode() == (int) ModulatorSampler::TimestretchOptions::Mode::TempoSynced)
        setTimestretchRatio (sampler.getTimestretchRatio (getVoiceIndex()));

    const auto* pitchTable = sound->getEnvelope (ModulatorSamplerSound::EnvelopeKind::Pitch);
    const auto* gainTable = sound->getEnvelope (ModulatorSamplerSound::EnvelopeKind::Gain);

    // The pitch step for the block: the sound's own factor times the step saved at the start,
    // times the pitch envelope, read once at the block's start. A factor of 1.0, a step of 2.0 and
    // an envelope value of 0.5 give 1.0.
    double g = sound->getPitchFactor() * uptimeDelta;

    if (pitchTable != nullptr)
        g *= (double) pitchTable->getValueAtSample (voiceUptime);

    const float* pitchValues = sampler.getPitchValuesForVoice();
    // Source samples the block moves through at a steady pitch: 512 samples at a step of 1.5 make
    // 768. Pitch modulation replaces this with the sum of its per-sample steps.
    double advance = (double) numSamples * g;

    if (pitchValues != nullptr)
    {
        // The products go into scratch space, which leaves the sampler's own pitch values
        // unchanged. If none is available, the block plays without pitch modulation and advance
        // keeps its steady value.
        auto* scaled = sampler.usePitchScratch (startSample, numSamples);

        if (scaled != nullptr)
        {
            double sum = 0.0;

            // With a step of 2.0, modulation values of 1.0 and 1.5 become 2.0 and 3.0, and advance
            // is 5.0.
            for (int i = 0; i < numSamples; ++i)
            {
                scaled[i] = (float) ((double) pitchValues[startSample + i] * g);
                sum += (double) scaled[i];
            }

            advance = sum;
            // scaled counts from the block's first sample, but the streamer indexes from
            // startSample. The shift makes both meet: with startSample 64, pitchValues[64] is
            // scaled[0].
            pitchValues = scaled - startSample;
        }
        else
            pitchValues = nullptr;
    }

    // Kept for the gain and low-pass tables, which are read at the block's start after voiceUptime
    // has moved on.
    const double oldPosition = voiceUptime;
    bool ended = false, rendered = false, pending = false;
    double newPosition = oldPosition;

    for (int i = 0; i < getNumMicPositions(); ++i)
    {
        auto& v = *streamers[(size_t) i];

        // While its deferred pre-roll runs on the loading thread, the streamer's position and
        // stretcher are that thread's: it stays silent and keeps its place.
        if (v.getLoader().getPendingVoice() == &v)
        {
            pending = true;
            continue;
        }

        // A mic position that was never started (its sample missing or purged) has nothing to
        // play, and the others play on; one that ends in its block ends the voice below.
        if (!v.isActive())
        {
            ended = ended || !multiMic;
            continue;
        }

        // Note and root are both 0 here because g already holds the note's share through
        // uptimeDelta; passing the real note would count it twice.
        v.setPitchFactor (0, 0, sound->getReferenceToSound (i), g);
        v.setBlockAdvance (advance);
        v.setPitchValues (pitchValues);

        // A view on two channels of voiceBuffer, not a copy, so the streamer writes straight into
        // it. Mic position 2 gets channels 4 and 5.
        juce::AudioBuffer<float> pair (voiceBuffer.getArrayOfWritePointers() + 2 * i, 2, voiceBuffer.getNumSamples());
        v.renderNextBlock (pair, startSample, numSamples);

        // Only the first position rendered in the block moves the voice's position, so this test
        // has to come before rendered is set.
        if (!rendered)
            newPosition = v.getPosition();

        rendered = true;

        if (logger != nullptr && !multiMic)
            for (int c = 0; c < 2; ++c)
                logger->checkSampleDataForBursts (&sampler, AudioDebugLog::SampleRendering, c == 0,
                                                  pair.getReadPointer (c, startSample), numSamples);

        if (!v.isActive())
            ended = true;
    }

    // No position could start (all missing or purged): the voice would stay on, silent, for good.
    if (multiMic && !rendered && !pending)
        ended = true;

    // A pre-roll queued by this block's start ends the block as well.
    if (!streamers.empty())
        if (auto& first = *streamers.front(); first.getLoader().getPendingVoice() == &first)
            return;

    // A position still below zero is stored, and the block ends ahead of the gain, filter and
    // effect stages.
    if (newPosition < 0.0)
    {
        voiceUptime = newPosition;
        return;
    }

    float tableGain = 1.0f;

    if (gainTable != nullptr)
    {
        const float a = gainTable->getValueAtSample (oldPosition);
        const float b = gainTable->getValueAtSample (newPosition);

        // A change of at least 0.001 is ramped over the block, as from 0.5 to 0.8, and tableGain
        // stays 1 so that the envelope is not applied twice. A smaller one, 0.5 to 0.5004, becomes
        // a plain factor of 0.5 in the product below.
        if (std::abs (a - b) >= 0.001f)
        {
            for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
                voiceBuffer.applyGainRamp (c, startSample, numSamples, a, b);
        }
        else
            tableGain = a;
    }

    voiceUptime = newPosition;

    if (const float* gains = sampler.getVoiceGainValues())
        for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (voiceBuffer.getWritePointer (c, startSample), gains + startSample,
                                                   numSamples);

    if (sampler.isCrossfadingGroups())
    {
        // Turns the mask into an index from zero: a mask of 1 is group 0, a mask of 3 is group 2.
        const int group = (int) sound->getGroupMask() - 1;

        // These values start at the block's first sample, unlike the voice gains above and the
        // group gains below, which are offset by startSample.
        if (const float* fade = sampler.calculateCrossfadeValues (getVoiceIndex(), startSample, numSamples, group))
            for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::multiply (voiceBuffer.getWritePointer (c, startSample), fade, numSamples);
    }

    float layerGain = 1.0f;

    if (auto* manager = getNumMicPositions() == 1 ? sampler.getComplexGroupManager() : nullptr)
    {
        // Null means that the group gain does not vary within the block; the manager's constant
        // gain then joins the product below. Several mic positions get neither.
        if (const float* gains = manager->calculateGroupGain (getCurrentEvent(), getVoiceIndex(), startSample,
                                                              numSamples, sound->getGroupMask()))
        {
            for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::multiply (voiceBuffer.getWritePointer (c, startSample),
                                                       gains + startSample, numSamples);
        }
        else
            layerGain = manager->getConstantGroupGain();
    }

    // All factors that hold for the whole block are gathered here, so each channel needs a single
    // multiplication.
    const float constant = tableGain * sampler.getConstantGainModValue() * sampler.getGroupGain() * layerGain *
                           sound->getPropertyVolume() * sound->getNormalizationGain() * velocityGain;

    const float left = constant * sound->getBalance (false);
    const float right = constant * sound->getBalance (true);

    // Even channels are left and odd ones right, so with two mic positions channels 0 and 2 get
    // the left gain, 1 and 3 the right. A gain of exactly 1 is skipped as it changes nothing.
    for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
        if (const float gc = (c & 1) == 0 ? left : right; gc != 1.0f)
            juce::FloatVectorOperations::multiply (voiceBuffer.getWritePointer (c, startSample), gc, numSamples);

    // The cutoff at the block's start position; several mic positions are not filtered.
    if (getNumMicPositions() == 1)
        if (const auto* lowPass = sound->getEnvelope (ModulatorSamplerSound::EnvelopeKind::LowPass))
            if (auto* f = sampler.getEnvelopeFilter())
                f->process (getVoiceIndex(), lowPass->getValueAtSample (oldPosition),
                            sampler.getNumEnvelopeFilterPoles(), voiceBuffer, startSample, numSamples);

    if (auto* fx = sampler.getEffectChain())
        fx->renderVoice (getVoiceIndex(), voiceBuffer, startSample, numSamples);

    // Left to the end so that the last rendered samples still pass through gains, filter and
    // effects; resetVoice also clears sound, which those stages read.
    if (ended)
        resetVoice();
}

} // namespace vezu
