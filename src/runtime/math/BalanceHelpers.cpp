#include "runtime/math/BalanceHelpers.h"

#include <cmath>

namespace vezu::BalanceHelpers
{

juce::String getBalanceText (int balance)
{
    if (balance == 0)
        return "C";

    return juce::String (std::abs ((juce::int64) balance)) + (balance > 0 ? " R" : " L");
}

float getGainForBalance (float balance, bool leftChannel) noexcept
{
    if (balance == 0.0f)
        return 1.0f;

    // cos((b + 1) pi/4) is sin((1 - b) pi/4): written with sines so that both ends are exact.
    const double b = juce::jlimit (-1.0, 1.0, (double) balance * 0.01);
    const double quarterPi = juce::MathConstants<double>::pi * 0.25;
    const double angle = leftChannel ? (1.0 - b) * quarterPi : (1.0 + b) * quarterPi;
    return (float) (std::sin (angle) * juce::MathConstants<double>::sqrt2);
}

} // namespace vezu::BalanceHelpers
