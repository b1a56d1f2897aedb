// Parameter ranges: conversions, the four id sets in trees and objects, defaults and texts.

#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PropertyIds.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

// Makes the kind of object a script would pass. The var takes over the new object and frees it
// with its last reference. Members keep the order they are listed in, which matters to the test
// that picks the id set by the first known member.
juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : members)
        o->setProperty (name, value);

    return juce::var (o);
}

// The counterpart for trees. It sets just the listed properties, so a case can leave some out and
// get their defaults.
juce::ValueTree makeTree (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree t ("Parameter");

    for (const auto& [name, value] : properties)
        t.setProperty (name, value, nullptr);

    return t;
}

// One object with the range and text expected from it; a failing case is named by its first
// member.
struct ObjectCase
{
    const char* what;
    juce::var object;
    double start, end, skew;
    const char* text;
};

TEST (ParameterRangeTest, ScriptObjectsGiveTheirRangeAndText)
{
    // The middle of the text is the value halfway along the control, so it shows the skew: 1000
    // for the first case, but 5 for the second, whose middle of 20 lies outside 0 to 10 and is
    // ignored. Decimals follow the range: none for a whole interval, two for a narrow range,
    // otherwise one.
    const ObjectCase cases[] = {
        { "frequency with a middle", makeObject ({ { "min", 20 }, { "max", 20000 }, { "middlePosition", 1000 } }), 20.0,
          20000.0, 0.229905, "[20.0 - 1000.0 - 20000.0]" },
        { "a middle outside leaves skew 1", makeObject ({ { "min", 0 }, { "max", 10 }, { "middlePosition", 20 } }), 0.0,
          10.0, 1.0, "[0.0 - 5.0 - 10.0]" },
        { "slider ids with a whole interval", makeObject ({ { "Start", -100 }, { "End", 0 }, { "Interval", 1 } }),
          -100.0, 0.0, 1.0, "[-100 - -50 - 0]" },
        { "a narrow range gets two decimals", makeObject ({ { "FullStart", 0.5 }, { "FullEnd", 2 } }), 0.5, 2.0, 1.0,
          "[0.50 - 1.25 - 2.00]" },
        { "Inverted is never read from an object", makeObject ({ { "Start", 0 }, { "End", 1 }, { "Inverted", true } }),
          0.0, 1.0, 1.0, "[0.00 - 0.50 - 1.00]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The id set is found from the members first, as reading with another set would miss them
        // and give defaults.
        const auto r = getRangeFromObject (c.object, detectRangeIdSet (c.object));
        EXPECT_DOUBLE_EQ (r.range.start, c.start);
        EXPECT_DOUBLE_EQ (r.range.end, c.end);
        EXPECT_NEAR (r.range.skew, c.skew, 1e-6);
        EXPECT_FALSE (r.inverted);
        EXPECT_EQ (rangeToString (r), c.text);
    }
}

TEST (ParameterRangeTest, TheMiddlePositionSurvivesAnObjectRoundTripAndIsOnlyWrittenForASkew)
{
    auto object = makeObject ({ { "min", 20 }, { "max", 20000 }, { "middlePosition", 1000 } });
    const auto r = getRangeFromObject (object, RangeIdSet::ScriptObject);

    juce::var written;
    // The var is void on entry and comes back as an object with the range's members.
    writeRangeToObject (written, r, RangeIdSet::ScriptObject);
    // The range stores a skew and no middle, so this value is calculated back from it and compared
    // with a tolerance.
    EXPECT_NEAR ((double) written["middlePosition"], 1000.0, 1e-6);
    EXPECT_FALSE ((bool) written["Inverted"]);

    juce::var linear;
    writeRangeToObject (linear, ParameterRange (0.0, 1.0), RangeIdSet::ScriptObject);
    // A linear range has its middle halfway anyway, so the member is left out.
    EXPECT_FALSE (linear.hasProperty ("middlePosition"));
    EXPECT_TRUE (linear.hasProperty ("min"));
}

TEST (ParameterRangeTest, TreesOfSetZeroStoreAnInvertedRangeAsStartAboveEnd)
{
    // The ends are sorted to 1 and 5 while reading and the flag is set instead.
    auto tree = makeTree ({ { "MinValue", 5 }, { "MaxValue", 1 } });
    const auto r = readRangeFromTree (tree);
    EXPECT_EQ (r.range.start, 1.0);
    EXPECT_EQ (r.range.end, 5.0);
    EXPECT_TRUE (r.inverted);
    EXPECT_TRUE (isInvertedRange (tree));

    juce::ValueTree back ("Parameter");
    writeRangeToTree (back, r, nullptr);
    EXPECT_EQ ((double) back["MinValue"], 5.0);
    EXPECT_EQ ((double) back["MaxValue"], 1.0);
    // The swapped ends already carry the inversion in this id set, so no flag is written beside
    // them.
    EXPECT_FALSE (back.hasProperty (PropertyIds::Inverted));

    // The other sets keep the ends as they are and read the flag.
    auto scriptTree = makeTree ({ { "min", 5 }, { "max", 1 } });
    const auto s = readRangeFromTree (scriptTree, RangeIdSet::ScriptObject);
    // No sorting here: 5 and 1 stay as they are, and the range is inverted only once the flag is
    // set.
    EXPECT_EQ (s.range.start, 5.0);
    EXPECT_EQ (s.range.end, 1.0);
    EXPECT_FALSE (s.inverted);
    scriptTree.setProperty ("Inverted", true, nullptr);
    EXPECT_TRUE (readRangeFromTree (scriptTree, RangeIdSet::ScriptObject).inverted);
}

TEST (ParameterRangeTest, TreeValuesAreLimitedAndMissingOnesDefault)
{
    const auto empty = readRangeFromTree (juce::ValueTree ("Parameter"));
    EXPECT_EQ (empty.range.start, 0.0);
    EXPECT_EQ (empty.range.end, 1.0);
    EXPECT_EQ (empty.range.interval, 0.0);
    EXPECT_EQ (empty.range.skew, 1.0);
    EXPECT_TRUE (empty.identity);

    // The minimum of 1 meets the default maximum of 1. The end is moved up by 0.01, since a range
    // without length would divide by zero when normalised.
    const auto equalEnds = readRangeFromTree (makeTree ({ { "MinValue", 1 } }));
    EXPECT_DOUBLE_EQ (equalEnds.range.end, 1.01);

    // On the default range of 0 to 1 a step of 10 comes down to 1, and the skew is held between
    // 0.001 and 100.
    const auto limited = readRangeFromTree (makeTree ({ { "StepSize", 10 }, { "SkewFactor", 1000 } }));
    EXPECT_EQ (limited.range.interval, 1.0);
    EXPECT_EQ (limited.range.skew, 100.0);

    const auto low = readRangeFromTree (makeTree ({ { "StepSize", -1 }, { "SkewFactor", 0 } }));
    EXPECT_EQ (low.range.interval, 0.0);
    EXPECT_EQ (low.range.skew, 0.001);
}

TEST (ParameterRangeTest, ConversionsSnapTowardZeroOnlyWithoutSkewAndHonourInversion)
{
    ParameterRange db (-100.0, 0.0, 0.1);
    // The value itself is cut to a step, not its distance from the start: -12.34 / 0.1 = -123.4
    // becomes -123 and so -12.3. Counting steps up from -100 and rounding down would give -12.4.
    EXPECT_NEAR (db.convertTo0to1 (-12.34, false), (-12.3 + 100.0) / 100.0, 1e-9);
    EXPECT_NEAR (db.convertFrom0to1 (0.8766, false), -12.3, 1e-9);

    // A value that lies on a step keeps it, although the step has no exact binary form.
    struct OnStep
    {
        double start, end, interval, normalised, expected;
    };
    // The first four land on a step and must not drop to the one below when the division comes out
    // slightly short. The last gives 0.4999 * 12 = 5.9988, clearly between two steps, and does
    // have to drop to 5.9.
    for (const auto& c : { OnStep{ 0.0, 12.0, 0.1, 0.5, 6.0 }, OnStep{ -36.0, 0.0, 0.1, 0.5, -18.0 },
                           OnStep{ 0.0, 1.0, 0.01, 0.5, 0.5 }, OnStep{ 0.0, 36.0, 0.1, 0.5, 18.0 },
                           OnStep{ 0.0, 12.0, 0.1, 0.4999, 5.9 } })
    {
        const ParameterRange r (c.start, c.end, c.interval);
        EXPECT_NEAR (r.convertFrom0to1 (c.normalised, false), c.expected, 1e-9) << c.end << " " << c.normalised;
        EXPECT_NEAR (r.convertTo0to1 (c.expected, false), (c.expected - c.start) / (c.end - c.start), 1e-9);
    }

    ParameterRange skewed (20.0, 20000.0, 0.0);
    skewed.setSkewForCentre (1000.0);
    EXPECT_NEAR (skewed.convertFrom0to1 (0.5, false), 1000.0, 1e-6);
    EXPECT_NEAR (skewed.convertTo0to1 (1000.0, false), 0.5, 1e-9);
    // The start is met exactly, without the tolerance the curve needs in between.
    EXPECT_EQ (skewed.convertFrom0to1 (0.0, false), 20.0);

    ParameterRange inverted (0.0, 10.0, 0.0, 1.0, true);
    // 2 of 10 is 0.2. With the second argument true the inversion applies and gives 1 - 0.2 = 0.8;
    // with false it is ignored, although the range is inverted.
    EXPECT_DOUBLE_EQ (inverted.convertTo0to1 (2.0, true), 0.8);
    EXPECT_DOUBLE_EQ (inverted.convertTo0to1 (2.0, false), 0.2);
    EXPECT_DOUBLE_EQ (inverted.convertFrom0to1 (0.8, true), 2.0);

    ParameterRange identity;
    identity.updateIdentity();
    EXPECT_EQ (identity.convertFrom0to1 (0.5, true), 0.5);
    // The range is now 0 to 1 without step or skew, so the inversion alone keeps it from being an
    // identity.
    inverted.range.end = 1.0;
    EXPECT_FALSE (inverted.checkIdentity());
}

TEST (ParameterRangeTest, DefaultValuesComeFromEitherSpellingAndAreLimitedToTheRange)
{
    struct Case
    {
        const char* what;
        juce::var object;
        bool found;
        double value;
    };

    // The object's own range limits the value, under either set of names, and 0 to 1 applies where
    // none is given. Infinite and denormal values become 0 but still count as found, while a
    // missing member or a var that is no object does not.
    const Case cases[] = {
        { "limited to the end", makeObject ({ { "defaultValue", 5 }, { "min", 0 }, { "max", 1 } }), true, 1.0 },
        { "limited to the start", makeObject ({ { "DefaultValue", -3 }, { "MinValue", 0 }, { "MaxValue", 4 } }), true,
          0.0 },
        { "upper spelling first", makeObject ({ { "defaultValue", 0.2 }, { "DefaultValue", 0.7 } }), true, 0.7 },
        { "not finite", makeObject ({ { "DefaultValue", std::numeric_limits<double>::infinity() } }), true, 0.0 },
        { "denormal", makeObject ({ { "DefaultValue", std::numeric_limits<double>::denorm_min() } }), true, 0.0 },
        { "missing", makeObject ({ { "min", 0 } }), false, 0.0 },
        { "no object", juce::var (3), false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto d = getDefaultValueFromObject (c.object);
        EXPECT_EQ (d.found, c.found);
        EXPECT_EQ (d.value, c.value);
    }
}

TEST (ParameterRangeTest, TheIdSetIsTheOneOfTheFirstKnownMember)
{
    // "other" belongs to no set and is skipped. "Interval" comes before "min", so the slider set
    // is chosen although both are present.
    EXPECT_EQ (detectRangeIdSet (makeObject ({ { "other", 1 }, { "Interval", 1 }, { "min", 0 } })),
               RangeIdSet::ScriptSlider);
    EXPECT_EQ (detectRangeIdSet (makeObject ({ { "FullEnd", 1 } })), RangeIdSet::FullRange);
    // Without any known member the fallback is the set that trees use by default.
    EXPECT_EQ (detectRangeIdSet (makeObject ({ { "other", 1 } })), RangeIdSet::RadedodadeIds);
    // The first argument asks for the value id as well, and it is put at the end.
    EXPECT_EQ (getRangePropertyIds (true, RangeIdSet::ScriptObject).getLast(), PropertyIds::Value);
    // numIdSets is the number of sets and not one of them, so it has no ids.
    EXPECT_TRUE (getRangePropertyIds (false, RangeIdSet::numIdSets).isEmpty());
}

TEST (ParameterRangeTest, EqualityWithAnErrorNeedsTheSameInversion)
{
    const ParameterRange a (20.0, 20000.0, 0.0, 0.3);
    // The ends are off by 0.0005 and the skew by 0.0002, all within 0.001. In the next line the
    // skew is off by 0.002, and in the one after that the inversion differs, which no tolerance
    // covers.
    EXPECT_TRUE (a.equalsWithError ({ 20.0005, 20000.0005, 0.0, 0.3002 }, 0.001));
    EXPECT_FALSE (a.equalsWithError ({ 20.0, 20000.0, 0.0, 0.302 }, 0.001));
    EXPECT_FALSE (a.equalsWithError ({ 20.0, 20000.0, 0.0, 0.3, true }, 0.001));
    EXPECT_TRUE (a == ParameterRange (20.0, 20000.0, 0.0, 0.3));

    juce::ValueTree t ("Parameter");
    writeRangeToTree (t, a, nullptr);
    // "Enabled" is not written by writeRangeToTree, but it is removed with the range, so nothing
    // is left.
    t.setProperty ("Enabled", true, nullptr);
    removeRangeProperties (t, nullptr);
    EXPECT_EQ (t.getNumProperties(), 0);
}

} // namespace
} // namespace radedodade
