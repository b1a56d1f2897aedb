/*
 * Shortens an over-long exponent before JUCE converts the text, and passes all other text to
 * getDoubleValue untouched.
 */
#include "runtime/text/NumberText.h"

namespace vezu
{

double readDoubleValue (const juce::String& text)
{
    constexpr int maxExponentDigits = 5;

    auto t = text.getCharPointer().findEndOfWhitespace();

    if (*t == '+' || *t == '-')
        ++t;

    while (t.isDigit())
        ++t;

    if (*t == '.')
        for (++t; t.isDigit(); ++t)
        {
        }

    if (*t != 'e' && *t != 'E')
        return text.getDoubleValue();

    ++t;

    if (*t == '+' || *t == '-')
        ++t;

    // Leading zeros do not count: "1e0000005" has one significant digit and stays as it is.
    while (*t == '0')
        ++t;

    const auto firstSignificant = t;
    int digits = 0;

    for (; t.isDigit(); ++t)
        ++digits;

    if (digits <= maxExponentDigits)
        return text.getDoubleValue();

    // "2e-123456x" becomes "2e-99999x", with its sign and tail kept.
    return (juce::String (text.getCharPointer(), firstSignificant) +
            juce::String::repeatedString ("9", maxExponentDigits) + juce::String (t))
        .getDoubleValue();
}

} // namespace vezu
