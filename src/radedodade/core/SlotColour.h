// The colour every editor draws a routing slot id in, so that one id looks the same everywhere.

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace radedodade::routing
{

/** Transparent for an empty id; otherwise the id's hash as a colour with saturation 0.6,
    brightness 0.7 and full alpha. */
juce::Colour getSlotColour (const juce::String& id);

} // namespace radedodade::routing
