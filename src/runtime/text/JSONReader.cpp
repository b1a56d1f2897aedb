/*
 * Turns JSON text into juce::var values in one forward pass over its UTF-8 bytes. The entry points
 * check the text's size, then a Reader made for that one text moves a single cursor through it,
 * while half-filled containers wait on a stack of their own. The first problem that ends the read
 * is recorded with its position and passed up as false, so lines and columns are counted only for
 * a refused text. The caller's result is assigned only once the whole text has been accepted.
 */
#include "runtime/text/JSONReader.h"

#include "runtime/text/BoundedFileRead.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace vezu
{

namespace
{

using Failure = JSONReader::Failure;

// A plain range test: bytes from 0x80 up, negative where char is signed, are simply no digits,
// whereas std::isdigit must not be given a negative value.
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Only exact multiples are shortened, so a limit is never rounded in a message: 33554432 gives "32
// MB", 33554433 gives "33554433 bytes".
juce::String describeBytes (size_t bytes)
{
    if (bytes >= ((size_t) 1 << 20) && bytes % ((size_t) 1 << 20) == 0)
        return juce::String ((juce::uint64) (bytes >> 20)) + " MB";

    return juce::String ((juce::uint64) bytes) + " bytes";
}

// Reads the UTF-8 bytes of one text. Containers being filled are kept on a stack of their own,
// so the depth costs no native stack.
class Reader
{
public:
    // The bytes are not copied, so the text must outlive the reader. The lookup budget is half the
    // square of the name limit because filling one object with n names searches 0 + 1 + ... + (n -
    // 1) entries: for 32768 names that is 536854528, just inside the budget of 536870912. A
    // negative name limit counts as zero.
    Reader (const char* text, size_t size, const JSONReader::Limits& limits)
        : start (text), p (text), end (text + size), maxNesting (limits.maxNesting),
          maxPropertyNames ((size_t) juce::jmax (0, limits.maxPropertyNames)),
          maxLookups (maxPropertyNames * maxPropertyNames / 2)
    {
    }

    bool read (juce::var& result, bool containersOnly)
    {
        skipWhitespace();

        // Tested before anything is read, so a bare scalar or an empty text is refused at the
        // place where the container should begin.
        if (containersOnly && (p == end || (*p != '{' && *p != '[')))
            return fail (Failure::syntax, "expected '{' or '['");

        if (!readValue (result))
            return false;

        skipWhitespace();
        return p == end || fail (Failure::syntax, "unexpected text after the value");
    }

    JSONReader::Outcome getError() const
    {
        int line = 1, column = 1;

        for (auto* c = start; c < errorAt; ++c)
        {
            if (*c == '\n')
            {
                ++line;
                column = 1;
            }
            else if ((static_cast<unsigned char> (*c) & 0xc0) != 0x80) // one per character
            {
                ++column;
            }
        }

        return { failure, "line " + juce::String (line) + ", column " + juce::String (column) + ": " + message };
    }

private:
    struct Open
    {
        juce::var container;
        juce::Identifier key; // an object's property that the next value goes to
    };

    // Returns false so that callers can return it directly. The position is the cursor unless a
    // caller passes the start of a token it has already read past.
    bool fail (Failure f, const juce::String& text, const char* at = nullptr)
    {
        failure = f;
        message = text;
        errorAt = at != nullptr ? at : p;
        return false;
    }

    void skipWhitespace() noexcept
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t' || *p == '\f' || *p == '\v'))
            ++p;
    }

    // The outer loop opens containers and reads scalars; the inner loop stores a finished value
    // and closes containers. For [1,{"a":2}] the array is pushed, 1 is added, the object is pushed
    // with key a, 2 is set, the } turns the object into the next value, which is added to the
    // array, and the ] leaves the stack empty with the array as the result.
    bool readValue (juce::var& result)
    {
        std::vector<Open> open;
        juce::var value;

        for (;;)
        {
            skipWhitespace();

            if (p < end && (*p == '[' || *p == '{'))
            {
                // The stack holds the containers already open, so with a limit of 256 the 256th
                // level is still accepted and the 257th refused.
                if ((int) open.size() >= maxNesting)
                    return fail (Failure::tooDeep,
                                 "the JSON nests deeper than " + juce::String (maxNesting) + " levels");

                const bool isArray = *p++ == '[';
                open.push_back (
                    { isArray ? juce::var (juce::Array<juce::var>()) : juce::var (new juce::DynamicObject()), {} });

                skipWhitespace();

                // An empty container is a finished value at once and falls through to the inner
                // loop. Any other goes back to the outer loop for its first value, an object only
                // after its first key has been read.
                if (p < end && *p == (isArray ? ']' : '}'))
                {
                    ++p;
                    value = std::move (open.back().container);
                    open.pop_back();
                }
                else
                {
                    if (!isArray && !readKey (open.back().key))
                        return false;

                    continue;
                }
            }
            else if (!readScalar (value))
            {
                return false;
            }

            // The value goes into its container; a container that ends here is the next value.
            for (;;)
            {
                // With no container waiting for it, the value is the outermost one.
                if (open.empty())
                {
                    result = std::move (value);
                    return true;
                }

                // The reference holds for this pass only: the pop at the end of the loop removes
                // the entry, and the next pass takes the new top.
                auto& top = open.back();
                // Null for an object, which is how the code below tells the two kinds of container
                // apart.
                auto* array = top.container.getArray();
                const char closing = array != nullptr ? ']' : '}';

                if (array != nullptr)
                {
                    array->add (std::move (value));
                }
                else
                {
                    auto& properties = top.container.getDynamicObject()->getProperties();

                    // A set searches the object's properties one by one.
                    lookups += (size_t) properties.size();

                    if (lookups > maxLookups)
                        return fail (Failure::tooLarge, "the JSON's objects hold more properties than " +
                                                            juce::String ((juce::uint64) maxPropertyNames) +
                                                            " names' worth of lookups");

                    // A repeated name takes the new value as it stands: NamedValueSet::set would
                    // first compare the two, which reads a text as a number (JUCE's reading of a
                    // long exponent overflows) and walks whole containers.
                    if (auto* existing = properties.getVarPointer (top.key))
                        *existing = std::move (value);
                    else
                        properties.set (top.key, std::move (value));
                }

                skipWhitespace();
                bool closes = p < end && *p == closing;

                // One comma before the end is accepted, so [1,] is an array of one element. [,] is
                // refused, as the comma stands where the first value should be.
                if (!closes && p < end && *p == ',')
                {
                    ++p;
                    skipWhitespace();

                    // JUCE's parser takes a comma before the end, so a text it read stays readable.
                    closes = p < end && *p == closing;

                    if (!closes)
                    {
                        // The key has to be read before leaving the inner loop, because the outer
                        // loop reads values only.
                        if (array == nullptr && !readKey (top.key))
                            return false;

                        break;
                    }
                }

                if (!closes)
                    return fail (Failure::syntax, array != nullptr ? "expected ',' or ']'" : "expected ',' or '}'");

                ++p;
                // The closed container becomes the value that the next pass stores one level up.
                value = std::move (top.container);
                open.pop_back();
            }
        }
    }

    // Reads the name and its colon and leaves the cursor after the colon. Names need double
    // quotes, though string values may also have single ones.
    bool readKey (juce::Identifier& key)
    {
        skipWhitespace();

        if (p == end || *p != '"')
            return fail (Failure::syntax, "expected a property name in double quotes");

        const auto* nameStart = p++;
        juce::String name;

        if (!readString ('"', name))
            return false;

        // A juce::Identifier must not be made from an empty string.
        if (name.isEmpty())
            return fail (Failure::syntax, "a property name is empty", nameStart);

        // Checked before the name reaches JUCE's pool of identifiers.
        if (names.count (buffer) == 0)
        {
            // buffer still holds the bytes that readString decoded for this name. Names count once
            // per text, not once per object: [{"a":1},{"a":2}] uses one of the allowed names.
            if (names.size() >= maxPropertyNames)
                return fail (Failure::tooLarge,
                             "the JSON has more than " + juce::String ((juce::uint64) maxPropertyNames) +
                                 " distinct property names",
                             nameStart);

            names.insert (buffer);
        }

        key = juce::Identifier (name);
        skipWhitespace();

        if (p == end || *p != ':')
            return fail (Failure::syntax, "expected ':'");

        ++p;
        return true;
    }

    // The first character decides the kind of value. Strings and numbers have their own readers,
    // and what is left must be one of the three words.
    bool readScalar (juce::var& value)
    {
        if (p == end)
            return fail (Failure::syntax, "expected a value");

        const auto c = *p;

        if (c == '"' || c == '\'')
        {
            ++p;
            juce::String s;

            if (!readString (c, s))
                return false;

            value = s;
            return true;
        }

        if (c == '-' || isDigit (c))
            return readNumber (value);

        // Built once and shared by all readers; null is a void var.
        static const struct
        {
            const char* word;
            juce::var meaning;
        } literals[] = { { "true", true }, { "false", false }, { "null", juce::var() } };

        for (const auto& literal : literals)
        {
            const auto length = std::char_traits<char>::length (literal.word);

            // The length is compared first, so a text ending in "nul" is not read past its end.
            // What follows the word is left to the caller: "truex" gives true, and the x is then
            // refused as unexpected.
            if ((size_t) (end - p) >= length && std::char_traits<char>::compare (p, literal.word, length) == 0)
            {
                p += length;
                value = literal.meaning;
                return true;
            }
        }

        return fail (Failure::syntax, "expected a value");
    }

    // Leaves the cursor after the fourth digit, or on the first character that is not a hex digit.
    bool readHex (juce::juce_wchar& code)
    {
        if (end - p < 4)
            return fail (Failure::syntax, "expected four hex digits after \\u");

        code = 0;

        for (int i = 0; i < 4; ++i)
        {
            // Going through unsigned char keeps a byte from 0x80 up within 128 to 255; a signed
            // char would widen to a huge character code.
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);

            if (digit < 0)
                return fail (Failure::syntax, "expected four hex digits after \\u");

            code = (code << 4) | (juce::juce_wchar) digit;
            ++p;
        }

        return true;
    }

    bool readEscapedCode (juce::juce_wchar& code)
    {
        if (!readHex (code))
            return false;

        if (code >= 0xd800 && code <= 0xdbff && end - p >= 6 && p[0] == '\\' && p[1] == 'u')
        {
            const auto* lowStart = p;
            p += 2;
            juce::juce_wchar low = 0;

            // A failed readHex has recorded an error here, but errors are looked at only when read
            // returns false. The second escape is read again from lowStart, and if its digits are
            // bad it fails there.
            if (readHex (low) && low >= 0xdc00 && low <= 0xdfff)
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            else
                p = lowStart; // read on its own
        }

        return true;
    }

    // What is no character reads as U+FFFD: a surrogate (a lone half of a pair, escaped or raw),
    // which kept would be written as an escape that reads back as another value, or what a
    // damaged raw sequence decodes to.
    void appendCharacter (juce::juce_wchar code)
    {
        if (code == 0 || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            code = 0xfffd;

        // A character takes at most four bytes of UTF-8. The length is how far the writer moved,
        // so no terminator is needed.
        char bytes[8] = {};
        juce::CharPointer_UTF8 writer (bytes);
        writer.write (code);
        buffer.append (bytes, (size_t) (writer.getAddress() - bytes));
    }

    // A raw character is stored as JUCE's writer will decode it. The decoder stops at the
    // text's null or at the quote, neither being a continuation byte.
    void appendRawCharacter (const char* sequenceStart)
    {
        juce::CharPointer_UTF8 reader (sequenceStart);
        const auto code = reader.getAndAdvance();
        // The tests for the end of the text compare with ==, so the cursor must not step past end
        // even when a damaged sequence stands last.
        p = juce::jmin (end, static_cast<const char*> (reader.getAddress()));
        appendCharacter (code);
    }

    // Expects the cursor just after the opening quote and leaves it after the closing one. A
    // string without an end is reported at its opening quote, not at the end of the text. Raw line
    // breaks and other control characters are kept as they stand.
    bool readString (char quote, juce::String& result)
    {
        const auto* stringStart = p - 1;
        buffer.clear();

        for (;;)
        {
            if (p == end)
                return fail (Failure::syntax, "a string does not end", stringStart);

            const auto c = *p++;

            // Only the quote that opened the string ends it, so 'say "hi"' needs no escapes.
            if (c == quote)
                break;

            if (static_cast<unsigned char> (c) >= 0x80)
            {
                appendRawCharacter (p - 1);
                continue;
            }

            if (c != '\\')
            {
                buffer += c;
                continue;
            }

            if (p == end)
                return fail (Failure::syntax, "a string does not end", stringStart);

            const auto* escapeStart = p - 1;

            switch (const auto e = *p++)
            {
            case 'a':
                buffer += '\a';
                break;
            case 'b':
                buffer += '\b';
                break;
            case 'f':
                buffer += '\f';
                break;
            case 'n':
                buffer += '\n';
                break;
            case 'r':
                buffer += '\r';
                break;
            case 't':
                buffer += '\t';
                break;

            case 'u':
            {
                juce::juce_wchar code = 0;

                if (!readEscapedCode (code))
                    return false;

                // juce::String ends at its first null, so the rest of the string would be lost.
                // The test stands before appendCharacter, which would turn the null into U+FFFD.
                if (code == 0)
                    return fail (Failure::syntax, "a string holds a null character", escapeStart);

                appendCharacter (code);
                break;
            }

            default: // quotes, slashes and any other character stand for themselves
                // A character of several bytes after a backslash has to be decoded whole; adding e
                // alone would split it.
                if (static_cast<unsigned char> (e) >= 0x80)
                    appendRawCharacter (p - 1);
                else
                    buffer += e;

                break;
            }
        }

        result = juce::String::fromUTF8 (buffer.data(), (int) buffer.size());
        return true;
    }

    // Finds the extent of the number while summing its whole part. Numbers without fraction or
    // exponent that fit 64 bits become integers from that sum, all others go through strtod.
    // Leading zeros are accepted (007 is 7), and so is a point without digits after it (1. is
    // 1.0).
    bool readNumber (juce::var& value)
    {
        const auto* numberStart = p;
        const bool negative = *p == '-';

        if (negative)
        {
            ++p;
            skipWhitespace(); // as JUCE's parser reads "- 1"
        }

        // The token starts after the sign and any space behind it, since strtod would not read "-
        // 1"; the sign is applied at the end.
        const auto* digits = p;

        if (p == end || !isDigit (*p))
            return fail (Failure::syntax, "expected a digit");

        std::uint64_t magnitude = 0;
        bool tooWide = false;

        for (; p < end && isDigit (*p); ++p)
        {
            const auto digit = (std::uint64_t) (*p - '0');

            // Tests before multiplying, so the sum cannot wrap: at 1844674407370955161 a further 5
            // still fits and a 6 does not. Later digits may go on changing magnitude, but tooWide
            // is never cleared and the sum is then unused.
            if (magnitude > (UINT64_MAX - digit) / 10)
                tooWide = true;
            else
                magnitude = magnitude * 10 + digit;
        }

        bool fractional = false;

        if (p < end && *p == '.')
        {
            fractional = true;

            for (++p; p < end && isDigit (*p); ++p)
            {
            }
        }

        if (p < end && (*p == 'e' || *p == 'E'))
        {
            fractional = true;
            ++p;

            if (p < end && (*p == '+' || *p == '-'))
                ++p;

            if (p == end || !isDigit (*p))
                return fail (Failure::syntax, "expected the digits of an exponent");

            for (; p < end && isDigit (*p); ++p)
            {
            }
        }

        if (!fractional && !tooWide)
        {
            // As JUCE's parser does: int below 2^31 in magnitude, else int64.
            if (magnitude < ((std::uint64_t) 1 << 31))
            {
                // 2147483647 becomes an int and 2147483648 an int64. So does -2147483648, because
                // the test looks at the magnitude alone.
                value = negative ? -(int) magnitude : (int) magnitude;
                return true;
            }

            if (magnitude <= (std::uint64_t) INT64_MAX)
            {
                value = negative ? -(juce::int64) magnitude : (juce::int64) magnitude;
                return true;
            }

            // The lowest int64 has no positive counterpart, so it cannot be made by negating. The
            // same digits without a minus go on to become a double.
            if (negative && magnitude == (std::uint64_t) INT64_MAX + 1)
            {
                value = (juce::int64) INT64_MIN;
                return true;
            }
        }

        // The C locale: a host's locale may use a comma for the decimal point.
        static const auto cLocale = newlocale (LC_ALL_MASK, "C", nullptr);
        // strtod needs a terminated string, and the copy also ends the number exactly where the
        // scan above ended it.
        const std::string token (digits, (size_t) (p - digits));
        const auto d = strtod_l (token.c_str(), nullptr, cLocale);

        // An exponent such as 1e999 gives infinity, which JSON cannot express. One that is too
        // small, such as 1e-999, is accepted as zero.
        if (!std::isfinite (d))
            return fail (Failure::syntax, "the number is out of range", numberStart);

        value = negative ? -d : d;
        return true;
    }

    const char* const start;
    const char* p;
    const char* const end;
    const int maxNesting;
    const size_t maxPropertyNames, maxLookups;
    // The decoded bytes of the latest string. readKey relies on them right after readString, and
    // the next string clears them.
    std::string buffer;
    std::unordered_set<std::string> names;
    // Summed over the whole text and never reset, so many middling objects can use up the budget
    // as one large object can.
    size_t lookups = 0;

    Failure failure = Failure::none;
    juce::String message;
    const char* errorAt = nullptr;
};

// A text of exactly maxBytes is accepted. The size is checked before the first byte is parsed.
JSONReader::Outcome parseText (const juce::String& text, juce::var& result, JSONReader::Limits limits,
                               bool containersOnly)
{
    const auto size = text.getNumBytesAsUTF8();

    if (size > limits.maxBytes)
        return { Failure::tooLarge, "the JSON text has " + juce::String ((juce::uint64) size) +
                                        " bytes, more than the limit of " + describeBytes (limits.maxBytes) };

    Reader reader (text.toRawUTF8(), size, limits);
    juce::var value;

    if (!reader.read (value, containersOnly))
        return reader.getError();

    result = std::move (value);
    return {};
}

} // namespace

JSONReader::Outcome JSONReader::parse (const juce::String& text, juce::var& result, Limits limits)
{
    return parseText (text, result, limits, true);
}

JSONReader::Outcome JSONReader::parseAnyValue (const juce::String& text, juce::var& result, Limits limits)
{
    return parseText (text, result, limits, false);
}

// Drops the outcome, so a caller who needs the reason for a refusal has to use the overload above.
juce::var JSONReader::parse (const juce::String& text, Limits limits)
{
    juce::var result;
    parse (text, result, limits);
    return result;
}

// The byte limit applies to the file first, and parse applies it again to the text as UTF-8. A
// read that was stopped is reported just like a file that cannot be read.
JSONReader::Outcome JSONReader::parseFile (const juce::File& file, juce::var& result, Limits limits)
{
    juce::String text;

    switch (BoundedFileRead::readText (file, text, (juce::int64) limits.maxBytes))
    {
    case BoundedFileRead::Outcome::read:
        break;
    case BoundedFileRead::Outcome::tooLarge:
        return { Failure::tooLarge, BoundedFileRead::describeTooLarge (file, (juce::int64) limits.maxBytes) };
    case BoundedFileRead::Outcome::unreadable:
    case BoundedFileRead::Outcome::stopped:
        return { Failure::unreadable, "cannot read " + file.getFullPathName() };
    }

    return parse (text, result, limits);
}

} // namespace vezu
