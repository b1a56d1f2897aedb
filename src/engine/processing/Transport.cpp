// The transport of one block: the host's play head or the master clock gives the position, the
// tempo and transport listeners hear what changed, and the buffer preview is installed, played
// and stopped here.

#include "engine/MainController.h"

#include "engine/KillStateHandler.h"
#include "engine/settings/GlobalSettingManager.h"

#include <cmath>

namespace vezu
{

namespace
{

using PositionInfo = MasterClock::PositionInfo;

/** The play head's answer in the record the listeners and the clock read; what the host leaves
    out keeps the record's default. */
PositionInfo toPositionRecord (const juce::AudioPlayHead::PositionInfo& p)
{
    PositionInfo info;

    if (const auto bpm = p.getBpm())
        info.bpm = *bpm;

    if (const auto sig = p.getTimeSignature())
    {
        info.timeSigNumerator = sig->numerator;
        info.timeSigDenominator = sig->denominator;
    }

    if (const auto samples = p.getTimeInSamples())
        info.timeInSamples = *samples;

    if (const auto seconds = p.getTimeInSeconds())
        info.timeInSeconds = *seconds;

    if (const auto ppq = p.getPpqPosition())
        info.ppqPosition = *ppq;

    if (const auto bar = p.getPpqPositionOfLastBarStart())
        info.ppqPositionOfLastBarStart = *bar;

    if (const auto loop = p.getLoopPoints())
    {
        info.ppqLoopStart = loop->ppqStart;
        info.ppqLoopEnd = loop->ppqEnd;
    }

    info.isPlaying = p.getIsPlaying();
    info.isRecording = p.getIsRecording();
    info.isLooping = p.getIsLooping();
    return info;
}

// Rejects null and duplicates, so a listener registered twice still gets one call per event.
template <class ListenerType> bool addOnce (juce::Array<juce::WeakReference<ListenerType>>& list, ListenerType* l)
{
    if (l == nullptr || list.contains (l))
        return false;

    list.add (l);
    return true;
}

// Also drops entries whose listener has been deleted, since their weak references have turned
// null.
template <class ListenerType> void removeAll (juce::Array<juce::WeakReference<ListenerType>>& list, ListenerType* l)
{
    list.removeAllInstancesOf (l);
    list.removeIf ([] (const juce::WeakReference<ListenerType>& r) { return r.get() == nullptr; });

    // Keeps at least eight slots, so that adding after a removal rarely allocates.
    list.ensureStorageAllocated (8);
}

// Longest buffer, in samples per channel, that setBufferToPreview installs directly on the calling
// thread.
constexpr int maxImmediatePreviewSamples = 400000;

} // namespace

// Registers the listener and then brings it up to date with three callbacks, also when it was
// registered before.
void MainController::addTempoListener (TempoListener* l)
{
    if (l == nullptr)
        return;

    // The audio thread writes the position under the audio lock.
    MasterClock::PositionInfo position;

    {
        // The callbacks below run after this lock is released, so a slow listener does not hold up
        // the audio thread.
        LockHelper sl (this, LockHelpers::Type::AudioLock);
        addOnce (tempoListeners, l);
        position = lastPosition;
    }

    // Until a tempo has been set, the listener is told 120.
    const auto tempo = currentTempo.load();
    l->tempoChanged (tempo > 0.0 ? tempo : 120.0);
    l->signatureChanged (position.timeSigNumerator, position.timeSigDenominator);
    l->transportChanged (position.isPlaying, position.ppqPosition);
}

// Copies the position under the lock and fills the properties outside it. The values go into the
// object hostInfo already holds, so an earlier result changes with the next call.
juce::DynamicObject* MainController::getHostInfoObject()
{
    PositionInfo p;

    {
        LockHelper sl (this, LockHelpers::Type::AudioLock);
        p = lastPosition;
    }

    auto& o = *hostInfo;
    o.setProperty ("bpm", p.bpm);
    o.setProperty ("timeSigNumerator", p.timeSigNumerator);
    o.setProperty ("timeSigDenominator", p.timeSigDenominator);
    o.setProperty ("timeInSamples", p.timeInSamples);
    o.setProperty ("timeInSeconds", p.timeInSeconds);
    o.setProperty ("editOriginTime", p.editOriginTime);
    o.setProperty ("ppqPosition", p.ppqPosition);
    o.setProperty ("ppqPositionOfLastBarStart", p.ppqPositionOfLastBarStart);
    o.setProperty ("isPlaying", p.isPlaying);
    o.setProperty ("isRecording", p.isRecording);
    o.setProperty ("ppqLoopStart", p.ppqLoopStart);
    o.setProperty ("ppqLoopEnd", p.ppqLoopEnd);
    o.setProperty ("isLooping", p.isLooping);
    return hostInfo.get();
}

void MainController::removeTempoListener (TempoListener* l)
{
    LockHelper sl (this, LockHelpers::Type::AudioLock);
    removeAll (tempoListeners, l);
}

void MainController::addPulseListener (TempoListener* l)
{
    LockHelper sl (this, LockHelpers::Type::AudioLock);
    addOnce (pulseListeners, l);
}

void MainController::removePulseListener (TempoListener* l)
{
    LockHelper sl (this, LockHelpers::Type::AudioLock);
    removeAll (pulseListeners, l);
}

// Finds what changed by comparing info with lastPosition, so updateTransport must call it before
// overwriting lastPosition. It takes no lock itself: the add and remove methods change both lists
// under the audio lock, which the caller therefore has to hold.
void MainController::sendTransportToListeners (const PositionInfo& info, const MasterClock::GridInfo& grid)
{
    auto forEach = [] (auto& list, auto&& f)
    {
        for (const auto& w : list)
            if (auto* l = w.get())
                f (*l);
    };

    const auto& previous = lastPosition;

    if (grid.resync)
        forEach (tempoListeners, [&] (TempoListener& l) { l.transportJumped (info.ppqPosition); });

    // The first grid point in playback repeats the transport message even if the playing state
    // stayed the same.
    if (info.isPlaying != previous.isPlaying || (grid.change && grid.firstGridInPlayback))
        forEach (tempoListeners, [&] (TempoListener& l) { l.transportChanged (info.isPlaying, info.ppqPosition); });

    if (info.timeSigNumerator != previous.timeSigNumerator || info.timeSigDenominator != previous.timeSigDenominator)
        forEach (tempoListeners,
                 [&] (TempoListener& l) { l.signatureChanged (info.timeSigNumerator, info.timeSigDenominator); });

    if (!pulseListeners.isEmpty())
    {
        // Beats count in units of the denominator.
        const auto beatLength = info.timeSigDenominator * 0.25;
        // The cast drops the fraction: in 6/8 beatLength is 2, so a position of 1.5 quarter notes
        // is beat 3.
        const auto beat = (int) (beatLength * info.ppqPosition);
        const auto previousBeat = (int) (beatLength * previous.ppqPosition);

        // At most one beat is reported per call; a block that crosses several reports the last.
        if (beat != previousBeat)
        {
            bool newBar;

            // A new bar means less than one beat has passed since the bar start. In 6/8 a beat is
            // 0.5 quarter notes, so position 3.1 after a bar start at 3.0 qualifies. A bar start
            // of exactly 0.0 counts as not given.
            if (info.ppqPositionOfLastBarStart != 0.0)
                newBar = beatLength > 0.0 && (1.0 / beatLength) > (info.ppqPosition - info.ppqPositionOfLastBarStart);
            else
                // Without a bar start a bar holds numerator beats (every third beat in 3/4); the
                // denominator would put a bar on every fourth beat of a 3/4 song.
                newBar = info.timeSigNumerator > 0 && beat % info.timeSigNumerator == 0;

            forEach (pulseListeners, [&] (TempoListener& l) { l.beatReached (beat, newBar); });
        }
    }

    if (grid.change)
        forEach (pulseListeners,
                 [&] (TempoListener& l) { l.gridReached (grid.gridIndex, grid.timestamp, grid.firstGridInPlayback); });
}

// Picks the position from the host or the master clock, reports the changes, stores it as
// lastPosition and then settles the tempo. The tempo comes last because it may need the host's
// answer or the exported position's tempo.
void MainController::updateTransport (int numSamples)
{
    const auto exporting = getKillStateHandler().isCurrentlyExporting();
    auto* playHead = getHostPlayHead();

    PositionInfo info;
    // Minus one means that no tempo has been obtained yet; the step before getBpmToUse looks for
    // it.
    double hostTempo = -1.0;
    bool answered = false;

    if (masterClock.allowExternalSync() && playHead != nullptr)
    {
        // An export runs apart from the host's timeline, so the play head is not asked.
        if (!exporting)
        {
            if (const auto p = playHead->getPosition())
            {
                info = toPositionRecord (*p);
                hostTempo = info.bpm;
                answered = true;
            }
        }

        if (!answered)
            info = masterClock.createInternalPlayHead();

        // Moves the position on to the current chunk. An offset of 480 samples at 48000 Hz and 120
        // BPM adds 0.01 seconds and 0.02 quarter notes. The fallback tempo avoids a division by
        // zero.
        if (chunkOffset != 0 && processingSampleRate > 0.0)
        {
            const auto tempo = info.bpm > 0.0 ? info.bpm : 120.0;
            info.timeInSamples += chunkOffset;
            info.timeInSeconds += chunkOffset / processingSampleRate;
            info.ppqPosition += chunkOffset / (60.0 / tempo * processingSampleRate);
        }
    }

    // An export takes the other branch whatever the clock would decide.
    if (!exporting && !masterClock.shouldCreateInternalInfo (info))
    {
        const auto grid = masterClock.processAndCheckGrid (numSamples, info);

        if (answered)
        {
            sendTransportToListeners (info, grid);
            lastPosition = info;
        }
        else
        {
            // Without an answer from the play head the record goes back to its defaults, and the
            // transport listeners hear nothing.
            lastPosition = PositionInfo();
        }
    }
    else
    {
        // The play head was not asked, so the running tempo stands in; it also becomes hostTempo
        // below.
        if (exporting)
            info.bpm = currentTempo.load();

        const auto grid = masterClock.updateFromExternalPlayback (numSamples, info);
        auto internal = masterClock.createInternalPlayHead();

        // Compares the clock's position with the host's before the listeners and lastPosition
        // receive it.
        if (!exporting)
            masterClock.checkHostStop (internal, info);

        sendTransportToListeners (internal, grid);
        lastPosition = internal;
    }

    // Atomic copies of two values, readable without the audio lock.
    hostIsPlaying.store (lastPosition.isPlaying);
    ppqPosition.store (lastPosition.ppqPosition);

    // Reached with no tempo when the host was not asked or gave no position. Without a play head,
    // and outside an export, the value stays -1.0 and goes to getBpmToUse like that.
    if (hostTempo == -1.0)
    {
        if (exporting)
            hostTempo = info.bpm;
        else if (playHead != nullptr)
        {
            const auto p = playHead->getPosition();
            hostTempo = p.hasValue() && p->getBpm().hasValue() ? *p->getBpm() : 120.0;
        }
    }

    const auto globalTempo = globalSettings != nullptr ? globalSettings->getTempoOverride() : -1.0;
    const auto tempo = masterClock.getBpmToUse (hostTempo, globalTempo);

    // The clock and currentTempo are updated before the callbacks, so a listener that reads
    // currentTempo finds the new value.
    if (tempo != currentTempo.load())
    {
        masterClock.setBpm (tempo);
        currentTempo.store (tempo);

        for (const auto& w : tempoListeners)
            if (auto* l = w.get())
                l->tempoChanged (tempo);
    }
}

// Buffer preview ---------------------------------------------------------------------------------

void MainController::addBufferPreviewListener (BufferPreviewListener* l)
{
    addOnce (previewListeners, l);

    // Tells the new listener the present state at once. A previewPosition of -1.0 means that no
    // preview is active.
    if (l != nullptr)
        l->previewStateChanged (previewPosition.load() != -1.0, previewBuffer);
}

void MainController::removeBufferPreviewListener (BufferPreviewListener* l)
{
    removeAll (previewListeners, l);
}

void MainController::sendPreviewState (bool isPlaying)
{
    // Iterates over a copy, so a listener may add or remove itself during its callback.
    const auto listeners = previewListeners;

    for (const auto& w : listeners)
        if (auto* l = w.get())
            l->previewStateChanged (isPlaying, previewBuffer);
}

// Replaces whatever is playing. The sample data is copied before the lock and swapped in under it,
// which keeps allocation and copying out of the time the audio thread is shut out. The callback of
// a replaced preview is dropped without being called.
void MainController::installPreview (const juce::AudioSampleBuffer& buffer, double sampleRate,
                                     std::function<void (int)> callback)
{
    juce::AudioSampleBuffer copy (buffer);

    {
        LockHelper sl (this, LockHelpers::Type::AudioLock);
        previewPosition.store (0.0);
        std::swap (copy, previewBuffer);
        previewCallback = std::move (callback);

        // Source samples to advance per output sample: a 44100 Hz buffer on an 88200 Hz host gives
        // 0.5. With no host rate the previous ratio stays.
        if (const auto hostRate = getOriginalSamplerate(); hostRate > 0.0)
            previewRateRatio = sampleRate / hostRate;

        // Clears a fade left by stopBufferPreview, which would otherwise silence the new preview.
        previewFading = false;
        previewGain = 1.0f;
    }

    // The old buffer goes here, outside the lock.
    copy.setSize (0, 0);
    sendPreviewState (true);
}

void MainController::setBufferToPreview (const juce::AudioSampleBuffer& buffer, double sampleRate,
                                         std::function<void (int)> callback)
{
    auto& ksh = getKillStateHandler();

    // Short buffers are installed right here. So is a long one when this already is the sample
    // loading thread, where handing the job over would gain nothing.
    if (buffer.getNumSamples() <= maxImmediatePreviewSamples ||
        ksh.getCurrentThread() == KillStateHandler::SampleLoadingThread)
    {
        installPreview (buffer, sampleRate, std::move (callback));
        return;
    }

    // Holds the buffer and the callback by value, as the job may run after the caller's references
    // have gone.
    auto job = [this, buffer, sampleRate, callback] (Processor*)
    {
        installPreview (buffer, sampleRate, callback);
        return SafeFunctionCall::OK;
    };

    ksh.killVoicesAndCall (getMainSynthChainModule(), job, KillStateHandler::SampleLoadingThread);
}

// Starts the fade and returns; renderPreview carries it out, and the listeners hear of the end
// through PreviewEndNotifier.
void MainController::stopBufferPreview()
{
    if (previewPosition.load() == -1.0)
        return;

    {
        LockHelper sl (this, LockHelpers::Type::AudioLock);
        // A stopped preview does not call its callback; the listeners are still told.
        previewCallback = nullptr;

        if (previewPosition.load() != -1.0 && !previewFading)
        {
            previewGain = 1.0f;
            previewFading = true;
            return;
        }
    }

    // Reached when the preview ended before the lock was taken or was fading already.
    sendPreviewState (false);
}

// Adds the preview to what the buffer holds, reading the source with linear interpolation. It
// takes no lock, while installPreview swaps the buffer under the audio lock, so the caller must
// hold that.
void MainController::renderPreview (juce::AudioSampleBuffer& buffer) noexcept
{
    auto position = previewPosition.load();

    if (position < 0.0)
        return;

    const auto length = previewBuffer.getNumSamples();
    const auto numSourceChannels = previewBuffer.getNumChannels();
    const auto numOutputChannels = juce::jmin (2, buffer.getNumChannels());
    const auto hostRate = getOriginalSamplerate();

    // A stopped preview fades to -60 dB in 30 ms instead of clicking off.
    const auto fadeFactor = (float) std::pow (0.001, 1.0 / (0.03 * juce::jmax (1000.0, hostRate)));
    // An empty buffer ends at once, before the loop could read from it or take a channel index
    // modulo zero.
    auto ended = length == 0 || numSourceChannels == 0;

    for (int i = 0; i < buffer.getNumSamples() && !ended; ++i)
    {
        const auto index = (int) position;

        if (index >= length)
        {
            ended = true;
            break;
        }

        if (previewFading)
        {
            // At 48000 Hz the fade spans 1440 samples with a factor of about 0.9952, after which
            // the gain reaches the 0.001 limit.
            previewGain *= fadeFactor;

            if (previewGain < 0.001f)
            {
                ended = true;
                break;
            }
        }

        // The last sample has no successor and is blended with itself. Position 2.25 gives 0.75 of
        // sample 2 plus 0.25 of sample 3.
        const auto next = juce::jmin (index + 1, length - 1);
        const auto alpha = (float) (position - (double) index);

        for (int c = 0; c < numOutputChannels; ++c)
        {
            // The modulo sends a mono source to both outputs.
            const auto* source = previewBuffer.getReadPointer (c % numSourceChannels);
            buffer.addSample (c, i, (source[index] + alpha * (source[next] - source[index])) * previewGain);
        }

        position += previewRateRatio;
    }

    if (ended)
    {
        // Set before the notifier is triggered, because handleAsyncUpdate gives up unless it finds
        // -1.0.
        previewPosition.store (-1.0);
        previewFading = false;
        // Leaves the callback and the listeners to the message thread, away from rendering.
        previewEndNotifier.triggerAsyncUpdate();
    }
    else
    {
        previewPosition.store (position);
    }
}

// Reports the end of a preview, whether it ran out or was faded by a stop. The state is taken
// under the lock and the calls are made after it.
void MainController::PreviewEndNotifier::handleAsyncUpdate()
{
    std::function<void (int)> callback;
    int length = 0;

    {
        LockHelper sl (&mc, LockHelpers::Type::AudioLock);

        // A preview started since then keeps its callback, and its listeners hear nothing.
        if (mc.previewPosition.load() != -1.0)
            return;

        callback = std::move (mc.previewCallback);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly.
        mc.previewCallback = nullptr;
        length = mc.previewBuffer.getNumSamples();
    }

    // Receives the length in samples of the source buffer, not in host samples.
    if (callback)
        callback (length);

    mc.sendPreviewState (false);
}

} // namespace vezu
