// Blocks that find the audio lock held by another thread keep the output continuous: the last
// rendered block fades out, later misses are silent, and rendering resumes with a fade-in. The
// kill-state fades act on what the chain rendered, so a tail fades rather than stops.

#include "FrontendTestSupport.h"

#include "engine/KillStateHandler.h"
#include "support/ChunkProbe.h"

#include <thread>

namespace
{

using namespace vezu;

/** Holds the processor's audio lock on its own thread, as an edit on the message thread does. */
class LockHolder
{
public:
    explicit LockHolder (juce::CriticalSection& lock)
        : thread (
              [this, &lock]
              {
                  const juce::ScopedLock sl (lock);
                  locked.signal();
                  release.wait();
              })
    {
        locked.wait();
    }

    ~LockHolder()
    {
        release.signal();
        thread.join();
    }

private:
    juce::WaitableEvent locked, release;
    std::thread thread;
};

} // namespace

TEST (FrontendAudioLock, ABlockThatCannotTakeTheLockFadesInsteadOfClicking)
{
    test::ScopedSettingsFolder settings;
    constexpr double sampleRate = 48000.0;
    constexpr float amplitude = 0.4f;
    constexpr double frequency = 110.0;
    const auto omega = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    for (const auto blockSize : { 128, 512 })
    {
        SCOPED_TRACE (juce::String (blockSize) + " samples");

        auto processor = test::createProductProcessor();
        // A chain whose only effect passes the audio on: what the host hands in is the output.
        auto& probe = test::ChunkProbe::installAsOnlyEffect (*processor);
        processor->prepareToPlay (sampleRate, blockSize);

        std::vector<float> output;
        std::vector<double> blockEnergy;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;

        auto render = [&]
        {
            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, amplitude * (float) std::sin (omega * (position + i)));

            processor->processBlock (buffer, midi);
            position += blockSize;

            blockEnergy.push_back (buffer.getRMSLevel (0, 0, blockSize));
            for (int i = 0; i < blockSize; ++i)
            {
                output.push_back (buffer.getSample (0, i));
                ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
            }
        };

        for (int b = 0; b < 6; ++b)
            render();

        {
            LockHolder holder (processor->getAudioLockWithTrace());

            for (int b = 0; b < 3; ++b)
                render();
        }

        for (int b = 0; b < 6; ++b)
            render();

        EXPECT_EQ (processor->getNumBlocksWithoutAudioLock(), 3);
        EXPECT_EQ (probe.getNumChunks(), 12u) << "the chain renders every block that has the lock";

        // The first missed block carries the signal down, the next ones are silent, and the
        // blocks after the lock came back render again.
        EXPECT_GT (blockEnergy[6], 0.01);
        EXPECT_EQ (blockEnergy[7], 0.0);
        EXPECT_EQ (blockEnergy[8], 0.0);
        EXPECT_GT (blockEnergy[9], 0.01);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (output[(size_t) (10 * blockSize + i)], amplitude * std::sin (omega * (10 * blockSize + i)),
                         1.0e-6);

        // No sample-to-sample step beyond the sine's own slope and that of a fade over one block.
        const auto allowedStep = amplitude * omega + amplitude / blockSize + 1.0e-4;
        double largestStep = 0.0;
        size_t largestAt = 0;

        for (size_t i = 1; i < output.size(); ++i)
        {
            const auto step = std::abs ((double) output[i] - (double) output[i - 1]);
            if (step > largestStep)
            {
                largestStep = step;
                largestAt = i;
            }
        }

        EXPECT_LE (largestStep, allowedStep) << "at sample " << largestAt << " (block " << largestAt / blockSize << ")";
    }
}

TEST (FrontendAudioLock, AKillStateFadeFadesWhatTheChainRenderedItsTailIncluded)
{
    test::ScopedSettingsFolder settings;
    constexpr int blockSize = 256;
    constexpr float tail = 0.5f;

    auto processor = test::createProductProcessor();
    // The chain's output whatever comes in: a room that rings on after the input stopped.
    test::ChunkProbe::installAsOnlyEffect (*processor,
                                           [] (juce::AudioSampleBuffer& b, int)
                                           {
                                               for (int c = 0; c < b.getNumChannels(); ++c)
                                                   juce::FloatVectorOperations::fill (b.getWritePointer (c), tail,
                                                                                      b.getNumSamples());
                                           });
    processor->prepareToPlay (48000.0, blockSize);

    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    auto render = [&] (int numBlocks)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);

            for (int i = 0; i < blockSize; ++i)
                output.push_back (buffer.getSample (0, i));
        }
    };

    render (4);

    {
        // What a module edit through the kill-state handler holds while it runs.
        KillStateHandler::ScopedPendingCall suspension (processor.get());
        render (4);
    }

    render (4);

    // The block that fades out ends at silence, the suspended ones are silent, and the fade in
    // rises from it: no step beyond one fade step anywhere.
    EXPECT_NEAR (output[4 * blockSize], tail, tail / blockSize + 1.0e-6f);
    EXPECT_LE (std::abs (output[5 * blockSize - 1]), tail / blockSize + 1.0e-6f);
    EXPECT_EQ (output[6 * blockSize], 0.0f);
    EXPECT_EQ (output.back(), tail);

    double largestStep = 0.0;
    for (size_t i = 1; i < output.size(); ++i)
        largestStep = juce::jmax (largestStep, (double) std::abs (output[i] - output[i - 1]));

    EXPECT_LE (largestStep, tail / (blockSize - 1) + 1.0e-6);
}
