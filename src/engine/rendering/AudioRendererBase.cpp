#include "engine/rendering/AudioRendererBase.h"

#include "engine/KillStateHandler.h"
#include "engine/MainController.h"
#include "engine/SampleManager.h"
#include "engine/automation/PluginParameterAudioProcessor.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

namespace
{
/** The host's switch when the main controller is a plug-in's, else the sample manager's flag. */
void switchNonRealtime (MainController& mc, bool nonRealtime)
{
    if (auto* processor = dynamic_cast<PluginParameterAudioProcessor*> (&mc))
        processor->setNonRealtime (nonRealtime);
    else
        mc.getSampleManager().setNonRealtime (nonRealtime);

    mc.getSampleManager().handleNonRealtimeState();
}
} // namespace

AudioRendererBase::AudioRendererBase (MainController* m)
    : juce::Thread ("AudioExportThread"), ControlledObject (m), mc (m)
{
}

AudioRendererBase::~AudioRendererBase()
{
    // A subclass has stopped the thread already; this catches a base destroyed on its own.
    stopRendering();
}

void AudioRendererBase::addEvent (const VezuEvent& e)
{
    if (eventLists.empty() || eventLists.back()->isFull())
        eventLists.push_back (std::make_unique<VezuEventList>());

    eventLists.back()->addEvent (e);
}

std::vector<int> AudioRendererBase::getEventListSizes() const
{
    std::vector<int> sizes;

    for (const auto& list : eventLists)
        sizes.push_back (list->getNumUsed());

    return sizes;
}

int AudioRendererBase::computeNumPreRollBlocks (double sampleRate, int size) noexcept
{
    if (size <= 0)
        return 0;

    return juce::jlimit (12, 128, juce::roundToInt (sampleRate * 0.08 / size));
}

void AudioRendererBase::prepareAndStart()
{
    if (mc == nullptr || eventLists.empty() || eventLists.back()->isEmpty())
        return;

    auto* chain = mc->getMainSynthChain();

    if (chain == nullptr)
        return;

    // The chain runs at the oversampled rate; the blocks handed to the engine are the host's.
    const auto factor = juce::jmax (1, mc->getOversamplingFactor());
    blockSize = chain->getLargestBlockSize() / factor;

    if (blockSize <= 0)
        return;

    numPreRollBlocks = computeNumPreRollBlocks (chain->getSampleRate() / factor, blockSize);

    const auto& lastList = *eventLists.back();
    requestedLength = lastList.getEvent (lastList.getNumUsed() - 1).getTimeStamp();
    renderLength = (requestedLength + blockSize - 1) / blockSize * blockSize;
    numChannels = juce::jlimit (1, (int) maxChannels, chain->getMatrix().getNumDestinationChannels());

    // An event exactly at the end falls into the last block.
    for (auto& list : eventLists)
    {
        VezuEventList::Iterator it (*list);

        while (auto* e = it.getNextEventPointer())
            if (e->getTimeStamp() >= renderLength)
                e->setTimeStamp (juce::jmax (0, e->getTimeStamp() - 1));
    }

    for (int c = 0; c < numChannels; ++c)
        channels.add (new VariantBuffer (renderLength));

    startThread (juce::Thread::Priority::high);
}

void AudioRendererBase::run()
{
    if (renderAudio())
        update (true, 1.0);

    cleanUp();
}

void AudioRendererBase::stopRendering()
{
    stopThread (1000);
    cleanUp();
}

void AudioRendererBase::cleanUp()
{
    // The export-thread registration ended with the render (on every way out of it).
    channels.clear();
    std::fill (std::begin (channelPointers), std::end (channelPointers), nullptr);
    eventLists.clear();
}

bool AudioRendererBase::renderAudio()
{
    auto& ksh = mc->getKillStateHandler();

    // From a stopped transport.
    mc->getMasterClock().changeState (0, true, false);
    mc->getMasterClock().changeState (0, false, false);

    const KillStateHandler::ScopedPendingCall suspension (mc);

    update (false, 0.0);

    // Only a live block moves the audio to its suspension. Where none came for a whole poll (the
    // host stopped calling, or the last blocks were a replaced render's own) nothing would ever
    // suspend it: there is no live audio to hold then, a late block misses the audio lock the
    // render holds, and the render's own pre-roll blocks take the state on to its suspension.
    auto isSuspended = [&ksh]
    {
        const auto state = (int) ksh.getState();
        return state == KillStateTypes::Uninitialised || ksh.isStateLoadInProgress() || state == 1 ||
               state > KillStateTypes::FadingIn || !ksh.isAudioTicking (suspensionPollMs);
    };

    while (!isSuspended())
    {
        if (threadShouldExit())
            return false;

        wait (suspensionPollMs);
    }

    // Undone on every way out, the lock released before.
    struct ExportMode
    {
        ExportMode (MainController& m, juce::Thread& t) : mc (m)
        {
            mc.getKillStateHandler().setAudioExportThread (t.getThreadId());
            switchNonRealtime (mc, true);
        }

        ~ExportMode()
        {
            mc.getKillStateHandler().setAudioExportThread (nullptr);
            switchNonRealtime (mc, false);
        }

        MainController& mc;
    } exportMode (*mc, *this);

    const LockHelper audioLock (mc, LockHelpers::Type::AudioLock);

    juce::AudioSampleBuffer scratch (numChannels, blockSize);
    scratch.clear();
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    VezuEventList blockEvents;
    auto lastReport = juce::Time::getMillisecondCounterHiRes();
    auto preRollLeft = numPreRollBlocks;

    int position = 0;
    int left = renderLength;

    while (left > 0)
    {
        if (threadShouldExit())
            return false;

        const auto n = juce::jmin (left, blockSize);

        for (int c = 0; c < numChannels; ++c)
            channelPointers[c] = channels[c]->getWritePointer() + position;

        midi.clear();

        if (preRollLeft > 0)
        {
            juce::AudioSampleBuffer block (scratch.getArrayOfWritePointers(), numChannels, blockSize);
            mc->renderHostBlock (block, midi);
            --preRollLeft;
        }
        else
        {
            for (auto& list : eventLists)
            {
                blockEvents.clear();
                list->moveEventsBelow (blockEvents, position + n);

                for (auto e : blockEvents)
                {
                    const auto offset = juce::jlimit (0, (1 << 30) - 1, e.getTimeStamp() - position);
                    e.setTimeStamp (offset);
                    midi.addEvent (e.toMidiMessage(), offset);
                }
            }

            juce::AudioSampleBuffer block (channelPointers, numChannels, n);
            mc->renderHostBlock (block, midi);
            position += n;
            left -= n;
        }

        if (const auto now = juce::Time::getMillisecondCounterHiRes();
            !throttle || now - lastReport > progressIntervalMs)
        {
            update (false, 1.0 - (double) left / (double) renderLength);
            lastReport = now;
            wait (throttle ? 60 : 5);
        }
    }

    // The tails finish without being recorded. Through the engine, not the plug-in's block
    // processing: the host's thread keeps calling that one meanwhile, and both would write its
    // bypass fade and dry delay lines at once.
    for (int i = 0; i < numFlushBlocks; ++i)
    {
        midi.clear();
        scratch.clear();
        mc->getHostBlockSplitter().processBlock (scratch, midi);
    }

    // A copy of the requested length: resizing a buffer clears its samples.
    for (int c = 0; c < channels.size(); ++c)
    {
        auto* trimmed = new VariantBuffer (requestedLength);

        if (requestedLength > 0)
            juce::FloatVectorOperations::copy (trimmed->getWritePointer(), channels[c]->getReadPointer(),
                                               requestedLength);

        channels.set (c, trimmed);
    }

    return true;
}

} // namespace vezu
