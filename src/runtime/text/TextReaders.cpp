#include "runtime/text/TextReaders.h"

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

    while (*t == '0')
        ++t;

    const auto firstSignificant = t;
    int digits = 0;

    for (; t.isDigit(); ++t)
        ++digits;

    if (digits <= maxExponentDigits)
        return text.getDoubleValue();

    // What follows the exponent is not read; it is left out, as it may be no valid UTF-8,
    // which JUCE's copy of a text from a character pointer overruns its storage on.
    return (juce::String (text.getCharPointer(), firstSignificant) +
            juce::String::repeatedString ("9", maxExponentDigits))
        .getDoubleValue();
}

double readDoubleOf (const juce::var& v)
{
    return v.isString() ? readDoubleValue (v.toString()) : (double) v;
}

bool readBase64Block (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes)
{
    const auto dot = text.indexOfChar ('.');
    const auto count = text.substring (0, dot);

    if (dot <= 0 || dot > 9 || !count.containsOnly ("0123456789"))
        return false;

    const auto bytes = count.getLargeIntValue();

    // Six bits a character.
    if ((juce::uint64) bytes > (juce::uint64) maxBytes || bytes * 8 > (juce::int64) (text.length() - dot - 1) * 6)
        return false;

    return out.fromBase64Encoding (text);
}

} // namespace vezu
