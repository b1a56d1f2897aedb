// The audio road of the main controller: preparation, the host-block splitter, one block through
// the kill-state fades and the audio lock, and the outgoing MIDI.

#include "engine/MainController.h"

#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/PluginBypassHandler.h"
#include "engine/SampleManager.h"
#include "engine/debug/DebugLogger.h"
#include "engine/settings/GlobalSettingManager.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "processors/core/Processor.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/math/DenormalCleaner.h"
#include "runtime/realtime/BlockSplitter.h"
#include "runtime/threading/AudioThreadMark.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace vezu
{

namespace
{

constexpr int maxChannelsPerBlock = 64;

// A preset's effects start from rest (compressor envelopes open, filters empty): a short fade-in
// keeps their first burst below the level the preset settles at.
constexpr double freshStartFadeSeconds = 0.15;

/** Audio thread, under the audio lock. A chain with more than two channels renders into the
    render buffer, whose channels reach the host through the chain's routing matrix. */
void renderThroughMatrix (ModulatorSynthChain& chain, juce::AudioSampleBuffer& host,
                          juce::AudioSampleBuffer& renderBuffer, VezuEventList& events)
{
    const auto numSamples = host.getNumSamples();
    const auto& matrix = chain.getMatrix();
    const auto numChannels = juce::jmin (renderBuffer.getNumChannels(), matrix.getNumSourceChannels());

    if (numChannels <= 2)
    {
        chain.renderNextBlock (host, events);
        return;
    }

    // A block longer than the prepared size would overrun the render buffer.
    if (numSamples > renderBuffer.getNumSamples())
    {
        host.clear();
        return;
    }

    juce::AudioSampleBuffer view (renderBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    view.clear();

    const auto numShared = juce::jmin (host.getNumChannels(), numChannels);

    for (int c = 0; c < numShared; ++c)
        view.copyFrom (c, 0, host, c, 0, numSamples);

    chain.renderNextBlock (view, events);
    host.clear();

    const auto numDestinations = juce::jmin (matrix.getNumDestinationChannels(), host.getNumChannels());

    for (int source = 0; source < numShared; ++source)
    {
        const auto destination = matrix.getConnectionForSourceChannel (source);

        if (juce::isPositiveAndBelow (destination, numDestinations))
            host.addFrom (destination, 0, view, source, 0, numSamples);
    }
}
constexpr int midiBytesPerChunk = 4096;

} // namespace

void MainController::setMaximumBlockSize (int newBlockSize) noexcept
{
    maximumBlockSize = juce::jlimit (16, 512, newBlockSize);
}

int MainController::getChunkLength() const noexcept
{
    return juce::jmin (getOriginalBufferSize(), maximumBlockSize);
}

void MainController::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    if (sampleRate <= 0.0 || samplesPerBlock <= 0)
        return;

    const auto previousBlockSize = internalBlockSize.load();
    const auto previousRate = processingSampleRate;

    setHostProcessingSpec (sampleRate, samplesPerBlock);
    const auto factor = oversamplingFactor.load();
    processingSampleRate = sampleRate * factor;
    internalBlockSize.store (juce::jmin (samplesPerBlock, maximumBlockSize) * factor);

    {
        LockHelper itLock (this, LockHelpers::Type::IteratorLock);
        LockHelper audioLock (this, LockHelpers::Type::AudioLock);

        // The chunk MIDI buffer is filled on the audio thread: room for it is made here.
        if (!itLock.mustStop() && !audioLock.mustStop())
            hostBlockSplitter.prepareMidiBuffer (midiBytesPerChunk);
    }

    processingSpecBroadcaster.sendMessage (juce::sendNotificationSync, processingSampleRate, internalBlockSize.load());

    if (auto* chain = getMainSynthChain())
    {
        resizeRenderBuffer (chain->getMatrix().getNumSourceChannels());
        chain->getMatrix().setNumDestinationChannels (2);
        chain->prepareToPlay (processingSampleRate, internalBlockSize.load());

        LockHelper itLock (this, LockHelpers::Type::IteratorLock);
        LockHelper audioLock (this, LockHelpers::Type::AudioLock);

        if (!itLock.mustStop() && !audioLock.mustStop())
            chain->setAudioActiveRecursive (true);
    }

    if (oversampler != nullptr)
    {
        LockHelper audioLock (this, LockHelpers::Type::AudioLock);

        if (!audioLock.mustStop())
        {
            oversamplerBlockSize = getChunkLength();
            oversampler->initProcessing ((size_t) oversamplerBlockSize);
        }
    }

    masterClock.prepareToPlay (processingSampleRate, internalBlockSize.load());

    if (internalBlockSize.load() != previousBlockSize || processingSampleRate != previousRate)
        writeToConsole ("New Buffer Specifications: Samplerate: " + juce::String (processingSampleRate) +
                            ", Buffersize: " + juce::String (internalBlockSize.load()),
                        CodeHandler::Normal, getMainSynthChainModule());

    // A new host rate can ask for another factor; the change prepares again.
    refreshOversampling();
}

void MainController::resizeRenderBuffer (int numChannels)
{
    if (internalBlockSize.load() < 0)
        return;

    {
        LockHelper audioLock (this, LockHelpers::Type::AudioLock);

        if (audioLock.mustStop())
            return;

        renderBuffer.setSize (juce::jmax (2, numChannels), internalBlockSize.load(), true, true, true);
    }

    // The oversampler is built for the render buffer's channels (read through the atomic: the
    // sample-loading thread may be swapping it).
    if (const auto channels = getNumOversamplerChannels();
        channels > 0 && channels != juce::jmax (2, renderBuffer.getNumChannels()))
        refreshOversampling();
}

bool MainController::refreshOversampling()
{
    const auto factor = ScriptedEngineSettings::computeOversamplingFactor (
        getScriptedEngineSettings().getMinimumSampleRate(), getOriginalSamplerate());
    const auto channels = getNumOversamplerChannels();

    if (factor == oversamplingFactor.load() &&
        (channels == 0 || channels == juce::jmax (2, renderBuffer.getNumChannels())))
        return false;

    setChanged();

    auto job = [this, factor] (Processor*)
    {
        applyOversamplingFactor (factor);
        return SafeFunctionCall::OK;
    };

    if (auto* root = getMainSynthChainModule())
        killVoicesAndCall (root, job, KillStateTypes::SampleLoadingThread);
    else
        job (nullptr);

    return true;
}

void MainController::applyOversamplingFactor (int factor)
{
    using OS = juce::dsp::Oversampling<float>;
    std::unique_ptr<OS> next;

    if (factor > 1)
    {
        // Built and sized here: the audio thread only swaps pointers under the lock.
        // Never fewer than the render buffer's two: a buffer not sized yet would give none.
        next = std::make_unique<OS> ((size_t) juce::jmax (2, renderBuffer.getNumChannels()),
                                     (size_t) std::log2 (factor), OS::filterHalfBandPolyphaseIIR, true, false);

        if (getChunkLength() > 0)
            next->initProcessing ((size_t) getChunkLength());
    }

    {
        const juce::ScopedLock sl (getAudioLockWithTrace());
        std::swap (oversampler, next);
        oversamplerBlockSize = oversampler != nullptr ? getChunkLength() : 0;
        oversamplerChannels.store (oversampler != nullptr ? (int) oversampler->numChannels : 0);
        oversamplingFactor.store (factor);
    }

    // The old one goes outside the lock; the engine is prepared for the new rate after it, not
    // under it: the prepare takes the iterator lock and then the audio lock, and entering the
    // iterator lock with the audio lock held (the lock check lets that pass) deadlocks with
    // any thread that holds the iterator lock and waits for the audio lock.
    next = nullptr;
    prepareToPlay (getOriginalSamplerate(), getOriginalBufferSize());
}

void MainController::HostBlockSplitter::processBlock (juce::AudioSampleBuffer& buffer, juce::MidiBuffer& midi)
{
    const KillStateHandler::ScopedAudioBlock audioThread (mc.getKillStateHandler());
    const auto chunk = mc.getChunkLength();
    const auto total = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    // Not prepared yet: there is no chunk length to cut by, and nothing to render with.
    if (chunk <= 0)
    {
        buffer.clear();
        midi.clear();
        return;
    }

    // A whole block leaves the chunk offset alone: an offline render and the silenced live
    // blocks beside it both come through here.
    if (total <= chunk)
    {
        mc.renderHostBlock (buffer, midi);
        mc.storeMainPeaks (buffer);
        return;
    }

    if (numChannels > maxChannelsPerBlock)
    {
        buffer.clear();
        midi.clear();
        return;
    }

    float* channels[maxChannelsPerBlock];

    BlockSplitter::forEachMidiPiece (midi, chunkMidi, total, chunk,
                                     [&] (int offset, int n, juce::MidiBuffer& pieceMidi)
                                     {
                                         mc.chunkOffset = offset;

                                         for (int c = 0; c < numChannels; ++c)
                                             channels[c] = buffer.getWritePointer (c) + offset;

                                         juce::AudioSampleBuffer view (channels, numChannels, n);
                                         mc.renderHostBlock (view, pieceMidi);
                                     });

    mc.chunkOffset = 0;
    mc.storeMainPeaks (buffer);
}

void MainController::storeMainPeaks (const juce::AudioSampleBuffer& buffer) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        // A mono block shows on both meters.
        const auto source = juce::jmin (c, buffer.getNumChannels() - 1);
        mainPeaks[c].store (source >= 0 ? buffer.getMagnitude (source, 0, buffer.getNumSamples()) : 0.0f,
                            std::memory_order_relaxed);
    }
}

float MainController::getMainPeakLevel (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, 2) ? mainPeaks[channel].load (std::memory_order_relaxed) : 0.0f;
}

void MainController::renderHostBlock (juce::AudioSampleBuffer& buffer, juce::MidiBuffer& midi)
{
    const KillStateHandler::ScopedAudioBlock audioThread (getKillStateHandler());
    const AudioThreadMark::ScopedMark audioMark;
    auto& bypass = getPluginBypassHandler();
    bypass.bumpWatchDog();

    auto& ksh = getKillStateHandler();
    const auto numSamples = buffer.getNumSamples();
    const auto hostRate = getOriginalSamplerate();

    // A block that cannot render: no click either, the last rendered block fades out.
    auto missBlock = [&]
    {
        cpuUsage.store (0.0f);
        lockMissFader.blockMissed (buffer);
        midi.clear();

        if (processingSampleRate > 0.0 && hostRate > 0.0)
            uptime.store (uptime.load() + numSamples / hostRate);
    };

    // A host state restore rebuilds what the chain reads: the block is not rendered, and the
    // host's input must not come out as the output.
    if (ksh.isStateLoadInProgress())
    {
        missBlock();
        return;
    }

    auto& debugLog = getDebugLogger();
    debugLog.checkAudioSettings (hostRate, numSamples);
    const DebugLogger::ScopedPerformanceCheck mainScope (DebugLogger::MainRenderCallback, getMainSynthChain());

    ScopedDenormalFlush denormals;

    debugLog.checkPriorityInversion (getAudioLockWithTrace());
    ksh.tick();

    if (!ksh.isBlockRendered())
    {
        if (ksh.isFadingOutLastBlock())
        {
            lockMissFader.fadeOutLastBlock (buffer);
        }
        else
        {
            buffer.clear();
            lockMissFader.blockSilenced();
        }

        return;
    }

    if (numSamples != lastBlockSize)
    {
        lastBlockSize = numSamples;
        blockLengthBroadcaster.sendMessage (juce::sendNotificationAsync, numSamples);
    }

    juce::ScopedTryLock sl (getAudioLockWithTrace());

    // An edit holds the lock.
    if (!sl.isLocked())
    {
        missBlock();
        return;
    }

    // Recorded as held, so that a guard reached from the render (a tail start, a voice reset)
    // passes without locking: the audio thread never takes the guard itself.
    struct HeldForBlock
    {
        explicit HeldForBlock (KillStateHandler& k) : ksh (k) { ksh.setLockState (LockHelpers::Type::AudioLock, true); }
        ~HeldForBlock() { ksh.setLockState (LockHelpers::Type::AudioLock, false); }
        KillStateHandler& ksh;
    } held (ksh);

    // A preset load held the audio: the new sound starts from its own values, not the old ones,
    // and fades in for longer than a block, over the burst of its envelopes and filters starting
    // from rest.
    if (ksh.takeFreshStartRequest())
    {
        if (auto* root = getMainSynthChain())
            MasterEffectProcessor::clearAudioStateBelow (*root, true);

        // Only where the load held a playing sound: a load before the first block starts as is.
        if (ksh.getState() == KillStateTypes::FadingIn)
        {
            freshStartFade.setValueWithoutRamp (0.0f);
            freshStartFade.setTargetAndRampLength (1.0f, hostRate, freshStartFadeSeconds);
        }
    }

    const auto start = juce::Time::getMillisecondCounterHiRes() * 0.001;

    // The engine reads no MIDI from the host (neither notes nor controllers for MIDI learn,
    // whose only source is the MIDI player), only its keyboard input. An offline render plays
    // the events it was given.
    eventBuffer.clear();

    if (ksh.isExportThread())
    {
        for (const auto m : midi)
        {
            VezuEvent e (m.getMessage());

            if (e.isEmpty() || eventBuffer.isFull())
                continue;

            e.setTimeStamp (juce::jlimit (0, juce::jmax (0, numSamples - 1), m.samplePosition));
            eventBuffer.addEvent (e);
        }
    }

    // A keyboard that is queueing now plays in the next block.
    if (const juce::SpinLock::ScopedTryLockType kl (keyboardMidiLock); kl.isLocked())
    {
        for (const auto m : keyboardMidiInput)
        {
            if (eventBuffer.isFull())
                break;

            VezuEvent e (m.getMessage());

            if (e.isEmpty())
                continue;

            // The stamps are milliseconds: every pending event plays at the block's start.
            e.setTimeStamp (0);
            eventBuffer.addEvent (e);
        }

        // The activity display lights for the keyboard's notes, the engine's only MIDI input.
        // The keyboard panel's own description holds here (clicked keys become notes of the
        // instance): the block's description clears the event buffer and never sets the flag,
        // but reasons only from the host, whose MIDI stays unread.
        if (!keyboardMidiInput.isEmpty())
            midiInputFlag.store (true);

        keyboardMidiInput.clear();
    }
    updateTransport (numSamples);

    if (oversampler == nullptr)
    {
        renderChunk (buffer);
    }
    else if (numSamples <= oversamplerBlockSize)
    {
        const auto factor = oversamplingFactor.load();
        eventBuffer.multiplyTimeStamps (factor);

        const auto numChannels =
            juce::jmin (buffer.getNumChannels(), (int) oversampler->numChannels, (int) maxChannelsPerBlock);
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels,
                                            (size_t) numSamples);
        auto up = oversampler->processSamplesUp (block);

        float* channels[maxChannelsPerBlock];

        for (int c = 0; c < numChannels; ++c)
            channels[c] = up.getChannelPointer ((size_t) c);

        juce::AudioSampleBuffer upsampled (channels, numChannels, (int) up.getNumSamples());
        renderChunk (upsampled);
        oversampler->processSamplesDown (block);
    }
    else
    {
        // Longer than the oversampler was sized for (never after a split into chunks).
        buffer.clear();
    }

    // The kill-state fade acts on what the chain rendered: a tail (a room, a delay) fades out
    // with the block instead of being cut at its end.
    ksh.applyStateToBuffer (buffer);

    if (freshStartFade.isRamping())
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = freshStartFade.valueThenAdvance();

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.getWritePointer (c)[i] *= gain;
        }

    // An offline render records the engine alone.
    if (!ksh.isExportThread())
        renderPreview (buffer);

    // The fader keeps the live output's last block: an offline render's are no part of it (and
    // the suspended host thread goes on silencing it meanwhile).
    if (!ksh.isExportThread())
        lockMissFader.blockRendered (buffer);

    if (hostRate > 0.0 && numSamples > 0)
    {
        // Measured against the samples this call rendered: against the prepared block size, a
        // short host block or a chunk of a split one would read as a fraction of its real share.
        const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        const auto usage = (float) ((now - start) * hostRate / (double) numSamples) * 100.0f;

        if (usage > cpuUsage.load())
            cpuUsage.store (usage);
        else
            cpuUsage.store (cpuUsage.load() * 0.99f);
    }

    if (processingSampleRate > 0.0 && hostRate > 0.0)
        uptime.store (uptime.load() + lastBlockSize / hostRate);

    midi.clear();
    sendMidiOutput (midi, lastBlockSize);
}

void MainController::renderChunk (juce::AudioSampleBuffer& buffer)
{
    currentBlockLength.store (buffer.getNumSamples(), std::memory_order_relaxed);

    if (auto* chain = getMainSynthChain())
        renderThroughMatrix (*chain, buffer, renderBuffer, eventBuffer);

    currentBlockLength.store (0, std::memory_order_relaxed);
}

void MainController::sendMidiOutput (juce::MidiBuffer& midi, int numSamples)
{
    auto& lock = getOutgoingMidiLock();
    const bool reading = lock.tryEnterRead();

    if (!reading && !lock.writeAccessIsLockedByCurrentThread())
        return;

    auto& queue = getOutgoingEventBuffer();

    if (!queue.isEmpty())
    {
        VezuEventList due;
        queue.moveEventsBelow (due, numSamples);

        for (const auto& e : due)
        {
            if (e.isIgnored())
                continue;

            midi.addEvent (e.toMidiMessage(), e.getTimeStamp());
        }

        queue.subtractFromTimeStamps (numSamples);
    }

    if (reading)
        lock.exitRead();
}

} // namespace vezu
