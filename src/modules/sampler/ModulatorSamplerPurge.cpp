// The sampler's purge jobs: the purger that applies the mic positions' enabled flags to every
// sound, and the per-voice job that loads a lazily loaded sound before its voice plays.
#include "modules/sampler/ModulatorSampler.h"

#include "engine/MainController.h"
#include "engine/SampleManager.h"
#include "modules/sampler/ModulatorSamplerVoice.h"

namespace vezu
{

namespace
{
SampleThreadPool* loadingPoolOf (ModulatorSampler& s)
{
    auto* mc = s.getMainController();
    return mc != nullptr ? &mc->getSampleManager().getGlobalSampleThreadPool() : nullptr;
}
} // namespace

void ModulatorSampler::setMicEnabled (int index, bool enabled)
{
    if (!juce::isPositiveAndBelow (index, maxMicPositions))
        return;

    auto& c = channelData[(size_t) index];

    if (c.enabled == enabled)
        return;

    c.enabled = enabled;
    purger.triggerAsyncUpdate();
}

void ModulatorSampler::AsyncPurger::handleAsyncUpdate()
{
    // The samples' purge marks are read by the voices: they change with the voices stopped.
    sampler.callOnLoadingThread (
        [] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
                s->applyMicPurges();

            return SafeFunctionCall::OK;
        },
        true);
}

void ModulatorSampler::applyMicPurges()
{
    for (auto* sound : getSoundsForIteration())
        for (int j = 0; j < sound->getNumMultiMicSamples(); ++j)
        {
            const bool enabled = j < maxMicPositions && channelData[(size_t) j].enabled;
            sound->setChannelPurged (j, !enabled);

            // The preload pass leaves purged samples alone: their memory goes here.
            if (auto* sample = sound->getReferenceToSound (j); sample != nullptr && !enabled)
                sample->setPreloadSize (0, true);
        }

    requestPreloadSizeRefresh();
}

//==============================================================================
bool ModulatorSamplerVoice::needsReload (const ModulatorSamplerSound& s)
{
    for (int i = 0; i < s.getNumMultiMicSamples(); ++i)
        if (auto* sample = s.getReferenceToSound (i);
            sample != nullptr && !sample->isPurged() && !sample->isMissing() && sample->getPreloadBufferSize() == 0)
            return true;

    return false;
}

void ModulatorSamplerVoice::setUsesPurgeReloader (bool shouldUse)
{
    if (shouldUse == (purgeReloader != nullptr))
        return;

    if (shouldUse)
    {
        purgeReloader = std::make_unique<PlayFromPurger> (*this);
        return;
    }

    if (auto* pool = loadingPoolOf (sampler))
        pool->detachJob (purgeReloader.get());

    purgeReloader.reset();
    waitingForReload.store (false);
}

bool ModulatorSamplerVoice::finishReload()
{
    if (purgeReloader == nullptr || sound == nullptr)
    {
        waitingForReload.store (false);
        return sound != nullptr;
    }

    if (!purgeReloader->isDone())
        return false;

    startVoiceInternal (purgeReloader->getNoteNumber(), purgeReloader->getVelocity());
    waitingForReload.store (false);
    return true;
}

bool ModulatorSamplerVoice::PlayFromPurger::start (int noteNumber, float newVelocity)
{
    // A load still queued keeps its sound: a start of the same sound waits for it.
    if (isQueued())
    {
        if (loadingSound.load() != voice.sound)
            return false;

        note = noteNumber;
        velocity = newVelocity;
        voice.waitingForReload.store (true);
        return true;
    }

    soundToLoad = voice.sound;
    loadingSound.store (voice.sound);
    note = noteNumber;
    velocity = newVelocity;
    done.store (false);
    voice.waitingForReload.store (true);

    if (voice.nonRealtime)
    {
        runJob();
        return true;
    }

    auto* pool = loadingPoolOf (voice.sampler);

    if (pool != nullptr && pool->addJob (this))
        return true;

    voice.waitingForReload.store (false);
    return false;
}

SampleThreadPool::Job::JobStatus ModulatorSamplerVoice::PlayFromPurger::runJob()
{
    auto* s = dynamic_cast<ModulatorSamplerSound*> (soundToLoad.get());
    int size = voice.sampler.getPreloadSize();

    if (size != -1)
        size *= voice.sampler.getPreloadFactor();

    if (s != nullptr)
    {
        for (int i = 0; i < s->getNumMultiMicSamples(); ++i)
        {
            if (shouldExit())
                return jobNeedsRunningAgain;

            if (auto* sample = s->getReferenceToSound (i); sample != nullptr && !sample->isPurged())
                sample->setPreloadSize (size, false);
        }

        voice.sampler.refreshStreamingBuffers (true);
    }

    done.store (true);
    soundToLoad = nullptr;
    return jobHasFinished;
}

} // namespace vezu
