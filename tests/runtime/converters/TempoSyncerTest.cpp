/*
 * Checks the note-value table and tempo arithmetic of TempoSyncer, then the parsing and comparing
 * of version texts. A table index, found by name or by the closest time, is what the conversions
 * to milliseconds, samples and hertz take. Bad input falls back instead of failing: an unknown
 * index or name counts as a quarter note, and a missing tempo as 120 BPM. Version parsing reports
 * failure through its valid flag, which has to be read before the numbers.
 */
#include <gtest/gtest.h>

#include "runtime/converters/SemanticVersion.h"
#include "runtime/converters/TempoSyncer.h"

#include <limits>

using vezu::SemanticVersion;
using vezu::SemanticVersionChecker;
using vezu::TempoSyncer;

TEST (TempoSyncer, TableHoldsNineteenNoteValues)
{
    const struct
    {
        int index;
        const char* name;
        // Length in quarter notes: dotted values are 1.5 times the plain one and triplets two
        // thirds of it, so 1/2D is 2 * 1.5 = 3 and 1/64T is 1/16 * 2/3 = 1/24. After 1/1, each
        // length takes three entries, dotted, plain and triplet, which makes 1 + 6 * 3 = 19.
        float quarters;
    } cases[] = { { 0, "1/1", 4.0f },       { 1, "1/2D", 3.0f },        { 3, "1/2T", 4.0f / 3.0f },
                  { 5, "1/4", 1.0f },       { 9, "1/8T", 1.0f / 3.0f }, { 10, "1/16D", 0.375f },
                  { 13, "1/32D", 0.1875f }, { 16, "1/64D", 0.09375f },  { 18, "1/64T", 1.0f / 24.0f } };

    // Called before the first lookup so that the table is filled.
    TempoSyncer::initTempoData();

    for (const auto& c : cases)
    {
        EXPECT_EQ (juce::String (c.name), TempoSyncer::getTempoName (c.index));
        EXPECT_EQ (c.index, TempoSyncer::getTempoIndex (c.name));
        EXPECT_FLOAT_EQ (c.quarters, TempoSyncer::getTempoFactor (c.index));
    }

    EXPECT_EQ (19, TempoSyncer::getTempoNames().size());
    EXPECT_EQ (juce::String ("1/2"), TempoSyncer::getTempoNames()[2]);

    // The factor of an invalid index is one quarter, so timing code still gets a usable length.
    for (int invalid : { -1, 19, 1000 })
    {
        EXPECT_EQ (juce::String ("Invalid"), TempoSyncer::getTempoName (invalid));
        EXPECT_EQ (1.0f, TempoSyncer::getTempoFactor (invalid));
    }

    // Unknown names give 5, the index of 1/4, so a caller cannot tell a miss from a real quarter.
    for (const char* name : { "", "1/3", "1/4 ", "Invalid" })
        EXPECT_EQ (5, TempoSyncer::getTempoIndex (name)) << name;
}

TEST (TempoSyncer, ConvertsToTimeSamplesAndHertz)
{
    const struct
    {
        double bpm;
        int index;
        // 60000 / bpm times the factor: a whole note at 60 BPM is 1000 * 4 = 4000 ms, which is
        // 192000 samples at 48 kHz and 0.25 Hz.
        float ms;
        double samples48k;
        float hz;
    } cases[] = {
        { 120.0, 5, 500.0f, 24000.0, 2.0f },   { 0.0, 5, 500.0f, 24000.0, 2.0f }, // 0 counts as 120
        { 60.0, 0, 4000.0f, 192000.0, 0.25f }, { 120.0, 8, 250.0f, 12000.0, 4.0f },
        { 120.0, 42, 500.0f, 24000.0, 2.0f }, // invalid index: one quarter
        { 90.0, 4, 1000.0f, 48000.0, 1.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.ms, TempoSyncer::getTempoInMilliSeconds (c.bpm, c.index)) << c.bpm << " " << c.index;
        EXPECT_DOUBLE_EQ (c.samples48k, TempoSyncer::getTempoInSamples (c.bpm, 48000.0, c.index));
        EXPECT_FLOAT_EQ (c.hz, TempoSyncer::getTempoInHertz (c.bpm, c.index));
    }

    // The float argument selects the overload that takes a length in quarters, not a table index:
    // 1.5 * 24000 = 36000.
    EXPECT_DOUBLE_EQ (36000.0, TempoSyncer::getTempoInSamples (120.0, 48000.0, 1.5f));
}

TEST (TempoSyncer, AQuarterInSamplesNeverDividesByAMissingTempo)
{
    const struct
    {
        // Zero, negative and NaN tempos count as 120. NaN needs its own care, since a bpm <= 0
        // test is false for it.
        double bpm;
        double samples;
    } cases[] = {
        { 120.0, 24000.0 },
        { 90.0, 32000.0 },
        { 0.0, 24000.0 },
        { -60.0, 24000.0 },
        { std::numeric_limits<double>::quiet_NaN(), 24000.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.samples, TempoSyncer::getSamplesPerQuarter (c.bpm, 48000.0)) << c.bpm;
}

TEST (TempoSyncer, FindsTheClosestNoteValueForATime)
{
    const struct
    {
        // At 120 BPM the table spans about 20.8 ms (1/64T) to 2000 ms (1/1), so 1 ms and 5000 ms
        // land on its two ends, and 750 ms is exactly the dotted quarter.
        double bpm, ms;
        int index;
    } cases[] = {
        { 120.0, 500.0, 5 }, { 120.0, 750.0, 4 },  { 120.0, 2000.0, 0 },
        { 120.0, 1.0, 18 },  { 120.0, 5000.0, 0 }, { 120.0, 1.0e9, 5 }, // nothing within 200 s: the fallback
        { 0.0, 250.0, 8 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.index, TempoSyncer::getTempoIndexForTime (c.bpm, c.ms)) << c.bpm << " " << c.ms;
}

TEST (SemanticVersion, ParsesThreePartVersions)
{
    const struct
    {
        // Exactly three parts are needed. A leading v and trailing letters are ignored, and a part
        // without digits counts as 0 yet stays valid, as in 1.x.3.
        const char* text;
        bool valid;
        int major, minor, patch;
    } cases[] = {
        { "1.2.3", true, 1, 2, 3 },     { "v1.2.3", true, 1, 2, 3 }, { "V10.0.12", true, 10, 0, 12 },
        { "1.2.3beta", true, 1, 2, 3 }, { "1.x.3", true, 1, 0, 3 },  { "1.2", false, 0, 0, 0 },
        { "1.2.3.4", false, 0, 0, 0 },  { "", false, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const SemanticVersion v (c.text);
        EXPECT_EQ (c.valid, v.valid) << c.text;
        EXPECT_EQ (c.major, v.major) << c.text;
        EXPECT_EQ (c.minor, v.minor) << c.text;
        EXPECT_EQ (c.patch, v.patch) << c.text;
    }

    // A failed parse clears only the flag, so the old numbers stay behind in an object that is
    // parsed again.
    SemanticVersion v ("2.3.4");
    v.parse ("9.9");
    EXPECT_FALSE (v.valid);
    EXPECT_EQ (2, v.major) << "an invalid text keeps the numbers";
}

TEST (SemanticVersion, ChecksForUpdates)
{
    const struct
    {
        // Parts compare as numbers, major first: 1.10.0 is newer than 1.9.0, although a text
        // comparison would say otherwise. Equal versions are no update.
        const char* oldText;
        const char* newText;
        bool update;
    } cases[] = { { "1.0.0", "1.0.1", true },  { "1.9.9", "2.0.0", true },   { "1.2.3", "1.2.3", false },
                  { "2.0.0", "1.9.9", false }, { "1.10.0", "1.9.0", false }, { "v1.0.0", "1.1.0", true } };

    for (const auto& c : cases)
        EXPECT_EQ (c.update, SemanticVersionChecker (c.oldText, c.newText).isUpdate())
            << c.oldText << " -> " << c.newText;
}
