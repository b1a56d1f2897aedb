#include "radedodade/core/ValueToCodeString.h"

#include <cmath>
#include <limits>

namespace radedodade
{

juce::String valueToCodeString (const juce::var& value, diza::Types::ID tag)
{
    if (diza::VariableStorage::isFloatingPoint (tag))
        return diza::VariableStorage::formatNumber ((double) value, tag == diza::Types::ID::Float, true);

    if (value.isInt() || value.isInt64() || value.isBool())
        return juce::String (static_cast<int> (static_cast<juce::int64> (value)));

    // A double past the int range (or no number) would overflow the cast.
    const auto d = (double) value;

    if (!std::isfinite (d) || std::abs (d) >= (double) std::numeric_limits<juce::int64>::max())
        return "0";

    return juce::String (static_cast<int> (static_cast<juce::int64> (d)));
}

} // namespace radedodade
