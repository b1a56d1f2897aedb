// The transition a style-sheet value carries: how long a change of that value glides, after
// what delay and with what easing.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vezu::simple_css
{

/** An easing curve through (0, 0), two control points and (1, 1); called with a linear
    progress x it gives the eased progress y. */
struct BezierCurve
{
    BezierCurve (double x1, double y1, double x2, double y2);

    double operator() (double x) const;

    double ax, ay, bx, by, cx, cy;
    double epsilon = 0.00001;

private:
    double sampleX (double t) const noexcept { return ((ax * t + bx) * t + cx) * t; }
    double sampleY (double t) const noexcept { return ((ay * t + by) * t + cy) * t; }
    double sampleSlopeX (double t) const noexcept { return (3.0 * ax * t + 2.0 * bx) * t + cx; }
};

/** "linear", "ease", "ease-in", "ease-out", "ease-in-out", steps(N[, jump]) or
    cubic-bezier(x1, y1, x2, y2) as a function; empty (linear) for anything else. The transitions'
    own description names it so; the dialog services' summary calls it parseTimingFunction. */
std::function<double (double)> createTimingFunction (const juce::String& text);

struct Transition
{
    /** ";", a newline and "  transition: %TR% " with the duration, delay and timing function;
        empty when not active. */
    juce::String toString() const;

    /** Active with a duration or a delay above 0. */
    bool isEffective() const noexcept { return active && (duration > 0.0 || delay > 0.0); }

    // The style sheets own this record, and their description names the fields active,
    // timingFunctionName and timingFunction; the dialog helpers' description of the timing
    // curves calls them enabled, timingText and timing.
    bool active = false;
    double duration = 0.0; // seconds
    double delay = 0.0;    // seconds
    juce::String timingFunctionName;

    /** Linear progress to eased progress; empty means linear. */
    std::function<double (double)> timingFunction;
};

} // namespace vezu::simple_css
