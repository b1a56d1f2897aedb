#include "runtime/containers/VariableStorage.h"

#include <cmath>
#include <limits>

namespace diza
{

juce::String VariableStorage::formatNumber (double x, bool singlePrecision, bool nearWhole)
{
    const auto whole = std::fmod (x, 1.0) == 0.0 ||
                       (nearWhole && std::abs (x) > 10.0 && std::abs (x) - std::floor (std::abs (x)) < 0.001);

    // Whole values past the 64-bit range (and the non-finite ones, which are never whole) keep
    // the double's own text.
    const auto limit = (double) std::numeric_limits<std::int64_t>::max();
    juce::String text;

    if (whole && std::abs (x) < limit)
    {
        const auto i = static_cast<std::int64_t> (x);
        text = (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()
                    ? juce::String (static_cast<int> (i))
                    : juce::String (i)) +
               ".0";
    }
    else
    {
        text = juce::String (x);
    }

    // Zeros are cut from a fraction only: "100" and "1e+20" stay what they are.
    if (text.containsChar ('.') && !text.containsAnyOf ("eE"))
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);

    return singlePrecision ? text + "f" : text;
}

juce::String VariableStorage::toDebugString() const
{
    switch (tag)
    {
    case Types::ID::Float:
        return formatNumber (toDouble(), true, false);
    case Types::ID::Double:
        return formatNumber (toDouble(), false, false);
    case Types::ID::Pointer:
        return "p0x" + juce::String::toHexString (static_cast<juce::int64> (payload));
    case Types::ID::Block:
        return "block()";
    default:
        break;
    }

    if (isEvent (tag))
    {
        const auto e = toEvent();
        return "VezuEvent(VezuEvent::Type" + juce::String (e.getTypeName()) + "," + juce::String (e.getNoteNumber()) +
               "," + juce::String (e.getValue()) + "," + juce::String (e.getChannel()) + ")";
    }

    // Void, Integer and unknown tags: the payload's low 32 bits.
    return juce::String (static_cast<int> (static_cast<std::uint32_t> (payload & 0xffffffffu)));
}

} // namespace diza
