/*
 * Turns script text into tokens for a parser that looks one token ahead. Construction checks the
 * UTF-8 and loads the first token. Each advance then skips blanks and comments, marks where the
 * next token starts and reads it, leaving the kind in currentType and the value of a name or
 * literal in currentValue. The cursor is a byte offset just past the current token, while
 * location.position stays at the token's start so that errors point there. Every failure leaves by
 * throwing an Error.
 */
#include "scripting/interpreter/ScriptTokenizer.h"
#include "runtime/text/TextReaders.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

namespace
{
constexpr TokenType keywords[] = {
#define VEZU_LIST_TOKEN(name, text) TokenTypes::name,
    VEZU_SCRIPT_KEYWORDS (VEZU_LIST_TOKEN)
};

// Matching takes the first hit in list order, so an operator that begins a longer one must come
// after it in the list.
constexpr TokenType operators[] = { VEZU_SCRIPT_OPERATORS (VEZU_LIST_TOKEN)
#undef VEZU_LIST_TOKEN
};

bool isAsciiDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

int hexDigitValue (char c) noexcept
{
    if (isAsciiDigit (c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isIdentifierStart (juce::juce_wchar c) noexcept
{
    // Takes a decoded code point, not a byte, so letters outside ASCII can start a name.
    return c == '_' || juce::CharacterFunctions::isLetter (c);
}
bool isIdentifierBody (juce::juce_wchar c) noexcept
{
    return c == '_' || juce::CharacterFunctions::isLetterOrDigit (c);
}
} // namespace

juce::String getTokenName (TokenType kind)
{
    // Kinds with a leading '$' are shown without it and unquoted; the rest are quoted as their own
    // text. A lone "$" counts as its own text.
    if (kind[0] == '$' && kind[1] != 0)
        return juce::String (kind + 1);

    return "'" + juce::String (kind) + "'";
}

RootObject::ScriptTokenizer::ScriptTokenizer (const juce::String& programText, const juce::String& externalFile)
    : location (programText, externalFile)
{
    // Must come before the first advance, because the scanning code steps through the text with
    // UTF-8 pointers that don't check it. The result is the byte offset of the bad sequence, or
    // negative if there is none.
    if (const auto bad = findMalformedUtf8 (programText.toRawUTF8()); bad >= 0)
    {
        location.position = bad;
        throwError ("Malformed UTF-8 in source");
    }

    advance();
}

void RootObject::ScriptTokenizer::advance()
{
    skipSpaceAndComments();
    // Set after the skipping and before the reading: throwLiteralError adds its offset to this
    // position, so it has to be the first byte of the token.
    location.position = cursor;
    currentType = readToken();
}

void RootObject::ScriptTokenizer::expect (TokenType expected)
{
    if (currentType != expected)
        throwError ("Found " + getTokenName (currentType) + " when expecting " + getTokenName (expected));

    advance();
}

// Moves on only when the kind matches, so a false result leaves the current token untouched for
// the next test.
bool RootObject::ScriptTokenizer::accept (TokenType kind)
{
    if (currentType != kind)
        return false;

    advance();
    return true;
}

juce::Identifier RootObject::ScriptTokenizer::readIdentifier()
{
    juce::Identifier name;

    // The name is copied out before expect, which reads the next token and may overwrite
    // currentValue. With any other kind expect throws, so the empty name never reaches the caller.
    if (currentType == TokenTypes::identifier)
        name = currentValue.toString();

    expect (TokenTypes::identifier);
    return name;
}

bool RootObject::ScriptTokenizer::skipTypeAnnotation()
{
    // The name after the colon is checked and dropped; a colon followed by anything but an
    // identifier throws.
    if (accept (TokenTypes::colon))
        readIdentifier();

    return false;
}

void RootObject::ScriptTokenizer::throwError (const juce::String& message) const
{
    throw Error::fromLocation (location, message);
}

void RootObject::ScriptTokenizer::throwLiteralError (juce::String::CharPointerType literal,
                                                     const juce::String& message) const
{
    // The string parser prefixes "line:column: error: ", counted from the opening quote: passed
    // on, the report would name a second line and column that are no place in the script. The
    // place it names is given instead, as the error's location in the script.
    const auto prefixEnd = message.indexOf (": error: ");
    const auto prefix = message.substring (0, prefixEnd);

    // Without a numeric prefix there is no place to work out, so the message goes out unchanged at
    // the token's start.
    if (prefixEnd <= 0 || !prefix.containsOnly ("0123456789:"))
        throwError (message);

    const auto line = prefix.upToFirstOccurrenceOf (":", false, false).getIntValue();
    const auto column = prefix.fromFirstOccurrenceOf (":", false, false).getIntValue();

    // For "2:3: error: x" the first loop stops just after the first newline and the second steps
    // two characters on. Both stop at the end of the text.
    auto q = literal;
    for (int l = 1; l < line && !q.isEmpty(); ++q)
        if (*q == '\n')
            ++l;
    for (int c = 1; c < column && !q.isEmpty(); ++c)
        ++q;

    auto errorLocation = location;
    // Columns count characters but positions count bytes, so the distance is taken from the
    // addresses; 9 is the length of ": error: ".
    errorLocation.position += (int) (q.getAddress() - literal.getAddress());
    throw Error::fromLocation (errorLocation, message.substring (prefixEnd + 9).trim());
}

bool RootObject::ScriptTokenizer::matchesAtCursor (const char* text) const noexcept
{
    const auto* p = getCursor();

    // The terminating zero of the program differs from any character of the text, so the
    // comparison can't run past the end.
    for (; *text != 0; ++text, ++p)
        if (*p != *text)
            return false;

    return true;
}

void RootObject::ScriptTokenizer::skipSpaceAndComments()
{
    const char* const start = location.program.toRawUTF8();

    for (;;)
    {
        while (start[cursor] == ' ' || (start[cursor] >= 9 && start[cursor] <= 13))
            ++cursor;

        if (start[cursor] != '/')
            return;

        if (start[cursor + 1] == '/')
        {
            // Stops on the newline itself, which the next round skips as a blank.
            while (start[cursor] != 0 && start[cursor] != '\n')
                ++cursor;

            continue;
        }

        if (start[cursor + 1] != '*')
            return;

        // An unterminated comment is then reported at its opening, not at the end of the program.
        location.position = cursor;

        {
            const char* commentStart = start + cursor;
            const char* end = std::strstr (commentStart, "*/");
            const auto commentText =
                end != nullptr ? juce::String (juce::CharPointer_UTF8 (commentStart), juce::CharPointer_UTF8 (end))
                               : juce::String (juce::CharPointer_UTF8 (commentStart));

            const auto docStart = commentText.indexOf ("/**");
            docComment = docStart >= 0 ? commentText.substring (docStart + 3).trim() : juce::String();
        }

        cursor += 2;

        while (!(start[cursor] == '*' && start[cursor + 1] == '/'))
        {
            if (start[cursor] == 0)
                throwError ("Unterminated '/*' comment");

            ++cursor;
        }

        cursor += 2;
    }
}

TokenType RootObject::ScriptTokenizer::readToken()
{
    const char* const start = location.program.toRawUTF8();
    const char* p = start + cursor;

    if (*p == 0)
        return TokenTypes::eof;

    juce::CharPointer_UTF8 decoded (p);

    if (isIdentifierStart (*decoded))
    {
        auto end = decoded;

        while (isIdentifierBody (*end))
            ++end;

        const auto length = (size_t) (end.getAddress() - p);
        cursor = (int) (end.getAddress() - start);

        for (auto k : keywords)
            if (std::strlen (k) == length && std::memcmp (k, p, length) == 0)
                return k;

        currentValue = juce::String (decoded, end);
        return TokenTypes::identifier;
    }

    if (isAsciiDigit (*p))
    {
        // The order matters: the float reader leaves the cursor alone when it finds neither point
        // nor exponent, and must precede the octal one, which would take only the 0 of "0.5".
        if (!(readHexNumber() || readFloatNumber() || readOctalNumber()))
            readDecimalNumber();

        return TokenTypes::literal;
    }

    if (*p == '"' || *p == '\'')
    {
        juce::String::CharPointerType t (p);
        juce::var result;
        const auto r = juce::JSON::parseQuotedString (t, result);

        if (r.failed())
            throwLiteralError (juce::String::CharPointerType (p), r.getErrorMessage());

        currentValue = result;
        cursor = (int) (t.getAddress() - start);
        return TokenTypes::literal;
    }

    // A point with no digit after it fails here and is left for the operators.
    if (*p == '.' && readFloatNumber())
        return TokenTypes::literal;

    for (auto op : operators)
    {
        if (matchesAtCursor (op))
        {
            cursor += (int) std::strlen (op);
            return op;
        }
    }

    throwError ("Unexpected character '" + juce::String::charToString (*decoded) + "' in source");
}

bool RootObject::ScriptTokenizer::readHexNumber()
{
    const char* const start = location.program.toRawUTF8();

    if (!(start[cursor] == '0' && (start[cursor + 1] == 'x' || start[cursor + 1] == 'X')))
        return false;

    ++cursor; // the readers after a failure go on from the "x"

    if (hexDigitValue (start[cursor + 1]) < 0)
        return false;

    ++cursor;
    juce::uint64 value = 0;

    // "0x1F" gives 1 * 16 + 15 = 31. Beyond 64 bits the top digits drop out, and sixteen F digits
    // become -1 in the signed cast.
    for (int digit; (digit = hexDigitValue (start[cursor])) >= 0; ++cursor)
        value = value * 16 + (juce::uint64) digit;

    currentValue = (juce::int64) value;
    return true;
}

bool RootObject::ScriptTokenizer::readFloatNumber()
{
    const char* const start = location.program.toRawUTF8();
    const char* p = start + cursor;
    int numDigits = 0;
    bool hasPoint = false;

    while (isAsciiDigit (*p))
    {
        ++p;
        ++numDigits;
    }

    if (*p == '.')
    {
        hasPoint = true;
        ++p;
        while (isAsciiDigit (*p))
        {
            ++p;
            ++numDigits;
        }
    }

    if (numDigits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        // The cursor hasn't moved yet, so for "1e" the later readers take just the 1 and leave the
        // "e" for the next token.
        if (!isAsciiDigit (*p))
            return false;

        while (isAsciiDigit (*p))
            ++p;
    }
    else if (!hasPoint)
    {
        return false;
    }

    // Not String::getDoubleValue: it overflows a signed int on long digit runs. Out of range
    // is infinity or zero, as in JavaScript.
    const auto* first = start + cursor;
    double value = 0.0;
    if (std::from_chars (first, p, value).ec == std::errc::result_out_of_range)
    {
        // from_chars leaves the value unset here, so the exponent's sign picks the result: 1e400
        // becomes infinity, 1e-400 zero. Without an exponent the search returns p, and the bounds
        // test keeps the next read inside the literal.
        const auto* exponent = std::find_if (first, p, [] (char c) { return c == 'e' || c == 'E'; });
        const bool negativeExponent = exponent + 1 < p && exponent[1] == '-';
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    }

    currentValue = value;
    cursor = (int) (p - start);
    return true;
}

bool RootObject::ScriptTokenizer::readOctalNumber()
{
    const char* const start = location.program.toRawUTF8();

    if (start[cursor] != '0')
        return false;

    ++cursor;
    juce::uint64 value = 0;

    // A plain "0" also ends up here and gives 0; "017" gives 1 * 8 + 7 = 15, and "08" throws.
    for (;; ++cursor)
    {
        const auto c = start[cursor];

        if (c >= '0' && c <= '7')
            value = value * 8 + (juce::uint64) (c - '0');
        else if (c == '8' || c == '9')
            throwError ("Decimal digit in octal constant");
        else
            break;
    }

    currentValue = (juce::int64) value;
    return true;
}

void RootObject::ScriptTokenizer::readDecimalNumber()
{
    const char* const start = location.program.toRawUTF8();
    juce::uint64 value = 0; // wraps like the 64-bit signed arithmetic it stands for

    while (isAsciiDigit (start[cursor]))
        value = value * 10 + (juce::uint64) (start[cursor++] - '0');

    // 9223372036854775808, one above the signed maximum, comes out as the most negative value.
    currentValue = (juce::int64) value;
}

} // namespace vezu
