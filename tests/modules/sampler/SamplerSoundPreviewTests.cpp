// A sound auditioned outside the voices: its play range, at its pitch and volume.

#include "support/SamplerRig.h"
#include "modules/sampler/SamplerSoundPreview.h"

#include <gtest/gtest.h>

namespace vezu::test
{

TEST (SamplerSoundPreview, PlaysTheRangeAtTheSoundsPitchAndVolume)
{
    SamplerRig rig;
    const auto f = rig.writeSample ("p.wav", 1000);
    rig.load (SamplerRig::mapTree (
        "map",
        { SamplerRig::sampleTree (
              f,
              { { "Root", 60 }, { "SampleStart", 100 }, { "SampleEnd", 600 }, { "Volume", -6.0 }, { "Pitch", 1200 } }),
          SamplerRig::sampleTree (f, { { "Root", 62 }, { "SampleEnd", 1000 } }) }));
    // Gives the sample properties time to reach the streamed sample before the preview reads it.
    SamplerRig::settle (50);
    ASSERT_NE (rig.sound (0), nullptr);

    double rate = 0.0;
    const auto b = SamplerSoundPreview::createPreviewBuffer (*rig.sound (0), rate);
    ASSERT_EQ (b.getNumSamples(), 500);
    // 1200 cents are one octave, so 44100 becomes 88200. The pitch changes the rate only, and the
    // buffer keeps its 600 - 100 = 500 samples.
    EXPECT_DOUBLE_EQ (rate, 88200.0);

    // The file is a ramp to 0.5: sample 100 of 999, 6 dB down.
    const float expected = 0.5f * 100.0f / 999.0f * juce::Decibels::decibelsToGain (-6.0f);
    EXPECT_NEAR (b.getSample (0, 0), expected, 1e-3f);

    const auto plain = SamplerSoundPreview::createPreviewBuffer (*rig.sound (1), rate);
    EXPECT_EQ (plain.getNumSamples(), 1000);
    // A root note of 62 leaves the rate alone: only the Pitch property counts in a preview.
    EXPECT_DOUBLE_EQ (rate, 44100.0);

    EXPECT_TRUE (SamplerSoundPreview::start (rig.sampler.get(), rig.sound (0)));
    // A successful start leaves the ranged buffer with the main controller. With no sampler or no
    // sound there is nothing to play, and start reports false.
    EXPECT_EQ (rig.mc.getPreviewBuffer().getNumSamples(), 500);
    EXPECT_FALSE (SamplerSoundPreview::start (nullptr, rig.sound (0)));
    EXPECT_FALSE (SamplerSoundPreview::start (rig.sampler.get(), nullptr));
}

} // namespace vezu::test
