// The engine's silence test: every sample of every channel counts, the last samples of a block
// and an odd last channel included, at any start offset.

#include "processors/effects/EffectProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace vezu
{
namespace
{

TEST (SilenceTest, ALoudSampleAnywhereMakesTheBlockSound)
{
    const float loud = 2.0f * EffectProcessor::silenceThreshold;

    struct Case
    {
        int numChannels, numSamples, channel, index;
        float value;
        bool silent;
    };

    const Case cases[] = {
        { 2, 512, 0, 0, 0.0f, true },
        { 2, 512, 0, 0, EffectProcessor::silenceThreshold, true }, // at the threshold is silent
        { 2, 512, 0, 511, loud, false },                           // the very last sample
        { 2, 512, 1, 510, -loud, false },
        { 2, 513, 1, 512, loud, false },
        { 2, 3, 0, 2, loud, false },   // shorter than one vector
        { 2, 19, 1, 17, loud, false }, // one whole chunk and three more
        { 3, 64, 2, 63, loud, false }, // odd last channel
        { 4, 64, 3, 5, loud, false },  // the second pair
        { 1, 64, 0, 63, loud, false }, // mono
        { 2, 512, 0, 100, std::numeric_limits<float>::quiet_NaN(), false },
        { 2, 512, 1, 300, std::numeric_limits<float>::infinity(), false },
        { 0, 512, 0, -1, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels, " + juce::String (c.numSamples) + " samples, " +
                      juce::String (c.channel) + "/" + juce::String (c.index));

        // Every start offset, so that no alignment hides a sample.
        for (int offset = 0; offset < 5; ++offset)
        {
            juce::AudioBuffer<float> b (c.numChannels, c.numSamples + offset);
            b.clear();

            if (c.index >= 0)
                b.setSample (c.channel, c.index + offset, c.value);

            EXPECT_EQ (EffectProcessor::isSilent (b, offset, c.numSamples), c.silent) << offset;
        }
    }
}

TEST (SilenceTest, GroupsOfFourCountTheirSum)
{
    // Each sample is below the threshold, but four of them together are not.
    juce::AudioBuffer<float> quiet (2, 512);
    quiet.clear();
    juce::FloatVectorOperations::fill (quiet.getWritePointer (1), 1.0e-5f, 512);
    EXPECT_FALSE (EffectProcessor::isSilent (quiet, 0, 512));

    // Alone in its group it is silent.
    quiet.clear();
    quiet.setSample (0, 100, 3.0e-5f);
    EXPECT_TRUE (EffectProcessor::isSilent (quiet, 0, 512));
}

TEST (SilenceTest, OnlyTheGivenRangeIsTested)
{
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    b.setSample (0, 10, 1.0f);

    EXPECT_TRUE (EffectProcessor::isSilent (b, 11, 53));
    EXPECT_TRUE (EffectProcessor::isSilent (b, 0, 10));
    EXPECT_FALSE (EffectProcessor::isSilent (b, 10, 1));
    EXPECT_TRUE (EffectProcessor::isSilent (b, 10, 0));
}

} // namespace
} // namespace vezu
