/*
 * Makes a threshold finite; not a number is caught first because the clamp would let it through.
 */
#include "dsp/dynamics/DynamicsStage.h"

#include <cmath>

#include <juce_core/juce_core.h>

namespace vezu
{

double DynamicsStage::usableDecibels (double decibels) noexcept
{
    if (std::isnan (decibels))
        return 0.0;

    return juce::jlimit (-200.0, 200.0, decibels);
}

} // namespace vezu
