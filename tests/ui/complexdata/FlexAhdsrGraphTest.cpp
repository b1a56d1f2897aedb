// The flexible AHDSR graph on the flexible envelope module: its areas and curve handles from the
// ten values of the display buffer, what a drag sends back to the envelope, buffers it must
// leave alone, the position marker, the parameter text and a reference image.

#include "support/TestPaths.h"
#include "runtime/gui/PathHelpers.h"
#include "modules/modulators/FlexAhdsrEnvelope.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "support/ModuleHostFixtures.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "ui/complexdata/FlexAhdsrGraph.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu
{
namespace
{

using Base = flex_ahdsr_base;
using Graph = FlexAhdsrGraph;

// Runs the graph against a real flexible envelope as a closed loop: attributes set on the envelope
// reach its display buffer, the graph turns the ten values there into areas, paths and handles,
// and a drag on the graph changes an attribute of the envelope. The graph does not take a dragged
// value over by itself, so the tests call show() to bring both sides together again. Hovering
// picks the segment and the drag mode, which is why a simulated drag starts with a mouse move. The
// pixel positions rest on a graph of 400 x 120 with a 10 px border, which leaves 380 x 100 for the
// shape.
const juce::File flexAhdsrGraphReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

// Shared by the tests below, with a fresh host, envelope and graph for each of them. The order of
// the members matters: the envelope is built on the host, and the graph, declared last, is
// destroyed first, while the envelope whose buffer it shows still exists.
class FlexAhdsrGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rb = env.getDisplayBuffer (0);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use rb
        // without checking it.
        ASSERT_NE (rb, nullptr);
        graph.setSize (400, 120);
        graph.setComplexDataUIBase (rb);
    }

    /** Attribute values by envelope parameter index; the graph then reads the buffer again. */
    void show (std::initializer_list<std::pair<int, float>> values)
    {
        // The indices of flex_ahdsr_base count from the attack, while the envelope has parameters
        // of its own before it; hence the offset.
        for (auto [index, v] : values)
            env.setAttribute (FlexAhdsrEnvelope::Attack + index, v, juce::dontSendNotification);

        // The attributes are set without notification, so the buffer is told by hand that its
        // content changed. Only then does refresh() find the new values.
        rb->onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::ContentChanged, -1);
        graph.refresh();
    }

    float attribute (int index) const { return env.getAttribute (FlexAhdsrEnvelope::Attack + index); }

    /** Hovers, presses and drags by (dx, dy) in one event. */
    void drag (juce::Point<float> from, juce::Point<float> delta)
    {
        graph.mouseMove (test::mouseEventAt (graph, from, from, false));
        graph.mouseDown (test::mouseEventAt (graph, from, from, false));
        graph.mouseDrag (test::mouseEventAt (graph, from + delta, from, true));
    }

    test::BareModuleHost mc;
    FlexAhdsrEnvelope env{ mc.host(), "flex", 8, Modulation::GainMode };
    SimpleRingBuffer* rb = nullptr;
    Graph graph;
};

TEST_F (FlexAhdsrGraphTest, TheGraphCarriesAWhiteTextColourOfItsOwn)
{
    // A script look reads the component's colours: the text colour is set, not left to a fallback.
    EXPECT_TRUE (graph.isColourSpecified (Graph::textColourId));
    EXPECT_EQ (graph.findColour (Graph::textColourId), juce::Colours::white);
}

TEST_F (FlexAhdsrGraphTest, TheBufferCarriesTheTenValuesTheGraphReads)
{
    show ({ { Base::Attack, 120.0f },
            { Base::Release, 900.0f },
            { Base::Sustain, 0.25f },
            { Base::AttackLevel, 0.75f },
            { Base::ReleaseCurve, 0.8f } });

    // Fatal, because the reads below rely on the buffer having its ten values.
    ASSERT_EQ (rb->getReadBuffer().getNumSamples(), Base::numDisplayValues);
    EXPECT_FLOAT_EQ (graph.getParameter (Base::Attack), 120.0f);
    EXPECT_FLOAT_EQ (graph.getParameter (Base::Release), 900.0f);
    EXPECT_FLOAT_EQ (graph.getParameter (Base::Sustain), 0.25f);
    EXPECT_FLOAT_EQ (graph.getParameter (Base::AttackLevel), 0.75f);
    EXPECT_NEAR (graph.getParameter (Base::ReleaseCurve), 0.8f, 1.0e-5f);
    EXPECT_FLOAT_EQ (graph.getParameter (Base::Mode), 0.0f);
}

TEST_F (FlexAhdsrGraphTest, AreasFollowTheTimesAndTheSustainTakesWhatIsLeftOfTwoThirds)
{
    const float W = 380.0f, H = 100.0f;
    // The share of the width a time takes: the fifth root spreads short times, and 30000 ms, the
    // longest, takes a quarter. For 1000 ms that is 0.5065 * 0.25 = 0.127, or about 48 px of 380.
    // Four longest times fill the width exactly.
    const auto f = [] (float ms) { return std::pow (ms / 30000.0f, 0.2f) * 0.25f; };

    struct Case
    {
        const char* name;
        float attack, hold, decay, release, attackLevel;
    };

    for (const auto& c : { Case{ "moderate", 1000.0f, 50.0f, 300.0f, 500.0f, 0.5f },
                           Case{ "three long times", 30000.0f, 30000.0f, 30000.0f, 400.0f, 1.0f },
                           Case{ "all zero", 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } })
    {
        show ({ { Base::Attack, c.attack },
                { Base::Hold, c.hold },
                { Base::Decay, c.decay },
                { Base::Release, c.release },
                { Base::AttackLevel, c.attackLevel } });
        ASSERT_TRUE (graph.hasShape()) << c.name;

        const auto attack = graph.getSegmentArea (Graph::AttackSegment);
        EXPECT_NEAR (attack.getX(), 10.0f, 1.0e-3f) << c.name;
        EXPECT_NEAR (attack.getWidth(), f (c.attack) * W, 1.0e-3f) << c.name;
        EXPECT_NEAR (attack.getHeight(), c.attackLevel * H, 1.0e-3f) << c.name;
        // The area stands on the bottom line at y = 110 and grows upwards with the level: 0.5
        // gives a height of 50 and a top at y = 60.
        EXPECT_NEAR (attack.getBottom(), H + 10.0f, 1.0e-3f) << c.name;
        EXPECT_NEAR (graph.getSegmentArea (Graph::DecaySegment).getX(), 10.0f + (f (c.attack) + f (c.hold)) * W,
                     1.0e-3f)
            << c.name;

        // The moderate case adds up to about 0.296 and leaves the sustain 0.364 of the width,
        // about 138 px. Three longest times make 0.75, so nothing is left of the 0.66.
        const float sum = f (c.attack) + f (c.hold) + f (c.decay);
        const auto sustain = graph.getSegmentArea (Graph::SustainSegment);
        const auto release = graph.getSegmentArea (Graph::ReleaseSegment);

        if (sum >= 0.66f)
        {
            EXPECT_TRUE (sustain.isEmpty()) << c.name;
            EXPECT_TRUE (graph.getSegmentPath (Graph::SustainSegment).isEmpty()) << c.name;
            // Without a sustain the release follows the decay directly, past the two-thirds mark:
            // at 10 + 0.75 * 380 = 295 px in the case of three long times.
            EXPECT_NEAR (release.getX(), graph.getSegmentArea (Graph::DecaySegment).getRight(), 1.0e-3f) << c.name;
        }
        else
        {
            EXPECT_NEAR (sustain.getWidth(), (0.66f - sum) * W, 1.0e-3f) << c.name;
            EXPECT_NEAR (release.getX(), 10.0f + 0.66f * W, 1.0e-3f) << c.name;
        }

        EXPECT_NEAR (release.getWidth(), f (c.release) * W, 1.0e-3f) << c.name;

        // Hold and sustain never get a handle; areas narrower than 12 px neither.
        EXPECT_TRUE (graph.getCurvePoint (Graph::HoldSegment).isOrigin()) << c.name;
        EXPECT_TRUE (graph.getCurvePoint (Graph::SustainSegment).isOrigin()) << c.name;
        EXPECT_EQ (graph.getCurvePoint (Graph::AttackSegment).isOrigin(), attack.getWidth() < 12.0f) << c.name;

        const auto fb = graph.getFullPath().getBounds();
        EXPECT_NEAR (fb.getX(), 10.0f, 1.0e-3f) << c.name;
        // The outline reaches the right end of the drawing area even where the release ends
        // earlier.
        EXPECT_NEAR (fb.getRight(), 10.0f + W, 1.0e-3f) << c.name;
    }

    // All times 0: the sustain spans two thirds, no attack or decay handle.
    EXPECT_NEAR (graph.getSegmentArea (Graph::SustainSegment).getWidth(), 0.66f * W, 1.0e-3f);
    EXPECT_TRUE (graph.getCurvePoint (Graph::DecaySegment).isOrigin());
}

TEST_F (FlexAhdsrGraphTest, ACurveOfAHalfIsAStraightLineAndHandlesSitOnTheOutline)
{
    show ({ { Base::Attack, 1000.0f }, { Base::AttackLevel, 1.0f }, { Base::AttackCurve, 0.5f } });

    const auto attack = graph.getSegmentArea (Graph::AttackSegment);
    const auto handle = graph.getCurvePoint (Graph::AttackSegment);
    ASSERT_FALSE (handle.isOrigin());
    // The attack rises along the diagonal of its area, so a straight line passes through the
    // centre: about 34 px across and 60 px down with these values.
    EXPECT_NEAR (handle.x, attack.getCentreX(), 1.0e-3f);
    EXPECT_NEAR (handle.y, attack.getCentreY(), 0.5f); // the middle of the diagonal

    // The outline height on a plain path, and the spot it cannot answer.
    juce::Path p;
    p.startNewSubPath (0.0f, 0.0f);
    p.lineTo (10.0f, 20.0f);
    EXPECT_FLOAT_EQ (PathHelpers::getYAtX (p, 5.0f), 10.0f);
    // The x of the last point already counts as outside the path. The answer is then -1, which a
    // caller has to tell apart from a height.
    EXPECT_FLOAT_EQ (PathHelpers::getYAtX (p, 10.0f), -1.0f);
}

TEST_F (FlexAhdsrGraphTest, DragsSendTheValueToTheEnvelopeWhichSetsItsAttribute)
{
    show ({ { Base::Attack, 1000.0f },
            { Base::AttackLevel, 1.0f },
            { Base::AttackCurve, 0.5f },
            { Base::Hold, 0.0f },
            { Base::Sustain, 0.5f } });

    // Read once and used again in the table below, so it stays right only while the attack is 1000
    // ms, its level 1 and its curve 0.5.
    const auto handle = graph.getCurvePoint (Graph::AttackSegment);
    ASSERT_FALSE (handle.isOrigin());

    // Low in the attack area, away from its handle: the attack time. 100 px on 400 px from
    // 1000 ms: (0.5065 + 0.2)^5 × 30000 ≈ 5280 ms.
    drag ({ 15.0f, 100.0f }, { 100.0f, 0.0f });
    EXPECT_EQ (graph.getHoveredSegment(), Graph::AttackSegment);
    EXPECT_EQ (graph.getDragMode(), Graph::TimeDrag);
    EXPECT_NEAR (attribute (Base::Attack), 5280.0f, 5.0f);
    EXPECT_FLOAT_EQ (graph.getParameter (Base::Attack), 1000.0f); // the graph waits for the buffer

    struct Case
    {
        const char* name;
        juce::Point<float> from, delta;
        int mode, parameter;
        float expected;
    };

    show ({ { Base::Attack, 1000.0f } });

    // The distances are far larger than the graph, so the results show the limits: 0 to 30000 ms
    // for the time, 0 to 1 for level and curve. The level drags start near the attack's upper
    // right corner, at about (58, 10), where the level is grabbed instead of the time.
    for (const auto& c :
         { Case{ "time past the end", { 15.0f, 100.0f }, { 2000.0f, 0.0f }, Graph::TimeDrag, Base::Attack, 30000.0f },
           Case{ "time before 0", { 15.0f, 100.0f }, { -2000.0f, 0.0f }, Graph::TimeDrag, Base::Attack, 0.0f },
           Case{ "level above 1", { 50.0f, 12.0f }, { 0.0f, -500.0f }, Graph::LevelDrag, Base::AttackLevel, 1.0f },
           Case{ "level below 0", { 50.0f, 12.0f }, { 0.0f, 500.0f }, Graph::LevelDrag, Base::AttackLevel, 0.0f },
           // The attack's bend runs the other way: up lowers the curve value.
           Case{ "attack curve", handle, { 0.0f, -60.0f }, Graph::CurveDrag, Base::AttackCurve, 0.0f } })
    {
        // Undoes what the previous case sent to the envelope. An attack left at 30000 or 0 ms
        // would move the areas, and the fixed start points would hit something else.
        show ({ { Base::Attack, 1000.0f }, { Base::AttackLevel, 1.0f }, { Base::AttackCurve, 0.5f } });
        drag (c.from, c.delta);
        EXPECT_EQ (graph.getDragMode(), c.mode) << c.name;
        EXPECT_NEAR (attribute (c.parameter), c.expected, 1.0e-3f) << c.name;
    }

    // The start of the sustain plateau selects its level; a spot outside every area nothing.
    const auto sustain = graph.getHitArea (Graph::SustainSegment);
    // No button is pressed: hovering alone decides the segment and the mode.
    graph.mouseMove (test::mouseEventAt (graph, sustain.getCentre(), sustain.getCentre(), false));
    EXPECT_EQ (graph.getHoveredSegment(), Graph::SustainSegment);
    EXPECT_EQ (graph.getDragMode(), Graph::LevelDrag);

    const float before = attribute (Base::Sustain);
    // x = 399 lies in the border to the right of the shape, which ends at 390. The drag runs its
    // full course without a target, so the envelope must keep its values.
    drag ({ 399.0f, 2.0f }, { 0.0f, 50.0f });
    EXPECT_EQ (graph.getHoveredSegment(), Graph::StartSegment);
    EXPECT_EQ (graph.getDragMode(), Graph::NoDrag);
    EXPECT_FLOAT_EQ (attribute (Base::Sustain), before);
}

TEST_F (FlexAhdsrGraphTest, BuffersOfAnotherWriterOrSizeChangeNothingAndSendNothing)
{
    show ({ { Base::Attack, 1000.0f } });
    const auto before = graph.getFullPath().getBounds();

    struct OtherWriter : public SimpleRingBuffer::WriterBase
    {
    };

    // This buffer has the flexible envelope's kind of properties and the right size, so its writer
    // is what rules it out. The second buffer is the reverse case.
    OtherWriter other;
    SimpleRingBuffer::Ptr foreign = new SimpleRingBuffer();
    foreign->setPropertyObject (new Base::Properties (&other));
    foreign->setRingBufferSize (1, Base::numDisplayValues);
    foreign->setCurrentWriter (&other);

    // The flexible envelope writes it, but it holds 512 samples.
    SimpleRingBuffer::Ptr wrongSize = new SimpleRingBuffer();
    wrongSize->setRingBufferSize (1, 512);
    wrongSize->setCurrentWriter (&env.getNode());
    // Makes sure that the size was really accepted; with any other the second case would not test
    // what it is meant to.
    ASSERT_EQ (wrongSize->getNumSamples(), 512);

    for (auto* b : { foreign.get(), wrongSize.get() })
    {
        graph.setComplexDataUIBase (b);
        b->onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::ContentChanged, -1);
        // A new size would normally move the outline, whose right end would go from 390 to 290.
        // Unchanged bounds show that the graph did not calculate a new shape.
        graph.setSize (300, 100);
        graph.refresh();
        EXPECT_EQ (graph.getFullPath().getBounds(), before);

        // The same drag changes the attack time in the test above, where the graph is bound to the
        // envelope's own buffer.
        drag ({ 15.0f, 100.0f }, { 100.0f, 0.0f });
        EXPECT_FLOAT_EQ (attribute (Base::Attack), 1000.0f);
        // Back to the size that the kept outline belongs to, so that the next round starts from
        // the same state.
        graph.setSize (400, 120);
    }

    // A graph of 20 px or less keeps its shape too.
    graph.setComplexDataUIBase (rb);
    // At 20 px the two borders of 10 px use up the whole width, and no area is left for a shape.
    graph.setSize (20, 120);
    EXPECT_EQ (graph.getFullPath().getBounds(), before);
}

TEST_F (FlexAhdsrGraphTest, ThePositionMarkerAndTheParameterText)
{
    show ({ { Base::Attack, 1000.0f }, { Base::Release, 2000.0f } });

    auto position = [this] (double v)
    {
        // The whole part of the value names the segment and the fraction is the way through it:
        // 5.25 is a quarter into the release, 4.5 lies in the sustain.
        graph.onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPositionChanged, v);
        return graph.getPositionPoint();
    };

    const auto release = graph.getSegmentArea (Graph::ReleaseSegment);
    const auto inRelease = position (5.25);
    ASSERT_TRUE (inRelease.has_value());
    EXPECT_NEAR (inRelease->x, release.getX() + 0.25f * release.getWidth(), 1.0e-3f);
    EXPECT_EQ (graph.getCurrentState(), Graph::ReleaseSegment);

    const auto inSustain = position (4.5);
    ASSERT_TRUE (inSustain.has_value());
    // The sustain has no length in time, so the marker does not follow the fraction; at 4.5 it
    // sits at the end of the plateau, not in its middle.
    EXPECT_FLOAT_EQ (inSustain->x, graph.getSustainEndX());
    EXPECT_FLOAT_EQ (inSustain->y, graph.getSustainY());

    EXPECT_FALSE (position (0.5).has_value()); // the start segment has no area
    EXPECT_FALSE (position (std::nan ("")).has_value());

    // The values not listed are zero. The text functions are static and take their values from
    // this array, so neither the graph nor its buffer plays a part.
    const float values[10] = { 100.0f, 0.0f, 0.0f, 0.5f };
    EXPECT_EQ (Graph::getParameterText (Graph::AttackSegment, Graph::TimeDrag, values),
               "Attack Time: " + ValueToTextConverter::createForMode ("Time").getTextForValue (100.0));
    EXPECT_TRUE (
        Graph::getParameterText (Graph::SustainSegment, Graph::LevelDrag, values).startsWith ("Sustain Level: "));
    // The hold has no curve and the start segment no time, so these pairs give an empty text
    // instead of a wrong name.
    EXPECT_EQ (Graph::getParameterText (Graph::HoldSegment, Graph::CurveDrag, values), "");
    EXPECT_EQ (Graph::getParameterText (Graph::StartSegment, Graph::TimeDrag, values), "");
    EXPECT_EQ (Graph::getParameterIndex (Graph::SustainSegment, Graph::LevelDrag), (int) Base::Sustain);
    EXPECT_EQ (Graph::getParameterIndex (Graph::ReleaseSegment, Graph::CurveDrag), (int) Base::ReleaseCurve);
}

TEST_F (FlexAhdsrGraphTest, MatchesItsReference)
{
    show ({ { Base::Attack, 400.0f },
            { Base::Hold, 50.0f },
            { Base::Decay, 800.0f },
            { Base::Sustain, 0.4f },
            { Base::Release, 3000.0f },
            { Base::AttackCurve, 0.3f },
            { Base::DecayCurve, 0.7f },
            { Base::ReleaseCurve, 0.6f } });
    // Puts the marker 40 % into the release, so that the image covers it along with the shape.
    graph.onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPositionChanged, 5.4);

    // Hovering the decay's handle shows its curve text and the larger dot.
    const auto handle = graph.getCurvePoint (Graph::DecaySegment);
    ASSERT_FALSE (handle.isOrigin());
    graph.mouseMove (test::mouseEventAt (graph, handle, handle, false));
    // Without this check a missed handle would show up merely as a difference in the image, with
    // no hint of the cause.
    ASSERT_EQ (graph.getDragMode(), Graph::CurveDrag);

    auto img = vezu::test::renderComponent (graph, juce::Colour (0xff303030));

    test::expectMatchesReference (img, flexAhdsrGraphReferenceFolder, "flex-ahdsr-graph", 0.002, 24, 1);
}

} // namespace
} // namespace vezu
