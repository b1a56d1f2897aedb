// The pitch estimator, its tracker and the windowed median over longer recordings: tones at
// several rates, silence, short buffers, rates no window exists for, and data records.

#include "runtime/math/PitchDetection.h"
#include "runtime/containers/ExternalDataHolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vezu
{
namespace
{
// Feeds synthetic sines of known frequency to the estimator and compares the result with that
// frequency. Short buffers go through detectPitch, long ones through detectPitchOverWindows, which
// takes either raw samples with a rate or an ExternalData record. Where no pitch can be given the
// answer is 0, and those cases carry tolerance 0 so that nothing but 0 passes. The tracker is
// tested without audio, by handing it a sequence of estimates whose order matters because each
// call changes its state.
std::vector<float> pitchDetectionSine (double frequency, double sampleRate, int numSamples, float gain = 0.8f)
{
    std::vector<float> x ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = gain * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);

    return x;
}
} // namespace

TEST (PitchDetection, PowerOfTwoHelpersAndWindowLengths)
{
    // 1000 lies between 512 and 1024, so the two helpers part there. An exact power such as 4096
    // stays as it is, but 1 is rounded up to 2 by the ceiling helper while the floor helper keeps
    // it.
    EXPECT_EQ (PitchDetection::floorPowerOfTwo (1000), 512);
    EXPECT_EQ (PitchDetection::ceilPowerOfTwo (1000), 1024);
    EXPECT_EQ (PitchDetection::ceilPowerOfTwo (1), 2);
    EXPECT_EQ (PitchDetection::ceilPowerOfTwo (4096), 4096);
    EXPECT_EQ (PitchDetection::floorPowerOfTwo (1), 1);
    EXPECT_EQ (PitchDetection::bitCount (5), 3);

    // The window grows with the rate, 4096 samples at 44.1 and 48 kHz and 8192 at 96 kHz. Zero,
    // negative, not-a-number and far too high rates give length 0, which stands for no window.
    const std::pair<double, int> windows[] = { { 44100.0, 4096 }, { 48000.0, 4096 }, { 96000.0, 8192 },   { 0.0, 0 },
                                               { -44100.0, 0 },   { 2.3e6, 0 },      { std::nan (""), 0 } };

    for (const auto& [rate, length] : windows)
        EXPECT_EQ (PitchDetection::getWindowLength (rate), length) << rate;
}

TEST (PitchDetection, TonesSilenceAndShortBuffersGiveTheirPitch)
{
    struct Case
    {
        const char* what;
        double frequency, sampleRate;
        int numSamples;
        bool windowed;
        double expected, tolerance;
    };

    // The windowed path needs more samples than one window: 4096 samples at 44.1 kHz are exactly
    // one window and give 0, though the same length read directly by detectPitch finds 441 Hz.
    const Case cases[] = {
        { "441 Hz, 4096 samples at 44.1 kHz", 441.0, 44100.0, 4096, false, 441.0, 1.0 },
        { "220 Hz at 48 kHz", 220.0, 48000.0, 4096, false, 220.0, 3.0 },
        { "110 Hz at 96 kHz", 110.0, 96000.0, 8192, false, 110.0, 2.0 },
        { "one second of 330 Hz at 44.1 kHz, windowed", 330.0, 44100.0, 44100, true, 330.0, 4.0 },
        { "one second of 200 Hz at 48 kHz, windowed", 200.0, 48000.0, 48000, true, 200.0, 3.0 },
        { "one second of 150 Hz at 96 kHz, windowed", 150.0, 96000.0, 96000, true, 150.0, 2.0 },
        { "silence", 0.0, 44100.0, 4096, false, 0.0, 0.0 },
        { "silence, windowed", 0.0, 44100.0, 44100, true, 0.0, 0.0 },
        { "two samples", 441.0, 44100.0, 2, false, 0.0, 0.0 },
        { "no longer than one window", 441.0, 44100.0, 4096, true, 0.0, 0.0 },
        { "a rate without a window", 441.0, 3.0e6, 44100, true, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        // A frequency of 0 marks the silent cases, which also get gain 0.
        const auto x = pitchDetectionSine (c.frequency, c.sampleRate, c.numSamples, c.frequency > 0.0 ? 0.8f : 0.0f);
        double pitch = 0.0;

        if (c.windowed)
        {
            pitch = PitchDetection::detectPitchOverWindows (x.data(), (int) x.size(), c.sampleRate);
        }
        else
        {
            // The buffer refers to x without copying, and its constructor wants non-const channel
            // pointers, hence the cast. Declaring the buffer const keeps the samples from being
            // written through it.
            float* channels[] = { const_cast<float*> (x.data()) };
            const juce::AudioBuffer<float> b (channels, 1, (int) x.size());
            pitch = PitchDetection::detectPitch (b, 0, (int) x.size(), c.sampleRate);
        }

        EXPECT_NEAR (pitch, c.expected, c.tolerance) << c.what;
    }
}

// A data record reads channel 0 of audio files and display buffers and the values of tables
// and slider packs, at the record's rate; records without values to read give 0.
TEST (PitchDetection, ARecordGivesThePitchOfItsFirstChannelOrItsValues)
{
    using DataType = diza::ExternalData::DataType;
    // The records hold bare pointers to these arrays, so tone, other and channels must outlive
    // them. The second channel is silent: reading it in place of the first would give 0, not 330.
    auto tone = pitchDetectionSine (330.0, 44100.0, 44100);
    std::vector<float> other ((size_t) 44100, 0.0f);
    float* channels[] = { tone.data(), other.data() };

    const auto record = [&] (DataType type, int numChannels, int isXYZ = 0)
    {
        diza::ExternalData d;
        d.dataType = type;
        d.numSamples = (int) tone.size();
        d.numChannels = numChannels;
        d.isXYZ = isXYZ;
        d.sampleRate = 44100.0;
        // What data points to depends on the type: an array of channel pointers for audio files
        // and display buffers, the floats themselves for tables and slider packs. The wrong form
        // would make the reader take pointers for samples or the reverse.
        d.data = type == DataType::AudioFile || type == DataType::DisplayBuffer ? static_cast<void*> (channels)
                                                                                : static_cast<void*> (tone.data());
        return d;
    };

    auto withoutData = record (DataType::Table, 1);
    withoutData.data = nullptr;
    // The same samples at double the rate pass in half the time, so the 330 Hz tone has to read as
    // 660 Hz.
    auto atTwiceTheRate = record (DataType::SliderPack, 1);
    atTwiceTheRate.sampleRate = 88200.0;

    const struct
    {
        const char* what;
        diza::ExternalData record;
        double expected, tolerance;
    } cases[] = {
        { "audio file, first of two channels", record (DataType::AudioFile, 2), 330.0, 4.0 },
        { "display buffer", record (DataType::DisplayBuffer, 2), 330.0, 4.0 },
        { "table", record (DataType::Table, 1), 330.0, 4.0 },
        { "slider pack at 88.2 kHz", atTwiceTheRate, 660.0, 8.0 },
        { "multi-sample audio file", record (DataType::AudioFile, 2, 1), 0.0, 0.0 },
        { "no values", withoutData, 0.0, 0.0 },
        { "empty record", diza::ExternalData(), 0.0, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (PitchDetection::detectPitchOverWindows (c.record), c.expected, c.tolerance) << c.what;
}

TEST (PitchDetection, TheTrackerKeepsItsPitchAndFoldsOctaveJumpsOnceConfident)
{
    PitchDetection::PitchTracker t;
    PitchDetection::initTracker (t);

    // Without a tracked pitch, 0 comes back as 0. The three close estimates that follow are handed
    // on unchanged and build up the confidence the next steps rely on.
    EXPECT_EQ (PitchDetection::trackPitch (t, 0.0), 0.0);
    EXPECT_EQ (PitchDetection::trackPitch (t, 200.0), 200.0);
    EXPECT_EQ (PitchDetection::trackPitch (t, 202.0), 202.0);
    EXPECT_EQ (PitchDetection::trackPitch (t, 201.0), 201.0);

    // Confidence 3: a doubled estimate folds back, a wild one keeps the tracked pitch.
    EXPECT_NEAR (PitchDetection::trackPitch (t, 400.0), 200.0, 1.0e-9);
    // 1000 is no octave of 200, so the tracked value is returned in its place.
    EXPECT_NEAR (PitchDetection::trackPitch (t, 1000.0), 200.0, 1.0e-9);

    // Estimates without a pitch use the confidence up, then forget the pitch.
    for (int i = 0; i < 5; ++i)
        PitchDetection::trackPitch (t, 0.0);

    // -1 marks that no pitch is held. The next estimate, 300, is then accepted at once instead of
    // being measured against the old 200.
    EXPECT_EQ (t.prevPitch, -1.0);
    EXPECT_EQ (PitchDetection::trackPitch (t, 300.0), 300.0);
}

} // namespace vezu
