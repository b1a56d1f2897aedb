// The sound list's guard: an iterator made while another thread writes the list holds no sounds
// and never waits; one made afterwards sees them all. Run under ThreadSanitizer, the stress case
// shows that readers and the writer never overlap.

#include "support/SamplerRig.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vezu::test
{

TEST (SoundIterator, AnIteratorMadeWhileAnotherThreadWritesTheListIsEmpty)
{
    SamplerRig r;
    const auto a = r.writeSample ("a.wav", 400);
    const auto b = r.writeSample ("b.wav", 400);
    r.load (SamplerRig::mapTree ("Map", { SamplerRig::sampleTree (a), SamplerRig::sampleTree (b) }));
    ASSERT_EQ (r.sampler->getNumSounds(), 2);

    std::atomic<bool> writing{ false }, checked{ false };

    std::thread writer (
        [&]
        {
            ModulatorSampler::ScopedSoundWrite w (*r.sampler);
            writing = true;

            while (!checked)
                std::this_thread::yield();
        });

    while (!writing)
        std::this_thread::yield();

    {
        auto it = r.sampler->getSoundsForIteration();
        EXPECT_FALSE (it.canIterate());
        EXPECT_EQ (it.begin(), it.end());
        EXPECT_EQ (it.getNextSound(), nullptr);
    }

    checked = true;
    writer.join();

    {
        auto it = r.sampler->getSoundsForIteration();
        EXPECT_TRUE (it.canIterate());
        EXPECT_EQ (std::distance (it.begin(), it.end()), 2);
    }

    // The writing thread itself may iterate what it writes.
    ModulatorSampler::ScopedSoundWrite w (*r.sampler);
    EXPECT_TRUE (r.sampler->getSoundsForIteration().canIterate());
}

TEST (SoundIterator, ReadersAndTheWriterNeverOverlap)
{
    SamplerRig r;
    r.load (SamplerRig::mapTree ("Map", { SamplerRig::sampleTree (r.writeSample ("a.wav", 400)) }));

    // Written only by the writer inside the guard, odd while a write is half done.
    int guarded = 0;
    std::atomic<bool> done{ false };
    std::atomic<int> validReads{ 0 }, badReads{ 0 }, writes{ 0 };

    std::thread writer (
        [&]
        {
            // Enough rounds for the readers to meet the writer often.
            for (int i = 0; i < 2000 || validReads < 200; ++i)
            {
                {
                    ModulatorSampler::ScopedSoundWrite w (*r.sampler);
                    ++guarded;
                    std::this_thread::yield();
                    ++guarded;
                    ++writes;
                }

                std::this_thread::yield();
            }

            done = true;
        });

    std::vector<std::thread> readers;

    for (int t = 0; t < 3; ++t)
        readers.emplace_back (
            [&]
            {
                while (!done)
                {
                    {
                        auto it = r.sampler->getSoundsForIteration();

                        if (it.canIterate())
                        {
                            ++validReads;

                            if (guarded % 2 != 0 || it.getNextSound() == nullptr)
                                ++badReads;
                        }
                    }

                    // A real reader (an audio block, a repaint) lets go between reads. Readers
                    // that overlap without a pause keep the count above zero, and the writer,
                    // which waits for it to fall to zero, would hardly ever get in.
                    std::this_thread::sleep_for (std::chrono::microseconds (20));
                }
            });

    writer.join();

    for (auto& t : readers)
        t.join();

    EXPECT_EQ (badReads.load(), 0);
    EXPECT_EQ (guarded, 2 * writes.load());
    EXPECT_GT (validReads.load(), 0);
}

} // namespace vezu::test
