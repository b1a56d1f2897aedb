// The transition a style-sheet value carries: how long a change of that value glides, after
// what delay and with what easing.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vezu::simple_css
{

struct Transition
{
    /** Active with a duration or a delay above 0. */
    bool isEffective() const noexcept { return active && (duration > 0.0 || delay > 0.0); }

    bool active = false;
    double duration = 0.0; // seconds
    double delay = 0.0;    // seconds
    juce::String timingFunctionName;

    /** Linear progress to eased progress; empty means linear. */
    std::function<double (double)> timingFunction;
};

} // namespace vezu::simple_css
