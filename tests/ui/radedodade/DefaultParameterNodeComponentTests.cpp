// The size of an ordinary node box and the knob grid laid out in it, for every parameter count a
// node commonly has, with and without an inline display.

#include "radedodade/core/DefaultNodeBounds.h"
#include "support/MessageLoop.h"
#include "radedodade/core/PropertyIds.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"

#include <gtest/gtest.h>

#include <map>

namespace radedodade
{
namespace
{

// A node whose parameters are built in its own tree and whose inline display size is whatever the
// test passes in, so each test can ask for an exact parameter count and layout. An empty rectangle
// stands for no display.
struct SizedNode : public testing::TestNode
{
    SizedNode (int numParameters, juce::Rectangle<int> extra)
        : TestNode (nullptr, testing::makeNodeTree ("n")), extraBounds (extra)
    {
        // ValueTree is a handle to shared data, so appending to list also changes data.
        auto list = data.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

        for (int i = 0; i < numParameters; ++i)
        {
            juce::ValueTree p (PropertyIds::Parameter);
            // IDs count up from p0; the slider test expects its knob to carry this ID as its name.
            p.setProperty (PropertyIds::ID, "p" + juce::String (i), nullptr);
            p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
            p.setProperty (PropertyIds::MaxValue, 10.0, nullptr);
            p.setProperty (PropertyIds::Value, 2.5, nullptr);
            list.appendChild (p, nullptr);
        }

        // Comes after the loop, so the tree handed over already holds every parameter entry.
        testing::addTreeParameters (*this, data);
    }

    juce::Rectangle<int> getExtraComponentBounds() const override { return extraBounds; }

    juce::Rectangle<int> extraBounds;
};

// Knob counts per row, top to bottom, and each row's left edge.
std::vector<std::pair<int, int>> rowsOf (const DefaultParameterNodeComponent& c)
{
    // Keyed by y, so the map's ordering gives the rows top to bottom. Only knobs with exactly the
    // same y count as one row.
    std::map<int, std::pair<int, int>> rows;

    for (auto* s : c.getSliders())
    {
        auto& r = rows[s->getY()];
        // A new map entry starts as (0, 0), so a zero count marks the row's first knob. Its x is
        // taken as it is, since a minimum against the initial 0 would hide the real left edge.
        r.second = r.first == 0 ? s->getX() : juce::jmin (r.second, s->getX());
        ++r.first;
    }

    std::vector<std::pair<int, int>> result;

    for (auto& [y, r] : rows)
        result.push_back (r);

    return result;
}

TEST (DefaultParameterNodeComponent, BoxSizeAndKnobGridForZeroToTwelveParameters)
{
    juce::ScopedJuceInitialiser_GUI gui;

    // The entries of rows add up to numParameters, as in 5 + 4 + 2 = 11. From one parameter up,
    // width is 100 per knob of the widest row plus 20, and height is 34 plus 76 per row: seven
    // parameters give 4 * 100 + 20 = 420 by 34 + 2 * 76 = 186.
    struct Case
    {
        int numParameters, width, height;
        std::vector<int> rows;
    };

    // Without an inline display. With one of 300 x 50 (reported as 300 x 60 with its gap) every
    // box is at least 320 wide and 60 higher, with the same rows.
    const Case cases[] = {
        { 0, 276, 44, {} },
        { 1, 120, 110, { 1 } },
        { 2, 220, 110, { 2 } },
        { 3, 320, 110, { 3 } },
        { 4, 420, 110, { 4 } },
        { 5, 520, 110, { 5 } },
        { 6, 320, 186, { 3, 3 } },
        { 7, 420, 186, { 4, 3 } },
        { 8, 420, 186, { 4, 4 } },
        { 9, 320, 262, { 3, 3, 3 } },
        { 10, 520, 186, { 5, 5 } },
        { 11, 520, 262, { 5, 4, 2 } },
        { 12, 420, 262, { 4, 4, 4 } },
    };

    for (const auto withExtra : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.numParameters) + (withExtra ? " with display" : ""));

            NodeBase::Ptr nodePtr =
                new SizedNode (c.numParameters, withExtra ? juce::Rectangle<int> (300, 60) : juce::Rectangle<int>());
            auto& node = *nodePtr;
            // 320 is the display's 300 plus a margin of 10 on each side. One parameter with a
            // display thus grows from 120 x 110 to 320 x 170.
            const auto w = withExtra ? juce::jmax (c.width, 320) : c.width;
            const auto h = c.height + (withExtra ? 60 : 0);
            // The non-zero position shows that the requested top-left corner is kept.
            EXPECT_EQ (getDefaultNodeBounds (node, { 7, 9 }), juce::Rectangle<int> (7, 9, w, h));

            DefaultParameterNodeComponent comp (&node);
            auto* display = new juce::Component();
            display->setSize (300, 50);

            // The display is attached before setSize, so it is already present when the size
            // change triggers the layout. Without a display the component is never handed over and
            // has to be deleted here.
            if (withExtra)
                comp.setExtraComponent (display);
            else
                delete display;

            comp.setSize (w, h);

            ASSERT_EQ (comp.getSliders().size(), c.numParameters);
            std::vector<int> counts;

            for (auto& r : rowsOf (comp))
                counts.push_back (r.first);

            EXPECT_EQ (counts, c.rows);

            // Every knob lies in the body, below the display, and no two overlap.
            const auto bodyTop = 34 + (withExtra ? 60 : 0);
            // Since knobs must stay inside this area, a full row cannot be shifted: with ten
            // parameters, five knobs starting at 60 would end at 560, past the right limit of 510.
            const auto body = juce::Rectangle<int> (10, bodyTop, w - 20, h - 10 - bodyTop);

            for (auto* s : comp.getSliders())
            {
                EXPECT_TRUE (body.contains (s->getBounds())) << s->getBounds().toString();

                for (auto* other : comp.getSliders())
                {
                    if (other != s)
                    {
                        // Touching edges do not count as an intersection, so knobs 100 wide at x
                        // 10 and 110 pass.
                        EXPECT_FALSE (s->getBounds().intersects (other->getBounds()));
                    }
                }
            }

            if (withExtra)
            {
                // The display keeps its height of 50 but is stretched to the body's width, for
                // example from 300 to 500 in a box 520 wide. It ends at 84, which leaves a gap of
                // 10 above the knobs at 94.
                EXPECT_EQ (display->getBounds(), juce::Rectangle<int> (10, 34, w - 20, 50));
            }

            EXPECT_EQ (comp.getHeader().getBounds(), juce::Rectangle<int> (0, 0, w, 24));
        }
    }
}

TEST (DefaultParameterNodeComponent, SevenKnobsMakeARowOfFourAndAShiftedRowOfThree)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodeBase::Ptr nodePtr = new SizedNode (7, {});
    auto& node = *nodePtr;
    DefaultParameterNodeComponent comp (&node);
    comp.setSize (420, 186);

    // The second row starts at 60, the margin of 10 plus half a knob width, and at 110, which is
    // 34 + 66 plus a gap of 10. The list also fixes the slider order: left to right, then down.
    const std::vector<juce::Rectangle<int>> expected = { { 10, 34, 100, 66 },  { 110, 34, 100, 66 },
                                                         { 210, 34, 100, 66 }, { 310, 34, 100, 66 },
                                                         { 60, 110, 100, 66 }, { 160, 110, 100, 66 },
                                                         { 260, 110, 100, 66 } };

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (comp.getSliders()[i]->getBounds(), expected[(size_t) i]) << i;

    // Eleven: the second row is shifted and holds four, the third starts at the margin again.
    NodeBase::Ptr elevenPtr = new SizedNode (11, {});
    auto& eleven = *elevenPtr;
    DefaultParameterNodeComponent c11 (&eleven);
    c11.setSize (520, 262);
    const auto rows = rowsOf (c11);
    ASSERT_EQ (rows.size(), 3u);
    // Each pair is the knob count followed by the left edge.
    EXPECT_EQ (rows[0], std::make_pair (5, 10));
    EXPECT_EQ (rows[1], std::make_pair (4, 60));
    EXPECT_EQ (rows[2], std::make_pair (2, 10));
}

TEST (ParameterSlider, FollowsAndWritesTheParameterValueAndRange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodeBase::Ptr nodePtr = new SizedNode (1, {});
    auto& node = *nodePtr;
    ParameterSlider knob (&node, 0);
    auto tree = node.getParameterFromIndex (0)->getTreeData();

    EXPECT_EQ (knob.getName(), "p0");
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_DOUBLE_EQ (knob.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 10.0);
    EXPECT_DOUBLE_EQ (knob.getValue(), 2.5);

    // Synchronous notification runs the listeners before setValue returns, so the tree can be
    // checked on the next line.
    knob.setValue (7.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) tree[PropertyIds::Value], 7.0);

    // The maximum is raised first because 15 lies outside the old range of 0 to 10, and a slider
    // clamps values to its range.
    tree.setProperty (PropertyIds::MaxValue, 20.0, nullptr);
    tree.setProperty (PropertyIds::Value, 15.0, nullptr);
    // Runs the message loop until both changes have reached the knob; the checks below then show
    // which one is missing if the wait ends early.
    vezu::test::pumpUntil ([&] { return knob.getMaximum() == 20.0 && knob.getValue() == 15.0; });
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 20.0);
    EXPECT_DOUBLE_EQ (knob.getValue(), 15.0);

    // An index past the parameters gives a knob that edits nothing.
    ParameterSlider none (&node, 3);
    // The node's one parameter has index 0, so index 3 matches nothing. The knob must still be
    // constructible, and setting its value only has to return normally.
    EXPECT_FALSE (none.isEnabled());
    none.setValue (0.5);
}

} // namespace
} // namespace radedodade
