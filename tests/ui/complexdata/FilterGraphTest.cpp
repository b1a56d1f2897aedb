// The filter graph: its grid and labels, the bands it counts, its bound filter data object and
// the paths it draws.
#include "support/MessageLoop.h"
#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/complexdata/FilterGraph.h"
#include "ui/css/ComponentSelectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vezu
{
namespace
{
// Feeds coefficient records to the filter graph and reads back the numbers, texts and paths it
// makes of them. The helpers build records from JUCE's filter designs and measure the response
// path. A record reaches the graph either directly, by adding a band and then calling
// setCoefficients with its index, or through a bound FilterDataObject that collects records from
// its filters. Tests that change coefficients on a sized graph call refreshPaths before they read
// the path, whereas the setters for path type, draw type and minimal mode are followed by a direct
// read. The last test compares whole paintings with reference images.
const juce::File filterGraphReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

// Wraps a single JUCE filter design as a one-stage record. The sample rate is not part of the
// record; it is handed over separately in setCoefficients or told to the data object.
FilterDataObject::CoefficientRecord recordOf (const juce::IIRCoefficients& c)
{
    FilterDataObject::CoefficientRecord r;
    r.coefficients = c;
    r.numStages = 1;
    return r;
}

// Takes the gain in dB and converts it, since makePeakFilter expects a linear factor: 6 dB becomes
// about 2.0. The design rate is fixed at 44100 Hz, whatever rate a test later tells the graph.
FilterDataObject::CoefficientRecord peak (double hz, double db, double q = 1.0)
{
    return recordOf (
        juce::IIRCoefficients::makePeakFilter (44100.0, hz, q, juce::Decibels::decibelsToGain ((float) db)));
}

bool pathIsFinite (const juce::Path& p)
{
    const auto b = p.getBounds();
    return std::isfinite (b.getX()) && std::isfinite (b.getY()) && std::isfinite (b.getWidth()) &&
           std::isfinite (b.getHeight());
}

// The highest (smallest y) or lowest point the response reaches inside the graph, leaving out the
// moves that fix the path's bounds.
float responseExtreme (const FilterGraph& g, bool lowest)
{
    // Starts from the opposite edge, so the first point that counts replaces it. If no point
    // counts, the result is that start value: 0 for the lowest, the height for the highest.
    float result = lowest ? 0.0f : (float) g.getHeight();
    for (juce::Path::Iterator it (g.getResponsePath()); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo && it.x1 >= 0.0f && it.x1 < (float) g.getWidth())
            result = lowest ? std::max (result, it.y1) : std::min (result, it.y1);
    return result;
}

juce::Image render (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

// A filter whose answer a test can set: the data object asks getDisplayCoefficients for it, so a
// changed record shows up once the data object collects its coefficients again.
struct TestFilter : public FilterDataObject::Broadcaster
{
    FilterDataObject::CoefficientRecord getDisplayCoefficients() const override { return record; }
    FilterDataObject::CoefficientRecord record;
};
} // namespace

TEST (FilterGraph, StyleSheetsReachItThroughItsClass)
{
    const FilterGraph graph (1);
    const auto classes = simple_css::getClassSelectorsOfComponent (&graph);
    ASSERT_EQ (classes.size(), 1u);
    EXPECT_EQ (classes[0].toString(), ".filtergraph");
}

// The lines lie 6 dB apart and the outermost ones sit 6 dB inside the range. A range of 24 gives
// 18, 12, 6, 0, -6, -12 and -18 dB, which makes 7 lines; 48 gives 15 lines from 42 to -42 dB.
TEST (FilterGraph, TheGainRangeSetsTheTopGridLineTheLineCountAndTheLabels)
{
    struct Case
    {
        double range;
        float top;
        int lines;
        const char* topLabel;
        const char* bottomLabel;
    } cases[] = { { 24.0, 18.0f, 7, "18.0dB", "-18.0dB" },
                  { 48.0, 42.0f, 15, "42.0dB", "-42.0dB" },
                  { 12.0, 6.0f, 3, "6.0dB", "-6.0dB" } };

    for (const auto& c : cases)
    {
        FilterGraph g;
        g.setSize (400, 200);
        g.setGainRange (c.range);
        EXPECT_EQ (g.getGainRange(), c.top) << c.range;
        EXPECT_EQ (g.getNumGridLines(), c.lines) << c.range;
        EXPECT_EQ (g.getTopLabel(), c.topLabel);
        EXPECT_EQ (g.getBottomLabel(), c.bottomLabel);

        // A band at +top dB reaches the first grid line and no further.
        g.addEqBand (2);
        // The low Q makes the peak broad, so a path point near 1000 Hz comes close enough to the
        // full gain for the 0.2 px tolerance.
        g.setCoefficients (0, 44100.0, peak (1000.0, c.top, 0.3));
        g.refreshPaths();
        // The height less 5 px is split into one more part than there are lines, with 2.5 px kept
        // free at the top. For 7 lines that is 195 / 8 + 2.5 = 26.875 px, and the fourth line, 0
        // dB, falls on 100 px, the middle of the graph.
        const auto topLine = (200.0f - 5.0f) / (float) (c.lines + 1) + 2.5f;
        EXPECT_NEAR (responseExtreme (g, false), topLine, 0.2f) << c.range;
    }
}

TEST (FilterGraph, TheGridHasItsHorizontalLinesAndOneVerticalLinePerFrequencyStep)
{
    FilterGraph g;
    g.setSize (400, 200);
    vezu::test::renderComponent (g);

    // Counts the starts of sub-paths, as a grid line is a sub-path of its own. The total expected
    // is 33, and its 7 horizontal lines match the 24 dB case of the test before, although no range
    // is set here.
    int subPaths = 0;
    for (juce::Path::Iterator it (g.getGridPath()); it.next();)
        subPaths += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

    // 7 horizontal lines, 30 .. 90, 100 .. 900, 1000 .. 9000 and 10000 Hz.
    EXPECT_EQ (subPaths, 7 + 7 + 9 + 9 + 1);
}

TEST (FilterGraph, BandsThatAreOffOrNotFiniteCountAsDisabled)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    FilterGraph g;
    g.setSize (300, 100);
    g.addEqBand (2);
    g.addEqBand (2);
    // The sound band gives the graph a known +12 dB at 1000 Hz. If the broken band entered the
    // product, a NaN or infinity would spoil that figure.
    g.setCoefficients (0, 44100.0, peak (1000.0, 12.0));

    for (float bad : { nan, inf })
    {
        auto broken = peak (300.0, 6.0);
        // One bad value among otherwise valid coefficients must be enough to switch the band off.
        broken.coefficients.coefficients[3] = bad;
        g.setCoefficients (1, 44100.0, broken);

        EXPECT_FALSE (g.getBand (1)->isActive());
        EXPECT_NEAR (20.0 * std::log10 (g.getMagnitudeAt (1000.0)), 12.0, 0.01) << "only the sound band counts";
        g.refreshPaths();
        EXPECT_TRUE (pathIsFinite (g.getResponsePath()));
        EXPECT_FALSE (g.getTooltipTextAt (150.0f).containsIgnoreCase ("nan"));
        // Type 1 makes the tooltip show the phase instead of the level, which is a separate
        // calculation and needs its own check. Type 0 is put back for the next round.
        g.setDisplayType (1);
        EXPECT_FALSE (g.getTooltipTextAt (150.0f).containsIgnoreCase ("nan"));
        g.setDisplayType (0);
    }

    // With no band left the flat path is drawn.
    g.setCoefficients (0, 44100.0, FilterDataObject::CoefficientRecord());
    EXPECT_FALSE (g.getBand (0)->isActive());
    g.refreshPaths();
    // On a 300 x 100 graph the flat fill starts at half height and overlaps the left, right and
    // bottom edges by 1 px: x from -1 to 301, y from 50 to 101.
    EXPECT_EQ (g.getResponsePath().getBounds(), juce::Rectangle<float> (-1.0f, 50.0f, 302.0f, 51.0f));
}

TEST (FilterGraph, ShowingOrHidingABandRepaintsTheGraph)
{
    // Counts paint calls and passes them on, so the graph still draws as usual.
    struct CountingGraph : FilterGraph
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            FilterGraph::paint (g);
        }
        int paints = 0;
    } g;

    g.setSize (300, 100);
    g.addEqBand (2);
    g.setCoefficients (0, 44100.0, peak (1000.0, 12.0));
    // Paint calls come through the message loop to a window, so the graph needs a desktop peer of
    // its own and has to be visible.
    g.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    g.setVisible (true);
    // Waits for the first painting, so that it is not mistaken for the repaint that a band change
    // asks for.
    ASSERT_TRUE (test::pumpUntil ([&] { return g.paints > 0; }));

    for (bool shown : { false, true })
    {
        // Reset before the switch: a paint counted afterwards belongs to this change and not to
        // the previous round.
        g.paints = 0;
        g.setBandEnabled (0, shown);
        EXPECT_TRUE (test::pumpUntil ([&] { return g.paints > 0; }, 2000)) << shown;
    }

    g.removeFromDesktop();
}

TEST (FilterGraph, ACustomFunctionGivesTheMagnitudeAndThePhaseOfItsObject)
{
    // Answers the object's first coefficient as magnitude and its second, times pi, as phase.
    const auto response = [] (const void* object, bool magnitude, double) -> double
    {
        // The graph passes the object as an untyped pointer, so the function must know its real
        // type. Both cases hand it a CoefficientRecord.
        const auto* c = static_cast<const FilterDataObject::CoefficientRecord*> (object)->coefficients.coefficients;
        return magnitude ? c[0] : c[1] * juce::MathConstants<double>::pi;
    };

    FilterDataObject::CoefficientRecord other;
    other.coefficients.coefficients[0] = 0.25f;
    other.coefficients.coefficients[1] = -0.25f;

    struct Case
    {
        const void* object;
        // A magnitude of 0.5 reads as -6.0 dB and 0.25 as -12.0 dB; the phase is shown in
        // multiples of pi, so 0.5 times pi reads "0.50". With a null object the values are those
        // of the record itself, which shows that the function then receives the band's own record.
        const char *magnitude, *phase;
    } cases[] = { { nullptr, "Hz, -6.0dB", "Hz, 0.50" }, { &other, "Hz, -12.0dB", "Hz, -0.25" } };

    for (const auto& c : cases)
    {
        FilterDataObject::CoefficientRecord r;
        r.numStages = 1;
        r.coefficients.coefficients[0] = 0.5f;
        r.coefficients.coefficients[1] = 0.5f;
        r.customObject = c.object;
        r.customFunction = response;

        FilterGraph g;
        g.setSize (300, 100);
        g.addEqBand (2);
        g.setCoefficients (0, 44100.0, r);
        EXPECT_TRUE (g.getTooltipTextAt (150.0f).contains (c.magnitude)) << g.getTooltipTextAt (150.0f);
        g.setDisplayType (1);
        EXPECT_TRUE (g.getTooltipTextAt (150.0f).contains (c.phase)) << g.getTooltipTextAt (150.0f);
    }
}

TEST (FilterGraph, EqualCoefficientsAreIgnoredAndOthersTakeTheirSampleRate)
{
    FilterGraph g;
    g.addEqBand (2);
    g.setCoefficients (0, 48000.0, peak (500.0, 3.0));
    EXPECT_EQ (g.getBand (0)->sampleRate, 48000.0);

    // peak() designs at 44100 Hz regardless, so these coefficients equal the ones set before and
    // only the rate differs. The call is dropped as a whole, rate included.
    g.setCoefficients (0, 96000.0, peak (500.0, 3.0));
    EXPECT_EQ (g.getBand (0)->sampleRate, 48000.0) << "the same coefficients leave the band alone";

    // Index 5 lies beyond the single band: the call neither fails nor adds a band.
    g.setCoefficients (5, 96000.0, peak (800.0, 3.0));
    EXPECT_EQ (g.getNumBands(), 1);
}

TEST (FilterGraph, TheDesignedBandsAreFlatOrButterworth)
{
    FilterGraph g;
    g.addEqBand (0);
    g.addEqBand (1);
    g.addEqBand (2);
    g.setSize (200, 100);
    g.refreshPaths();
    // The magnitudes of the bands are multiplied, so a factor of 0 silences the sum. It has no
    // finite level in dB, and the response path stays empty.
    EXPECT_EQ (g.getMagnitudeAt (100.0), 0.0) << "a gain factor of 0: silent until the owner sets the band";
    EXPECT_TRUE (g.getResponsePath().isEmpty());

    FilterGraph lp, hp;
    lp.addFilter (0);
    hp.addFilter (1);
    for (auto* f : { &lp, &hp })
        EXPECT_NEAR (20.0 * std::log10 (f->getMagnitudeAt (100.0)), -3.01, 0.02);
    // A decade past the corner a second-order filter has fallen by 40 dB, to about 0.01. A
    // first-order one would still pass about 0.1 and miss the limit.
    EXPECT_LT (lp.getMagnitudeAt (1000.0), 0.02);
    EXPECT_LT (hp.getMagnitudeAt (10.0), 0.02);
}

TEST (FilterGraph, FollowsABoundFilterDataObjectAndIgnoresOtherData)
{
    FilterDataObject::Ptr data = new FilterDataObject();
    TestFilter a, b;
    a.record = peak (200.0, 6.0);
    b.record = peak (5000.0, -6.0);
    data->addFilter (&a);
    data->refreshCoefficients();

    FilterGraph g;
    g.setComplexDataUIBase (data.get());
    EXPECT_EQ (g.getNumBands(), 1);
    EXPECT_EQ (data->getUpdater().getNumEventListeners(), 2) << "the data object's own listener and the graph";

    // Adding a filter and telling the rate are followed by a synchronous event, so the graph has
    // rebuilt its bands by the time the checks run. Both the new band and the new rate must arrive
    // with it.
    data->addFilter (&b);
    data->setSampleRate (48000.0);
    data->getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 1,
                                             juce::sendNotificationSync, true);
    ASSERT_EQ (g.getNumBands(), 2);
    EXPECT_EQ (g.getBand (1)->sampleRate, 48000.0);
    EXPECT_TRUE (g.getBand (1)->isActive());

    // Not a filter data object: no bands, no listener.
    struct OtherData : public ComplexDataUIBase
    {
        bool fromBase64String (const juce::String&) override { return true; }
        juce::String toBase64String() const override { return {}; }
    };
    juce::ReferenceCountedObjectPtr<OtherData> other = new OtherData();
    g.setComplexDataUIBase (other.get());
    EXPECT_EQ (g.getNumBands(), 0);
    EXPECT_EQ (g.getFilterData(), nullptr);
    // One listener fewer than before: the graph has let go of the old data object, which keeps its
    // own listener.
    EXPECT_EQ (data->getUpdater().getNumEventListeners(), 1);
    EXPECT_EQ (other->getUpdater().getNumEventListeners(), 0);
}

// A graph opened on data whose rate was told before (the network was prepared, then its editor
// opened) draws at that rate at once, not at the default one until the next update.
TEST (FilterGraph, AGraphBoundAfterTheRateWasToldDrawsAtThatRate)
{
    FilterDataObject::Ptr data = new FilterDataObject();
    TestFilter a;
    a.record = peak (500.0, -8.0);
    data->addFilter (&a);
    data->setSampleRate (96000.0);
    data->refreshCoefficients();

    // Both graphs are bound alike, but "told" also gets a display event by hand. Equal paths prove
    // that binding alone already took over the rate.
    FilterGraph bound, told;
    bound.setSize (300, 200);
    told.setSize (300, 200);
    bound.setComplexDataUIBase (data.get());
    told.setComplexDataUIBase (data.get());
    told.onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0);

    ASSERT_EQ (bound.getNumBands(), 1);
    EXPECT_EQ (bound.getBand (0)->sampleRate, 96000.0);
    bound.refreshPaths();
    told.refreshPaths();
    EXPECT_TRUE (bound.getResponsePath() == told.getResponsePath());
    data->removeFilter (&a);
}

TEST (FilterGraph, PathTypeTextsAndFlatPaths)
{
    struct Case
    {
        const char* text;
        const char* readBack;
        // A stroked path runs past both sides by the margin, from -3 to 203, and is a line without
        // height. A filled one ignores the margin and overlaps the edges by 1 px instead. An
        // unknown text falls back to "FillFullWidth".
        juce::Rectangle<float> flat; // on a 200 x 100 graph with margin 3
    } cases[] = { { "StrokeFullWidth", "StrokeFullWidth", { -3.0f, 50.0f, 206.0f, 0.0f } },
                  { "FillMinimal", "FillMinimal", { -1.0f, 50.0f, 202.0f, 51.0f } },
                  { "anything", "FillFullWidth", { -1.0f, 50.0f, 202.0f, 51.0f } },
                  { "StrokeMinimal", "StrokeMinimal", { -3.0f, 50.0f, 206.0f, 0.0f } } };

    for (const auto& c : cases)
    {
        FilterGraph g;
        g.setSize (200, 100);
        g.setPathMargin (3.0f);
        g.setPathTypeText (c.text);
        EXPECT_EQ (g.getPathTypeText(), c.readBack);
        EXPECT_EQ (g.getResponsePath().getBounds(), c.flat) << c.text;
    }

    FilterGraph g;
    g.setSize (200, 100);
    g.setDrawType (FilterGraph::icon);
    // An icon keeps exactly to its bounds: the lower half of the graph, with no overlap at any
    // edge.
    EXPECT_EQ (g.getResponsePath().getBounds(), juce::Rectangle<float> (0.0f, 50.0f, 200.0f, 50.0f));
}

TEST (FilterGraph, AMinimalPathLeavesAGapBelowTheBottomEdge)
{
    FilterGraph g;
    g.setSize (400, 100);
    g.setDrawType (FilterGraph::strokedLine);
    g.addEqBand (2);
    // A notch falls far below the range at its centre, so the curve leaves the graph at the bottom
    // and comes back.
    g.setCoefficients (0, 44100.0, recordOf (juce::IIRCoefficients::makeNotchFilter (44100.0, 1000.0, 0.5)));

    g.setMinimal (true);
    EXPECT_LT (responseExtreme (g, true), 100.0f) << "the notch's points below the edge are left out";
    g.setMinimal (false);
    EXPECT_EQ (responseExtreme (g, true), 100.0f) << "without minimal they are clamped to the edge";
}

TEST (FilterGraph, AZeroOfTheResponseIsLeftOutOfAMinimalPath)
{
    // Flat up to about 880 Hz, silent above: the silent points lie infinitely far below.
    const auto halfSilent = [] (const void*, bool magnitude, double normalisedFrequency) -> double
    { return magnitude && normalisedFrequency > 0.02 ? 0.0 : 1.0; };

    FilterDataObject::CoefficientRecord r;
    r.numStages = 1;
    r.coefficients.coefficients[0] = 1.0f; // all-zero coefficients mark a band that is off
    r.customFunction = halfSilent;

    // The response points on the bottom edge, leaving out the moves that fix the path's bounds.
    auto pointsOnTheBottom = [] (const FilterGraph& g)
    {
        int n = 0;
        for (juce::Path::Iterator it (g.getResponsePath()); it.next();)
            if (it.elementType == juce::Path::Iterator::lineTo && it.x1 >= 0.0f && it.x1 < (float) g.getWidth() &&
                it.y1 == (float) g.getHeight())
                ++n;
        return n;
    };

    FilterGraph g;
    g.setSize (200, 100);
    g.setDrawType (FilterGraph::strokedLine);
    g.addEqBand (2);
    g.setCoefficients (0, 44100.0, r);

    g.setMinimal (true);
    EXPECT_EQ (pointsOnTheBottom (g), 0) << "the zeros of the response are skipped";
    g.setMinimal (false);
    EXPECT_GT (pointsOnTheBottom (g), 0) << "without minimal they lie on the bottom edge";
}

TEST (FilterGraphImages, EqualiserBandsWithGridAndLabels)
{
    FilterGraph g;
    g.setSize (320, 160);
    g.setGainRange (24.0);
    // Covers a boost, a narrow cut and a shelf whose linear factor of 2.0 is about +6 dB. They
    // overlap into one response curve.
    for (auto r : { peak (120.0, 9.0, 0.8), peak (2500.0, -12.0, 2.0),
                    recordOf (juce::IIRCoefficients::makeHighShelf (44100.0, 8000.0, 0.7, 2.0f)) })
    {
        g.addEqBand (2);
        // The index is that of the band just added, so bands and records keep the same order.
        g.setCoefficients (g.getNumBands() - 1, 44100.0, r);
    }
    test::expectMatchesReference (render (g), filterGraphReferenceFolder, "filter-graph-eq-bands");

    // Goes on with the same graph and bands: the second image differs from the first by the look
    // alone.
    g.setUseCustomColours (true);
    g.setShowLines (false);
    g.setPathTypeText ("StrokeFullWidth");
    g.setColour (FilterGraph::bgColour, juce::Colour (0xff203040));
    test::expectMatchesReference (render (g), filterGraphReferenceFolder, "filter-graph-custom-stroke");
}

} // namespace vezu
