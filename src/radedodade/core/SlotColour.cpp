#include "radedodade/core/SlotColour.h"

namespace radedodade::routing
{

juce::Colour getSlotColour (const juce::String& id)
{
    if (id.isEmpty())
        return juce::Colour (0u);

    // The text hash: hash * 31 + code point over the text, unsigned 32 bits.
    const auto hash = (juce::uint32) id.hashCode();
    return juce::Colour (hash).withSaturation (0.6f).withAlpha ((juce::uint8) 255).withBrightness (0.7f);
}

} // namespace radedodade::routing
