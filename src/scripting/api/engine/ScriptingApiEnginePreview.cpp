#include "scripting/api/engine/ScriptingApiEnginePreview.h"

#include "control/ModuleHost.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingApi
{

namespace
{
MainController* controllerOf (JavascriptProcessor* p)
{
    return p != nullptr ? p->getScriptMainController() : nullptr;
}
} // namespace

// Job ----------------------------------------------------------------------------------------------

Engine::PreviewHandler::Job::Job (JavascriptProcessor* p, const juce::var& buffers, const juce::var& callback,
                                  double rate)
    : ControlledObject (controllerOf (p)),
      SimpleTimer (p != nullptr ? hostOf (p->getScriptMainController())->getGlobalUIUpdater() : nullptr, false),
      heldBuffers (buffers), positionCallback (p, nullptr, callback, 2), sampleRate (rate)
{
    positionCallback.incRefCount();

    // At most two channels are read, whatever the array holds; the shortest buffer sets the
    // length, so no channel is read past its end.
    juce::Array<VariantBuffer*> found;

    if (const auto* list = buffers.getArray())
    {
        for (int i = 0; i < juce::jmin (2, list->size()); ++i)
            if (auto* b = VariantBuffer::fromVar (list->getReference (i)))
                found.add (b);
    }
    else if (auto* b = VariantBuffer::fromVar (buffers))
    {
        found.add (b);
    }

    for (int i = 0; i < found.size(); ++i)
    {
        channelPointers[i] = found[i]->getWritePointer();
        numSamples = i == 0 ? found[i]->size() : juce::jmin (numSamples, found[i]->size());
    }

    numChannels = found.size();

    // Mono plays on both sides.
    if (numChannels == 1)
    {
        channelPointers[1] = channelPointers[0];
        numChannels = 2;
    }
}

Engine::PreviewHandler::Job::~Job()
{
    detachFromUpdater();
}

void Engine::PreviewHandler::Job::timerCallback()
{
    auto* mc = getMainController();

    if (mc == nullptr || stopped || numSamples <= 0)
        return;

    // -1 until a large buffer is installed on the loading thread, and again once it ended: the
    // end has its own report.
    const auto position = hostOf (mc)->getPreviewPosition();

    if (position >= 0)
        report (true, (double) position / (double) numSamples);
}

void Engine::PreviewHandler::Job::report (bool isPlaying, double progress)
{
    if (stopped)
        return;

    reportArgs[0] = isPlaying;
    reportArgs[1] = progress;

    if (positionCallback.isValid())
        positionCallback.callWithArgs (reportArgs, 2);

    if (!isPlaying)
    {
        stopped = true;
        stop();
    }
}

// Handler ------------------------------------------------------------------------------------------

Engine::PreviewHandler::PreviewHandler (JavascriptProcessor* p) : ControlledObject (controllerOf (p)), processor (p)
{
    if (auto* mc = getMainController())
        hostOf (mc)->addBufferPreviewListener (this);
}

Engine::PreviewHandler::~PreviewHandler()
{
    if (auto* mc = getMainController())
    {
        hostOf (mc)->stopBufferPreview();
        hostOf (mc)->removeBufferPreviewListener (this);
    }

    cancelPendingUpdate();

    std::unique_ptr<Job> last;

    {
        const juce::ScopedLock sl (jobLock);
        last = std::move (playingJob);
    }
}

void Engine::PreviewHandler::playScriptBuffer (const juce::var& buffers, const juce::var& callback, double rate)
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    auto job = std::make_unique<Job> (processor, buffers, callback, rate);

    hostOf (mc)->stopBufferPreview();

    // Nothing to play: the call only stops, and the running job tells its end.
    if (!job->hasAudio())
        return;

    // A stop told just now belongs to the job this one replaces, which ends without a report.
    cancelPendingUpdate();

    // Refers to the script's buffers, which the job keeps alive; the preview copies them.
    const juce::AudioSampleBuffer audio (job->getChannelPointers(), 2, job->getNumSamples());
    std::unique_ptr<Job> previous;

    {
        const juce::ScopedLock sl (jobLock);
        previous = std::move (playingJob);
        playingJob = std::move (job);
    }

    hostOf (mc)->setBufferToPreview (audio, rate, {});

    {
        const juce::ScopedLock sl (jobLock);

        if (playingJob != nullptr)
            playingJob->start();
    }
}

void Engine::PreviewHandler::previewStateChanged (bool isPlaying, const juce::AudioSampleBuffer&)
{
    if (!isPlaying)
    {
        triggerAsyncUpdate();
        return;
    }

    // The current job's audio was installed (at once, or later on the loading thread).
    const juce::ScopedLock sl (jobLock);

    if (playingJob != nullptr)
        playingJob->markStarted();
}

void Engine::PreviewHandler::handleAsyncUpdate()
{
    const juce::ScopedLock sl (jobLock);

    // A job whose audio is still on its way (a large buffer) waits for its own end.
    if (playingJob != nullptr && playingJob->hasStarted())
        playingJob->report (false, 1.0);
}

} // namespace vezu::ScriptingApi
