// The pieces of turning audio into wavetables: the options' JSON form and hash, the table lengths
// per root note, band-limiting and resampling of single cycles into "wavetable" trees, and the
// measuring tools (autocorrelation, peaks, harmonic filter, cycle-length and period detection).

#include "modules/synths/WavetableResynthesis.h"
#include "modules/synths/WavetableSound.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu::test
{
namespace
{

constexpr double twoPi = 6.283185307179586;

/** Sum of sine harmonics 1 ... numHarmonics (amplitude 1 / k) over n samples of one period,
    at a phase offset in samples. */
std::vector<float> harmonicCycle (int n, int numHarmonics, double offset = 0.0)
{
    std::vector<float> t ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        double s = 0.0;

        for (int k = 1; k <= numHarmonics; ++k)
            s += std::sin (twoPi * k * ((double) i + offset) / n) / k;

        t[(size_t) i] = (float) (0.5 * s);
    }

    return t;
}

juce::AudioBuffer<float> toBuffer (const std::vector<float>& x)
{
    juce::AudioBuffer<float> b (1, (int) x.size());
    b.copyFrom (0, 0, x.data(), (int) x.size());
    return b;
}

/** Amplitude of harmonic k in one period of n samples. */
double harmonicAmplitude (const float* x, int n, int k)
{
    double re = 0.0, im = 0.0;

    for (int i = 0; i < n; ++i)
    {
        re += x[i] * std::cos (twoPi * k * i / n);
        im += x[i] * std::sin (twoPi * k * i / n);
    }

    return 2.0 * std::sqrt (re * re + im * im) / n;
}

juce::AudioBuffer<float> sawTone (double frequency, double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> b (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const double phase = std::fmod (frequency * i / sampleRate, 1.0);
        b.setSample (0, i, (float) (0.8 * (2.0 * phase - 1.0)));
    }

    return b;
}

} // namespace

TEST (WavetableResynthesisOptionsTest, JsonRoundTripKeepsEveryOptionButTheNoiseModel)
{
    WavetableResynthesisOptions a;
    a.phaseMode = WavetableResynthesisOptions::DynamicPhase;
    a.mipMapSize = 6;
    a.cycleMultiplier = 2;
    a.useTransientMode = false;
    a.numCycles = 64;
    a.forceResynthesis = true;
    a.reverseOrder = true;
    a.useLoris = true;
    a.removeNoise = false;
    a.rootNote = 57;
    a.denoiseSettings.slowFFTOrder = 11;
    a.denoiseSettings.timeResolution = 0.1;

    const auto json = a.toJSON();
    const juce::StringArray expectedKeys{ "PhaseMode",   "MipMapSize",       "CycleMultiplier", "UseTransientMode",
                                          "NumCycles",   "ForceResynthesis", "UseLoris",        "ReverseOrder",
                                          "RemoveNoise", "DenoiseSettings",  "RootNote" };
    const auto& props = json.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), expectedKeys.size());

    for (int i = 0; i < props.size(); ++i)
        EXPECT_EQ (props.getName (i).toString(), expectedKeys[i]);

    EXPECT_EQ (json["PhaseMode"].toString(), "DynamicPhase");

    // Through the text form, as a cache file name or a script would carry it.
    WavetableResynthesisOptions b;
    b.fromJSON (juce::JSON::parse (juce::JSON::toString (json)));

    EXPECT_EQ (b.phaseMode, a.phaseMode);
    EXPECT_EQ (b.mipMapSize, a.mipMapSize);
    EXPECT_EQ (b.cycleMultiplier, a.cycleMultiplier);
    EXPECT_EQ (b.useTransientMode, a.useTransientMode);
    EXPECT_EQ (b.numCycles, a.numCycles);
    EXPECT_EQ (b.forceResynthesis, a.forceResynthesis);
    EXPECT_EQ (b.reverseOrder, a.reverseOrder);
    EXPECT_FALSE (b.useLoris);
    EXPECT_EQ (b.removeNoise, a.removeNoise);
    EXPECT_EQ (b.rootNote, a.rootNote);
    EXPECT_EQ (b.denoiseSettings.slowFFTOrder, 11);
    EXPECT_DOUBLE_EQ (b.denoiseSettings.timeResolution, 0.1);

    b.useLoris = true;
    EXPECT_EQ (b.getHash(), a.getHash());
}

TEST (WavetableResynthesisOptionsTest, ReadingLeavesMissingKeysAndRoundsTheCycleCount)
{
    struct Case
    {
        int numCycles, expected;
    };

    for (const auto& c : { Case{ 100, 128 }, Case{ 600, 512 }, Case{ 64, 64 }, Case{ 1, 1 }, Case{ -1, -1 },
                           Case{ 0, 1 }, Case{ -5, 1 } })
    {
        WavetableResynthesisOptions o;
        o.fromJSON (juce::JSON::parse ("{\"NumCycles\": " + juce::String (c.numCycles) + "}"));
        EXPECT_EQ (o.numCycles, c.expected) << c.numCycles;
    }

    WavetableResynthesisOptions o;
    o.removeNoise = false;
    o.phaseMode = WavetableResynthesisOptions::ZeroPhase;
    o.denoiseSettings.fastFFTOrder = 7;
    o.fromJSON (juce::JSON::parse ("{\"PhaseMode\": \"Sideways\", \"MipMapSize\": 3, \"DenoiseSettings\": 5}"));

    EXPECT_FALSE (o.removeNoise);
    EXPECT_EQ (o.phaseMode, WavetableResynthesisOptions::ZeroPhase);
    EXPECT_EQ (o.mipMapSize, 3);
    EXPECT_EQ (o.denoiseSettings.fastFFTOrder, 9); // not an object: back to the defaults

    o.phaseMode = 7;
    EXPECT_EQ (o.toJSON()["PhaseMode"].toString(), "");

    // Not a JSON object at all: only the noise settings are reset.
    WavetableResynthesisOptions p;
    p.rootNote = 40;
    p.fromJSON (juce::var (12));
    EXPECT_EQ (p.rootNote, 40);
}

TEST (WavetableResynthesisOptionsTest, HashIsTheLowHalfOfTheTextHashAndFollowsEveryOption)
{
    WavetableResynthesisOptions a;
    const auto text = juce::JSON::toString (a.toJSON(), true, 15);

    juce::uint64 h = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        h = h * 101 + (juce::uint64) *p;

    EXPECT_EQ (a.getHash(), (int) (juce::uint32) h);
    EXPECT_EQ (a.getHash(), WavetableResynthesisOptions().getHash());

    // Cache files are named by this value: it must not drift between builds or runs.
    EXPECT_EQ (text, "{\"PhaseMode\": \"StaticPhase\", \"MipMapSize\": 12, \"CycleMultiplier\": 4, "
                     "\"UseTransientMode\": true, \"NumCycles\": -1, \"ForceResynthesis\": false, \"UseLoris\": "
                     "false, \"ReverseOrder\": false, \"RemoveNoise\": true, \"DenoiseSettings\": {\"SlowFFTOrder\": "
                     "13, \"FastFFTOrder\": 9, \"FreqResolution\": 500.0, \"TimeResolution\": 0.2, "
                     "\"CalculateTransients\": true, \"SlowTransientTreshold\": [0.8, 0.7], "
                     "\"FastTransientTreshold\": [0.85, 0.75]}, \"RootNote\": -1}");

    auto b = a;
    b.rootNote = 60;
    EXPECT_NE (b.getHash(), a.getHash());
    b = a;
    b.denoiseSettings.freqResolution = 400.0;
    EXPECT_NE (b.getHash(), a.getHash());
}

TEST (WavetableMipMapTest, TableLengthPerRootNote)
{
    struct Case
    {
        int note;
        double rate;
        bool round;
        int expected;
    };

    for (const auto& c :
         { Case{ 69, 48000.0, true, 128 }, Case{ 69, 48000.0, false, 109 }, Case{ 6, 48000.0, true, 2048 },
           Case{ 6, 48000.0, false, 4151 }, Case{ 57, 44100.0, true, 256 }, Case{ 57, 44100.0, false, 200 },
           Case{ 90, 48000.0, true, 128 }, Case{ 45, 48000.0, true, 512 }, Case{ 33, 44100.0, true, 1024 },
           Case{ 127, 44100.0, true, 128 } })
        EXPECT_EQ (WavetableMipMap::getTableLength (c.note, c.rate, c.round), c.expected)
            << c.note << " at " << c.rate << (c.round ? " rounded" : "");
}

TEST (WavetableMipMapTest, BandLimitingRemovesTheHarmonicsThatWouldAliasAtTheRoot)
{
    // Root 90 at 48 kHz: about 32.4 samples per period, so harmonics from 16 on go.
    const int n = 2048;
    const auto src = harmonicCycle (n, 40);
    std::vector<float> out ((size_t) n);
    WavetableMipMap::bandLimit (src.data(), out.data(), n, 90, 48000.0);

    for (int k : { 1, 5, 15 })
        EXPECT_NEAR (harmonicAmplitude (out.data(), n, k), 0.5 / k, 1e-4) << k;

    for (int k : { 16, 20, 40 })
        EXPECT_LT (harmonicAmplitude (out.data(), n, k), 1e-5) << k;

    // A length no FFT size fits is left as it is.
    std::vector<float> odd (1000, 0.25f), oddOut (1000);
    WavetableMipMap::bandLimit (odd.data(), oddOut.data(), 1000, 90, 48000.0);
    EXPECT_EQ (oddOut, odd);
}

TEST (WavetableMipMapTest, BuildResamplesEachTableToTheRootsLengthAndWritesATree)
{
    WavetableTableSet set;
    set.sampleRate = 48000.0;
    set.numChannels = 2;

    // Table 0 is the full cycle, table 1 a cycle already band-limited at the root (8 harmonics).
    for (int harmonics : { 40, 8 })
    {
        const auto cycle = harmonicCycle (2048, harmonics);
        juce::AudioBuffer<float> t (2, 2048);
        t.copyFrom (0, 0, cycle.data(), 2048);
        t.copyFrom (1, 0, cycle.data(), 2048, -1.0f);
        set.tables.push_back (t);
    }

    auto m = WavetableMipMap::build (90, 84, 95, set);
    ASSERT_EQ (m.buffer.getNumSamples(), 2 * 128);
    EXPECT_EQ (m.tableCount, 2);
    EXPECT_EQ (m.numChannelsToWrite, 2);

    // Both tables come out as the cycle's first 15 harmonics at 128 samples. The interpolator's
    // delay (two source samples) is taken out in whole output samples, so at a ratio of 16 the
    // tables lag by an eighth of a sample.
    const auto expected = harmonicCycle (128, 15, -0.125);
    const auto expected8 = harmonicCycle (128, 8, -0.125);

    for (int i = 0; i < 128; ++i)
    {
        EXPECT_NEAR (m.buffer.getSample (0, i), expected[(size_t) i], 2e-3f) << i;
        EXPECT_NEAR (m.buffer.getSample (0, 128 + i), expected8[(size_t) i], 2e-3f) << i;
        EXPECT_FLOAT_EQ (m.buffer.getSample (1, i), -m.buffer.getSample (0, i));
    }

    const auto tree = m.writeTree ({ true, false, WavetableResynthesisOptions::DynamicPhase });
    ASSERT_EQ (set.bankTree.getNumChildren(), 1);
    EXPECT_EQ (set.bankTree.getChild (0), tree);
    EXPECT_EQ ((int) tree["LoKey"], 84);
    EXPECT_EQ ((int) tree["HiKey"], 95);
    EXPECT_EQ ((int) tree["Root"], 90);
    EXPECT_EQ ((int) tree["amount"], 2);
    EXPECT_TRUE ((bool) tree["dynamic_phase"]);
    EXPECT_TRUE ((bool) tree["reversed"]);

    WavetableSound s (tree);
    EXPECT_TRUE (s.stereo);
    EXPECT_EQ (s.tableSize, 128);
    EXPECT_EQ (s.amount, 2);
    EXPECT_FLOAT_EQ (s.getTable (0, 1)[5], m.buffer.getSample (0, 133));
}

TEST (WavetableMipMapTest, ATableOfTheTargetLengthIsCopiedUnchanged)
{
    WavetableTableSet set;
    set.sampleRate = 48000.0;
    const auto cycle = harmonicCycle (128, 60);
    set.tables.push_back (toBuffer (cycle));

    auto m = WavetableMipMap::build (69, 0, 127, set);
    ASSERT_EQ (m.buffer.getNumSamples(), 128);
    EXPECT_EQ (m.numChannelsToWrite, 1);

    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (m.buffer.getSample (0, i), cycle[(size_t) i]);

    m.writeTree ({});
    EXPECT_FALSE (set.bankTree.getChild (0).hasProperty ("data1"));
}

TEST (WavetableResynthesisTest, AutocorrelationPeaksAndHarmonicFilter)
{
    juce::AudioBuffer<float> silence (1, 4096);
    silence.clear();
    EXPECT_TRUE (WavetableResynthesis::autocorrelate (silence, 0, 128, 2048, 4096).empty());
    EXPECT_EQ (WavetableResynthesis::detectCycleLength (silence), 0);
    EXPECT_EQ (WavetableResynthesis::detectRootPeriod (silence, 44100.0), 0.0);

    // A sine of period 100 correlates fully at lags 100 and 200.
    juce::AudioBuffer<float> sine (1, 2000);

    for (int i = 0; i < 2000; ++i)
        sine.setSample (0, i, (float) std::sin (twoPi * i / 100.0));

    const auto corr = WavetableResynthesis::autocorrelate (sine, 0, 50, 250, 2000);
    ASSERT_EQ (corr.size(), 201u);
    EXPECT_NEAR (corr[50], 1.0f, 1e-4f);
    EXPECT_NEAR (corr[0], -1.0f, 1e-4f);

    const auto peaks = WavetableResynthesis::findPeaks (corr, 50.0f);
    ASSERT_GE (peaks.size(), 2u);
    EXPECT_NEAR (peaks[0].position, 100.0f, 0.01f);
    EXPECT_NEAR (peaks[1].position, 200.0f, 0.01f);

    // Parabolic refinement: a peak between two lags.
    const auto refined = WavetableResynthesis::findPeaks ({ 0.0f, 0.5f, 1.0f, 1.0f, 0.5f, 0.0f }, 10.0f);
    ASSERT_EQ (refined.size(), 0u); // a flat top is no strict maximum
    const auto skewed = WavetableResynthesis::findPeaks ({ 0.0f, 0.6f, 1.0f, 0.8f, 0.0f }, 10.0f);
    ASSERT_EQ (skewed.size(), 1u);
    EXPECT_NEAR (skewed[0].position, 12.0f + 0.5f * (0.6f - 0.8f) / (0.6f - 2.0f + 0.8f), 1e-5f);
    EXPECT_GT (skewed[0].height, 1.0f);

    using P = WavetableResynthesis::Peak;
    const auto kept = WavetableResynthesis::filterHarmonics (
        { P{ 400.0f, 0.9f }, P{ 800.0f, 0.8f }, P{ 620.0f, 0.7f }, P{ 133.0f, 0.6f }, P{ 1243.0f, 0.5f } }, 0.05f);
    ASSERT_EQ (kept.size(), 2u);
    EXPECT_EQ (kept[0].position, 400.0f);
    EXPECT_EQ (kept[1].position, 620.0f); // 133 is a third of 400, 1243 about twice 620
}

TEST (WavetableResynthesisTest, APeakCloseToAWholeNumberTimesAStrongerOneIsDroppedCountingFromZero)
{
    using P = WavetableResynthesis::Peak;

    const struct
    {
        float later;
        bool kept;
    } cases[] = {
        { 30.0f, false },  // 0.03 of 1000: near 0 (and 1000 / 30 is no whole number)
        { 60.0f, true },   // 0.06: past the tolerance of 0, 16.7 is no whole number
        { 1490.0f, true }, // 1.49
        { 2010.0f, false } // about twice
    };

    for (const auto& c : cases)
    {
        const auto kept = WavetableResynthesis::filterHarmonics ({ P{ 1000.0f, 0.9f }, P{ c.later, 0.5f } }, 0.05f);
        EXPECT_EQ (kept.size(), c.kept ? 2u : 1u) << c.later;
    }
}

TEST (WavetableResynthesisTest, CycleLengthOfFilesOfSingleCycles)
{
    struct Case
    {
        int period, numCycles, expected;
    };

    for (const auto& c : { Case{ 1024, 64, 1024 }, Case{ 256, 8, 256 }, Case{ 2048, 4, 2048 }, Case{ 600, 20, 0 },
                           Case{ 512, 16, 512 } })
    {
        // Cycles that change slowly from a sine towards a brighter wave, as a wavetable file does.
        juce::AudioBuffer<float> b (1, c.period * c.numCycles);

        for (int j = 0; j < c.numCycles; ++j)
        {
            const auto cycle = harmonicCycle (c.period, 1 + (j * 6) / c.numCycles);
            b.copyFrom (0, j * c.period, cycle.data(), c.period);
        }

        EXPECT_EQ (WavetableResynthesis::detectCycleLength (b), c.expected) << c.period;
    }
}

TEST (WavetableResynthesisTest, RootPeriodOfPitchedTones)
{
    struct Case
    {
        double frequency, rate;
        int numSamples;
    };

    for (const auto& c : { Case{ 220.0, 44100.0, 44100 }, Case{ 110.0, 48000.0, 48000 }, Case{ 440.0, 44100.0, 22050 },
                           Case{ 220.0, 44100.0, 3000 } })
    {
        const auto tone = sawTone (c.frequency, c.rate, c.numSamples);
        EXPECT_NEAR (WavetableResynthesis::detectRootPeriod (tone, c.rate), c.rate / c.frequency,
                     0.01 * c.rate / c.frequency)
            << c.frequency << " Hz, " << c.numSamples << " samples";
    }
}

} // namespace vezu::test
