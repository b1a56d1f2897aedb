// Tables: the sampled curve of point sets, the text form and the text refused from outside,
// the point operations with their events, and the script value conversions.

#include "runtime/containers/ComplexDataTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vezu
{
namespace
{

using Point = Table::CurvePoint;

juce::String tableFloatsToBase64 (std::initializer_list<float> values)
{
    juce::Array<float> a (values);
    return juce::MemoryBlock (a.begin(), sizeof (float) * static_cast<size_t> (a.size())).toBase64Encoding();
}

juce::Array<Point> pointsOf (std::initializer_list<Point> p)
{
    return juce::Array<Point> (p);
}

struct TableRecorder : public Table::Listener
{
    void tablePointsChanged (int index) override { changes.push_back (index); }
    void tablePositionChanged (float p) override { positions.push_back (p); }

    std::vector<int> changes;
    std::vector<float> positions;
};

// The bent segment from (0, 0) to (1, 1) with the control point (cx, cy), at x.
float quadraticAt (float cx, float cy, float x)
{
    // x(t) = 2t(1 - t) cx + t², solved for t in 0 ... 1.
    const double a = 1.0 - 2.0 * cx, b = 2.0 * cx;
    const double t = std::abs (a) < 1e-9 ? x / b : (-b + std::sqrt (b * b + 4.0 * a * x)) / (2.0 * a);
    return (float) (2.0 * t * (1.0 - t) * cy + t * t);
}

TEST (Table, PointSetsGiveTheirLookupValuesAndText)
{
    const auto x = [] (int i) { return (float) i / 511.0f; };

    struct Case
    {
        const char* name;
        juce::Array<Point> points;
        std::vector<std::pair<int, float>> values;
        juce::String text; // "" for the default line, else the points as stored in order
    };

    const Case cases[] = {
        { "straight",
          pointsOf ({ { 0, 0, 0.5f }, { 1, 1, 0.5f } }),
          { { 0, 0.0f }, { 100, x (100) }, { 256, x (256) }, { 511, 1.0f } },
          "" },
        { "curve 0 rises late",
          pointsOf ({ { 0, 0, 0.5f }, { 1, 1, 0.0f } }),
          { { 0, 0.0f }, { 128, quadraticAt (1, 0, x (128)) }, { 256, quadraticAt (1, 0, x (256)) }, { 511, 1.0f } },
          tableFloatsToBase64 ({ 0, 0, 0.5f, 1, 1, 0 }) },
        { "curve 1 rises early",
          pointsOf ({ { 0, 0, 0.5f }, { 1, 1, 1.0f } }),
          { { 128, quadraticAt (0, 1, x (128)) }, { 256, quadraticAt (0, 1, x (256)) }, { 511, 1.0f } },
          tableFloatsToBase64 ({ 0, 0, 0.5f, 1, 1, 1 }) },
        { "vertical step",
          pointsOf ({ { 0, 0, 0.5f }, { 0.5f, 0, 0.5f }, { 0.5f, 1, 0.5f }, { 1, 1, 0.5f } }),
          { { 100, 0.0f }, { 255, 0.0f }, { 256, 1.0f }, { 511, 1.0f } },
          tableFloatsToBase64 ({ 0, 0, 0.5f, 0.5f, 0, 0.5f, 0.5f, 1, 0.5f, 1, 1, 0.5f }) },
        { "unsorted input is sorted",
          pointsOf ({ { 1, 1, 0.5f }, { 0, 0, 0.5f }, { 0.5f, 0.2f, 0.5f } }),
          { { 128, 0.4f * x (128) }, { 383, 0.2f + 1.6f * (x (383) - 0.5f) } },
          tableFloatsToBase64 ({ 0, 0, 0.5f, 0.5f, 0.2f, 0.5f, 1, 1, 0.5f }) },
        { "y above 1 is kept",
          pointsOf ({ { 0, 0, 0.5f }, { 0.5f, 2.0f, 0.5f }, { 1, 1, 0.5f } }),
          { { 128, 4.0f * x (128) }, { 256, 2.0f - 2.0f * (x (256) - 0.5f) }, { 511, 1.0f } },
          tableFloatsToBase64 ({ 0, 0, 0.5f, 0.5f, 2.0f, 0.5f, 1, 1, 0.5f }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SampleLookupTable t;
        t.setPoints (c.points);
        const float* lookup = t.getLookupReadPointer();

        for (const auto& [index, expected] : c.values)
            EXPECT_NEAR (lookup[index], expected, 2.0e-3f) << index;

        EXPECT_EQ (t.exportPoints(), c.text);

        // The text brings back the same curve.
        SampleLookupTable copy;
        copy.addTablePoint (0.3f, 0.3f);
        ASSERT_TRUE (copy.fromBase64String (t.toBase64String()));

        for (int i = 0; i < SampleLookupTable::lookupSize; ++i)
            ASSERT_EQ (copy.getLookupReadPointer()[i], lookup[i]) << i;
    }

    // Added unclamped, sorted in by the refresh.
    SampleLookupTable t;
    t.addTablePoint (0.5f, 2.0f, 0.5f);
    EXPECT_EQ (t.getPointsCopy()[1].y, 2.0f);
    EXPECT_NEAR (t.getLookupReadPointer()[256], 2.0f - 2.0f * (x (256) - 0.5f), 2.0e-3f);
}

TEST (Table, ANewTableReadsItsLineAndExportsNothing)
{
    SampleLookupTable t;
    const float* lookup = t.getLookupReadPointer();

    EXPECT_EQ (t.getInterpolatedValue (0.5, juce::dontSendNotification), lookup[256]);
    EXPECT_GT (lookup[256], 0.5f);
    EXPECT_NEAR (lookup[256], 256.0f / 511.0f, 1.0e-6f);

    for (double pos : { 0.999, 1.0, 7.0, std::numeric_limits<double>::infinity() })
        EXPECT_EQ (t.getInterpolatedValue (pos, juce::dontSendNotification), lookup[511]) << pos;

    // Below the start (a negative position, NaN) reads the first value.
    for (double pos : { -0.5, -1.0e9, std::nan ("") })
        EXPECT_EQ (t.getInterpolatedValue (pos, juce::dontSendNotification), lookup[0]) << pos;

    EXPECT_EQ (t.exportPoints(), "");
    EXPECT_EQ (t.toBase64String(), "");

    // Only the first point's curve changed: still the default text.
    t.setTablePoint (0, 0.0f, 0.0f, 0.2f);
    EXPECT_EQ (t.exportPoints(), "");

    t.setPoints (pointsOf ({ { 0, 0.1f, 0.5f }, { 1, 0.9f, 0.5f } }));
    const auto text = t.exportPoints();
    EXPECT_TRUE (text.startsWith ("24."));
    EXPECT_EQ (text.length(), 3 + 32);

    // The empty text resets.
    ASSERT_TRUE (t.restorePoints (""));
    EXPECT_EQ (t.getPointsCopy().size(), 2);
    EXPECT_EQ (t.exportPoints(), "");

    // A stored text of the default line reads back as that line.
    ASSERT_TRUE (t.fromBase64String (tableFloatsToBase64 ({ 0, 0, 0.5f, 1, 1, 0.5f })));
    EXPECT_EQ (t.exportPoints(), "");
    EXPECT_EQ (t.getLookupReadPointer()[100], SampleLookupTable().getLookupReadPointer()[100]);
}

TEST (Table, TextFromOutsideNeverPoisonsOrOverrunsTheLookup)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto kept = pointsOf ({ { 0, 0.2f, 0.5f }, { 1, 0.6f, 0.5f } });

    // Refused: the points stay as they were.
    for (const auto& text : { juce::String ("no dot"), tableFloatsToBase64 ({ 0, nan, 0.5f, 1, 1, 0.5f }),
                              tableFloatsToBase64 ({ 0, 0, inf }), juce::String ("-12.AAAA"),
                              juce::String ("2000000000.AAAA"), juce::String ("x1.AAAA") })
    {
        SCOPED_TRACE (text);
        SampleLookupTable t;
        t.setPoints (kept);
        EXPECT_FALSE (t.fromBase64String (text));
        EXPECT_EQ (t.getPointsCopy().size(), 2);
        EXPECT_EQ (t.getPointsCopy()[1].y, 0.6f);
        EXPECT_NEAR (t.getLookupReadPointer()[511], 0.6f, 1.0e-6f);
    }

    // An empty block changes nothing; finite values outside 0 ... 1 stay; a partial point
    // after whole ones is ignored.
    {
        SampleLookupTable t;
        t.setPoints (kept);
        EXPECT_TRUE (t.fromBase64String ("0."));
        EXPECT_EQ (t.getPointsCopy().size(), 2);

        EXPECT_TRUE (t.fromBase64String (tableFloatsToBase64 ({ 0, -0.5f, 0.5f, 1, 3.0f, 0.5f, 0.25f })));
        ASSERT_EQ (t.getPointsCopy().size(), 2);
        EXPECT_EQ (t.getPointsCopy()[0].y, -0.5f);
        EXPECT_EQ (t.getPointsCopy()[1].y, 3.0f);
        EXPECT_NEAR (t.getLookupReadPointer()[511], 3.0f, 1.0e-5f);
    }

    // No points (a text shorter than one point, an empty list): the default line, nothing
    // read outside the list.
    SampleLookupTable t;

    for (int round = 0; round < 2; ++round)
    {
        t.setPoints (kept);

        if (round == 0)
            ASSERT_TRUE (t.fromBase64String (juce::MemoryBlock ("abcdefgh", 8).toBase64Encoding()));
        else
            t.setPoints ({});

        EXPECT_TRUE (t.getPointsCopy().isEmpty());

        for (int i : { 0, 100, 511 })
            EXPECT_NEAR (t.getLookupReadPointer()[i], (float) i / 511.0f, 1.0e-6f) << i;

        juce::Path p;
        t.buildCurvePath (p, true, true);
        EXPECT_EQ (p.getBounds(), juce::Rectangle<float> (0, 0, 1, 1));
        EXPECT_TRUE (t.getPointsAsVar().getArray()->isEmpty());
    }
}

TEST (Table, PointOperationsClampWhereTheyShouldAndSendTheirEvents)
{
    SampleLookupTable t;
    TableRecorder r;
    t.getUpdater().addEventListener (&r);
    using E = ComplexDataUIUpdaterBase::EventType;

    // The first and last point keep their x; y and curve are clamped.
    t.addTablePoint (0.5f, 0.5f, 0.5f);
    EXPECT_EQ (t.getUpdater().getPendingType(), E::ContentChanged);
    EXPECT_EQ ((int) t.getUpdater().getLastValue(), 2);

    t.setTablePoint (0, 0.3f, 1.5f, -1.0f);
    t.setTablePoint (1, 1.2f, 0.25f, 0.8f);
    t.setTablePoint (2, 0.7f, 0.9f, 0.3f);
    t.setTablePoint (3, 0.1f, 0.1f, 0.1f); // outside: nothing changes, the event still goes
    EXPECT_EQ (r.changes, (std::vector<int>{ 0, 1, 2, 3 }));

    auto p = t.getPointsCopy();
    ASSERT_EQ (p.size(), 3);
    EXPECT_EQ (p[0].x, 0.0f);
    EXPECT_EQ (p[0].y, 1.0f);
    EXPECT_EQ (p[0].curve, 0.0f);
    EXPECT_EQ (p[1].x, 1.0f); // a middle point's x is clamped, not kept
    EXPECT_EQ (p[2].x, 1.0f);
    EXPECT_EQ (p[2].y, 0.9f);

    // Inside a delayer edits neither refresh nor post; setPoints still sends at once.
    r.changes.clear();
    const float before = t.getLookupReadPointer()[0];

    {
        Table::ScopedUpdateDelayer d (t);
        t.reset();
        t.restorePoints (tableFloatsToBase64 ({ 0, 0.5f, 0.5f, 1, 0.5f, 0.5f }));
        EXPECT_EQ (t.getLookupReadPointer()[0], before);
        t.setPoints (t.getPointsCopy(), -1, false);
        EXPECT_EQ (r.changes, (std::vector<int>{ -1 }));
        EXPECT_EQ (t.getLookupReadPointer()[0], before);
    }

    EXPECT_EQ (t.getLookupReadPointer()[0], 0.5f);
    EXPECT_EQ (t.getUpdater().getPendingType(), E::ContentChanged);
    EXPECT_EQ ((int) t.getUpdater().getLastValue(), -1);

    // A count takes the first entries only.
    t.setPoints (pointsOf ({ { 0, 0, 0.5f }, { 1, 0.5f, 0.5f }, { 0.5f, 1, 0.5f } }), 2);
    EXPECT_EQ (t.getPointsCopy().size(), 2);

    // The start and end values frame the drawn curve but not the lookup's points.
    t.setStartAndEndValues (0.25f, 0.75f);
    juce::Path path;
    t.buildCurvePath (path, false, true);
    juce::Path::Iterator it (path);
    juce::Point<float> last;

    while (it.next())
        last = { it.x1, it.y1 };

    EXPECT_EQ (last, juce::Point<float> (1.0f, 0.25f));

    // A read with a notification posts the position.
    t.getInterpolatedValue (0.3, juce::sendNotificationSync);
    ASSERT_FALSE (r.positions.empty());
    EXPECT_FLOAT_EQ (r.positions.back(), 0.3f);

    t.getUpdater().removeEventListener (&r);
}

TEST (Table, TextsAndScriptValues)
{
    EXPECT_EQ (Table::getDefaultTextValue (0.125f), "12%");
    EXPECT_EQ (Table::getDefaultTextValue (0.5f), "50%");
    EXPECT_EQ (Table::getDefaultTextValue (0.126f), "13%");

    SampleLookupTable t;
    EXPECT_EQ (t.getXValueText (0.25f), "25%");
    t.setYTextConverter ([] (float v) { return juce::String (v * 10.0f) + " dB"; });
    EXPECT_EQ (t.getYValueText (0.5f), "5 dB");
    t.setXTextConverter ({});
    EXPECT_EQ (t.getXValueText (0.5f), "0.50");

    const auto v = t.getPointsAsVar();
    ASSERT_EQ (v.size(), 2);
    EXPECT_EQ ((double) v[1][1], 1.0);
    EXPECT_EQ ((double) v[0][2], 0.5);

    // Whole points only; no data gives void.
    const auto threeAndAHalf = tableFloatsToBase64 ({ 0, 0.1f, 0.5f, 0.25f });
    ASSERT_EQ (Table::pointsVarFromBase64 (threeAndAHalf).size(), 1);
    EXPECT_FLOAT_EQ ((float) (double) Table::pointsVarFromBase64 (threeAndAHalf)[0][1], 0.1f);
    EXPECT_TRUE (Table::pointsVarFromBase64 (tableFloatsToBase64 ({ 1, 2 })).isArray());
    EXPECT_EQ (Table::pointsVarFromBase64 (tableFloatsToBase64 ({ 1, 2 })).size(), 0);
    EXPECT_TRUE (Table::pointsVarFromBase64 ("0.").isVoid());
    EXPECT_TRUE (Table::pointsVarFromBase64 ("-5.AAAA").isVoid());

    // Non-array entries are skipped, missing elements are 0, nothing is clamped.
    juce::Array<juce::var> list;
    list.add (juce::Array<juce::var>{ 0.0, 2.0 });
    list.add ("not a point");
    list.add (juce::Array<juce::var>{ 1.0, 1.0, 0.5 });
    EXPECT_EQ (Table::base64FromPointsVar (list), tableFloatsToBase64 ({ 0, 2, 0, 1, 1, 0.5f }));
    EXPECT_EQ (Table::base64FromPointsVar (juce::var()), "0.");
    EXPECT_EQ (Table::base64FromPointsVar (Table::pointsVarFromBase64 (threeAndAHalf)),
               tableFloatsToBase64 ({ 0, 0.1f, 0.5f }));
}

} // namespace
} // namespace vezu
