// The engine's two interface colours: the light one that text, slider thumbs, tracks and display
// overlays are drawn in, and the dark one behind them. Editors take them at the alpha they need.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu::UiColours
{

inline constexpr juce::uint32 first = 0xFFFFFFFF;
inline constexpr juce::uint32 second = 0xFF000000;

} // namespace vezu::UiColours
