// Parameter descriptions: the fixed name field and the conversions to and from trees.

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PropertyIds.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

// Looks at the whole name field instead of stopping at the terminator, so bytes left behind from
// an earlier name are noticed even where getId would already give an empty string.
bool isAllZero (const ParameterInfo& info)
{
    for (auto c : info.name)
        if (c != 0)
            return false;

    return true;
}

// 31 bytes plus the terminator are the most that fit. A longer name is refused as a whole instead
// of being cut, which could split a character.
TEST (ParameterDataTest, NamesAreKeptOnlyWhenTheirUtf8FormFitsWithItsTerminator)
{
    struct Case
    {
        const char* what;
        juce::String name;
        bool kept;
    };

    // The two mixed cases have 20 characters each, but the escaped character takes two bytes: 10 *
    // 2 + 10 = 30 fits, 20 * 2 = 40 does not. An empty name counts as not kept.
    const Case cases[] = {
        { "31 bytes", juce::String::repeatedString ("a", 31), true },
        { "32 bytes", juce::String::repeatedString ("b", 32), false },
        { "empty", {}, false },
        { "20 characters, 30 bytes",
          juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa4"), 10) +
              juce::String::repeatedString ("x", 10),
          true },
        { "20 characters, 40 bytes", juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa4"), 20), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ParameterInfo info;
        info.min = 3.0f;
        // Puts a name in first, so a refused one has to clear the field and not merely leave it
        // unwritten.
        info.setId ("previous");
        EXPECT_EQ (info.setId (c.name), c.kept);
        EXPECT_EQ (isAllZero (info), !c.kept);
        EXPECT_EQ (info.getId(), c.kept ? c.name : juce::String());
        // Setting the name must leave the neighbouring fields alone, also when it is refused.
        EXPECT_EQ (info.min, 3.0f);
    }

    const ParameterData tooLong (juce::String::repeatedString ("c", 40));
    // The constructor marks the parameter as used even when its name was refused and is empty.
    EXPECT_TRUE (tooLong.info.used);
    EXPECT_TRUE (isAllZero (tooLong.info));
}

TEST (ParameterDataTest, ADefaultDescriptionMakesTheDefaultTree)
{
    const auto t = ParameterData().createParameterTree();
    EXPECT_EQ (t.getType(), PropertyIds::Parameter);
    EXPECT_EQ ((double) t["MinValue"], 0.0);
    EXPECT_EQ ((double) t["MaxValue"], 1.0);
    EXPECT_EQ ((double) t["StepSize"], 0.0);
    EXPECT_EQ ((double) t["SkewFactor"], 1.0);
    EXPECT_EQ (t["ID"].toString(), "");
    EXPECT_EQ (t["TextToValueConverter"].toString(), "Undefined");
    EXPECT_EQ ((double) t["Value"], 0.0);
    EXPECT_EQ ((double) t["DefaultValue"], 0.0);
}

TEST (ParameterDataTest, TreesAndDescriptionsConvertBothWays)
{
    // The start above the end means an inverted range: the description holds min 1, max 5 and the
    // flag, while the tree gets MinValue 5 and MaxValue 1.
    ParameterData d ("Freq", ParameterRange (5.0, 1.0));
    d.info.mode = 1;
    d.info.defaultValue = 2.0f;
    auto tree = d.createParameterTree();
    EXPECT_EQ (tree["TextToValueConverter"].toString(), "Frequency");

    juce::ValueTree parameters (PropertyIds::Parameters);
    // An empty parameter goes in front because the index is read from the position in the parent,
    // and 1 can be told from a default of 0.
    parameters.appendChild (juce::ValueTree (PropertyIds::Parameter), nullptr);
    parameters.appendChild (tree, nullptr);
    // Differs from the default of 2 set above, to show which of the two a description takes from
    // the tree.
    tree.setProperty (PropertyIds::Value, 0.1, nullptr);

    const auto back = ParameterData::fromParameterTree (tree);
    EXPECT_EQ (back.info.index, 1);
    EXPECT_EQ (back.info.getId(), "Freq");
    EXPECT_TRUE (back.info.used);
    EXPECT_EQ (back.info.min, 1.0f);
    EXPECT_EQ (back.info.max, 5.0f);
    EXPECT_TRUE (back.info.inverted);
    EXPECT_EQ (back.info.mode, 1);

    // The current value becomes the new default, at float precision.
    const auto again = back.createParameterTree();
    EXPECT_EQ ((double) again["Value"], (double) 0.1f);
    EXPECT_EQ ((double) again["DefaultValue"], (double) 0.1f);
    EXPECT_EQ ((double) again["MinValue"], 5.0);

    // An unknown text falls back to mode 0 and is no error; a parameter without a parent gets the
    // index -1.
    tree.setProperty (PropertyIds::TextToValueConverter, "NoSuchMode", nullptr);
    EXPECT_EQ (ParameterData::fromParameterTree (tree).info.mode, 0);
    EXPECT_EQ (ParameterData::fromParameterTree (juce::ValueTree (PropertyIds::Parameter)).info.index, -1);
}

// The converter texts of a parameter tree map to the eight modes; "Semitones" is none of them, and
// "Undefined" finds the first entry.
TEST (ParameterDataTest, ConverterTextsMapToTheEightModes)
{
    EXPECT_EQ (ParameterData::getValueToTextModeNames(),
               juce::StringArray ({ "Undefined", "Frequency", "Time", "TempoSync", "Pan", "NormalizedPercentage",
                                    "Decibel", "Undefined" }));

    const std::pair<const char*, int> cases[] = {
        { "Decibel", 6 }, { "Semitones", 0 }, { "Undefined", 0 }, { "Time", 2 }
    };

    for (const auto& [text, mode] : cases)
    {
        juce::ValueTree tree (PropertyIds::Parameter);
        tree.setProperty (PropertyIds::TextToValueConverter, text, nullptr);
        EXPECT_EQ (ParameterData::fromParameterTree (tree).info.mode, mode) << text;
    }

    ParameterData last ("Last");
    // Mode 7 writes the same text as mode 0, so reading this tree back would give 0 and not 7.
    last.info.mode = 7;
    EXPECT_EQ (last.createParameterTree()["TextToValueConverter"].toString(), "Undefined");
}

TEST (ParameterDataTest, ValueNamesSetADiscreteRangeAndTheCentreSetsTheSkew)
{
    ParameterData d ("Mode", ParameterRange (2.0, 9.0, 0.5, 3.0, true));
    // A single name makes no range, so the old maximum of 9 stays.
    d.setValueNames ({ "One" });
    EXPECT_EQ (d.info.max, 9.0f);

    // Two names are the values 0 and 1 in steps of 1. The old interval, skew and inversion are
    // replaced as well, since they would bend the mapping from value to name.
    d.setValueNames ({ "One", "Two" });
    EXPECT_EQ (d.info.min, 0.0f);
    EXPECT_EQ (d.info.max, 1.0f);
    EXPECT_EQ (d.info.interval, 1.0f);
    EXPECT_EQ (d.info.skew, 1.0f);
    EXPECT_FALSE (d.info.inverted);

    ParameterData f ("Freq", ParameterRange (20.0, 20000.0));
    f.info.setSkewForCentre (1000.0);
    // The skew that puts 1000 in the middle is log (0.5) / log ((1000 - 20) / (20000 - 20)), about
    // 0.2299.
    EXPECT_NEAR (f.info.skew, 0.229905f, 1e-6f);

    double received = 0.0;
    // The callback is a plain function with an object pointer, so the lambda captures nothing and
    // gets the variable's address, which has to stay valid until clear.
    f.callback.referTo (&received, [] (void* o, double v) { *static_cast<double*> (o) = v; });
    f.callback.call (4.0);
    EXPECT_EQ (received, 4.0);
    f.callback.clear();
    // A cleared callback can still be called and does nothing, so the 4 stays.
    f.callback.call (5.0);
    EXPECT_EQ (received, 4.0);
}

// setRange narrows the range into the plain part and leaves the name, the default and the rest.
TEST (ParameterDataTest, SetRangeNarrowsTheRangeAndKeepsTheNameAndTheDefault)
{
    struct Case
    {
        ParameterRange range;
        float min, max, interval, skew;
        bool inverted;
    };

    const Case cases[] = {
        { ParameterRange (2.0, 9.0, 0.5, 3.0, true), 2.0f, 9.0f, 0.5f, 3.0f, true },
        { ParameterRange (-1.0, 1.0), -1.0f, 1.0f, 0.0f, 1.0f, false },
        { ParameterRange (20.0, 20000.0, 0.1, 0.229905), 20.0f, 20000.0f, 0.1f, (float) 0.229905, false },
    };

    for (const auto& c : cases)
    {
        // Begins with ends, interval and skew that differ from those of each case, so a field
        // setRange forgot would show. The index, default and mode set next are not their initial
        // values, so a reset would show too.
        ParameterData d ("Gain", ParameterRange (0.0, 4.0, 1.0, 2.0, true));
        d.info.index = 3;
        d.info.defaultValue = 0.75f;
        d.info.mode = 2;
        d.info.setRange (c.range);

        EXPECT_EQ (d.info.min, c.min);
        EXPECT_EQ (d.info.max, c.max);
        EXPECT_EQ (d.info.interval, c.interval);
        EXPECT_EQ (d.info.skew, c.skew);
        EXPECT_EQ (d.info.inverted, c.inverted);
        EXPECT_EQ (d.info.defaultValue, 0.75f);
        EXPECT_EQ (d.info.getId(), "Gain");
        EXPECT_TRUE (d.info.used);
        EXPECT_EQ (d.info.index, 3);
        EXPECT_EQ (d.info.mode, 2);

        // The description made from the range holds the same plain range.
        const ParameterData made ("Gain", c.range);
        EXPECT_EQ (made.info.max, c.max);
        EXPECT_EQ (made.info.inverted, c.inverted);
    }
}

} // namespace
} // namespace radedodade
