// The stereo balance law of every module with a "Balance" parameter: -100 full left, 0 centre,
// +100 full right, as channel gains and as display text.
#pragma once

#include <juce_core/juce_core.h>

// The controller's own description names the two getBalanceText and getGainForBalance; the
// sampler's summary calls them balanceToText and balanceToChannelGain.
namespace vezu::BalanceHelpers
{

/** "C" for 0, else the amount followed by " R" (positive) or " L" (negative). */
juce::String getBalanceText (int balance);

/** Equal power: exactly 1 for both channels at 0; sqrt 2 and exactly 0 at the ends. Values
    beyond +-100 count as the end. Audio-safe. */
float getGainForBalance (float balance, bool leftChannel) noexcept;

} // namespace vezu::BalanceHelpers
