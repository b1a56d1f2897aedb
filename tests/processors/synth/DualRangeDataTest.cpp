// The range record of matrix targets: its defaults, the nine presets and the property store
// that the global modulator container keeps them in.

#include "processors/synth/DualRangeData.h"
#include "processors/synth/MatrixTargetProperties.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// Covers what the other tests build on: the default values, how a range works out its identity
// flag, and that assignment keeps the flags.
TEST (DualRangeData, ANewRecordIsThePlainPercentageRangeOnBothSides)
{
    const DualRangeData d;

    EXPECT_TRUE (d.id.isEmpty());
    EXPECT_EQ (d.mode, "NormalizedPercentage");
    EXPECT_FALSE (d.useMidPositionAsZero);

    for (const auto* r : { &d.inputRange, &d.outputRange })
    {
        EXPECT_EQ (r->range.start, 0.0);
        EXPECT_EQ (r->range.end, 1.0);
        EXPECT_FALSE (r->inverted);
        EXPECT_TRUE (r->identity);
    }

    // The identity flag is the range's own: skewed, inverted or moved ranges are no identity.
    EXPECT_FALSE (DualRangeData::Range ({ 0.0, 1.0, 0.0, 0.5 }).identity);
    EXPECT_FALSE (DualRangeData::Range ({ 0.0, 1.0 }, true).identity);
    EXPECT_FALSE (DualRangeData::Range ({ 0.0, 2.0 }).identity);
    // The third number is the step size. A step of 0.25 leaves the range an identity, so only
    // start, end, skew and inversion decide.
    EXPECT_TRUE (DualRangeData::Range ({ 0.0, 1.0, 0.25 }).identity);

    // A copy carries both flags of both ranges.
    DualRangeData custom;
    // The default record has neither an inverted nor a non-identity side, so a flag lost in the
    // assignment would show up on the input range, and one taken from the wrong side on the output
    // range.
    custom.inputRange = DualRangeData::Range ({ 0.0, 1.0 }, true);
    DualRangeData copy;
    copy = custom;
    EXPECT_TRUE (copy.inputRange.inverted);
    EXPECT_FALSE (copy.inputRange.identity);
    EXPECT_TRUE (copy.outputRange.identity);
}

TEST (DualRangeData, PresetsByIndexAndExactName)
{
    struct Case
    {
        // Each row gives what createPreset should return for its own row number, so the rows have
        // to stay in the order of the preset indices. inMiddle is the value at the half-way
        // position and stands in for the skew.
        const char* name;
        double inStart, inEnd, inInterval, inMiddle;
        double outStart, outEnd;
        const char* mode;
        bool midZero;
    };

    // Worked out with the same formula as the range itself, as the exact value is no round number:
    // 0.5 to the power of 1 / 0.29985 is about 0.099, which lands near 2000. The plain FilterFreq
    // range has its middle at 10010.
    const double filterLogMiddle =
        juce::NormalisableRange<double> (20.0, 20000.0, 0.0, 0.2998514912584123).convertFrom0to1 (0.5);

    // A middle away from the mean marks a skewed input: Gain0dB has -6 where a linear range would
    // have -50. In the pitch rows the output is the input divided by 12, so 24 semitones become
    // 2.0.
    const Case cases[] = {
        { "NormalizedPercentage", 0.0, 1.0, 0.0, 0.5, 0.0, 1.0, "NormalizedPercentage", false },
        { "Gain0dB", -100.0, 0.0, 0.0, -6.0, 0.0, 1.0, "Decibel", false },
        { "Gain6dB", -100.0, 6.0, 0.0, 0.0, 0.0, 2.0, "Decibel", false },
        { "Pitch1Octave", -12.0, 12.0, 1.0, 0.0, -1.0, 1.0, "Semitones", true },
        { "Pitch2Octaves", -24.0, 24.0, 1.0, 0.0, -2.0, 2.0, "Semitones", true },
        { "Pitch1Semitone", -1.0, 1.0, 0.01, 0.0, -1.0 / 12.0, 1.0 / 12.0, "Semitones", true },
        { "FilterFreq", 20.0, 20000.0, 0.0, 10010.0, 0.0, 1.0, "Frequency", false },
        { "FilterFreqLog", 20.0, 20000.0, 0.0, filterLogMiddle, 0.0, 1.0, "Frequency", false },
        { "Stereo", -100.0, 100.0, 0.0, 0.0, 0.0, 1.0, "Pan", true },
    };

    ASSERT_EQ (DualRangeData::getPresetNames().size(), (int) DualRangeData::numPresets);

    for (int i = 0; i < (int) DualRangeData::numPresets; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);

        // Name to index is checked here and index to record below, so both directions must agree
        // on the same row.
        EXPECT_EQ (DualRangeData::getPresetIndex (c.name), i);

        const auto d = DualRangeData::createPreset (i);
        EXPECT_EQ (d.id, c.name);
        EXPECT_EQ (d.mode, c.mode);
        EXPECT_EQ (d.useMidPositionAsZero, c.midZero);
        EXPECT_DOUBLE_EQ (d.inputRange.range.start, c.inStart);
        EXPECT_DOUBLE_EQ (d.inputRange.range.end, c.inEnd);
        EXPECT_DOUBLE_EQ (d.inputRange.range.interval, c.inInterval);
        // The skewed middle goes through exponentials and logarithms, so it gets a small
        // tolerance, while the stored limits are compared as doubles.
        EXPECT_NEAR (d.inputRange.range.convertFrom0to1 (0.5), c.inMiddle, 1.0e-9);
        EXPECT_DOUBLE_EQ (d.outputRange.range.start, c.outStart);
        EXPECT_DOUBLE_EQ (d.outputRange.range.end, c.outEnd);
        EXPECT_EQ (d.inputRange.identity, i == DualRangeData::NormalizedPercentage);
    }

    // The logarithmic preset carries its skew on the output side too, which the table can't show
    // because it checks the middle of the input only.
    EXPECT_DOUBLE_EQ (DualRangeData::createPreset (DualRangeData::FilterFreqLog).outputRange.range.skew,
                      0.2998514912584123);

    // Case and spacing count; outside the table a default record.
    for (const auto* name : { "gain6dB", "Gain6dB ", "", "Gain" })
        EXPECT_EQ (DualRangeData::getPresetIndex (name), -1) << name;

    // One below the first index and one past the last of the nine.
    for (const int index : { -1, 9 })
    {
        const auto d = DualRangeData::createPreset (index);
        EXPECT_TRUE (d.id.isEmpty());
        EXPECT_EQ (d.mode, "NormalizedPercentage");
    }
}

// Runs one table of JSON values through fromVar: preset names, objects with some or no keys, and
// values that are neither.
TEST (DualRangeData, FromVarTakesPresetNamesOrReadsAnObjectKeyByKey)
{
    // A stand-in for the network's reader: "min" and "max" only.
    const DualRangeData::RangeReader reader = [] (const juce::var& o)
    {
        // Missing keys read as 0 and 1, so an empty object gives the default range.
        return DualRangeData::Range (
            juce::NormalisableRange<double> ((double) o.getProperty ("min", 0.0), (double) o.getProperty ("max", 1.0)));
    };

    struct Case
    {
        const char* json; // any JSON value
        const char* id;
        const char* mode;
        bool midZero;
        // Only the upper limits are compared; an untouched range shows as 1.0.
        double inputEnd, outputEnd;
    };

    // An unknown name leaves the mode empty, unlike createPreset with a bad index, which keeps
    // "NormalizedPercentage". The output range of 5 has no keys to read, so that side still ends
    // at 1.0 while the input side next to it is taken.
    const Case cases[] = {
        { "\"Gain0dB\"", "Gain0dB", "Decibel", false, 0.0, 1.0 },
        { "\"gain0dB\"", "", "", false, 1.0, 1.0 }, // names match exactly
        { "{}", "", "", false, 1.0, 1.0 },          // a missing mode replaces the default's
        { "{\"mode\": \"\"}", "", "", false, 1.0, 1.0 },
        { "{\"mode\": \"Semitones\", \"UseMidPositionAsZero\": true}", "", "Semitones", true, 1.0, 1.0 },
        { "{\"InputRange\": {\"min\": -12, \"max\": 12}, \"OutputRange\": 5}", "", "", false, 12.0, 1.0 },
        { "[1, 2]", "", "", false, 1.0, 1.0 },
        { "7", "", "", false, 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        const auto d = DualRangeData::fromVar (juce::JSON::fromString (c.json), reader);
        EXPECT_EQ (d.id, c.id) << c.json;
        EXPECT_EQ (d.mode, c.mode) << c.json;
        EXPECT_EQ (d.useMidPositionAsZero, c.midZero) << c.json;
        EXPECT_EQ (d.inputRange.range.end, c.inputEnd) << c.json;
        EXPECT_EQ (d.outputRange.range.end, c.outputEnd) << c.json;
    }

    EXPECT_EQ (DualRangeData::fromVar ("Stereo", nullptr).id, "Stereo") << "a preset needs no reader";
}

TEST (DualRangeData, TreesCarryBothRangesTheModeAndTheMidPositionFlag)
{
    // A stand-in for the network layer's range writer and reader: "min" and "max" only.
    const auto writeRange = [] (juce::ValueTree& t, const DualRangeData::Range& r)
    {
        // Writer and reader have to use the same two names. The reader has no fallback, so a
        // missing one would read as 0.
        t.setProperty ("min", r.range.start, nullptr);
        t.setProperty ("max", r.range.end, nullptr);
    };
    const auto readRange = [] (const juce::ValueTree& t) {
        return DualRangeData::Range ({ (double) t["min"], (double) t["max"] });
    };

    // This preset differs from the defaults in mode and flag, and its two ranges differ from each
    // other (-12 to 12 against -1 to 1), so a lost field or swapped sides would be noticed.
    const auto d = DualRangeData::createPreset (DualRangeData::Pitch1Octave);
    juce::ValueTree input ("InputRange"), output ("OutputRange");
    d.writeToTrees (input, output, writeRange);

    // Each tree holds one of the two shared fields: the mode goes with the input range and the
    // mid-position flag with the output range.
    EXPECT_EQ (input["TextConverter"].toString(), "Semitones");
    EXPECT_FALSE (input.hasProperty ("UseMidPositionAsZero"));
    EXPECT_TRUE ((bool) output["UseMidPositionAsZero"]);
    EXPECT_FALSE (output.hasProperty ("TextConverter"));
    EXPECT_EQ ((double) input["min"], -12.0);
    EXPECT_EQ ((double) output["max"], 1.0);

    const auto back = DualRangeData::readFromTrees (input, output, readRange);
    EXPECT_EQ (back.mode, "Semitones");
    EXPECT_TRUE (back.useMidPositionAsZero);
    EXPECT_EQ (back.inputRange.range.start, -12.0);
    EXPECT_EQ (back.inputRange.range.end, 12.0);
    EXPECT_EQ (back.outputRange.range.start, -1.0);

    // An invalid tree is skipped on both ways: writing leaves the other tree whole, reading
    // keeps that side of the base record.
    juce::ValueTree onlyOutput ("OutputRange");
    d.writeToTrees ({}, onlyOutput, writeRange);
    EXPECT_TRUE ((bool) onlyOutput["UseMidPositionAsZero"]);

    // The base and the output tree disagree on purpose. With no input tree, the mode and the 20000
    // limit come from the base, while the flag comes from the tree, as the base has it false.
    const auto base = DualRangeData::createPreset (DualRangeData::FilterFreq);
    const auto partial = DualRangeData::readFromTrees ({}, output, readRange, base);
    EXPECT_EQ (partial.mode, "Frequency");
    EXPECT_EQ (partial.inputRange.range.end, 20000.0);
    EXPECT_TRUE (partial.useMidPositionAsZero);

    // An input tree without a mode keeps the base's.
    juce::ValueTree bareInput ("InputRange");
    EXPECT_EQ (DualRangeData::readFromTrees (bareInput, {}, readRange, base).mode, "Frequency");
}

TEST (MatrixTargetProperties, ARecordIsStoredUnderItsKeyAndAnnouncedAtOnce)
{
    // The listener callback gets this object back as its first argument, so the lambda needs no
    // capture to record the keys.
    struct Owner
    {
        std::vector<juce::String> keys;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    };

    MatrixIds::Helpers::Properties properties;
    Owner owner;
    properties.broadcaster.addListener (
        &owner,
        [] (Owner& o, MatrixIds::Helpers::Properties* p, juce::String key)
        {
            // The record must already be stored when the message goes out, so a listener can look
            // it up by the key it receives.
            ASSERT_NE (p->getRangeData (key), nullptr);
            o.keys.push_back (key);
        },
        false);

    properties.setRangeData ("Cutoff", DualRangeData::createPreset (DualRangeData::FilterFreq));
    // Writing to a key again replaces the record but is announced all the same, which makes three
    // messages for two entries.
    properties.setRangeData ("Cutoff", DualRangeData::createPreset (DualRangeData::Stereo));
    properties.setRangeData ("Pan", {});

    // No message loop runs between the calls and this check, so the announcements must have been
    // made inside setRangeData. Registering the listener added no entry of its own.
    EXPECT_EQ (owner.keys, (std::vector<juce::String>{ "Cutoff", "Cutoff", "Pan" }));
    EXPECT_EQ (properties.getNumRangeEntries(), 2);
    EXPECT_EQ (properties.getRangeData ("Cutoff")->id, "Stereo");
    EXPECT_EQ (properties.getRangeData ("Drive"), nullptr);
    EXPECT_TRUE (properties.selectableSources);
}

TEST (MatrixTargetProperties, EveryInitValueKeyGetsAnEntryWhateverItHolds)
{
    MatrixIds::Helpers::Properties properties;
    // Three of the four values are no objects, so they have no fields to read and must come out
    // with the fallback values.
    properties.fromJSON (juce::JSON::fromString (R"({"DefaultInitValues": {"Num": 5, "List": [1, 2], "Text": "x",
                                                     "Cut": {"Intensity": 0.5, "Mode": "Bipolar"}}})"),
                         nullptr);

    struct Case
    {
        const char* key;
        double intensity;
        int mode;
    };

    for (const auto& c :
         { Case{ "Num", 0.0, 4 }, Case{ "List", 0.0, 4 }, Case{ "Text", 0.0, 4 }, Case{ "Cut", 0.5, 2 } })
    {
        const auto* v = properties.getInitValue (c.key);
        ASSERT_NE (v, nullptr) << c.key;
        EXPECT_EQ (v->intensity, c.intensity) << c.key;
        // None of the entries names this field, so it is true by default, even for the one that
        // sets its intensity and mode.
        EXPECT_TRUE (v->isNormalized) << c.key;
        EXPECT_EQ (v->mode, c.mode) << c.key;
    }

    // Only a key that was never listed gives null; a listed key with an unusable value still gives
    // an entry.
    EXPECT_EQ (properties.getInitValue ("Gone"), nullptr);
}

} // namespace
} // namespace vezu::test
