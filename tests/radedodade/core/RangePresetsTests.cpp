// The range presets file: created from the built-ins when missing, read as it is otherwise,
// and never overwritten when it cannot be read.

#include "radedodade/core/RangePresets.h"
#include "support/ScopedTemporaryHome.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

struct RangePresetsTest : public ::testing::Test
{
    // Created anew for each test, so the preset file is looked up in a home of its own and no test
    // sees another's file.
    vezu::test::ScopedTemporaryHome home;
};

TEST_F (RangePresetsTest, WithoutAFileTheTenBuiltInsAreUsedAndWritten)
{
    const auto file = RangePresets::getPresetFile();
    EXPECT_EQ (file, home.home.getChildFile (".config/VEZU/RangePresets.xml"));
    // The file has to be missing before RangePresets is constructed, since the constructor is what
    // writes it.
    ASSERT_FALSE (file.exists());

    RangePresets presets;
    EXPECT_TRUE (presets.getLoadResult().wasOk());
    ASSERT_EQ (presets.getNumPresets(), 10);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (presets.getPreset (i).index, i + 1);

    struct Expected
    {
        int position;
        const char* name;
        double skew;
    };

    for (const auto& e : { Expected{ 2, "Decibel Gain", 5.42227 }, Expected{ 5, "Osc Freq", 0.229905 },
                           Expected{ 8, "Freq Ratio Detune Coarse", 0.630930 },
                           Expected{ 9, "Freq Ratio Detune Fine", 0.934240 }, Expected{ 6, "Linear 0-20k Hz", 1.0 } })
    {
        const auto p = presets.getPreset (e.position);
        EXPECT_EQ (p.name, e.name);
        EXPECT_NEAR (p.range.range.skew, e.skew, 1e-5) << e.name;
    }

    // The skew at work: with 0.229905, the middle position lands at 0.5 to the power of 1 /
    // 0.229905, about 0.049 of the span, and that is 1000.
    EXPECT_NEAR (presets.getPreset (5).range.convertFrom0to1 (0.5, false), 1000.0, 1e-6);

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (file.loadFileAsString().contains ("\r"));

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Ranges");
    EXPECT_EQ (xml->getNumChildElements(), 10);

    for (auto* e : xml->getChildIterator())
    {
        EXPECT_EQ (e->getTagName(), "Range");

        for (auto* attribute : { "ID", "MinValue", "MaxValue", "StepSize", "SkewFactor" })
            EXPECT_TRUE (e->hasAttribute (attribute)) << attribute;
    }

    // Inversion is written as swapped limits, 1 down to 0, without a flag. Reading it back has to
    // restore the inverted state.
    auto* inverted = xml->getChildElement (1);
    EXPECT_EQ (inverted->getStringAttribute ("ID"), "Inverted 0-1");
    EXPECT_EQ (inverted->getDoubleAttribute ("MinValue"), 1.0);
    EXPECT_EQ (inverted->getDoubleAttribute ("MaxValue"), 0.0);

    // Reading the written file gives the same list.
    RangePresets again;
    ASSERT_EQ (again.getNumPresets(), 10);
    EXPECT_TRUE (again.getPreset (1).range.inverted);
    EXPECT_TRUE (again.getPreset (5).range.equalsWithError (presets.getPreset (5).range, 1e-9));
}

// Inversion is a start above the end; an "Inverted" property is no part of a preset.
TEST_F (RangePresetsTest, AUserFileIsReadAsItIsWithInversionAsStartAboveEnd)
{
    const auto file = RangePresets::getPresetFile();
    // Three cases in one file: a plain range, a flag that must be ignored, and an element with
    // another tag, no ID and its start above its end. The third is still read: 9 to 3 becomes
    // start 3, inverted, with an empty name.
    const juce::String text = "<Ranges><Range ID=\"Mine\" MinValue=\"2\" MaxValue=\"8\" StepSize=\"1\"/>"
                              "<Range ID=\"Flag\" MinValue=\"0\" MaxValue=\"1\" Inverted=\"1\"/>"
                              "<Other MinValue=\"9\" MaxValue=\"3\"/></Ranges>";
    file.replaceWithText (text);

    RangePresets presets;
    ASSERT_EQ (presets.getNumPresets(), 3);
    EXPECT_EQ (presets.getPreset (0).name, "Mine");
    EXPECT_EQ (presets.getPreset (0).range.range.interval, 1.0);
    EXPECT_FALSE (presets.getPreset (1).range.inverted);
    EXPECT_EQ (presets.getPreset (1).range.range.start, 0.0);
    EXPECT_TRUE (presets.getPreset (2).range.inverted);
    EXPECT_EQ (presets.getPreset (2).range.range.start, 3.0);
    EXPECT_EQ (presets.getPreset (2).name, "");
    EXPECT_EQ (presets.getPreset (2).index, 3);
    // Missing attributes are not filled in on disk; loading leaves the user's text untouched.
    EXPECT_EQ (file.loadFileAsString(), text);

    // One past the end gives an empty preset with the unit range. Its index 0 tells it from real
    // ones, which start at 1.
    const auto outside = presets.getPreset (3);
    EXPECT_EQ (outside.name, "");
    EXPECT_EQ (outside.index, 0);
    EXPECT_EQ (outside.range.range.end, 1.0);
}

TEST_F (RangePresetsTest, AFileThatDoesNotParseIsLeftAloneAndReported)
{
    const auto file = RangePresets::getPresetFile();
    // Cut off inside an element, so it cannot be parsed.
    const juce::String text = "<Ranges><Range ID=\"Mine\" MinValue=\"2\"";
    file.replaceWithText (text);

    RangePresets presets;
    EXPECT_TRUE (presets.getLoadResult().failed());
    EXPECT_TRUE (presets.getLoadResult().getErrorMessage().contains (file.getFullPathName()));
    // The built-ins stand in for the list, but unlike with a missing file they are not written, as
    // that would destroy what the user has.
    EXPECT_EQ (presets.getNumPresets(), 10);
    EXPECT_EQ (file.loadFileAsString(), text);
}

} // namespace
} // namespace radedodade
