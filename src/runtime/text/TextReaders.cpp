/*
 * Checks the shape of numbers, sized Base64 blocks and UTF-8 bytes before JUCE converts them. The
 * number and Base64 readers look only at the part of a text that decides whether JUCE can read it
 * as it stands, and then leave the conversion to JUCE. The UTF-8 scan works on raw bytes and
 * builds no string, so it can run before a juce::String exists.
 */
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

    // Leading zeros add nothing to the exponent, so they don't count towards the limit:
    // "1e0000005" has one significant digit and goes to JUCE unchanged.
    while (*t == '0')
        ++t;

    const auto firstSignificant = t;
    int digits = 0;

    for (; t.isDigit(); ++t)
        ++digits;

    // Past this point "1e-123456" becomes "1e-" plus "99999", so mantissa and sign survive and
    // only the digits are replaced.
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

    // A missing point gives -1 and an empty count gives 0, so one test refuses both. A minus sign
    // fails the digit test.
    if (dot <= 0 || dot > 9 || !count.containsOnly ("0123456789"))
        return false;

    // Nine digits at most keep the multiplication by 8 far inside 64 bits. "3.abcd" needs 24 bits
    // and has 4 * 6 = 24, so it passes; "4.abcd" needs 32 and is refused.
    const auto bytes = count.getLargeIntValue();

    // Six bits a character.
    if ((juce::uint64) bytes > (juce::uint64) maxBytes || bytes * 8 > (juce::int64) (text.length() - dot - 1) * 6)
        return false;

    return out.fromBase64Encoding (text);
}

int findMalformedUtf8 (const char* text) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* start = p;

    auto isContinuation = [] (unsigned char c) { return c >= 0x80 && c <= 0xbf; };

    while (*p != 0)
    {
        const auto c = *p;
        int length = 1;
        // Four lead bytes narrow this range: 0xe0 and 0xf0 raise the lower end against overlong
        // forms, 0xed lowers the upper end against surrogates, and 0xf4 lowers it against code
        // points past U+10FFFF.
        unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte

        if (c < 0x80)
            length = 1;
        else if (c >= 0xc2 && c <= 0xdf)
            length = 2;
        else if (c == 0xe0)
        {
            length = 3;
            low = 0xa0;
        }
        else if (c == 0xed)
        {
            length = 3;
            high = 0x9f;
        }
        else if (c >= 0xe1 && c <= 0xef)
            length = 3;
        else if (c == 0xf0)
        {
            length = 4;
            low = 0x90;
        }
        else if (c == 0xf4)
        {
            length = 4;
            high = 0x8f;
        }
        else if (c >= 0xf1 && c <= 0xf3)
            length = 4;
        else
            return (int) (p - start);

        if (length > 1)
        {
            // The terminating zero lies below every allowed range, so a character cut by the end
            // of the text returns here or in the loop before a byte past the terminator is read.
            // The offset returned is that of the lead byte.
            if (p[1] < low || p[1] > high)
                return (int) (p - start);

            for (int i = 2; i < length; ++i)
                if (!isContinuation (p[i]))
                    return (int) (p - start);
        }

        p += length;
    }

    return -1;
}

} // namespace vezu
