// The level meter's peaks and drawing, and the AHDSR graph: its paths from the ring buffer's
// nine values, the highlighted segment and ball, bad input, and reference images.

#include "support/TestPaths.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "support/ReferenceImages.h"
#include "ui/complexdata/AhdsrGraph.h"
#include "ui/widgets/VuMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vezu
{
namespace
{

// Feeds the level meter and the AHDSR graph with values and checks the numbers and paths they
// derive before comparing rendered pictures with reference images in this folder. The meter is
// driven directly through setPeak(). The graph reads a ring buffer: the fixture writes nine
// values, announces them and calls refresh(), so the new paths can be read at once. The ball's
// position goes straight to the graph as an event and does not pass through the buffer.
const juce::File referenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

// The black background makes places the component leaves transparent come out as opaque black,
// which the meter's blank check compares with.
juce::Image snapshot (juce::Component& c, juce::Colour background = juce::Colours::black)
{
    return vezu::test::renderComponent (c, background);
}

//==============================================================================
TEST (VuMeter, PeaksFallByThreeDecibelsPerCallAndRiseAtOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        int type;
        bool linear;
        float start;
        // Passed to setPeak() one pair after the other; left and right are the values expected
        // after the last pair.
        std::vector<std::pair<float, float>> peaks;
        float left, right;
    };

    // With decibels a gain of 0.1 is -20 dB, but the value falls only from -6 to -9. A gain of 1.0
    // is 0 dB and is taken at once. Linear mode maps 0 to 1 onto -100 to 0, so 0.5 gives -50 and
    // 0.25 gives -75. The mono types store the left peak unconverted and leave the right value
    // alone.
    const Case cases[] = {
        { "decibels: the floor wins over -20",
          VuMeter::StereoHorizontal,
          false,
          -6.0f,
          { { 0.1f, 0.1f } },
          -9.0f,
          -9.0f },
        { "decibels: full scale at once",
          VuMeter::StereoHorizontal,
          false,
          -6.0f,
          { { 0.1f, 0.1f }, { 1.0f, 1.0f } },
          0.0f,
          0.0f },
        { "linear: half a bar", VuMeter::StereoVertical, true, -100.0f, { { 0.5f, 0.25f } }, -50.0f, -75.0f },
        { "silence and negative peaks only fall",
          VuMeter::StereoHorizontal,
          false,
          -10.0f,
          { { 0.0f, -1.0f } },
          -13.0f,
          -13.0f },
        { "NaN only falls", VuMeter::StereoHorizontal, false, -10.0f, { { nan, nan } }, -13.0f, -13.0f },
        { "mono: negative stored as 0", VuMeter::MonoHorizontal, false, 0.5f, { { -0.5f, 0.3f } }, 0.0f, 0.5f },
        { "mono: the value as it is", VuMeter::MonoVertical, false, 0.0f, { { 0.7f, 0.0f } }, 0.7f, 0.0f },
    };

    for (const auto& c : cases)
    {
        VuMeter m (c.start, c.start, c.type);

        // Has to come before the peaks, because they are converted when they are set.
        if (c.linear)
            m.setLinearMode();

        for (auto [l, r] : c.peaks)
            m.setPeak (l, r);

        EXPECT_NEAR (m.getLeftValue(), c.left, 1.0e-4f) << c.name;
        EXPECT_NEAR (m.getRightValue(), c.right, 1.0e-4f) << c.name;
    }

    VuMeter m (0.3f, 0.3f, VuMeter::MonoHorizontal);
    // The mono types keep a gain from 0 to 1 and the stereo types a level from -100 to 0. A stored
    // 0.3 would read as above full scale after the change, so both values start again at the
    // bottom.
    m.setType (VuMeter::StereoVertical);
    EXPECT_EQ (m.getLeftValue(), -100.0f);
    EXPECT_EQ (m.getRightValue(), -100.0f);
}

TEST (VuMeter, DrawsTheFourTypesAndIsInvisibleUntilItsLedColourIsSet)
{
    struct Case
    {
        const char* name;
        int type;
        int w, h;
        // In the unit of the type: a gain for the mono cases, a level from -100 to 0 for the
        // stereo ones.
        float left, right;
        bool reversed;
    };

    const Case cases[] = {
        { "vu-mono-horizontal", VuMeter::MonoHorizontal, 100, 14, 0.6f, 0.0f, false },
        { "vu-mono-horizontal-reversed", VuMeter::MonoHorizontal, 100, 14, 0.6f, 0.0f, true },
        { "vu-mono-vertical-shadow", VuMeter::MonoVertical, 20, 80, 0.5f, 0.0f, false },
        { "vu-stereo-horizontal", VuMeter::StereoHorizontal, 100, 20, -50.0f, -20.0f, false },
        { "vu-stereo-vertical", VuMeter::StereoVertical, 24, 80, -30.0f, -70.0f, false },
    };

    for (const auto& c : cases)
    {
        VuMeter m (c.left, c.right, c.type);
        m.setSize (c.w, c.h);
        m.setReversed (c.reversed);

        // Until the owner sets a led colour a mono bar is invisible (the stereo segments are
        // drawn opaque, the wide vertical bar has a white shadow).
        const auto blank = snapshot (m);
        // The type is part of the loop condition, so the other types skip the pixel check.
        for (int y = 0; y < c.h && c.type == VuMeter::MonoHorizontal; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ (blank.getPixelAt (x, y), juce::Colours::black) << c.name;

        m.setColour (VuMeter::ledColour, juce::Colour (0xff90bbb8));
        m.setColour (VuMeter::outlineColour, juce::Colour (0xff555555));
        m.setColour (VuMeter::backgroundColour, juce::Colour (0xff202020));
        // The case name also selects the reference image, so renaming a case needs its image
        // renamed too.
        test::expectMatchesReference (snapshot (m), referenceFolder, c.name);
    }
}

//==============================================================================
/** The writer's side: a buffer of one channel of nine values. */
struct NineValues : public SimpleRingBuffer::PropertyObject
{
    using PropertyObject::PropertyObject;

    // Accepts a size only if it is exactly one channel of numValues samples, and refuses any other
    // property. The value is only compared, not corrected to a valid one.
    bool validateInt (const juce::Identifier& id, int& value) const override
    {
        if (id.toString() == "BufferLength")
            return value == AhdsrGraph::numValues;
        if (id.toString() == "NumChannels")
            return value == 1;
        return false;
    }
};

// The buffer is declared before the graph, so the graph is destroyed first, while the buffer it
// was given still exists.
class AhdsrGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the property object must be there to judge the size, and the size
        // must be right before the graph gets the buffer, because a buffer of another size leaves
        // the graph unchanged.
        rb->setPropertyObject (new NineValues());
        rb->setRingBufferSize (1, AhdsrGraph::numValues);
        ASSERT_EQ (rb->getNumSamples(), AhdsrGraph::numValues);
        graph.setSize (200, 100);
        graph.setComplexDataUIBase (rb.get());
    }

    /** attack, attack level, hold, decay, sustain, release, curve (ms and dB). */
    void show (std::initializer_list<float> v)
    {
        // Starts as zeros, so the values after the seven listed ones are 0. The copy does not
        // check the length, so v must not hold more than numValues values.
        float values[AhdsrGraph::numValues] = {};
        std::copy (v.begin(), v.end(), values);
        const float* channels[] = { values };
        rb->write (channels, 1, AhdsrGraph::numValues);
        rb->onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.0);
        graph.refresh();
    }

    // The whole part of the position selects the segment and the fraction the place within it: 2.5
    // is halfway through the decay.
    void moveBall (float position)
    {
        graph.onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPositionChanged, position);
    }

    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    AhdsrGraph graph;
};

TEST_F (AhdsrGraphTest, BuildsTheSegmentsFromTheNineValues)
{
    show ({ 100.0f, -12.0f, 50.0f, 300.0f, 0.0f, 500.0f, 0.5f });

    // The graph is 200 wide with a margin of 3 on both sides, which leaves 194. S, a fifth of that
    // or 38.8, is the widest a segment sized by w can get.
    const float W = 194.0f, S = 0.2f * W;
    // The fifth root gives short times more room: 100 ms of 20000 is 0.005, its fifth root about
    // 0.347, and so the attack is about 13.4 pixels wide.
    const auto w = [S] (float t) { return std::pow (t / 20000.0f, 0.2f) * S; };

    // The peak is the higher of attack level and sustain: with sustain at 0 dB the top edge.
    EXPECT_NEAR (graph.getAttackPath().getBounds().getY(), 3.0f, 1.0e-3f);
    EXPECT_NEAR (graph.getAttackPath().getBounds().getRight(), 3.0f + w (100.0f), 1.0e-3f);
    EXPECT_NEAR (graph.getHoldPath().getBounds().getWidth(), w (50.0f), 1.0e-3f);
    // The release starts at 155.2 whatever the times before it are; the margin is not added here,
    // unlike at the attack.
    EXPECT_NEAR (graph.getReleasePath().getBounds().getX(), 0.8f * W, 1.0e-3f);
    EXPECT_NEAR (graph.getReleasePath().getBounds().getRight(), 0.8f * W + w (500.0f), 1.0e-3f);
    EXPECT_NEAR (graph.getFullPath().getBounds().getBottom(), 97.0f, 1.0e-3f);

    // A decay that would pass the release start ends exactly there.
    show ({ 100.0f, 0.0f, 50.0f, 20000.0f, -20.0f, 500.0f, 0.5f });
    EXPECT_NEAR (graph.getDecayPath().getBounds().getRight(), 0.8f * W, 1.0e-3f);

    // Unchanged values repaint without rebuilding.
    const int rebuilds = graph.getNumRebuilds();
    show ({ 100.0f, 0.0f, 50.0f, 20000.0f, -20.0f, 500.0f, 0.5f });
    // The call above wrote and announced the values again and called refresh(), so an unchanged
    // counter means that the graph compared them with the ones it had.
    EXPECT_EQ (graph.getNumRebuilds(), rebuilds);
}

TEST_F (AhdsrGraphTest, TheBallSitsOnTheOutlineOfTheActiveSegment)
{
    show ({ 100.0f, 0.0f, 50.0f, 300.0f, -12.0f, 500.0f, 0.5f });

    EXPECT_EQ (graph.getActivePath(), nullptr); // no position yet

    moveBall (2.5f);
    // Compares addresses: the active path is one of the graph's own path objects and not a copy.
    ASSERT_EQ (graph.getActivePath(), &graph.getDecayPath());
    const auto decay = graph.getDecayPath().getBounds();
    const auto ball = graph.getBallPoint();
    ASSERT_TRUE (ball.has_value());
    EXPECT_NEAR (ball->x, decay.getCentreX(), 1.0e-3f);
    // The decay falls from 0 to -12 dB, so halfway along the ball must lie strictly between its
    // top and bottom.
    EXPECT_GT (ball->y, decay.getY());
    EXPECT_LT (ball->y, decay.getBottom());
    // y grows downwards, so a point one pixel below the ball lies inside the filled shape exactly
    // when the ball sits on its upper edge.
    EXPECT_TRUE (graph.getFullPath().contains (ball->translated (0.0f, 1.0f)));

    // Positions with 3 and with 5 before the point both select the release, while 4.3 and a
    // negative one select nothing, which also clears the segment chosen before.
    const std::pair<float, const juce::Path*> positions[] = { { 0.2f, &graph.getAttackPath() },
                                                              { 1.5f, &graph.getHoldPath() },
                                                              { 3.1f, &graph.getReleasePath() },
                                                              { 5.9f, &graph.getReleasePath() },
                                                              { 4.3f, nullptr },
                                                              { -1.0f, nullptr } };

    for (auto [position, path] : positions)
    {
        moveBall (position);
        EXPECT_EQ (graph.getActivePath(), path) << position;
    }
}

TEST_F (AhdsrGraphTest, BadBuffersAndValuesLeaveFinitePaths)
{
    show ({ 100.0f, 0.0f, 50.0f, 300.0f, -12.0f, 500.0f, 0.5f });
    const auto before = graph.getFullPath().getBounds();

    // Negative times, levels above 0 dB and NaN are clamped into the mappings' ranges.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    show ({ -100.0f, 12.0f, nan, -5.0f, 50.0f, nan, nan });
    const auto b = graph.getFullPath().getBounds();
    // A NaN that got into a path would spread to its bounds, so checking the four edges is enough.
    EXPECT_TRUE (std::isfinite (b.getX()) && std::isfinite (b.getY()) && std::isfinite (b.getRight()) &&
                 std::isfinite (b.getBottom()));
    // The attack time of -100 is clamped to 0, and a time of 0 has no width.
    EXPECT_NEAR (graph.getAttackPath().getBounds().getWidth(), 0.0f, 1.0e-3f);

    // A buffer of another size leaves the graph as it was.
    show ({ 100.0f, 0.0f, 50.0f, 300.0f, -12.0f, 500.0f, 0.5f });
    // This buffer has no NineValues object, so nothing there refuses 512 samples and the graph
    // itself has to notice the wrong size.
    SimpleRingBuffer::Ptr other = new SimpleRingBuffer();
    other->setRingBufferSize (1, 512);
    graph.setComplexDataUIBase (other.get());
    EXPECT_EQ (graph.getFullPath().getBounds(), before);

    // A size of 0 keeps the paths.
    graph.setSize (0, 0);
    // Rebuilding for an empty area would collapse the paths, so the earlier bounds have to
    // survive.
    EXPECT_EQ (graph.getFullPath().getBounds(), before);
}

TEST_F (AhdsrGraphTest, DrawsTheDefaultAndTheFlatLook)
{
    show ({ 200.0f, -3.0f, 100.0f, 800.0f, -18.0f, 1500.0f, 0.3f });
    moveBall (2.5f);
    test::expectMatchesReference (snapshot (graph), referenceFolder, "ahdsr-graph-decay", 0.002, 24, 1);

    graph.enableFlatLook();
    // The colours are set after the first picture was taken, so that one shows the defaults.
    graph.setColour (0, juce::Colour (0xff1a1a1a));
    graph.setColour (1, juce::Colour (0x33ffffff));
    graph.setColour (2, juce::Colour (0xccffaa00));
    graph.setColour (3, juce::Colour (0x40ffffff));
    // Moves the ball from the decay to 60 % of the attack, so the two pictures also cover
    // different highlighted segments.
    moveBall (0.6f);
    test::expectMatchesReference (snapshot (graph), referenceFolder, "ahdsr-graph-flat-attack", 0.002, 24, 1);
}

} // namespace
} // namespace vezu
