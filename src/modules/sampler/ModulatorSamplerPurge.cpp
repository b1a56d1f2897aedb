// The sampler's purge jobs: the purger that applies the mic positions' enabled flags to every
// sound, and the per-voice job that loads a lazily loaded sound before its voice plays.
#include "modules/sampler/ModulatorSampler.h"

#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "modules/sampler/ModulatorSamplerVoice.h"

namespace vezu
{

namespace
{
SampleThreadPool* loadingPoolOf (ModulatorSampler& s)
{
    auto* host = s.getModuleHost();
    return host != nullptr ? &host->getSampleManager().getGlobalSampleThreadPool() : nullptr;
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

    if (!purgeReloader->isReady())
        return false;

    startVoiceInternal (purgeReloader->getNoteNumber(), purgeReloader->getVelocity());
    waitingForReload.store (false);
    return true;
}

bool ModulatorSamplerVoice::PlayFromPurger::start (int noteNumber, float newVelocity)
{
    auto* s = voice.sound;
    note = noteNumber;
    velocity = newVelocity;

    // Another voice's job loads the sound: this voice waits for it and reads nothing meanwhile.
    if (s->isLazyLoadRunning())
    {
        followsOtherLoad = true;
        voice.waitingForReload.store (true);
        return true;
    }

    // The job is still queued for another sound.
    if (isQueued())
        return false;

    if (!s->tryStartLazyLoad())
    {
        followsOtherLoad = true;
        voice.waitingForReload.store (true);
        return true;
    }

    followsOtherLoad = false;
    soundToLoad = s;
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

    soundToLoad = nullptr;
    s->endLazyLoad();
    voice.waitingForReload.store (false);
    return false;
}

bool ModulatorSamplerVoice::PlayFromPurger::isReady() const noexcept
{
    if (followsOtherLoad)
        return voice.sound != nullptr && !voice.sound->isLazyLoadRunning();

    return done.load();
}

SampleThreadPool::Job::JobStatus ModulatorSamplerVoice::PlayFromPurger::runJob()
{
    auto* s = dynamic_cast<ModulatorSamplerSound*> (soundToLoad.get());
    int size = voice.sampler.getPreloadSize();

    if (size != -1)
        size *= voice.sampler.getPreloadFactor();

    const auto finish = [this, s] (bool loaded)
    {
        done.store (loaded);

        if (s != nullptr)
            s->endLazyLoad();

        soundToLoad = nullptr;
        return jobHasFinished;
    };

    if (s == nullptr)
        return finish (true);

    for (int i = 0; i < s->getNumMultiMicSamples(); ++i)
    {
        // A stopped pool does not run the job again: the sound is left for the next note.
        if (shouldExit())
            return finish (false);

        if (auto* sample = s->getReferenceToSound (i); sample != nullptr && !sample->isPurged())
            sample->setPreloadSize (size, false);
    }

    voice.sampler.refreshStreamingBuffers (true);
    return finish (true);
}

} // namespace vezu
