#include "scripting/interpreter/NumberText.h"

#include "scripting/interpreter/ScriptNumber.h"

#include <charconv>
#include <cmath>

namespace vezu
{

namespace
{
// The decimals the framework writes a double with, by magnitude (1e-5 < |x| < 1e6).
int decimalPlacesFor (double magnitude) noexcept
{
    if (magnitude < 1.0)
    {
        if (magnitude >= 1.0e-1)
            return 16;
        if (magnitude >= 1.0e-2)
            return 17;
        if (magnitude >= 1.0e-3)
            return 18;
        if (magnitude >= 1.0e-4)
            return 19;
        return 20;
    }

    if (magnitude < 1.0e1)
        return 15;
    if (magnitude < 1.0e2)
        return 14;
    if (magnitude < 1.0e3)
        return 13;
    if (magnitude < 1.0e4)
        return 12;
    if (magnitude < 1.0e5)
        return 11;
    return 10;
}

// The framework casts a double to int on its way to text, which NaN makes undefined.
juce::String frameworkText (const juce::var& v)
{
    return v.isDouble() && std::isnan ((double) v) ? juce::String ("nan") : v.toString();
}
} // namespace

juce::String textOf (const juce::var& v)
{
    const auto& bytes = VarBytes::get();

    if (!bytes.isValid() || bytes.typeOf (v) != VarBytes::Type::floating)
        return frameworkText (v);

    const auto x = bytes.doubleOf (v);
    const auto magnitude = std::abs (x);

    if (std::isnan (x))
        return "nan";

    if (!(magnitude > 1.0e-5 && magnitude < 1.0e6))
        return v.toString();

    // std::to_chars in fixed notation writes what printf's "%.*f" writes, as the stream does.
    char buffer[48];
    const bool whole = (double) (int) x == x;
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), x, std::chars_format::fixed,
                                       whole ? 1 : decimalPlacesFor (magnitude));

    if (result.ec != std::errc())
        return frameworkText (v);

    auto* end = result.ptr;

    // Trailing zeros go, down to one digit after the point (whole numbers keep their ".0").
    if (!whole)
        while (end[-1] == '0' && end[-2] != '.')
            --end;

    return juce::String (juce::CharPointer_UTF8 (buffer), juce::CharPointer_UTF8 (end));
}

} // namespace vezu
