#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/ChunkProbe.h"
#include "support/ControllerFixtures.h"

#include "engine/settings/ScriptedEngineSettings.h"

#include <cmath>

namespace vezu::test
{

// The scripts' minimum processing rate against the host rate gives the factor; the processing
// rate and the internal block size follow, and a second look with nothing changed starts nothing.
TEST (Oversampling, TheMinimumRateGivesTheFactorAndThePreparationFollowsIt)
{
    HeadlessMainController mc;
    mc.getScriptedEngineSettings().setMinimumSampleRate (96000.0, 0.0);

    const struct
    {
        double hostRate;
        int factor;
    } cases[] = { { 44100.0, 2 }, { 48000.0, 2 }, { 88200.0, 1 }, { 22050.0, 4 }, { 44100.0, 2 } };

    for (const auto& c : cases)
    {
        mc.prepareToPlay (c.hostRate, 256);
        EXPECT_EQ (mc.getOversamplingFactor(), c.factor) << c.hostRate;
        EXPECT_EQ (mc.getProcessingSampleRate(), c.hostRate * c.factor) << c.hostRate;
        EXPECT_EQ (mc.getInternalBlockSize(), 256 * c.factor) << c.hostRate;
        EXPECT_EQ (mc.getNumOversamplerChannels(), c.factor > 1 ? 2 : 0) << "the render buffer's two at least";
        EXPECT_FALSE (mc.updateOversamplingFactor()) << "nothing changed: no second change";
    }

    // A new channel count of the render buffer rebuilds the oversampler for it.
    mc.resizeRenderBuffer (6);
    EXPECT_EQ (mc.getNumRenderBufferChannels(), 6);
    EXPECT_EQ (mc.getNumOversamplerChannels(), 6);
    EXPECT_EQ (mc.getOversamplingFactor(), 2);
}

// At factor 2 the module tree renders twice the samples of each chunk, a tone passes up and down
// at its level, and no block after the first allocates.
TEST (Oversampling, BlocksRenderThroughTheOversamplerWithoutAllocating)
{
    RootChainController mc;
    auto& probe = ChunkProbe::installAsOnlyEffect (mc);
    mc.getScriptedEngineSettings().setMinimumSampleRate (96000.0, 0.0);
    mc.prepareToPlay (44100.0, 256);
    ASSERT_EQ (mc.getOversamplingFactor(), 2);

    constexpr int numBlocks = 40;
    juce::AudioSampleBuffer buffer (2, 256);
    juce::MidiBuffer midi;
    double inputSquares = 0.0, outputSquares = 0.0;
    int allocations = -1;
    int sampleIndex = 0;

    std::thread audio (
        [&]
        {
            auto fill = [&]
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i, ++sampleIndex)
                {
                    const auto v =
                        0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * sampleIndex / 44100.0);
                    buffer.setSample (0, i, v);
                    buffer.setSample (1, i, v);
                }
            };

            fill();
            mc.renderHostBlock (buffer, midi);

            ScopedAllocationCounter counter;

            for (int b = 1; b < numBlocks; ++b)
            {
                fill();
                const auto in = buffer.getRMSLevel (0, 0, buffer.getNumSamples());
                mc.renderHostBlock (buffer, midi);

                // Past the kill-state fade-in and the filters' start.
                if (b >= numBlocks / 2)
                {
                    inputSquares += in * in;
                    const auto out = buffer.getRMSLevel (0, 0, buffer.getNumSamples());
                    outputSquares += out * out;
                }
            }

            allocations = counter.getCount();
        });
    audio.join();

    EXPECT_EQ (allocations, 0);
    const auto chunks = probe.getChunks();
    ASSERT_EQ (chunks.size(), (size_t) numBlocks);
    for (const auto& c : chunks)
        ASSERT_EQ (c.numSamples, 512);
    EXPECT_EQ (probe.getSampleRate(), 88200.0);
    ASSERT_GT (inputSquares, 0.0);
    EXPECT_NEAR (std::sqrt (outputSquares / inputSquares), 1.0, 0.05);
}

} // namespace vezu::test
