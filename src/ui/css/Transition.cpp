/*
 * Turns the text of a timing function into a callable that maps linear progress to eased progress,
 * and prints a transition's settings. Step and cubic-bezier texts are split into arguments and
 * checked, while the named easings use fixed curves. The returned callables hold their numbers by
 * value and do not depend on the text afterwards. Text that cannot be used gives an empty
 * std::function, which has to be tested before it is called.
 */
#include "ui/css/Transition.h"

#include "runtime/text/TextReaders.h"

#include <cmath>

namespace vezu::simple_css
{

BezierCurve::BezierCurve (double x1, double y1, double x2, double y2)
{
    // Converts the control points to polynomial coefficients; each line needs the ones above it.
    // For x1 = x2 = 0.25 this gives cx = 0.75, bx = -0.75 and ax = 1. They add up to 1, so the
    // curve ends at 1 for t = 1.
    cx = 3.0 * x1;
    bx = 3.0 * (x2 - x1) - cx;
    ax = 1.0 - cx - bx;
    cy = 3.0 * y1;
    by = 3.0 * (y2 - y1) - cy;
    ay = 1.0 - cy - by;
}

// Newton's method converges in a few steps on the usual curves; where the slope flattens,
// bisection finds t all the same.
double BezierCurve::operator() (double x) const
{
    double t = x;

    for (int i = 0; i < 8; ++i)
    {
        const auto e = sampleX (t) - x;

        if (std::abs (e) < epsilon)
            return sampleY (t);

        const auto d = sampleSlopeX (t);

        // Dividing by a slope near zero would throw t far off the curve, so bisection takes over.
        if (std::abs (d) < epsilon)
            break;

        t -= e / d;
    }

    // Reached only when Newton's method gave up. Progress outside 0 to 1 then takes the curve's
    // end value, because bisection searches only that interval.
    if (x < 0.0)
        t = 0.0;
    else if (x > 1.0)
        t = 1.0;
    else
    {
        double t0 = 0.0, t1 = 1.0;
        t = x;

        while (t0 < t1)
        {
            const auto v = sampleX (t);

            if (std::abs (v - x) < epsilon)
                break;

            // Halving relies on sampleX rising with t, which holds when both control points have x
            // within 0 to 1.
            if (v < x)
                t0 = t;
            else
                t1 = t;

            const auto next = t0 + (t1 - t0) * 0.5;

            if (next == t) // the interval cannot shrink any further
                break;

            t = next;
        }
    }

    return sampleY (t);
}

namespace
{
juce::StringArray splitArguments (const juce::String& text)
{
    auto inner = text.fromFirstOccurrenceOf ("(", false, false);

    // A missing ")" is tolerated: the rest of the text then counts as arguments.
    if (inner.contains (")"))
        inner = inner.upToFirstOccurrenceOf (")", false, false);

    auto pieces = juce::StringArray::fromTokens (inner, ",", "");
    pieces.trim();
    return pieces;
}

std::function<double (double)> createSteps (const juce::String& text)
{
    const auto pieces = splitArguments (text);
    const auto count = pieces.isEmpty() ? 0 : pieces[0].getIntValue();

    // Also catches a count that is not a number, which reads as 0, and keeps the lambdas below
    // from dividing by zero.
    if (count <= 0)
        return {};

    const auto n = (float) count;
    const auto jump = pieces.size() > 1 ? pieces[1] : juce::String();

    // With 4 steps at x = 0.4 the product is 1.6: a start jump rounds up to 0.5, an end jump down
    // to 0.25.
    if (jump == "jump-start" || jump == "start")
        return [n] (double x) { return std::ceil ((double) n * x) / (double) n; };

    if (jump == "jump-end" || jump == "end")
        return [n] (double x) { return std::floor ((double) n * x) / (double) n; };

    // A missing or different jump word rounds to the nearest step, so steps(4) at 0.4 gives 0.5.
    return [n] (double x) { return std::round ((double) n * x) / (double) n; };
}

std::function<double (double)> createCubicBezier (const juce::String& text)
{
    const auto pieces = splitArguments (text);

    if (pieces.size() != 4)
        return {};

    float v[4];

    for (int i = 0; i < 4; ++i)
    {
        v[i] = (float) readDoubleValue (pieces[i]);

        // Infinities and NaN would spread through all the coefficients; they become 0, as do
        // subnormal numbers.
        if (!std::isnormal (v[i]))
            v[i] = 0.0f;
    }

    return BezierCurve (v[0], v[1], v[2], v[3]);
}
} // namespace

std::function<double (double)> createTimingFunction (const juce::String& text)
{
    if (text.startsWith ("steps"))
        return createSteps (text);

    if (text.startsWith ("cubic-bezier"))
        return createCubicBezier (text);

    // A real callable, unlike the empty result, so Transition::toString still prints its name.
    if (text == "linear")
        return [] (double x) { return x; };

    if (text == "ease")
        return BezierCurve (0.25, 0.1, 0.25, 1.0);

    if (text == "ease-in")
        return BezierCurve (0.42, 0.0, 1.0, 1.0);

    if (text == "ease-out")
        return BezierCurve (0.0, 0.0, 0.58, 1.0);

    if (text == "ease-in-out")
        return BezierCurve (0.42, 0.0, 0.58, 1.0);

    return {};
}

juce::String Transition::toString() const
{
    if (!active)
        return {};

    juce::String s;
    s << ";\n  transition: %TR% " << juce::String (duration, 2) << "s";

    if (delay != 0.0)
        s << " " << juce::String (delay, 2) << "s";

    // The name depends on the function, not on its own text: a name that gave no function is left
    // out. Half a second with "ease" and no delay ends in "0.50s ease".
    if (timingFunction)
        s << " " << timingFunctionName;

    return s;
}

} // namespace vezu::simple_css
