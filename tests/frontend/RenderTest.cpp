// Offline rendering through the hosted plug-in, as orvallis-render does it.

#include "support/TestPaths.h"
#include "FrontendTestSupport.h"
#include "orvallis-render/Renderer.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

namespace
{

// GoogleTest builds a new fixture for each test, so no test sees another's files. options()
// directs the render to the same temporary output that readOutput() opens afterwards.
struct RenderFixture : ::testing::Test
{
    // TemporaryFile chooses a free name and deletes the file when the fixture is destroyed, also
    // after a failed assertion.
    juce::TemporaryFile output{ ".wav" };
    juce::TemporaryFile input{ ".wav" };

    // Sets only the plug-in and the output. With no input given the renderer uses its built-in
    // signal, and each test changes just the options it is about.
    vezu::render::Options options()
    {
        vezu::render::Options o;
        o.plugin = juce::File (ORVALLIS_VST3_PATH);
        o.output = output.getFile();
        return o;
    }

    // Returns null when the output is not a readable WAV, so callers check the pointer before
    // using it. The reader owns the stream.
    std::unique_ptr<juce::AudioFormatReader> readOutput()
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (
            wav.createReaderFor (output.getFile().createInputStream().release(), true));
    }

    // Every channel gets the same sine with a peak of 0.25. The step of 0.01 radians a sample
    // makes about 76 Hz at 48 kHz.
    void writeInput (int numChannels, double sampleRate, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.01f * static_cast<float> (i)));

        vezu::test::writeWavFile (input.getFile(), buffer, sampleRate, 24);
    }
};

} // namespace

TEST_F (RenderFixture, BuiltInTestSignalRendersToAReadableWav)
{
    const auto result = vezu::render::render (options(), {});
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    auto reader = readOutput();
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // Eight seconds at 44100 Hz are 352800 frames; this is a lower bound, so a longer file passes
    // too.
    EXPECT_GE (reader->lengthInSamples, static_cast<juce::int64> (8 * 44100));
}

TEST_F (RenderFixture, MonoInputAtAnotherRateIsResampledAndKeptMono)
{
    // 4800 frames at 48 kHz last 0.1 s, which is where the 9600 frames at 96 kHz in the last check
    // come from.
    writeInput (1, 48000.0, 4800);

    auto o = options();
    o.input = input.getFile();
    o.sampleRate = 96000.0;
    o.blockSize = 100; // not a power of two, and the last block is short

    const auto result = vezu::render::render (o, {});
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    auto reader = readOutput();
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 96000.0);

    // The input and then the chain's tail, as the plug-in reports it.
    double tail = 0.0;
    {
        vezu::test::ScopedSettingsFolder settings;
        tail = vezu::test::createProductProcessor()->getTailLengthSeconds();
    }
    // A tail of zero would let the length check pass without showing that any tail is rendered.
    EXPECT_GT (tail, 0.0);
    // Two frames of tolerance allow for rounding in the resampling and in the tail.
    EXPECT_NEAR (static_cast<double> (reader->lengthInSamples), 9600.0 + std::floor (tail * 96000.0), 2.0);
}

TEST_F (RenderFixture, ProgressReachesTheEnd)
{
    // Starting at 0 also rejects a negative first value. Repeated values are allowed, steps
    // backwards are not.
    double last = 0.0;
    int calls = 0;
    const auto result = vezu::render::render (options(),
                                              [&] (double f)
                                              {
                                                  EXPECT_GE (f, last);
                                                  last = f;
                                                  ++calls;
                                              });
    ASSERT_TRUE (result.wasOk());
    EXPECT_GT (calls, 1);
    EXPECT_DOUBLE_EQ (last, 1.0);
}

TEST_F (RenderFixture, BadInputsAreClearErrors)
{
    // Each case spoils one option of an otherwise usable set, so the message can be traced to that
    // option.
    struct Case
    {
        const char* what;
        std::function<void (vezu::render::Options&)> setup;
        const char* message;
    };

    // The name ends in .wav, so the content has to be what gets it refused. One case refers to
    // this file by reference, and it is deleted only after the loop.
    const juce::File notAudio = juce::File::createTempFile (".wav");
    notAudio.replaceWithText ("this is not audio");

    const Case cases[] = {
        { "missing input", [] (auto& o) { o.input = juce::File ("/nonexistent/in.wav"); }, "file not found" },
        { "unreadable input", [&] (auto& o) { o.input = notAudio; }, "not a readable audio file" },
        { "missing plug-in", [] (auto& o) { o.plugin = juce::File ("/nonexistent/Orvallis.vst3"); }, "not found" },
        { "missing preset", [] (auto& o) { o.preset = juce::File ("/nonexistent/x.preset"); }, "cannot read preset" },
        { "unwritable output", [] (auto& o) { o.output = juce::File ("/nonexistent/dir/out.wav"); },
          "cannot write output" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto o = options();
        c.setup (o);
        const auto result = vezu::render::render (o, {});
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.message)) << result.getErrorMessage();
    }

    notAudio.deleteFile();
}

TEST_F (RenderFixture, AUserPresetWithOtherControlValuesChangesTheRender)
{
    // The default preset, and the same with the input at its lowest (7.8 dB lower) and the room off.
    const auto product = juce::File (ORVALLIS_PRODUCT_SOURCE_DIR);
    const auto defaultPreset = juce::ValueTree::fromXml (*juce::parseXML (product.getChildFile ("DefaultPreset.xml")));
    ASSERT_TRUE (defaultPreset.isValid());

    // Copies of a ValueTree share the same data, so without createCopy the edits below would
    // change the default preset as well. The content handle shares data in the same way, which is
    // why setting values through it alters the quieter preset.
    auto quieter = defaultPreset.createCopy();
    auto content = quieter.getChildWithName ("Content");
    content.getChildWithProperty ("id", "Input").setProperty ("value", -12.0, nullptr);
    content.getChildWithProperty ("id", "Room").setProperty ("value", 0.0, nullptr);

    // Both calls render to the same output file, so the samples are copied into a buffer before
    // the next render replaces them. EXPECT is used because ASSERT cannot appear in a function
    // that returns a value.
    auto renderWith = [this] (const juce::ValueTree& preset)
    {
        juce::TemporaryFile file (".preset");
        EXPECT_TRUE (file.getFile().replaceWithText (preset.toXmlString()));
        auto o = options();
        o.preset = file.getFile();
        const auto result = vezu::render::render (o, {});
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

        auto reader = readOutput();
        // An unreadable output gives an empty buffer, which the length assertion below then
        // catches.
        juce::AudioBuffer<float> out (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
        if (reader != nullptr)
            reader->read (&out, 0, out.getNumSamples(), 0, true, true);
        return out;
    };

    // The room's tail may lengthen one render: the levels are compared over the length both have.
    const auto a = renderWith (defaultPreset);
    const auto b = renderWith (quieter);
    const auto length = juce::jmin (a.getNumSamples(), b.getNumSamples());
    ASSERT_GT (length, 44100);

    const auto levelA = juce::Decibels::gainToDecibels (a.getRMSLevel (0, 0, length));
    const auto levelB = juce::Decibels::gainToDecibels (b.getRMSLevel (0, 0, length));
    // The input alone is 7.8 dB lower; asking for only 3 dB leaves room for an amp chain that does
    // not follow the input level one to one.
    EXPECT_LT (levelB, levelA - 3.0f) << levelA << " dB against " << levelB << " dB";
}

// Factory presets with a cabinet, a room, drive or the cabinet beside the amp, through the bundle
// as a host at 48 and at 96 kHz runs it: a low and a high tone at -18 dBFS come out at the same
// level (the second second's RMS). With the cabinet and room responses resampled as they were
// stored they came out 5 to 12 dB louder at 96 kHz.
TEST_F (RenderFixture, FactoryPresetsPlayAtTheSameLevelAt96kHzAsAt48kHz)
{
    const auto presets = juce::File (ORVALLIS_PRODUCT_SOURCE_DIR).getChildFile ("UserPresets");
    const char* names[] = { "FACTORY/Crunch", "QUORVANE/Stadium Low", "QUORVANE/Chime Top", "QUORVANE/Jazz Round",
                            "QUORVANE/Growl Drive" };

    // Renders two seconds of a mono tone and returns its level in dB. The input is written at the
    // render's own rate, so no resampling of the input affects the comparison.
    const auto levelOf = [this] (const juce::File& preset, double rate, double hz)
    {
        juce::AudioBuffer<float> tone (1, (int) (2.0 * rate));
        const auto amplitude = juce::Decibels::decibelsToGain (-18.0);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));
        vezu::test::writeWavFile (input.getFile(), tone, rate, 24);

        auto o = options();
        o.input = input.getFile();
        o.preset = preset;
        o.sampleRate = rate;
        const auto result = vezu::render::render (o, {});
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

        const auto out = vezu::test::readWavFile (output.getFile());
        // A render that is too short counts as -200 dB, which fails the -60 dB check below. The
        // comparison of the two rates alone would pass if both were equally short.
        if (out.getNumSamples() < (int) (2.0 * rate))
            return -200.0;
        double sum = 0.0;
        // Only the second second is summed, from frame 48000 to 95999 at 48 kHz, which leaves the
        // first for the chain to settle. Dividing by channels times rate gives the mean over
        // exactly these samples.
        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int i = (int) rate; i < (int) (2.0 * rate); ++i)
                sum += (double) out.getSample (c, i) * out.getSample (c, i);
        return juce::Decibels::gainToDecibels (std::sqrt (sum / (out.getNumChannels() * rate)), -200.0);
    };

    for (const auto* name : names)
    {
        const auto preset = presets.getChildFile (juce::String (name) + ".preset");
        ASSERT_TRUE (preset.existsAsFile()) << preset.getFullPathName();

        for (const double hz : { 110.0, 2000.0 })
        {
            const auto at48 = levelOf (preset, 48000.0, hz);
            const auto at96 = levelOf (preset, 96000.0, hz);
            // Two silent renders would also agree with each other, so the level has to be audible
            // before the match counts.
            EXPECT_GT (at48, -60.0) << name << ", " << hz << " Hz";
            EXPECT_NEAR (at96, at48, 0.5) << name << ", " << hz << " Hz";
        }
    }
}
