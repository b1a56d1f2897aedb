// Timing functions, the text forms of transitions and values, and the animator: its items
// advancing, waiting for their delay and ending, and a sheet answering a running transition.

#include "support/MessageLoop.h"
#include "ui/css/CSSRootComponent.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;

// Each text goes through createTimingFunction and the callable it returns is sampled at one x. The
// tolerance leaves room for the Bezier curves, which search for x numerically.
TEST (CssTransitions, TimingFunctionsEaseAsTheirTextsSay)
{
    struct Case
    {
        const char* text;
        double x, expected;
    };

    // The step rows follow three roundings of x times the count. "end" and "jump-end" round down:
    // 0.49 * 4 = 1.96 gives 1, so 0.25. "start" and "jump-start" go up: 0.3 * 4 = 1.2 gives 2, so
    // 0.5. No keyword and "jump-none" take the nearest step: 0.4 * 4 = 1.6 gives 2, so 0.5. A
    // fractional count is cut first: 2.9 becomes 2, and 0.3 * 2 = 0.6 rounds to 1, so 0.5. The
    // last row would fail on a NaN, because no comparison with NaN holds.
    const Case cases[] = {
        { "steps(4)", 0.3, 0.25 },
        { "steps(4)", 0.5, 0.5 },
        { "steps(4, jump-start)", 0.3, 0.5 },
        { "steps(4,start)", 0.3, 0.5 },
        { "steps(4, end)", 0.3, 0.25 },
        { "steps(4, jump-end)", 0.49, 0.25 },
        { "steps(4, jump-none)", 0.3, 0.25 },
        { "steps(4, jump-none)", 0.4, 0.5 },
        { "steps(2.9)", 0.3, 0.5 },
        { "linear", 0.37, 0.37 },
        { "ease", 0.0, 0.0 },
        { "ease", 1.0, 1.0 },
        { "ease", 0.5, 0.8024033877399112 },
        { "ease-in", 0.5, 0.3153568564 },
        { "ease-out", 0.5, 0.6846431436 },
        { "ease-in-out", 0.5, 0.5 },
        { "cubic-bezier(0, 0, 1, 1)", 0.3, 0.3 },
        { "cubic-bezier(0.42, 0, inf, 1)", 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto f = createTimingFunction (c.text);
        // A text that is not understood yields an empty function, so the test has to stop here
        // before f is called.
        ASSERT_TRUE (f) << c.text;
        EXPECT_NEAR (f (c.x), c.expected, 0.0001) << c.text << " at " << c.x;
    }

    // These must give an empty function instead of a fallback curve: counts below one, missing
    // arguments, three coordinates where four are needed, an unknown name, the empty text, and
    // "Ease", because names are case-sensitive.
    for (const auto* text :
         { "steps(0)", "steps(-2, end)", "steps", "cubic-bezier(0.1, 0.2, 0.3)", "Ease", "", "bounce" })
        EXPECT_FALSE (createTimingFunction (text)) << text;
}

TEST (CssTransitions, BezierCurvesFindXEvenWhereTheSlopeIsFlat)
{
    // The curve is stored as polynomial coefficients, (a * t + b) * t + c, all times t. For x: c =
    // 3 * 0.25 = 0.75, b = 3 * (0.25 - 0.25) - 0.75 = -0.75, a = 1 - 0.75 + 0.75 = 1. For y: c = 3
    // * 0.1 = 0.3, b = 3 * (1 - 0.1) - 0.3 = 2.4, a = 1 - 0.3 - 2.4 = -1.7.
    const BezierCurve ease (0.25, 0.1, 0.25, 1.0);
    EXPECT_NEAR (ease.ax, 1.0, 1e-12);
    EXPECT_NEAR (ease.bx, -0.75, 1e-12);
    EXPECT_NEAR (ease.cx, 0.75, 1e-12);
    EXPECT_NEAR (ease.ay, -1.7, 1e-12);
    EXPECT_NEAR (ease.by, 2.4, 1e-12);
    EXPECT_NEAR (ease.cy, 0.3, 1e-12);

    // Control points on the x axis give x'(0) = 0 and a plateau in the middle.
    const BezierCurve flat (0.0, 0.0, 1.0, 1.0);
    // Here x(t) = 4t^3 - 6t^2 + 3t, whose slope 3 * (2t - 1)^2 is zero at t = 0.5. A solver that
    // divides by the slope alone would break down there.
    const BezierCurve plateau (1.0, 0.0, 0.0, 1.0);

    for (const auto* curve : { &flat, &plateau })
    {
        // Steps of 0.125 are exact in binary, so the loop really reaches x = 1.0 and both ends are
        // tested.
        for (double x = 0.0; x <= 1.0; x += 0.125)
        {
            // Find the t the curve settled on by inverting y(t), which rises monotonically.
            const auto y = (*curve) (x);
            double lo = 0.0, hi = 1.0;

            // Both curves have y(t) = 3t^2 - 2t^3, so bisection can recover t from y. Sixty
            // halvings shrink the interval to about the precision of a double, which leaves the
            // curve's own error as the one being measured.
            for (int i = 0; i < 60; ++i)
            {
                const auto mid = (lo + hi) * 0.5;
                const auto ym = ((curve->ay * mid + curve->by) * mid + curve->cy) * mid;
                (ym < y ? lo : hi) = mid;
            }

            const auto t = lo;
            // The check is made in x, not in t: where the curve is flat a wide span of t gives
            // nearly the same x, and all of it is an acceptable answer.
            EXPECT_NEAR (((curve->ax * t + curve->bx) * t + curve->cx) * t, x, 0.0001) << x;
        }
    }
}

TEST (CssTransitions, TransitionsAndValuesPrintTheirTextForms)
{
    Transition t;
    // An inactive transition prints nothing, so a value without one keeps its plain text.
    EXPECT_EQ (t.toString(), "");

    t.active = true;
    t.duration = 0.5;
    // The text starts with a semicolon and a line break because it is appended to a value. Times
    // have two decimals, and a delay or timing function that is not set is left out.
    EXPECT_EQ (t.toString(), ";\n  transition: %TR% 0.50s");

    t.delay = 0.25;
    t.timingFunctionName = "ease-in";
    t.timingFunction = createTimingFunction (t.timingFunctionName);
    EXPECT_EQ (t.toString(), ";\n  transition: %TR% 0.50s 0.25s ease-in");

    // "none" prints bare, while the other values get single quotes, which keeps even an empty
    // value visible.
    EXPECT_EQ (PropertyValue (PropertyType::Other, "none").toString(), "none");
    EXPECT_EQ (PropertyValue (PropertyType::Border, "1px solid").toString(), "'1px solid'");
    EXPECT_EQ (PropertyValue (PropertyType::Other, "").toString(), "''");

    PropertyValue animated (PropertyType::Other, "none");
    animated.transition = t;
    EXPECT_NE (animated.toString(), "none");
    EXPECT_TRUE (animated.toString().startsWith ("none;\n"));
}

// A root with one child for the items to animate. As a member, child is destroyed before the
// CSSRootComponent base that holds the animator.
struct TransitionRoot : juce::Component, CSSRootComponent
{
    TransitionRoot()
    {
        addAndMakeVisible (child);
        setSize (100, 100);
        child.setBounds (0, 0, 50, 50);
    }

    juce::Component child;
};

// Makes a new sheet on each call, with a width of 10px in the plain state and 20px under Hover. It
// knows no animator until the caller sets one.
StyleSheet::Ptr transitionMakeSheet()
{
    StyleSheet::Ptr s = new StyleSheet ("div");
    Property p ("width");
    p.setValue (0, { PropertyType::Positioning, "10px" });
    p.setValue (Hover, { PropertyType::Positioning, "20px" });
    s->getProperties (PseudoElementType::None).push_back (p);
    return s;
}

// Puts a running item from the plain to the Hover width straight into the animator's list. The
// pointer is good only while the item stays listed, so don't use it once the timer may have
// dropped an ended item.
Animator::Item* addItem (TransitionRoot& root, const StyleSheet::Ptr& sheet, double duration, double delay = 0.0)
{
    Transition t;
    t.active = true;
    t.duration = duration;
    t.delay = delay;

    // The item takes its target from the component that is current while it is constructed, so
    // this scope has to be open before the next line.
    const CSSRootComponent::ScopedCurrentComponent scope (CurrentComponentInfo (&root.child));
    auto* item = root.animator.items.add (new Animator::Item (root.animator, sheet, t));
    item->startKey = { "width", 0 };
    item->endKey = { "width", Hover };
    return item;
}

TEST (CssAnimator, ItemsAdvanceWaitForTheirDelayAndEnd)
{
    TransitionRoot root;
    auto sheet = transitionMakeSheet();
    root.css.setAnimator (&root.animator);
    sheet->setAnimator (&root.animator);

    auto* item = addItem (root, sheet, 0.5, 0.25);
    EXPECT_EQ (item->target.component.getComponent(), &root.child);
    // The delay is kept as a share of the duration: 0.25 s of 0.5 s is 0.5.
    EXPECT_DOUBLE_EQ (item->delayLeft, 0.5);

    EXPECT_TRUE (item->update (200.0)); // 0.4 of the duration: still waiting
    EXPECT_DOUBLE_EQ (item->progress, 0.0);
    EXPECT_TRUE (item->update (100.0)); // the delay runs out, the full step counts
    EXPECT_NEAR (item->progress, 0.2, 1e-12);
    // 250 ms is half the duration, so 0.2 becomes 0.7. The next equal step would reach 1.2, is
    // held at 1.0 and returns false to report the end.
    EXPECT_TRUE (item->update (250.0));
    EXPECT_NEAR (item->progress, 0.7, 1e-12);
    EXPECT_FALSE (item->update (250.0));
    EXPECT_DOUBLE_EQ (item->progress, 1.0);

    // A reversed item counts down and ends at 0: 0.5 - 0.25 = 0.25, then a step of 0.5 is held at
    // 0.
    auto* reversed = addItem (root, sheet, 1.0);
    reversed->reverse = true;
    reversed->progress = 0.5;
    EXPECT_TRUE (reversed->update (250.0));
    EXPECT_NEAR (reversed->progress, 0.25, 1e-12);
    EXPECT_FALSE (reversed->update (500.0));
    EXPECT_DOUBLE_EQ (reversed->progress, 0.0);

    auto* orphan = addItem (root, sheet, 1.0);
    root.removeChildComponent (&root.child);
    {
        juce::Component gone;
        orphan->target.component = &gone;
    }
    // Ten milliseconds of a one second transition cannot end it, so false can only come from the
    // target having been destroyed with the block above.
    EXPECT_FALSE (orphan->update (10.0));

    // The timer drops what has ended.
    ASSERT_TRUE (pumpUntil ([&root] { return root.animator.items.isEmpty(); }));
}

TEST (CssAnimator, TheTimerRunsItemsToTheirEnd)
{
    TransitionRoot root;
    auto sheet = transitionMakeSheet();
    sheet->setAnimator (&root.animator);
    auto* item = addItem (root, sheet, 0.1);
    juce::ignoreUnused (item);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpUntil ([&root] { return root.animator.items.isEmpty(); }));
    // The bound lies a little under the 100 ms duration to allow for timer jitter.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 90.0) << "the first tick only starts the clock";
}

TEST (CssAnimator, TheSheetAnswersTheTransitionOfThePaintedComponent)
{
    TransitionRoot root;
    auto sheet = transitionMakeSheet();
    auto other = transitionMakeSheet();
    sheet->setAnimator (&root.animator);
    // With the timer stopped, progress keeps the values set by hand below.
    root.animator.stopTimer();

    EXPECT_FALSE (transitionMakeSheet()->getAnimatedValue ({ "width", 0 }).active) << "no animator";

    auto* item = addItem (root, sheet, 1.0);
    item->progress = 0.25;

    EXPECT_FALSE (sheet->getAnimatedValue ({ "width", 0 }).active) << "nothing is being painted";

    {
        const CSSRootComponent::ScopedCurrentComponent scope (CurrentComponentInfo (&root.child));
        // The item runs from state 0 to Hover, yet asking for Active finds it: the lookup goes by
        // property and pseudo element, as the two negative checks below confirm.
        auto v = sheet->getAnimatedValue ({ "width", Active });
        ASSERT_TRUE (v.active) << "the asked state does not matter";
        EXPECT_EQ (v.startValue, "10px");
        EXPECT_EQ (v.endValue, "20px");
        EXPECT_DOUBLE_EQ (v.progress, 0.25);

        EXPECT_FALSE (sheet->getAnimatedValue ({ "width", 0, PseudoElementType::Before }).active);
        EXPECT_FALSE (sheet->getAnimatedValue ({ "height", 0 }).active);

        // The other sheet has equal contents and the same animator, so only the sheet's identity
        // can tell them apart.
        other->setAnimator (&root.animator);
        EXPECT_FALSE (other->getAnimatedValue ({ "width", 0 }).active) << "another sheet's transition";

        // Eased, reversed and within a sub-range.
        item->transition.timingFunction = [] (double x) { return x * x; };
        EXPECT_DOUBLE_EQ (sheet->getAnimatedValue ({ "width", 0 }).progress, 0.0625);
        item->reverse = true;
        // Reversing mirrors the easing as 1 - f(1 - p): with p = 0.25 and f(x) = x * x that is 1 -
        // 0.5625 = 0.4375.
        EXPECT_DOUBLE_EQ (sheet->getAnimatedValue ({ "width", 0 }).progress, 1.0 - 0.75 * 0.75);
        item->reverse = false;
        item->rangeStart = 0.0;
        item->rangeEnd = 0.5;
        // Easing comes before the sub-range: 0.25 eases to 0.0625, and 0.0625 / 0.5 = 0.125. The
        // other order would give 0.25.
        EXPECT_DOUBLE_EQ (sheet->getAnimatedValue ({ "width", 0 }).progress, 0.125);

        item->endKey = { "width", 0 };
        EXPECT_FALSE (sheet->getAnimatedValue ({ "width", 0 }).active) << "start and end are equal";
    }

    EXPECT_EQ (root.animator.currentComponent.component.getComponent(), nullptr) << "the scope restores";
}

TEST (CssAnimator, AnInterruptedStartIsBlendedAndWrittenBack)
{
    TransitionRoot root;
    auto sheet = transitionMakeSheet();
    sheet->setAnimator (&root.animator);
    root.animator.stopTimer();

    auto* item = addItem (root, sheet, 1.0);
    item->progress = 0.5;
    // The pieces are the start, end and progress of the interrupted transition, so the new one
    // begins at 0 + 100 * 0.25 = 25.
    item->startText = "0~100~0.25";

    const auto fromText = [] (const juce::String& s) { return s.getFloatValue(); };
    const auto blend = [] (float a, float b, float t) { return a + (b - a) * t; };
    const auto toText = [] (float v) { return juce::String (v); };

    const CSSRootComponent::ScopedCurrentComponent scope (CurrentComponentInfo (&root.child));
    const auto v = sheet->getAnimatedValue ({ "width", 0 });
    ASSERT_TRUE (v.active);
    EXPECT_FLOAT_EQ (
        (TransitionCalculator<float>{ *sheet, &root.animator, "width", v, fromText, blend, toText }.calculate()),
        25.0f + (20.0f - 25.0f) * 0.5f);
    // Halfway from 25 to 20 the result is 22.5. The blended start replaces the three-part text, so
    // the next calculation reads a plain 25 and gives the same result.
    EXPECT_EQ (item->startText, "25");

    const auto again = sheet->getAnimatedValue ({ "width", 0 });
    EXPECT_FLOAT_EQ (
        (TransitionCalculator<float>{ *sheet, &root.animator, "width", again, fromText, blend, toText }.calculate()),
        22.5f);

    // Another property's item keeps its start; a start without a third piece blends at 0.
    item->startText = "0~100";
    const auto noProgress = sheet->getAnimatedValue ({ "width", 0 });
    EXPECT_FLOAT_EQ (
        (TransitionCalculator<float>{ *sheet, &root.animator, "height", noProgress, fromText, blend, toText }
             .calculate()),
        0.0f + (20.0f - 0.0f) * 0.5f);
    EXPECT_EQ (item->startText, "0~100");
}

} // namespace
} // namespace vezu::test
