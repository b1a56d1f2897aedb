// Where the sampler's sound changes run while an audio thread renders: a sampler in the audio path
// stops the audio for them, one outside it changes its sounds on the loading thread at once.
#include "support/SamplerRig.h"

#include "engine/KillStateHandler.h"
#include "engine/streaming/SampleThreadPool.h"

#include <functional>
#include <thread>

namespace vezu::test
{
namespace
{

/** Ticks the kill-state handler like an audio callback and notes every block it was stopped. */
class StandInAudio
{
public:
    explicit StandInAudio (ModuleHost& m) : mc (m)
    {
        thread = std::thread (
            [this]
            {
                while (!quit.load())
                {
                    mc.getKillStateHandler().tick();

                    if (mc.getKillStateHandler().getState() != KillStateTypes::Running)
                        stopped.store (true);

                    juce::Thread::sleep (2);
                }
            });
    }

    ~StandInAudio()
    {
        quit.store (true);
        thread.join();
    }

    std::atomic<bool> stopped{ false };

private:
    ModuleHost& mc;
    std::atomic<bool> quit{ false };
    std::thread thread;
};

struct LoadingThreadJob : SampleThreadPool::Job
{
    explicit LoadingThreadJob (std::function<void()> f) : SampleThreadPool::Job ("test"), work (std::move (f)) {}

    JobStatus runJob() override
    {
        work();
        done.signal();
        return jobHasFinished;
    }

    std::function<void()> work;
    juce::WaitableEvent done;
};

TEST (ModulatorSampler, OutsideTheAudioPathTheLoadingThreadChangesSoundsWithoutStoppingTheAudio)
{
    for (const bool inAudioPath : { false, true })
    {
        SamplerRig r;
        // Mapped within three octaves of the root: nothing asks for the whole sample.
        const auto sample = [&r] (const char* name) {
            return SamplerRig::sampleTree (r.writeSample (name, 400),
                                           { { "Root", 60 }, { "LoKey", 60 }, { "HiKey", 72 } });
        };

        r.sampler->setAudioActiveRecursive (inAudioPath);

        int afterLoad = -1, afterAdd = -1, afterRemove = -1;

        {
            StandInAudio audio (*r.mc.host());
            ASSERT_TRUE (pumpUntil ([&] { return r.mc.getKillStateHandler().voicesAreRunning(); }));
            audio.stopped.store (false);

            LoadingThreadJob job (
                [&]
                {
                    r.sampler->loadEmbeddedSampleMap (SamplerRig::mapTree ("Live", { sample ("a.wav") }));
                    afterLoad = r.sampler->getNumSounds();

                    auto tree = r.sampler->getSampleMap()->getValueTree();
                    tree.addChild (sample ("b.wav"), -1, nullptr);
                    afterAdd = r.sampler->getNumSounds();
                    tree.removeChild (0, nullptr);
                    afterRemove = r.sampler->getNumSounds();
                });
            r.mc.getSampleManager().getGlobalSampleThreadPool().addJob (&job);
            ASSERT_TRUE (job.done.wait (20000));
            ASSERT_TRUE (pumpUntil ([&] { return !job.isQueued() && !job.isRunning(); }));

            EXPECT_EQ (audio.stopped.load(), inAudioPath) << inAudioPath;
        }

        // Either way the loading thread made every change itself, in order.
        EXPECT_EQ (afterLoad, 1) << inAudioPath;
        EXPECT_EQ (afterAdd, 2) << inAudioPath;
        EXPECT_EQ (afterRemove, 1) << inAudioPath;
        r.sampler->setAudioActiveRecursive (false);
        SamplerRig::settle();
    }
}

} // namespace
} // namespace vezu::test
