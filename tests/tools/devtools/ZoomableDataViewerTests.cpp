// The zoomable view through the data viewer: zoom limits and anchors, the undoable and animated
// selection zoom, the keys, the value texts, graphs and their ranges, the hover read-out, deep
// zooms, the menu, the rectangle list viewer, and the ruler and a graph against references.

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "runtime/scripting/RectangleDynamicObject.h"
#include "tools/devtools/ZoomableDataViewer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu::test
{
namespace
{

using MouseType = AbstractZoomableView::MouseEventType;
using Movement = AbstractZoomableView::MovementType;

// Parent folder of the pictures that expectMatchesReference compares against; the tests below only
// pass a picture's name, such as "ruler-continuous".
const juce::File zoomReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("devtools");

// Builds the info that setData reads: "index" is the key under which a graph is stored, "graph"
// the name it shows.
juce::var graphInfo (int index, const juce::String& name)
{
    // DynamicObject is reference counted, and the var made by the return takes it over, so there
    // is nothing to delete here.
    auto* o = new juce::DynamicObject();
    o->setProperty ("index", index);
    o->setProperty ("graph", name);
    return o;
}

// Gives n samples that hold the stated number of cycles, the last one a step short of the end of
// its cycle. With 600 samples and 2 cycles a period is 300 samples long, so sample 75 is a peak
// (sin of a quarter turn) and sample 225 a trough. With n = 0 the result is empty.
std::vector<float> sineSamples (size_t n, double cycles, float gain = 1.0f)
{
    std::vector<float> v (n);

    for (size_t i = 0; i < n; ++i)
        v[i] = gain * (float) std::sin (juce::MathConstants<double>::twoPi * cycles * (double) i / (double) n);

    return v;
}

// Fixture with one viewer of 520 x 300 pixels. The expected numbers below build on that size: 130
// pixels are a quarter of the width, and the graph area is 500 pixels wide. A test that sets
// another size has to work out its own numbers.
struct ZoomViewer : ::testing::Test
{
    ZoomableDataViewer viewer;

    void SetUp() override { viewer.setSize (520, 300); }

    // Callers pass temporaries here, so the sample pointer is good only until setData returns.
    void addGraph (int index, const juce::String& name, const std::vector<float>& samples)
    {
        viewer.setData (graphInfo (index, name), samples.data(), samples.size());
    }

    // Makes a mouse event at (x, y). Without a press position the pointer counts as still being
    // where it was pressed. A negative down.x stands for "not given", so a press left of the
    // component can't be expressed.
    juce::MouseEvent at (int x, int y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                         juce::Point<int> down = { -1, -1 })
    {
        const auto d = down.x < 0 ? juce::Point<int> (x, y) : down;
        // The last argument is true only if x differs from the press, so a purely vertical move
        // doesn't count as a drag. The view zooms and pans along x alone.
        return mouseEventWith (viewer, mods, { (float) x, (float) y }, d.toFloat(), d.x != x);
    }

    /** Ticks the zoom animation to its end; the number of ticks it took. */
    int finishAnimation()
    {
        int ticks = 0;
        // The ticks are called directly, without the message loop, so their number is exact and
        // doesn't depend on the machine's speed.
        auto& animator = const_cast<AbstractZoomableView::ZoomAnimator&> (viewer.getZoomAnimator());

        // The limit of 1000 turns an animation that doesn't stop into a wrong count instead of a
        // test that hangs.
        while (animator.isTimerRunning() && ticks < 1000)
        {
            animator.timerCallback();
            ++ticks;
        }

        // Zero means that no animation was running when this was called.
        return ticks;
    }

    // The ends of a range come out of divisions and multiplications, so they are compared with a
    // tolerance and not with ==.
    void expectRange (juce::Range<double> actual, juce::Range<double> expected)
    {
        EXPECT_NEAR (actual.getStart(), expected.getStart(), 1.0e-9);
        EXPECT_NEAR (actual.getEnd(), expected.getEnd(), 1.0e-9);
    }
};

} // namespace

TEST (ZoomableDataViewerTexts, TheDomainsWriteTheseTexts)
{
    // The length of 1024 makes the shares come out even: 256 is 25 %, and 512 in the time domain
    // reads as 500 ms.
    const juce::Range<float> r (0.0f, 1024.0f);

    struct Case
    {
        bool x;
        float value;
        int domain;
        const char* expected;
    };

    // The rows cover the edges of each domain. An unknown domain (7) writes like the absolute one.
    // Decibels use the magnitude, so -0.5 gives 20 * log10 (0.5), about -6.0, and they stop at
    // -100: 1.0e-9 would be -180. A y share stops at 100 %, though 2000 of 1024 is about 195 %.
    const Case cases[] = {
        { true, 256.0f, 1, "25.0%" },    { true, 12.26f, 0, "12.3" },       { true, 1024.0f, 1, "100.0%" },
        { true, 5.0f, 7, "5.0" },        { false, 0.0f, 2, "-100.0dB" },    { false, 1.0f, 2, "0.0dB" },
        { false, -0.5f, 2, "-6.0dB" },   { false, 1.0e-9f, 2, "-100.0dB" }, { false, 256.0f, 1, "25.0%" },
        { false, 2000.0f, 1, "100.0%" }, { false, 0.25f, 0, "0.25" },
    };

    for (const auto& c : cases)
    {
        const auto text = c.x ? ZoomableDataViewer::formatXValue (c.value, c.domain, r)
                              : ZoomableDataViewer::formatYValue (c.value, c.domain, r);
        EXPECT_EQ (text, c.expected) << (c.x ? "x " : "y ") << c.value << " in domain " << c.domain;
    }

    // The time text is checked in parts, its unit, its number and its first digits, which leaves
    // open how many decimals follow.
    const auto time = ZoomableDataViewer::formatXValue (512.0f, 2, r);
    ASSERT_TRUE (time.endsWith ("ms")) << time;
    EXPECT_EQ (time.dropLastCharacters (2).getDoubleValue(), 500.0) << time;
    EXPECT_TRUE (time.startsWith ("500")) << time;

    // An empty range writes shares of nothing as zero, never as an infinite number.
    EXPECT_EQ (ZoomableDataViewer::formatXValue (5.0f, 1, {}), "0.0%");
    // A y value above a range without length reads as the full share, the same text as 2000 gets
    // in a range that ends at 1024.
    EXPECT_EQ (ZoomableDataViewer::formatYValue (5.0f, 1, { 1.0f, 1.0f }), "100.0%");
}

// The visible range is a share of the whole length, from 0 to 1, and its length is one divided by
// the zoom factor. The second argument of setZoom is the x pixel whose content must not move.
TEST_F (ZoomViewer, ZoomStaysWithinItsLimitsAndKeepsTheAnchor)
{
    addGraph (0, "a", sineSamples (1000, 3));

    // A factor below 1 would show more than there is, so 0.5 becomes 1.
    viewer.setZoom (0.5, 100);
    EXPECT_EQ (viewer.getZoomFactor(), 1.0);
    expectRange (viewer.getVisibleRange(), { 0.0, 1.0 });

    // The upper limit holds for the range too: its length is checked as well as the factor,
    // because the two must stay reciprocal.
    viewer.setZoom (1.0e12, 260);
    EXPECT_EQ (viewer.getZoomFactor(), AbstractZoomableView::maxZoom);
    EXPECT_NEAR (viewer.getVisibleRange().getLength(), 1.0 / AbstractZoomableView::maxZoom, 1.0e-15);

    // Going back to 1 first makes the next zoom start from the whole length, so the anchor at
    // pixel 0 has to leave the start at 0.
    viewer.setZoom (1.0, 0);
    viewer.setZoom (4.0, 0);
    EXPECT_NEAR (viewer.getVisibleRange().getStart(), 0.0, 1.0e-12);

    viewer.setZoom (1.0, 0);
    // With the anchor on the right edge it is the end that must stay, at 1.
    viewer.setZoom (4.0, viewer.getWidth());
    EXPECT_NEAR (viewer.getVisibleRange().getEnd(), 1.0, 1.0e-12);

    // In the middle the unit under the pointer stays where it is.
    viewer.setZoom (1.0, 0);
    // Pixel 100 of 520 is at 0.192. With a length of 0.5 the range then starts at 0.192 - 0.096 =
    // 0.096, away from both ends, so no limit disturbs the next step.
    viewer.setZoom (2.0, 100);
    const auto under = [&] (int x)
    {
        const auto r = viewer.getVisibleRange();
        return r.getStart() + (double) x / viewer.getWidth() * r.getLength();
    };
    // 0.096 + 200 / 520 * 0.5 = 0.288 lies under pixel 200. After the zoom to 5 the start has to
    // be 0.288 - 0.077 = 0.212 for this to hold.
    const auto before = under (200);
    viewer.setZoom (5.0, 200);
    EXPECT_NEAR (under (200), before, 1.0e-12);

    // A double click goes back to the whole length.
    viewer.handleMouse (at (10, 100), MouseType::DoubleClick);
    EXPECT_EQ (viewer.getZoomFactor(), 1.0);
    expectRange (viewer.getVisibleRange(), { 0.0, 1.0 });
}

TEST_F (ZoomViewer, AShiftDragZoomIsUndoneByTheBackButtonAndRedoneByTheForwardButtonEachOver25Ticks)
{
    addGraph (0, "a", sineSamples (1000, 3));
    const juce::ModifierKeys shiftLeft (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    // The width is 520, so pixels 130 and 390 lie at 0.25 and 0.75.
    const double w = viewer.getWidth();

    // Right to left selects what left to right would.
    viewer.handleMouse (at (390, 100, shiftLeft), MouseType::Down);
    viewer.handleMouse (at (130, 100, shiftLeft, { 390, 100 }), MouseType::Drag);
    // The press was at 390 and the pointer is now at 130; the selection puts the smaller end
    // first, so later steps needn't care about the direction.
    EXPECT_EQ (viewer.getSelection(), juce::Range<int> (130, 390));
    // The release returns false even though it starts the zoom, so the animator shows the effect
    // and the return value doesn't.
    EXPECT_FALSE (viewer.handleMouse (at (130, 100, shiftLeft, { 390, 100 }), MouseType::Up));

    // The selected stretch becomes the whole view: 0.25 to 0.75, a factor of 520 / 260 = 2.
    const juce::Range<double> zoomed (130.0 / w, 390.0 / w);
    EXPECT_EQ (finishAnimation(), 25);
    expectRange (viewer.getVisibleRange(), zoomed);
    EXPECT_NEAR (viewer.getZoomFactor(), w / 260.0, 1.0e-9);

    const juce::ModifierKeys back (AbstractZoomableView::backButtonFlag),
        forward (AbstractZoomableView::forwardButtonFlag);
    // The back button undoes on the press, not on the release, and here the event counts as
    // handled. The way back is animated as well.
    EXPECT_TRUE (viewer.handleMouse (at (50, 100, back), MouseType::Down));
    EXPECT_TRUE (viewer.getZoomAnimator().isTimerRunning());

    // Halfway the animation is between the two stretches.
    auto& animator = const_cast<AbstractZoomableView::ZoomAnimator&> (viewer.getZoomAnimator());

    // 12 of the 25 ticks, which leaves 13 for finishAnimation below.
    for (int i = 0; i < 12; ++i)
        animator.timerCallback();

    // Only the bounds are checked, so the curve that the animation follows between its ends is
    // left open.
    EXPECT_LT (viewer.getVisibleRange().getStart(), zoomed.getStart());
    EXPECT_GT (viewer.getVisibleRange().getStart(), 0.0);
    EXPECT_EQ (finishAnimation(), 13);
    expectRange (viewer.getVisibleRange(), { 0.0, 1.0 });
    // The factor must be exactly 1 after the undo, without a rest from the steps in between.
    EXPECT_EQ (viewer.getZoomFactor(), 1.0);

    EXPECT_TRUE (viewer.handleMouse (at (50, 100, forward), MouseType::Down));
    EXPECT_EQ (finishAnimation(), 25);
    expectRange (viewer.getVisibleRange(), zoomed);

    // Releasing shift before the button drops the selection.
    viewer.handleMouse (at (100, 100, shiftLeft), MouseType::Down);
    viewer.handleMouse (at (300, 100, shiftLeft, { 100, 100 }), MouseType::Drag);
    // This release comes without the shift flag, which is what drops the selection.
    viewer.handleMouse (at (300, 100, juce::ModifierKeys::leftButtonModifier, { 100, 100 }), MouseType::Up);
    EXPECT_FALSE (viewer.isSelecting());
    EXPECT_FALSE (viewer.getZoomAnimator().isTimerRunning());
    // The dropped selection leaves the view on the stretch that the redo restored.
    expectRange (viewer.getVisibleRange(), zoomed);

    // So does a shift click without a drag.
    viewer.handleMouse (at (100, 100, shiftLeft), MouseType::Down);
    viewer.handleMouse (at (100, 100, shiftLeft), MouseType::Up);
    EXPECT_FALSE (viewer.getZoomAnimator().isTimerRunning());
}

TEST_F (ZoomViewer, APlainDragMovesTheContentWithThePointerAndTheWheelScrollsOrZooms)
{
    addGraph (0, "a", sineSamples (1000, 3));
    // The view now shows 0 to 0.25, which leaves room to the right for the drag and the wheel.
    viewer.setZoom (4.0, 0);

    viewer.handleMouse (at (300, 100), MouseType::Down);
    viewer.handleMouse (at (170, 100, juce::ModifierKeys::leftButtonModifier, { 300, 100 }), MouseType::Drag);
    // The pointer went 130 pixels to the left and the content follows it, so the start moves right
    // by a quarter of the visible 0.25, to 0.0625.
    EXPECT_NEAR (viewer.getVisibleRange().getStart(), 130.0 / viewer.getWidth() * 0.25, 1.0e-9);

    const auto start = viewer.getVisibleRange().getStart();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -1.0f;
    viewer.handleWheel (at (100, 100), wheel);
    // One wheel step down scrolls by 33 % of the visible length: 0.0625 + 0.0825 = 0.145.
    EXPECT_NEAR (viewer.getVisibleRange().getStart(), start + 0.25 * 0.33, 1.0e-9);

    wheel.deltaY = 0.0f;
    wheel.deltaX = 1.0f;
    viewer.handleWheel (at (100, 100), wheel);
    // A step that has only a sideways part changes nothing, so the expected value is the same as
    // before.
    EXPECT_NEAR (viewer.getVisibleRange().getStart(), start + 0.25 * 0.33, 1.0e-9);

    wheel.deltaY = 1.0f;
    viewer.handleWheel (at (100, 100, juce::ModifierKeys::ctrlModifier), wheel);
    // With ctrl the wheel zooms instead, by 1.2 per step: 4 * 1.2 = 4.8.
    EXPECT_NEAR (viewer.getZoomFactor(), 4.8, 1.0e-9);

    viewer.handleMagnify (at (100, 100), 0.5f);
    // The pinch factor multiplies the current zoom: 4.8 * 0.5 = 2.4.
    EXPECT_NEAR (viewer.getZoomFactor(), 2.4, 1.0e-9);
}

TEST_F (ZoomViewer, HeldKeysPanAndZoomWithARampAndOppositeKeysCancel)
{
    addGraph (0, "a", sineSamples (1000, 3));
    auto* keys = viewer.getKeyListener();
    ASSERT_NE (keys, nullptr);
    EXPECT_TRUE (viewer.getWantsKeyboardFocus());

    // Stands in for the keyboard: the letters in it count as held down. The search is case
    // sensitive, and the listener asks with capital letters, so the text holds capitals.
    juce::String held;
    bool shift = false;
    keys->setKeyStateReader ([&] (int code) { return held.containsChar ((juce::juce_wchar) code); });
    keys->setShiftStateReader ([&] { return shift; });

    juce::Array<std::pair<Movement, double>> moves;
    // The assignment takes the callback's place, so it has to pass each movement on to the view
    // itself; otherwise the positions checked below would not change.
    keys->movementCallback = [&] (Movement t, double v)
    {
        moves.add ({ t, v });
        viewer.applyMovement (t, v);
    };

    // Keys in both cases are consumed, with no other key doing so in this check than the six
    // letters; "x" below is passed on.
    for (auto c : juce::String ("wasdqeWASDQE"))
        EXPECT_TRUE (keys->keyPressed (juce::KeyPress ((int) c), &viewer)) << (char) c;

    EXPECT_FALSE (keys->keyPressed (juce::KeyPress ('x'), &viewer));

    // A and D pull in opposite directions and add up to nothing, so the change isn't handled and
    // no timer starts.
    held = "AD";
    EXPECT_FALSE (keys->keyStateChanged (true, &viewer));
    EXPECT_FALSE (keys->isTimerRunning());

    // At zoom 1 the whole length is visible and a pan would have nowhere to go. At 4 the start can
    // reach 0.75, and all the pans in this test add up to less than 0.2.
    viewer.setZoom (4.0, 0);
    held = "D";
    EXPECT_TRUE (keys->keyStateChanged (true, &viewer));
    EXPECT_TRUE (keys->isTimerRunning());

    // The speed grows by a seventh per tick: 1/7 on the first, the full 1 on the seventh.
    for (int i = 0; i < 7; ++i)
        keys->timerCallback();

    // Stops the test here if the count is off, as the first and last entries are read next.
    ASSERT_EQ (moves.size(), 7);
    EXPECT_NEAR (moves.getLast().second, 1.0, 1.0e-12);
    EXPECT_NEAR (moves.getFirst().second, 1.0 / 7.0, 1.0e-12);

    // Full speed moves 2 % of the visible width per tick; shift triples it.
    auto start = viewer.getVisibleRange().getStart();
    // At full speed one tick moves 0.25 * 0.02 = 0.005 of the whole length.
    keys->timerCallback();
    EXPECT_NEAR (viewer.getVisibleRange().getStart() - start, 0.25 * 0.02, 1.0e-12);

    shift = true;

    // Seven ticks are enough to get from speed 1 up to the tripled speed, so the tick measured
    // afterwards runs at a steady 3.
    for (int i = 0; i < 7; ++i)
        keys->timerCallback();

    start = viewer.getVisibleRange().getStart();
    keys->timerCallback();
    EXPECT_NEAR (viewer.getVisibleRange().getStart() - start, 3.0 * 0.25 * 0.02, 1.0e-12);

    // Released, the pan slows down over 7 ticks and the timer stops.
    shift = false;
    // The state change has to be reported by hand, since the listener's key reader only looks at
    // this text.
    held = "";
    keys->keyStateChanged (false, &viewer);
    // Clears the record, so that entry 0 is the first tick after the release.
    moves.clearQuick();

    // Ten ticks are more than the slowdown needs; the limit only keeps a timer that doesn't stop
    // from looping on.
    for (int i = 0; i < 10 && keys->isTimerRunning(); ++i)
        keys->timerCallback();

    EXPECT_FALSE (keys->isTimerRunning());
    // Six movements for seven ticks: the last tick arrives at speed 0 and reports nothing.
    ASSERT_EQ (moves.size(), 6);
    // The slowdown starts from the tripled speed and loses a seventh of it per tick: 3 * 6 / 7,
    // about 2.57.
    EXPECT_NEAR (moves[0].second, 3.0 * 6.0 / 7.0, 1.0e-9);

    // Q and E are the subclass's: the view does not move.
    const auto r = viewer.getVisibleRange();
    const auto zoom = viewer.getZoomFactor();
    // False tells that the base view did nothing with this movement.
    EXPECT_FALSE (viewer.applyMovement (Movement::Extra, 1.0));
    held = "Q";
    keys->keyStateChanged (true, &viewer);

    // More ticks than the ramp of 7, so the check also covers Q at full speed.
    for (int i = 0; i < 10; ++i)
        keys->timerCallback();

    EXPECT_EQ (viewer.getVisibleRange(), r);
    EXPECT_EQ (viewer.getZoomFactor(), zoom);

    // W zooms by 1.1 per tick at full speed.
    EXPECT_TRUE (viewer.applyMovement (Movement::Zoom, 1.0));
    EXPECT_NEAR (viewer.getZoomFactor(), zoom * 1.1, 1.0e-9);
}

TEST_F (ZoomViewer, GraphsAreKeyedByIndexAndTheRangesIncludeZero)
{
    // All zeros: nothing to draw yet.
    addGraph (0, "zeros", std::vector<float> (10, 0.0f));
    // Zero is the only value, so the range has no length.
    EXPECT_TRUE (viewer.getYRange().isEmpty());

    addGraph (1, "upper", { 0.5f, 0.75f, 1.0f });
    // The samples start at 0.5, but the range is widened down to 0.
    EXPECT_EQ (viewer.getYRange(), juce::Range<float> (0.0f, 1.0f));
    // The longest graph sets the length: 10 zeros against 3 samples.
    EXPECT_EQ (viewer.getTotalLength(), 10.0);

    // The same key replaces, keeping the graph's switch.
    viewer.handleContextMenuResult (31);
    addGraph (1, "renamed", { -2.0f, 0.5f });
    // Index 1 existed already, so the count stays at 2 and the new name and samples take the place
    // of the old ones.
    ASSERT_EQ (viewer.getNumEntries(), 2);
    EXPECT_EQ (viewer.getEntry (1)->name, "renamed");
    EXPECT_FALSE (viewer.getEntry (1)->enabled);
    // Graph 1 is switched off at this point and still sets the range. Switching a graph therefore
    // doesn't rescale the others.
    EXPECT_EQ (viewer.getYRange(), juce::Range<float> (-2.0f, 0.5f));

    // An info without keys is graph 0 without a name.
    viewer.setData (juce::var(), std::vector<float> (20, 0.25f).data(), 20);
    EXPECT_EQ (viewer.getNumEntries(), 2);
    EXPECT_EQ (viewer.getEntry (0)->name, "");
    // The replaced graph 0 now has 20 samples, and the total length follows it.
    EXPECT_EQ (viewer.getTotalLength(), 20.0);

    // The colour comes from the name alone, so a graph that is sent again under its name keeps its
    // colour.
    EXPECT_EQ (ZoomableDataViewer::DataEntry::getColourForName ("gain"),
               ZoomableDataViewer::DataEntry::getColourForName ("gain"));
    // The pixel comparisons further down look for this colour as an opaque one.
    EXPECT_TRUE (ZoomableDataViewer::DataEntry::getColourForName ("gain").isOpaque());
}

TEST_F (ZoomViewer, TheHoverOffersTheNearestSampleWithin29Pixels)
{
    std::vector<float> shortOne (100, 0.5f), longOne (1000, 1.0f);
    addGraph (0, "short", shortOne);
    addGraph (1, "long", longOne);
    // Both graphs share one x axis, set by the longer one, so the short graph fills only the first
    // tenth of it.
    EXPECT_EQ (viewer.getTotalLength(), 1000.0);

    // The graph area inside the component: 10 pixels free on the left, right and bottom and 52 on
    // top, which leaves 500 x 238 here.
    const auto top = 52, height = viewer.getHeight() - 62, w = viewer.getWidth() - 20;
    // Sample 0 is on the left edge and sample 999 on the right one, so there are 999 steps. Sample
    // 500 is at pixel 260, sample 50 at pixel 35.
    const auto xOf = [&] (int index) { return 10 + juce::roundToInt (w * index / 999.0); };

    // At sample 500 only the longer graph has data, drawn at the top.
    viewer.mouseMove (at (xOf (500), top + 5, {}));
    ASSERT_NE (viewer.getHoveredEntry(), nullptr);
    EXPECT_EQ (viewer.getHoveredEntry()->name, "long");
    EXPECT_EQ (viewer.getTooltip(), "long[500] = 1");

    juce::Rectangle<int> tip (0, 0, 60, 20);
    viewer.positionTooltip ({ 100, 200 }, tip);
    // The box is centred on the sample, not on the pointer: half its width of 60 to the left, and
    // half its height of 20 up and then 30 down. The passed position is added as an offset, which
    // gives (330, 272).
    EXPECT_EQ (tip.getPosition(), juce::Point<int> (100 + xOf (500) - 30, 200 + top - 10 + 30));

    // At sample 50 the short one sits half-way down.
    viewer.mouseMove (at (xOf (50), top + height / 2 + 3, {}));
    // The value 0.5 is drawn at 52 + 119 = 171 and the pointer is 3 pixels below it. The long
    // graph's sample is 119 pixels further up and out of reach.
    ASSERT_NE (viewer.getHoveredEntry(), nullptr);
    EXPECT_EQ (viewer.getHoveredEntry()->name, "short");

    viewer.handleContextMenuResult (22);
    // The text follows the new y domain without another mouse move, and the hovered sample stays
    // the same.
    EXPECT_EQ (viewer.getTooltip(), "short[50] = -6.0dB");

    // More than 29 pixels from every sample: nothing, and the normal cursor.
    viewer.mouseMove (at (xOf (50), top + height / 2 + 3 + 40 + height / 2, {}));
    // The pointer is 162 pixels below the short graph's sample here, and further still from the
    // long graph's.
    EXPECT_EQ (viewer.getHoveredEntry(), nullptr);
    EXPECT_EQ (viewer.getTooltip(), "");
    EXPECT_EQ (viewer.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // A component too narrow for a graph area offers nothing (and divides by no zero width).
    viewer.setSize (15, 300);
    // The margins take 20 pixels and the component has 15, so no width is left for the graphs.
    EXPECT_EQ (viewer.findNearestPoint (at (10, 100, {})).entry, nullptr);
}

TEST_F (ZoomViewer, ZoomedInToTwoSamplesOrFewerTheViewDrawsAndHoversWithFiniteCoordinates)
{
    // With four samples a zoom of 2 already shows only two units, and the larger factors show a
    // fraction of one.
    const std::vector<float> samples{ 0.0f, 1.0f, -1.0f, 0.5f };
    addGraph (0, "deep", samples);

    // The steps go from exactly 2 units over 1.33 down to the smallest stretch that the zoom limit
    // allows.
    for (const auto zoom : { 2.0, 3.0, 1.0e4, AbstractZoomableView::maxZoom })
    {
        viewer.setZoom (1.0, 0);
        viewer.setZoom (zoom, viewer.getWidth() / 2);
        const auto units = viewer.getVisibleRangeInUnits();
        // The stretch must be this short for the rest to test what the name says, so the test
        // stops here if it isn't.
        ASSERT_LE (units.getLength(), 2.0);

        // At these lengths the number of gaps between samples drops to 1 and below, where a plain
        // division would give infinite or negative steps.
        const auto m = AbstractZoomableView::getPixelsPerUnit (viewer.getGraphArea().getWidth(), units.getLength());
        EXPECT_TRUE (std::isfinite (m)) << zoom;

        auto img = vezu::test::renderComponent (viewer);

        // The sample left of the middle draws its curve into the graph area.
        const auto colour = viewer.getEntry (0)->getColour();
        const auto area = viewer.getGraphArea();
        int coloured = 0;

        // Every row but only each seventh column is read; the curve crosses many columns, so that
        // is enough to find it.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); x += 7)
                if (img.getPixelAt (x, y).withAlpha (1.0f) == colour)
                    ++coloured;

        EXPECT_GT (coloured, 0) << zoom;

        const auto near = viewer.findNearestPoint (at (area.getCentreX(), area.getCentreY(), {}));
        // Either nothing is near, or the index is one of the four samples. An index past the end
        // would come from a position that isn't finite or isn't limited.
        EXPECT_TRUE (near.entry == nullptr || juce::isPositiveAndBelow (near.index, 4)) << zoom;
    }

    // The width is divided by the gaps between the samples, one less than the length, but by at
    // least one gap. So 101 units give 500 / 100 = 5, while 1.5 and 0 give the full 500.
    EXPECT_EQ (AbstractZoomableView::getPixelsPerUnit (500.0, 0.0), 500.0);
    EXPECT_EQ (AbstractZoomableView::getPixelsPerUnit (500.0, 1.5), 500.0);
    EXPECT_EQ (AbstractZoomableView::getPixelsPerUnit (500.0, 101.0), 5.0);
}

TEST_F (ZoomViewer, TheMenuTogglesOneGraphAndSetsTheDomains)
{
    addGraph (0, "first", { 0.1f, 0.2f });
    addGraph (1, "second", { 0.3f, 0.4f });
    addGraph (2, "third", { 0.5f, 0.6f });

    const auto m = viewer.createContextMenu();
    juce::StringArray texts;
    juce::Array<int> ids;

    // The iterator also visits the section headers, so they count in the positions used below:
    // entry 0 is "Toggle graphs" and entry 2 the second graph.
    for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
    {
        texts.add (it.getItem().text);
        ids.add (it.getItem().itemID);
    }

    EXPECT_EQ (texts.joinIntoString ("|"), "Toggle graphs|first|second|third|Select X Domain|Absolute|Relative|Time|"
                                           "Select Y Domain|Absolute|Relative|Decibel");
    // The ids carry their group in the tens: 10 plus the x domain, 20 plus the y domain, 30 plus
    // the graph's index. The results passed to handleContextMenuResult use the same numbers.
    EXPECT_EQ (ids[2], 31);
    EXPECT_EQ (ids[6], 11);
    EXPECT_EQ (ids[11], 22);

    viewer.handleContextMenuResult (31);
    EXPECT_TRUE (viewer.getEntry (0)->enabled);
    EXPECT_FALSE (viewer.getEntry (1)->enabled);
    EXPECT_TRUE (viewer.getEntry (2)->enabled);
    // An id from the 30s must touch neither domain.
    EXPECT_EQ (viewer.getXDomain(), 0);
    EXPECT_EQ (viewer.getYDomain(), 0);

    // A right click opens the menu; dismissed, it changes nothing.
    viewer.mouseDown (mouseEventAt (viewer, { 50.0f, 50.0f }, { 50.0f, 50.0f }, false, true));
    // Returns true only if a menu was open, which shows that the right click opened one.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The menu answers through a posted message. Without this step the two checks below would run
    // before the answer and prove nothing.
    EXPECT_TRUE (pumpPosted()) << "the dismissed menu's answer has arrived";
    EXPECT_FALSE (viewer.getEntry (1)->enabled);
    EXPECT_EQ (viewer.getXDomain(), 0);

    viewer.handleContextMenuResult (12);
    viewer.handleContextMenuResult (21);
    // 99 belongs to no entry and must leave the domains and the graphs as they are.
    viewer.handleContextMenuResult (99);
    EXPECT_EQ (viewer.getXDomain(), 2);
    EXPECT_EQ (viewer.getYDomain(), 1);
    EXPECT_FALSE (viewer.getEntry (1)->enabled);
}

// Every tick's label stands right of its line, the last one too (cut at the ruler's edge, not
// moved left of its line): the few columns just left of each line stay empty.
TEST_F (ZoomViewer, EveryRulerLabelStandsRightOfItsLine)
{
    addGraph (0, "sine", sineSamples (600, 2.0, 0.8f));
    viewer.setZoom (1.0, 0);
    // Counts the widths at which the last line lies within 25 pixels of the right edge, where a
    // label has to be cut.
    auto nearTheEdge = 0;

    // The last tick (600) lies on the ruler's right edge; its label is cut there.
    for (const auto width : { 400, 420, 440, 460, 480, 500, 520 })
    {
        SCOPED_TRACE (width);
        viewer.setSize (width, 220);
        const auto img = viewer.createComponentSnapshot (viewer.getLocalBounds(), true, 1.0f);
        const auto ruler = viewer.getRulerArea();
        // A pixel just inside the ruler's corner gives the background colour for the comparisons.
        const auto background = img.getPixelAt (ruler.getX() + 2, ruler.getY() + 1);
        // The top 18 rows of the ruler are the ones that hold the labels.
        const auto labelRows = juce::Range<int> (ruler.getY(), ruler.getY() + 18);

        // A column is a tick's line if none of its label rows shows the background. A letter
        // leaves at least one row free, so text isn't taken for a line.
        const auto isLine = [&] (int x)
        {
            for (int y = labelRows.getStart(); y < labelRows.getEnd(); ++y)
                if (img.getPixelAt (x, y) == background)
                    return false;

            return true;
        };

        juce::Array<int> lines;

        // Starting 10 pixels in leaves out a line on the left edge and keeps the columns read to
        // the left of each line inside the ruler. The upper end stays on the image, as the ruler's
        // right edge may be one past it.
        for (int x = ruler.getX() + 10; x <= juce::jmin (ruler.getRight(), img.getWidth() - 1); ++x)
            if (isLine (x))
                lines.add (x);

        // With no lines found the loops below would pass without checking anything.
        ASSERT_GE (lines.size(), 2);
        nearTheEdge += lines.getLast() > ruler.getRight() - 25 ? 1 : 0;

        // Reads the seven columns from 8 to 2 pixels left of the line; the one directly beside it
        // isn't checked.
        for (auto x : lines)
            for (int c = x - 8; c < x - 1; ++c)
                for (int y = labelRows.getStart(); y < labelRows.getEnd(); ++y)
                    ASSERT_EQ (img.getPixelAt (c, y), background)
                        << "left of the line at " << x << ": " << c << ", " << y;
    }

    // Makes sure that at least one of the widths really had the cut label that this test is about.
    EXPECT_GT (nearTheEdge, 0) << "a last tick close to the right edge";
}

// The selection's length is printed centred in the selection rectangle.
TEST_F (ZoomViewer, TheSelectionsLengthIsCentredInTheSelection)
{
    viewer.setSize (420, 220);
    addGraph (0, "sine", sineSamples (600, 2.0, 0.8f));
    // 600 samples at zoom 40 show 15 of them, so the 100 selected pixels cover between 3 and 4
    // samples.
    viewer.setZoom (40.0, 210);
    viewer.handleMouse (at (150, 120, juce::ModifierKeys::shiftModifier), MouseType::Down);
    viewer.handleMouse (at (250, 120, juce::ModifierKeys::shiftModifier, { 150, 120 }), MouseType::Drag);
    // The button isn't released before the snapshot, as a release would end the selection and with
    // it the text.
    ASSERT_TRUE (viewer.isSelecting());

    const auto img = viewer.createComponentSnapshot (viewer.getLocalBounds(), true, 1.0f);
    const auto area = viewer.getSelectionArea();
    const auto selection = viewer.getSelection();

    // White text inside the selection, its edge lines aside.
    const auto textPixelsIn = [&] (int top, int bottom)
    {
        auto n = 0;

        for (int y = top; y < bottom; ++y)
            for (int x = selection.getStart() + 2; x < selection.getEnd() - 1; ++x)
                if (const auto c = img.getPixelAt (x, y); c.getBrightness() > 0.6f && c.getSaturation() < 0.2f)
                    ++n;

        return n;
    };

    const auto middle = area.getCentreY();
    // The text has to be within 9 pixels of the middle row.
    EXPECT_GT (textPixelsIn (middle - 9, middle + 9), 5) << "the length in the selection's middle";
    // There must be none above or below that. The top 20 rows are left out, as are 3 rows on each
    // side of the middle band.
    EXPECT_EQ (textPixelsIn (area.getY() + 20, middle - 12) + textPixelsIn (middle + 12, area.getBottom()), 0);
}

TEST_F (ZoomViewer, TheRulerAndAGraphMatchTheirReferences)
{
    viewer.setSize (420, 220);
    addGraph (0, "sine", sineSamples (600, 2.0, 0.8f));
    // A straight line from -0.5 to just under 0.5, half as long as the sine. It stays inside the
    // sine's -0.8 to 0.8, so the sine alone sets the y range.
    addGraph (1, "ramp",
              []
              {
                  std::vector<float> v (300);
                  for (size_t i = 0; i < v.size(); ++i)
                      v[i] = -0.5f + (float) i / 300.0f;
                  return v;
              }());
    // Switches the ramp off, so the pictures also show how a disabled graph looks.
    viewer.handleContextMenuResult (31);

    // A selection over a zoomed stretch with few enough samples for the markers.
    viewer.setZoom (40.0, 210);
    viewer.handleMouse (at (150, 120, juce::ModifierKeys::shiftModifier), MouseType::Down);
    viewer.handleMouse (at (250, 120, juce::ModifierKeys::shiftModifier, { 150, 120 }), MouseType::Drag);

    const auto img = viewer.createComponentSnapshot (viewer.getLocalBounds(), true, 1.0f);
    expectMatchesReference (img, zoomReferenceFolder, "data-viewer-zoomed", 0.002, 24, 1);

    // The release comes without shift and drops the selection, so no zoom animation starts that
    // would work against the setZoom below.
    viewer.handleMouse (at (250, 120, {}, { 150, 120 }), MouseType::Up);
    viewer.setZoom (1.0, 0);
    const auto whole = viewer.createComponentSnapshot (viewer.getLocalBounds(), true, 1.0f);
    expectMatchesReference (whole, zoomReferenceFolder, "data-viewer-whole", 0.002, 24, 1);

    // The sine's peaks and troughs lie on the graph area's edges: the curve is clipped to the
    // area, so none of its line reaches past them.
    const auto area = viewer.getGraphArea();
    const auto colour = viewer.getEntry (0)->getColour();
    // The start values lie outside the picture on the wrong side, so a curve that isn't found at
    // all fails the last two checks.
    int lowest = -1, highest = whole.getHeight();

    // Rows from 4 above the area to 4 below it (the legend's markers lie further up).
    for (int y = area.getY() - 4; y < area.getBottom() + 4; ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = whole.getPixelAt (x, y); std::abs (c.getGreen() - colour.getGreen()) < 40 &&
                                                        std::abs (c.getRed() - colour.getRed()) < 40 &&
                                                        std::abs (c.getBlue() - colour.getBlue()) < 40)
            {
                // Rows count downwards, so the lowest point of the curve is the largest y.
                lowest = juce::jmax (lowest, y);
                highest = juce::jmin (highest, y);
            }

    // The bottom row itself is outside the area, hence "less than" here and "at least" for the
    // top.
    EXPECT_LT (lowest, area.getBottom());
    EXPECT_GE (highest, area.getY());
    EXPECT_GE (lowest, area.getBottom() - 3) << "the troughs reach the area's edge";
    EXPECT_LE (highest, area.getY() + 2) << "the peaks reach the area's edge";
}

namespace
{
/** A view of 1000 continuous units without an undo manager. */
struct ContinuousView : juce::Component, AbstractZoomableView
{
    ContinuousView()
    {
        // Comes before setSize, which calls resized and through it places the scroll bar.
        init (*this);
        setSize (400, 40);
        refreshAfterDataChange();
    }

    juce::String formatX (float x) const override { return juce::String (x, 1); }
    double getTotalLength() const override { return 1000.0; }
    // The base view must cope with null here: zooms are then carried out directly and can't be
    // taken back.
    juce::UndoManager* getUndoManager() override { return nullptr; }
    juce::String getTooltip() override { return {}; }
    void positionTooltip (juce::Point<int>, juce::Rectangle<int>&) override {}
    void resized() override { placeScrollBar (getLocalBounds()); }
    void paint (juce::Graphics& g) override { drawRuler (g, getLocalBounds()); }
};
} // namespace

TEST (ZoomableViewWithoutUndo, ASelectionZoomsWithoutUndoAndTheContinuousRulerFadesItsMinorTicksIn)
{
    ContinuousView view;
    const juce::ModifierKeys shiftLeft (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    // Works like the fixture's helper, but on the middle row of this 40 pixel high view and always
    // with a press position.
    const auto at = [&] (int x, juce::ModifierKeys m, int downX) {
        return mouseEventWith (view, m, { (float) x, 20.0f }, { (float) downX, 20.0f }, x != downX);
    };

    view.handleMouse (at (100, shiftLeft, 100), AbstractZoomableView::MouseEventType::Down);
    view.handleMouse (at (300, shiftLeft, 100), AbstractZoomableView::MouseEventType::Drag);
    view.handleMouse (at (300, shiftLeft, 100), AbstractZoomableView::MouseEventType::Up);

    auto& animator = const_cast<AbstractZoomableView::ZoomAnimator&> (view.getZoomAnimator());
    int ticks = 0;

    for (; animator.isTimerRunning() && ticks < 100; ++ticks)
        animator.timerCallback();

    EXPECT_EQ (ticks, 25);
    // The view is 400 pixels wide, so 100 to 300 is the stretch from 0.25 to 0.75, at zoom 2.
    EXPECT_NEAR (view.getVisibleRange().getStart(), 0.25, 1.0e-9);
    EXPECT_NEAR (view.getZoomFactor(), 2.0, 1.0e-9);

    // Without an undo manager the back button changes nothing.
    view.handleMouse (at (10, juce::ModifierKeys (AbstractZoomableView::backButtonFlag), 10),
                      AbstractZoomableView::MouseEventType::Down);
    EXPECT_FALSE (animator.isTimerRunning());
    EXPECT_NEAR (view.getZoomFactor(), 2.0, 1.0e-9);

    // A stretch of 0.5 has major ticks every 0.1 and minor ones at alpha 0.25 * (1 - 0.599).
    const auto img = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    expectMatchesReference (img, zoomReferenceFolder, "ruler-continuous", 0.002, 24, 1);

    // Row 30 of 40 is where the minor ticks are read.
    const auto minorAt = [&] (const juce::Image& i, int x) { return i.getPixelAt (x, 30).getBrightness(); };
    // Pixel 3 is at 0.25375, between the ticks at 0.25 and 0.26, so it shows plain background.
    const auto background = minorAt (img, 3);
    // The first minor tick after the left edge, 0.26, is 0.01 of the visible 0.5 away, which is
    // pixel 8.
    const auto minorX = juce::roundToInt (400.0 * (0.26 - 0.25) / 0.5);
    EXPECT_GT (minorAt (img, minorX), background);

    // Zoomed in a little further the minor ticks are brighter, on their way to become major ones.
    view.setZoom (2.0 * 0.5 / 0.35, 0);
    const auto closer = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    // The start is still 0.25 because the zoom was anchored at pixel 0. The visible length is now
    // 0.35, so the same tick has moved to pixel 11.
    const auto closerX = juce::roundToInt (400.0 * (0.26 - 0.25) / view.getVisibleRange().getLength());
    EXPECT_GT (minorAt (closer, closerX), minorAt (img, minorX));
}

TEST (RectangleListViewer, LabelsOfItemsAtOnePlaceAre20PixelsApartAndTheHoveredItemIsStronger)
{
    RectangleListViewer v;
    v.setSize (200, 200);
    // 100 units on 200 pixels: each data unit is two pixels wide and high.
    v.viewArea = { 0.0, 0.0, 100.0, 100.0 };

    juce::var a (new ScriptingObjects::ScriptRectangle ({ 10.0, 10.0, 40.0, 40.0 }));
    juce::var b (new ScriptingObjects::ScriptRectangle ({ 10.0, 10.0, 40.0, 40.0 }));
    EXPECT_TRUE (RectangleListViewer::isRectangleProperty ("a", a));
    EXPECT_FALSE (RectangleListViewer::isRectangleProperty ("n", 3));
    // The call returns false for rectangles as well as for other values; what was collected shows
    // only in the items.
    EXPECT_FALSE (v.collectRectangle ("a", a));
    EXPECT_FALSE (v.collectRectangle ("b", b));
    EXPECT_FALSE (v.collectRectangle ("n", 3));
    ASSERT_EQ (v.items.size(), 2);
    // Positions and sizes are both doubled: 10 becomes 20, 40 becomes 80.
    EXPECT_EQ (v.toComponent (v.items[0].area), juce::Rectangle<float> (20.0f, 20.0f, 80.0f, 80.0f));

    const auto boxes = v.getLabelBoxes();
    ASSERT_EQ (boxes.size(), 2);
    // Both items would put their label at the same place, so the second one moves down by 20
    // pixels.
    EXPECT_EQ (boxes[1].getY() - boxes[0].getY(), 20);

    // A negative view origin shifts the data right and down.
    v.viewArea = { -50.0, -50.0, 100.0, 100.0 };
    // The item at 10 is 60 units from the origin at -50, which is 120 pixels.
    EXPECT_EQ (v.toComponent (v.items[0].area).getPosition(), juce::Point<float> (120.0f, 120.0f));
    v.viewArea = { 0.0, 0.0, 100.0, 100.0 };

    v.mouseMove (mouseEventWith (v, {}, { 30.0f, 30.0f }, { 30.0f, 30.0f }, false));
    // The items lie on top of each other, and the hover reports both of them, in their order.
    EXPECT_EQ (v.hovered, juce::Array<int> ({ 0, 1 }));
    v.mouseMove (mouseEventWith (v, {}, { 100.0f, 100.0f }, { 100.0f, 100.0f }, false));
    // The rectangles end at pixel 100, and that pixel no longer belongs to them.
    EXPECT_TRUE (v.hovered.isEmpty());

    v.markedArea = { 100, 120, 40, 20 };
    // The marked area brings a label of its own, next to those of the two items.
    EXPECT_EQ (v.getLabelBoxes().size(), 3);

    // The hovered item's fill is stronger than the other's.
    v.items.getReference (1).area = { 60.0, 10.0, 30.0, 30.0 };
    // Item 1 now covers 120 to 180 across, so only item 0 is under the pointer.
    v.mouseMove (mouseEventWith (v, {}, { 30.0f, 30.0f }, { 30.0f, 30.0f }, false));
    const auto img = v.createComponentSnapshot (v.getLocalBounds(), true, 1.0f);
    // Both pixels are inside their item's fill, close to its lower left corner.
    const auto hoveredFill = img.getPixelAt (25, 90).getFloatAlpha();
    const auto otherFill = img.getPixelAt (125, 75).getFloatAlpha();
    EXPECT_GT (hoveredFill, otherFill);
}

} // namespace vezu::test
