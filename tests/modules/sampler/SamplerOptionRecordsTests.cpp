/*
 * Checks how two option records move between JSON and memory, and for the timestretch record also
 * through a ValueTree. The table tests first fill a record with values unlike its defaults and
 * then call fromJSON, so a key that is missing from the JSON must reset its member and not just
 * leave it alone. The other tests write records with toJSON or exportAsValueTree and read them
 * back. The two records differ on an unknown mode name: the release record keeps the mode it has,
 * the timestretch record goes to -1.
 */
#include "modules/sampler/TimestretchOptions.h"
#include "streaming/sampler/StreamingSamplerSound.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{
using RSO = StreamingHelpers::ReleaseStartOptions;
using TSO = ModulatorSampler::TimestretchOptions;

// One JSON text and the whole record expected after reading it. All five members are listed, so a
// row about one key also checks that the others fall back to their defaults.
struct ReleaseStartCase
{
    const char* json;
    int fadeTime;
    float gamma;
    bool ascending;
    RSO::GainMatchingMode mode;
    float smoothing;
};

TEST (ReleaseStartOptions, ReadsEveryMemberWithDefaultsAndClamps)
{
    const auto offset = RSO::GainMatchingMode::Offset;
    const auto none = RSO::GainMatchingMode::None;
    // Values out of range are clamped on reading: 100000 becomes 44100, -5 becomes 0, a gamma of 3
    // becomes 2 and -1 becomes 0. "undefined" is an accepted mode name with the value 3. The bare
    // number 17 has no members and reads like an empty object.
    const ReleaseStartCase cases[]{
        { "{}", 4096, 1.0f, true, none, 0.96f },
        { R"({"ReleaseFadeTime": 100000})", 44100, 1.0f, true, none, 0.96f },
        { R"({"ReleaseFadeTime": -5})", 0, 1.0f, true, none, 0.96f },
        { R"({"FadeGamma": 3})", 4096, 2.0f, true, none, 0.96f },
        { R"({"FadeGamma": -1})", 4096, 0.0f, true, none, 0.96f },
        { R"({"UseAscendingZeroCrossing": false, "PeakSmoothing": 0.5})", 4096, 1.0f, false, none, 0.5f },
        { R"({"GainMatchingMode": "Offset"})", 4096, 1.0f, true, offset, 0.96f },
        { R"({"GainMatchingMode": "undefined"})", 4096, 1.0f, true, static_cast<RSO::GainMatchingMode> (3), 0.96f },
        { "17", 4096, 1.0f, true, none, 0.96f },
    };

    for (const auto& c : cases)
    {
        RSO o;
        // These start values all differ from the defaults in the "{}" row, for example 12 against
        // 4096, so a member that fromJSON skipped would show up.
        o.releaseFadeTime = 12;
        o.fadeGamma = 0.3f;
        o.useAscendingZeroCrossing = false;
        o.gainMatchingMode = RSO::GainMatchingMode::Volume;
        o.peakSmoothing = 0.1f;
        o.fromJSON (juce::JSON::parse (c.json));

        EXPECT_EQ (o.releaseFadeTime, c.fadeTime) << c.json;
        EXPECT_FLOAT_EQ (o.fadeGamma, c.gamma) << c.json;
        EXPECT_EQ (o.useAscendingZeroCrossing, c.ascending) << c.json;
        EXPECT_EQ (o.gainMatchingMode, c.mode) << c.json;
        EXPECT_FLOAT_EQ (o.peakSmoothing, c.smoothing) << c.json;
    }
}

TEST (ReleaseStartOptions, AModeNameThatIsNoneOfTheNamesKeepsTheMode)
{
    RSO o;
    o.fromJSON (juce::JSON::parse (R"({"GainMatchingMode": "Offset"})"));
    // The key is present but its name is unknown, so the Offset of the first read stays. A missing
    // key would set None instead, as the table above shows.
    o.fromJSON (juce::JSON::parse (R"({"GainMatchingMode": "Loudness"})"));
    EXPECT_EQ (o.gainMatchingMode, RSO::GainMatchingMode::Offset);
}

TEST (ReleaseStartOptions, WritesTheGammaWithinItsRangeAndTheModeByName)
{
    // A new record has useAscendingZeroCrossing off, which is why false is written below although
    // the test never sets it; reading "{}" gives true.
    RSO o;
    o.releaseFadeTime = 2000;
    o.fadeGamma = 0.05f;
    o.gainMatchingMode = RSO::GainMatchingMode::Volume;

    auto json = o.toJSON();
    // Both sides are compared as text, so the order of the keys counts too. The gamma of 0.05 is
    // raised to 0.125, and the long PeakSmoothing number is the float 0.96f widened to a double.
    EXPECT_EQ (juce::JSON::toString (json, true),
               juce::JSON::toString (juce::JSON::parse (R"({"ReleaseFadeTime": 2000, "FadeGamma": 0.125,
                   "UseAscendingZeroCrossing": false, "GainMatchingMode": "Volume",
                   "PeakSmoothing": 0.9599999785423279})"),
                                     true));

    o.fadeGamma = 9.0f;
    // 7 matches no mode name and is written as an empty string. The gamma of 9 is cut to 4, so the
    // written range, 0.125 to 4, is not the 0 to 2 used for reading.
    o.gainMatchingMode = static_cast<RSO::GainMatchingMode> (7);
    json = o.toJSON();
    EXPECT_DOUBLE_EQ (static_cast<double> (json["FadeGamma"]), 4.0);
    EXPECT_EQ (json["GainMatchingMode"].toString(), "");

    RSO back;
    // 1.5 lies inside both the written and the read range, so it must come back unchanged.
    o.fadeGamma = 1.5f;
    o.gainMatchingMode = RSO::GainMatchingMode::Offset;
    back.fromJSON (o.toJSON());
    EXPECT_EQ (back.releaseFadeTime, 2000);
    EXPECT_FLOAT_EQ (back.fadeGamma, 1.5f);
    EXPECT_EQ (back.gainMatchingMode, RSO::GainMatchingMode::Offset);
}

struct TimestretchCase
{
    const char* json;
    int mode;
    double tonality;
    bool skipLatency;
    double quarters;
    const char* engine;
};

TEST (TimestretchOptions, ReadsEveryMemberWithDefaults)
{
    // Tonality is held within 0 and 1, so 1.5 gives 1 and -2 gives 0, while NumQuarters is not
    // clamped and keeps its -8. A missing Mode gives 0, but an unknown one gives -1. An array has
    // no named members and reads like "{}".
    const TimestretchCase cases[]{
        { "{}", 0, 0.0, false, 0.0, "" },
        { R"({"Tonality": 1.5})", 0, 1.0, false, 0.0, "" },
        { R"({"Tonality": -2, "NumQuarters": -8})", 0, 0.0, false, -8.0, "" },
        { R"({"Mode": "TempoSynced", "SkipLatency": true, "NumQuarters": 16, "PreferredEngine": "fast"})", 3, 0.0, true,
          16.0, "fast" },
        { R"({"Mode": "Sometimes", "Tonality": 0.25})", -1, 0.25, false, 0.0, "" },
        { "[1, 2]", 0, 0.0, false, 0.0, "" },
    };

    for (const auto& c : cases)
    {
        TSO o;
        o.mode = 2;
        o.tonality = 0.5;
        o.skipLatency = true;
        o.numQuarters = 4.0;
        o.preferredEngine = "old";
        o.fromJSON (juce::JSON::parse (c.json));

        EXPECT_EQ (o.mode, c.mode) << c.json;
        EXPECT_DOUBLE_EQ (o.tonality, c.tonality) << c.json;
        EXPECT_EQ (o.skipLatency, c.skipLatency) << c.json;
        EXPECT_DOUBLE_EQ (o.numQuarters, c.quarters) << c.json;
        EXPECT_EQ (o.preferredEngine.toString(), juce::String (c.engine)) << c.json;
        // The engine is an Identifier, and an empty text in the table stands for a null one: the
        // "old" set above must be gone.
        EXPECT_EQ (o.preferredEngine.isNull(), juce::String (c.engine).isEmpty()) << c.json;
    }
}

TEST (TimestretchOptions, AnUnknownModeIsWrittenEmpty)
{
    TSO o;
    o.fromJSON (juce::JSON::parse (R"({"Mode": "Sometimes"})"));
    const auto json = o.toJSON();
    EXPECT_EQ (json["Mode"].toString(), "");
    // A missing property would also give an empty text, so this check proves that Mode is written,
    // as a string.
    EXPECT_TRUE (json["Mode"].isString());
}

TEST (TimestretchOptions, TheStateRoundTripsAndATreeOfAnotherTypeResets)
{
    TSO o;
    o.fromJSON (juce::JSON::parse (
        R"({"Mode": "TimeVariant", "Tonality": 0.75, "SkipLatency": true, "NumQuarters": 2.5, "PreferredEngine": "e"})"));

    const auto state = o.exportAsValueTree();
    EXPECT_EQ (state.getType(), TSO::getStaticId());
    EXPECT_EQ (state.getType().toString(), "TimestretchOptions");
    // The tree stores the mode by name, while the record holds its index: TimeVariant is 2.
    EXPECT_EQ (state["Mode"].toString(), "TimeVariant");
    EXPECT_EQ (state.getNumProperties(), 5);

    TSO restored;
    restored.restoreFromValueTree (state);
    EXPECT_EQ (restored.mode, 2);
    EXPECT_DOUBLE_EQ (restored.tonality, 0.75);
    EXPECT_TRUE (restored.skipLatency);
    EXPECT_DOUBLE_EQ (restored.numQuarters, 2.5);
    EXPECT_EQ (restored.preferredEngine, juce::Identifier ("e"));

    // The type of the tree decides, not its content: the valid Mode in it is ignored and the
    // members restored above all go back to their defaults.
    restored.restoreFromValueTree (juce::ValueTree ("Other").setProperty ("Mode", "TimeVariant", nullptr));
    EXPECT_EQ (restored.mode, 0);
    EXPECT_DOUBLE_EQ (restored.tonality, 0.0);
    EXPECT_FALSE (restored.skipLatency);
    EXPECT_DOUBLE_EQ (restored.numQuarters, 0.0);
    EXPECT_TRUE (restored.preferredEngine.isNull());
}

} // namespace
} // namespace vezu
