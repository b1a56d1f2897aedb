// The convolution engine shared by the convolution effect and the convolution node.
#include "dsp/convolution/ConvolutionEffectBase.h"

#include "dsp/convolution/ImpulseResponseShaping.h"
#include "runtime/math/DenormalCleaner.h"
#include "runtime/realtime/BlockSplitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vezu
{
namespace
{

float decibelsToGain (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
}

RealFft::Implementation implementationForType (int type) noexcept
{
    return type >= ConvolutionEffectBase::FirstFftwType && type <= ConvolutionEffectBase::LastFftwType
               ? RealFft::Implementation::fftw
               : RealFft::Implementation::portable;
}

// Denormal and non-finite input would poison the convolvers' history.
void cleanInput (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        DenormalCleaner::cleanArray (channels[ch], numSamples);
}

} // namespace

ConvolutionEffectBase::SmoothedGain::SmoothedGain() noexcept
{
    // 0.99 per sample at every rate, before any prepare too; 1 - 0.99 as floats give it.
    smoother.setFactors (0.99f, 1.0f - 0.99f);
}

void ConvolutionEffectBase::SmoothedGain::apply (float* const* channels, int numChannels, int numSamples) noexcept
{
    const float t = target.load (std::memory_order_relaxed);
    smoother.setTarget (t);

    int i = 0;
    for (; i < numSamples && smoother.isSmoothing(); ++i)
    {
        smoother.next();

        // The smoother lands on its target sample by sample, wherever the block ends; from
        // then on the gain is constant and applied to whole vectors. Left to the recurrence, a
        // glide to 0 would settle on the smallest denormal and multiply by it for ever.
        if (std::abs (smoother.getCurrent() - t) <= 1.0e-7f * std::max (1.0f, std::abs (t)))
            smoother.snapToTarget();

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= smoother.getCurrent();
    }

    const float current = smoother.getCurrent();

    if (i == numSamples || current == 1.0f)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (current == 0.0f)
            juce::FloatVectorOperations::clear (channels[ch] + i, numSamples - i);
        else
            juce::FloatVectorOperations::multiply (channels[ch] + i, current, numSamples - i);
    }
}

ConvolutionEffectBase::ConvolutionEffectBase()
{
    wetGain.target = 1.0f;
    wetGain.reset();
    dryGain.target = 0.0f;
    dryGain.reset();

    wetBuffer.setSize (2, 0);
    fadeBuffer.setSize (2, 0);
    inputCopy.setSize (2, 0);

    convolvers = { createConvolver(), createConvolver() };
}

ConvolutionEffectBase::~ConvolutionEffectBase()
{
    stopReloads();

    // No audio runs any more. The convolvers go before their thread: backgroundThread is the
    // first member, so it is destroyed last.
    convolvers.clear();
    fading.clear();
    pending.clear();
}

void ConvolutionEffectBase::stopReloads()
{
    reloadsStopped = true;
    cancelPendingUpdate();
    const std::lock_guard<std::mutex> wait (reloadMutex);
}

MultithreadedConvolver::Ptr ConvolutionEffectBase::createConvolver()
{
    MultithreadedConvolver::Ptr c (new MultithreadedConvolver());
    c->attachBackgroundThread (getThreadToAttach());
    return c;
}

MultithreadedConvolver::BackgroundThread* ConvolutionEffectBase::getAttachedThread() const noexcept
{
    return attachedThread.load();
}

//==============================================================================

void ConvolutionEffectBase::setDryGainDecibels (float dB) noexcept
{
    const float g = decibelsToGain (dB);
    dryGainValue = g;
    dryGain.target = g;
}

void ConvolutionEffectBase::setWetGainDecibels (float dB) noexcept
{
    const float g = decibelsToGain (dB);
    wetGainValue = g;
    wetGain.target = g;
}

bool ConvolutionEffectBase::setDampingDecibels (float dB) noexcept
{
    const float g = decibelsToGain (dB);
    return damping.exchange (g) != g;
}

bool ConvolutionEffectBase::setHiCut (double hz) noexcept
{
    return hiCut.exchange (hz) != hz;
}

int ConvolutionEffectBase::predelayRateFactor (double rate) noexcept
{
    int factor = 1;
    while (factor < predelayMaxRateFactor && rate > 48000.0 * factor)
        factor *= 2;
    return factor;
}

void ConvolutionEffectBase::setPredelay (float milliseconds) noexcept
{
    predelayMs = milliseconds;
    updatePredelay();
}

void ConvolutionEffectBase::updatePredelay() noexcept
{
    const auto milliseconds = predelayMs.load();
    const double rate = predelayL.getSampleRate();
    const int longest = predelayCapacity * predelayRateFactor (rate) - 1;
    const double samples = static_cast<double> (milliseconds) / 1000.0 * rate;
    // Clamped in double: a NaN or huge value must not reach the int conversion.
    const int delay = samples > 0.0 ? static_cast<int> (std::min (samples, static_cast<double> (longest))) : 0;
    predelayL.setDelayTimeSamples (delay);
    predelayR.setDelayTimeSamples (delay);
}

bool ConvolutionEffectBase::setFftType (int newType) noexcept
{
    return fftType.exchange (newType) != newType;
}

void ConvolutionEffectBase::setProcessInput (bool shouldProcess) noexcept
{
    processInput = shouldProcess;
    requestedEnabled = shouldProcess;
    switchPending = true;
}

void ConvolutionEffectBase::setUseBackgroundThread (bool shouldUse)
{
    const std::lock_guard<std::mutex> sl (reloadMutex);
    useBackgroundThread = shouldUse;
    publishAttachment();
}

void ConvolutionEffectBase::onNonRealtimeChange (bool isNonRealtime)
{
    const std::lock_guard<std::mutex> sl (reloadMutex);
    nonRealtime = isNonRealtime;
    publishAttachment();
}

MultithreadedConvolver::BackgroundThread* ConvolutionEffectBase::getThreadToAttach() noexcept
{
    // Offline rendering computes in place, also for convolvers a reload builds meanwhile:
    // otherwise whether an offline render hands its tails to the worker would depend on
    // whether a reload happened during it.
    return useBackgroundThread && !nonRealtime ? &backgroundThread : nullptr;
}

void ConvolutionEffectBase::publishAttachment()
{
    auto* target = getThreadToAttach();

    // Started here: the audio thread, which applies the attachment, must not start threads.
    if (target != nullptr)
        target->ensureRunning();

    attachedThread = target;
}

void ConvolutionEffectBase::applyThreadAttachment() noexcept
{
    // Taken up here between two chunks instead of set under a lock by the setter: the audio
    // thread would wait for that lock, and a convolver must not change its thread between a
    // tail's start and its wait inside a block. Fading convolvers keep theirs until they go.
    auto* target = attachedThread.load (std::memory_order_relaxed);
    for (auto* c : { convolvers.left.get(), convolvers.right.get() })
        if (c != nullptr && c->getBackgroundThread() != target)
            c->setBackgroundThread (target);
}

//==============================================================================

void ConvolutionEffectBase::prepareConvolution (double newSampleRate, int newBlockSize)
{
    {
        // A reload posted earlier may be running on the message thread right now.
        const std::lock_guard<std::mutex> sl (reloadMutex);
        prepareState (newSampleRate, newBlockSize);
    }

    if (prepared)
        triggerReload (juce::sendNotificationSync);
}

void ConvolutionEffectBase::prepareState (double newSampleRate, int newBlockSize)
{
    if (wetBuffer.getNumSamples() < newBlockSize)
    {
        wetBuffer.setSize (2, newBlockSize);
        fadeBuffer.setSize (2, newBlockSize);
        inputCopy.setSize (2, newBlockSize);
        wetBuffer.clear();
        fadeBuffer.clear();
        inputCopy.clear();
    }

    blockSize = newBlockSize;

    if (newSampleRate != sampleRate)
    {
        crossfadeStep = static_cast<float> (1.0 / (newSampleRate * 0.02));
        sampleRate = newSampleRate;
        predelayL.prepareToPlay (newSampleRate);
        predelayR.prepareToPlay (newSampleRate);
        const int fade = 1024 * predelayRateFactor (newSampleRate);
        predelayL.setFadeLength (fade);
        predelayR.setFadeLength (fade);
        // The delay in samples follows the new rate at once: kept until the next predelay
        // change, it would give the wrong time (half of it after a move from 48 to 96 kHz).
        updatePredelay();
    }

    prepared = newSampleRate > 0.0;
}

void ConvolutionEffectBase::resetConvolution() noexcept
{
    wetGain.reset();
    dryGain.reset();
    wetBuffer.clear();
    fadeBuffer.clear();
    resetPending = false;
    rampActive = false;

    if (predelayMs.load() > 0.0f)
    {
        predelayL.reset();
        predelayR.reset();
    }

    // A running impulse-response crossfade goes on; only the active pair starts afresh.
    if (convolvers.left != nullptr)
        convolvers.left->clearState();
    if (convolvers.right != nullptr)
        convolvers.right->clearState();
    inStep = sameResponses;
}

void ConvolutionEffectBase::takePendingResponseAtOnce() noexcept
{
    releaseFading();
    installPending();
    releaseFading();
}

void ConvolutionEffectBase::triggerReload (juce::NotificationType notification)
{
    if (!prepared || reloadsStopped.load() || notification == juce::dontSendNotification)
        return;

    if (notification == juce::sendNotificationSync || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        cancelPendingUpdate();
        reloadImpulseResponse();
        return;
    }

    triggerAsyncUpdate();
}

void ConvolutionEffectBase::handleAsyncUpdate()
{
    reloadImpulseResponse();
}

void ConvolutionEffectBase::reloadImpulseResponse()
{
    struct Running
    {
        explicit Running (std::atomic<int>& c) : count (c) { count.fetch_add (1); }
        ~Running() { count.fetch_sub (1); }
        std::atomic<int>& count;
    } running (reloadsRunning);

    const std::lock_guard<std::mutex> serialise (reloadMutex);
    if (reloadsStopped.load())
        return;

    // Replaced convolvers must be dropped off the audio thread even when the tails are
    // computed in place, so the worker runs from the first reload on: left unstarted, the
    // release list would keep every replaced pair and its buffers until the engine goes, and
    // once the list is full no faded-out pair could leave, so no later response would play.
    backgroundThread.ensureRunning();

    juce::AudioBuffer<float> data;
    double dataRate = 0.0;

    if (const auto file = getImpulseData())
        file->copyCurrentRange (data, dataRate);

    ConvolverPair fresh{ createConvolver(), createConvolver() };
    int n = 0;
    bool same = false;

    // Without data the new convolvers stay empty and the wet path goes silent at once.
    const bool silent = !(data.getNumChannels() > 0 && data.getNumSamples() > 0);
    if (!silent)
    {
        // Damping and hi-cut shape the response at its own rate and the result is resampled:
        // a one-pole filter answers differently near the top of a lower rate, so shaped at
        // the processing rate the room would sound different at every rate.
        const double ownRate = dataRate > 0.0 && std::isfinite (dataRate) ? dataRate : sampleRate;
        juce::AudioBuffer<float> source, shaped;
        impulse::resample (data, ownRate, ownRate, source);
        impulse::applyDamping (source, damping.load());
        impulse::applyHiCut (source, hiCut.load(), ownRate);
        impulse::resample (source, dataRate, sampleRate, shaped);

        n = shaped.getNumSamples();
        impulse::cleanSamples (shaped);
        same = std::memcmp (shaped.getReadPointer (0), shaped.getReadPointer (1),
                            static_cast<size_t> (n) * sizeof (float)) == 0;

        const auto implementation = implementationForType (fftType.load());

        // Built and warmed up unattached: only the audio thread may queue tail steps.
        fresh.left->attachBackgroundThread (nullptr);
        fresh.right->attachBackgroundThread (nullptr);
        fresh.left->init (impulse::maxPartition, shaped.getReadPointer (0), n, implementation);
        fresh.right->init (impulse::maxPartition, shaped.getReadPointer (1), n, implementation);

        const int warmUp = std::min (n, 2048);
        for (auto* c : { fresh.left.get(), fresh.right.get() })
        {
            shaped.clear();
            c->process (shaped.getReadPointer (0), shaped.getWritePointer (1), warmUp);
            c->clearState();
        }

        auto* thread = getThreadToAttach();
        fresh.left->attachBackgroundThread (thread);
        fresh.right->attachBackgroundThread (thread);
    }

    // The handover waits while the worker runs a pass over the queued tails.
    backgroundThread.waitUntilIdle();

    ConvolverPair neverHeard;
    {
        const juce::SpinLock::ScopedLockType sl (mailboxLock);
        neverHeard = std::move (pending);
        pending = std::move (fresh);
        pendingSameResponses = same;
        pendingSilences = silent;
        pendingAvailable = true;
    }
    impulseLength = n;
    // A pair that was still waiting in the mailbox is dropped here, on this thread.
}

//==============================================================================

void ConvolutionEffectBase::releaseFading() noexcept
{
    // Audio thread: the worker drops them. A full list keeps them until the next block.
    if (fading.isEmpty())
        return;

    if (backgroundThread.addToReleaseList (fading.left, fading.right))
        fading.clear();
}

void ConvolutionEffectBase::installPending() noexcept
{
    // A busy mailbox, a running fade or a full release list: tried again at the next block.
    if (!pendingAvailable.load())
        return;

    const juce::SpinLock::ScopedTryLockType sl (mailboxLock);
    if (!sl.isLocked() || pending.left == nullptr)
        return;

    if (pendingSilences)
    {
        // No response: the active pair stops at once, nothing fades in or out for it (a fade
        // already running goes on).
        if (!backgroundThread.addToReleaseList (convolvers.left, convolvers.right))
            return;
    }
    else
    {
        // A running fade ends first: dropping the pair that still sounds would click, and a
        // dragged damping or hi-cut control reloads many times within one fade.
        if (!fading.isEmpty())
            return;

        // Moves only: no reference reaches zero here.
        fading = std::move (convolvers);
        fadingInStep = inStep;
        crossfadeValue = 0.0f;
    }

    convolvers = std::move (pending);
    sameResponses = pendingSameResponses;
    inStep = sameResponses; // cleared after the warm-up
    pendingAvailable = false;
}

void ConvolutionEffectBase::applySwitchRequest() noexcept
{
    if (!switchPending.exchange (false))
        return;

    const bool on = requestedEnabled.load();
    if (on == processingEnabled)
        return;

    processingEnabled = on;
    resetPending = on;
    rampActive = true;
    rampUp = on;
    rampCounter = 0;
}

void ConvolutionEffectBase::runPair (const ConvolverPair& pair, bool& pairInStep, float* const* in, int numChannels,
                                     float* const* out, int numSamples) noexcept
{
    auto& left = *pair.left;
    auto* right = pair.right.get();
    const auto bytes = static_cast<size_t> (numSamples) * sizeof (float);
    const bool both = numChannels > 1 && right != nullptr;

    // Bit for bit: a sign of zero or a rounding apart and the right one runs on its own.
    if (pairInStep && !(both && std::memcmp (in[0], in[1], bytes) == 0))
    {
        if (right != nullptr)
            right->copyStateFrom (left);
        pairInStep = false;
    }

    left.process (in[0], out[0], numSamples);
    if (!both)
        return;

    if (pairInStep)
        std::memcpy (out[1], out[0], bytes);
    else
        right->process (in[1], out[1], numSamples);
}

void ConvolutionEffectBase::runConvolvers (float* const* in, int numChannels, int numSamples) noexcept
{
    float* out[2] = { wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1) };
    runPair (convolvers, inStep, in, numChannels, out, numSamples);
}

void ConvolutionEffectBase::processCrossfade (float* const* in, int numChannels, int numSamples) noexcept
{
    // Complementary linear gains: the input into the new pair rises as the old pair's output
    // falls, so reloading a similar response keeps the level (squared gains dip by 6 dB).
    float* copies[2] = { inputCopy.getWritePointer (0), inputCopy.getWritePointer (1) };

    for (int ch = 0; ch < numChannels; ++ch)
        for (int k = 0; k < numSamples; ++k)
        {
            const float g = juce::jlimit (0.0f, 1.0f, crossfadeValue + static_cast<float> (k) * crossfadeStep);
            copies[ch][k] = in[ch][k] * g;
        }

    runConvolvers (copies, numChannels, numSamples);

    float* faded[2] = { fadeBuffer.getWritePointer (0), fadeBuffer.getWritePointer (1) };
    runPair (fading, fadingInStep, in, numChannels, faded, numSamples);

    for (int k = 0; k < numSamples; ++k)
    {
        const float fade = 1.0f - juce::jlimit (0.0f, 1.0f, crossfadeValue);
        for (int ch = 0; ch < numChannels; ++ch)
            wetBuffer.getWritePointer (ch)[k] += fade * fadeBuffer.getReadPointer (ch)[k];
        crossfadeValue += crossfadeStep;
    }

    if (crossfadeValue >= 1.0f)
        releaseFading();
}

void ConvolutionEffectBase::processConvolution (float* const* channels, int numChannels, int numSamples) noexcept
{
    const int numUsed = std::min (numChannels, 2);
    if (numUsed <= 0 || numSamples <= 0)
        return;

    // Blocks longer than prepared are cut to fit the work buffers.
    const int chunk = std::max (1, std::min (blockSize, wetBuffer.getNumSamples()));
    if (blockSize <= 0 || wetBuffer.getNumSamples() == 0)
        return;

    BlockSplitter::forEachPiece (
        numSamples, chunk,
        [&] (int done, int n)
        {
            float* piece[2] = { channels[0] + done, numUsed > 1 ? channels[1] + done : nullptr };
            processChunk (piece, numUsed, n);
        });
}

void ConvolutionEffectBase::processChunk (float* const* channels, int numChannels, int numSamples) noexcept
{
    cleanInput (channels, numChannels, numSamples);
    applySwitchRequest();
    installPending();
    applyThreadAttachment();

    if (processingEnabled || rampActive)
    {
        if (resetPending)
        {
            float* copies[2] = { inputCopy.getWritePointer (0), inputCopy.getWritePointer (1) };
            const float step = 1.0f / static_cast<float> (numSamples);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    copies[ch][i] = channels[ch][i] * static_cast<float> (i) * step;

            wetBuffer.clear();
            if (numChannels > 1)
            {
                convolvers.right->clearState();
                inStep = sameResponses;
            }
            else if (inStep)
            {
                // The right one keeps the state it has until now.
                convolvers.right->copyStateFrom (*convolvers.left);
                inStep = false;
            }
            convolvers.left->clearState();
            runConvolvers (copies, numChannels, numSamples);
            resetPending = false;
        }
        else if (fading.left == nullptr)
        {
            runConvolvers (channels, numChannels, numSamples);
        }
        else
        {
            processCrossfade (channels, numChannels, numSamples);
        }

        dryGain.apply (channels, numChannels, numSamples);

        float* wet[2] = { wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1) };

        if (!rampActive)
        {
            if (predelayMs.load (std::memory_order_relaxed) != 0.0f)
            {
                predelayL.processBlock (wet[0], numSamples);
                if (numChannels > 1)
                    predelayR.processBlock (wet[1], numSamples);
            }

            wetGain.apply (wet, numChannels, numSamples);

            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::addWithMultiply (channels[ch], wet[ch], 0.5f, numSamples);
        }
        else
        {
            const int rampLength = std::max (1, static_cast<int> (std::floor (sampleRate)) * 60 / 1000);
            const float wetValue = wetGainValue.load (std::memory_order_relaxed);

            for (int i = 0; i < numSamples; ++i)
            {
                const float t =
                    juce::jlimit (0.0f, 1.0f, static_cast<float> (rampCounter) / static_cast<float> (rampLength));
                const float g = rampUp ? t * t : 1.0f - t * t;
                for (int ch = 0; ch < numChannels; ++ch)
                    channels[ch][i] += wetValue * 0.5f * g * wet[ch][i];
                ++rampCounter;
            }

            if (rampCounter >= rampLength)
                rampActive = false;
        }
    }
    else
    {
        dryGain.apply (channels, numChannels, numSamples);
    }
}

} // namespace vezu
