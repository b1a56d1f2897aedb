#include "scripting/builtins/StringClass.h"
#include "runtime/text/JSONReader.h"
#include "scripting/builtins/StringEncryption.h"
#include "scripting/interpreter/ScriptNumber.h"
#include "scripting/interpreter/TextLimit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <vector>
#include <wctype.h>
#include <optional>
#include <string_view>

namespace vezu::builtins
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

// JUCE maps case through the process locale, which stays "C" in a host that never sets one:
// there only ASCII letters change ("über" would give "üBER"). The UTF-8 C locale maps every
// letter the C library knows, whatever the process locale is.
juce::juce_wchar mapCase (juce::juce_wchar c, bool upper)
{
    static const locale_t utf8 = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) nullptr);

    if (utf8 == (locale_t) nullptr)
        return upper ? juce::CharacterFunctions::toUpperCase (c) : juce::CharacterFunctions::toLowerCase (c);

    return (juce::juce_wchar) (upper ? towupper_l ((wint_t) c, utf8) : towlower_l ((wint_t) c, utf8));
}

juce::String mapCase (const juce::String& s, bool upper)
{
    std::vector<juce::juce_wchar> chars;
    chars.reserve ((size_t) s.length() + 1);

    for (auto p = s.getCharPointer(); !p.isEmpty();)
        chars.push_back (mapCase (p.getAndAdvance(), upper));

    chars.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (chars.data()));
}

juce::var stringClassArg (const Args& a, int index)
{
    return juce::isPositiveAndBelow (index, a.numArguments) ? a.arguments[index] : juce::var();
}

// The text of a value: a text value is read where it is stored (every method reads its text
// and most their first argument; a copy counts the storage up and down), anything else is
// made text as var::toString() makes it. The made text is only constructed when needed: a
// String's destructor is an out-of-line call, two of them on every text method call.
class Text
{
public:
    forcedinline explicit Text (const juce::var& v) : text (VarBytes::get().textOf (v))
    {
        if (text == nullptr)
            makeText (v);
    }

    operator const juce::String&() const noexcept { return *text; }
    operator juce::StringRef() const noexcept { return *text; }
    const juce::String* operator->() const noexcept { return text; }

private:
    void makeText (const juce::var& v) { text = &made.emplace (v.toString()); }

    const juce::String* text;
    std::optional<juce::String> made;

    JUCE_DECLARE_NON_COPYABLE (Text)
};

// Inline, as the text's constructor: every text method reads its text and most a text argument.
forcedinline Text text (const Args& a)
{
    return Text (a.thisObject);
}

forcedinline Text textArg (const Args& a, int index)
{
    static const juce::var none;
    return Text (juce::isPositiveAndBelow (index, a.numArguments) ? a.arguments[index] : none);
}

int intArg (const Args& a, int index)
{
    return ScriptNumber::intOf (stringClassArg (a, index));
}

std::vector<juce::juce_wchar> codePoints (const juce::String& s)
{
    std::vector<juce::juce_wchar> result;

    for (auto p = s.getCharPointer(); !p.isEmpty();)
        result.push_back (p.getAndAdvance());

    return result;
}

juce::String substring (const juce::String& s, int start, int end)
{
    start = juce::jmax (0, start);

    if (end <= start || start >= s.length())
        return {};

    return s.substring (start, juce::jmin (end, s.length()));
}

juce::var fromCharCode (const Args& a)
{
    // Only code points make a character: a surrogate, a negative code or one above 0x10FFFF
    // would make text that is not valid UTF-8, and 0 ends the text.
    const auto code = intArg (a, 0);
    const auto isCodePoint = code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
    return isCodePoint ? juce::String::charToString ((juce::juce_wchar) code) : juce::String();
}

// Damaged text reads as nothing, as before; a text past the reader's limits fails the script.
juce::var parseAsJSON (const Args& a)
{
    juce::var result;
    const auto parsed = JSONReader::parse (text (a), result);

    if (parsed.passedALimit())
        throw "parseAsJSON: " + parsed.message;

    return parsed.wasOk() ? result : juce::var();
}

// A short pattern and a long replacement multiply the text: the result's size is known first.
juce::String replaceAll (const juce::String& s, const juce::String& pattern, const juce::String& replacement)
{
    const auto patternBytes = pattern.getNumBytesAsUTF8();
    const auto replacementBytes = replacement.getNumBytesAsUTF8();

    if (patternBytes > 0 && replacementBytes > patternBytes)
    {
        size_t count = 0;

        for (int i = s.indexOf (pattern); i >= 0; i = s.indexOf (i + pattern.length(), pattern))
            ++count;

        if (count > 0)
            textlimit::check (s.getNumBytesAsUTF8() + count * (replacementBytes - patternBytes));
    }

    return s.replace (pattern, replacement);
}

juce::var concat (const Args& a)
{
    juce::String s = text (a);
    auto bytes = s.getNumBytesAsUTF8();

    for (int i = 0; i < a.numArguments; ++i)
    {
        const auto piece = a.arguments[i].toString();
        bytes += piece.getNumBytesAsUTF8();
        textlimit::check (bytes);
        s << piece;
    }

    return s;
}

// The methods of one argument, as their one-argument forms: the general form reads the text
// and the first argument from the record and calls the same function.
juce::var indexOfForm (const juce::String& s, const juce::var& part)
{
    return StringClass::indexOf (s, Text (part));
}

juce::var charAtForm (const juce::String& s, const juce::var& index)
{
    const auto i = ScriptNumber::intOf (index);
    return substring (s, i, i + 1);
}

// The end of the text, and any index outside it, reads as 0.
juce::var charCodeAtForm (const juce::String& s, const juce::var& index)
{
    const auto i = ScriptNumber::intOf (index);
    return juce::isPositiveAndBelow (i, s.length()) ? (int) s[i] : 0;
}

juce::var splitForm (const juce::String& s, const juce::var& separator)
{
    return StringClass::split (s, Text (separator));
}

juce::var lastIndexOfForm (const juce::String& s, const juce::var& part)
{
    return s.lastIndexOf (Text (part));
}

juce::var containsForm (const juce::String& s, const juce::var& part)
{
    return s.contains (Text (part));
}

juce::var fromFirstOccurrenceOfForm (const juce::String& s, const juce::var& part)
{
    return s.fromFirstOccurrenceOf (Text (part), false, false);
}

juce::var fromLastOccurrenceOfForm (const juce::String& s, const juce::var& part)
{
    return s.fromLastOccurrenceOf (Text (part), false, false);
}

juce::var upToFirstOccurrenceOfForm (const juce::String& s, const juce::var& part)
{
    return s.upToFirstOccurrenceOf (Text (part), false, false);
}

juce::var upToLastOccurrenceOfForm (const juce::String& s, const juce::var& part)
{
    return s.upToLastOccurrenceOf (Text (part), false, false);
}

// The function object of the class's own methods: one type for all of them, so that the call
// node finds a one-argument form by comparing the object's handler, not its type's name.
struct Method
{
    juce::var (*general) (const Args&) = nullptr;
    StringClass::OneArgumentForm oneArgument = nullptr;

    juce::var operator() (const Args& a) const
    {
        if (oneArgument != nullptr)
        {
            static const juce::var none;
            return oneArgument (text (a), a.numArguments > 0 ? a.arguments[0] : none);
        }

        return general (a);
    }
};

Method oneArgumentMethod (StringClass::OneArgumentForm f)
{
    return { nullptr, f };
}
} // namespace

StringClass::OneArgumentForm StringClass::oneArgumentFormOf (const juce::var::NativeFunction& method) noexcept
{
    const auto* m = method.target<Method>();
    return m != nullptr ? m->oneArgument : nullptr;
}

StringClass::StringClass (FailureReporter reportFailure)
{
    setMethod ("substring", Method{ [] (const Args& a) -> juce::var
                                    { return substring (text (a), intArg (a, 0), intArg (a, 1)); } });
    setMethod ("indexOf", oneArgumentMethod (indexOfForm));
    setMethod ("charAt", oneArgumentMethod (charAtForm));
    setMethod ("charCodeAt", oneArgumentMethod (charCodeAtForm));
    setMethod ("fromCharCode", Method{ fromCharCode });
    setMethod ("replace", Method{ [] (const Args& a) -> juce::var
                                  { return replaceAll (text (a), textArg (a, 0), textArg (a, 1)); } });
    setMethod ("split", oneArgumentMethod (splitForm));
    setMethod ("splitCamelCase", Method{ [] (const Args& a) { return splitCamelCase (text (a)); } });
    setMethod ("lastIndexOf", oneArgumentMethod (lastIndexOfForm));
    setMethod ("toLowerCase", Method{ [] (const Args& a) -> juce::var
                                      { return mapCase (static_cast<const juce::String&> (text (a)), false); } });
    setMethod ("toUpperCase", Method{ [] (const Args& a) -> juce::var
                                      { return mapCase (static_cast<const juce::String&> (text (a)), true); } });
    setMethod ("capitalize", Method{ [] (const Args& a) -> juce::var { return capitalize (text (a)); } });
    setMethod ("parseAsJSON", Method{ parseAsJSON });
    setMethod ("trim", Method{ [] (const Args& a) -> juce::var { return text (a)->trim(); } });
    setMethod ("concat", Method{ concat });

    // The methods may outlive this object (a script can keep a method value), so they hold
    // their own copy of the reporter.
    setMethod ("encrypt",
               [reporter = reportFailure] (const Args& a) -> juce::var
               {
                   juce::String encoded;
                   const auto r = StringEncryption::encrypt (text (a), textArg (a, 0), encoded);

                   if (r.failed() && reporter)
                       reporter (r.getErrorMessage());

                   return encoded;
               });

    setMethod ("decrypt",
               [reporter = reportFailure] (const Args& a) -> juce::var
               {
                   juce::String decoded;
                   const auto r = StringEncryption::decrypt (text (a), textArg (a, 0), decoded);

                   if (r.failed() && reporter)
                       reporter (r.getErrorMessage());

                   return decoded;
               });

    setMethod ("contains", oneArgumentMethod (containsForm));
    setMethod ("getTrailingIntValue",
               Method{ [] (const Args& a) -> juce::var { return getTrailingIntValue (text (a)); } });
    setMethod ("getIntValue", Method{ [] (const Args& a) -> juce::var { return getLeadingInt64 (text (a)); } });
    setMethod ("hash", Method{ [] (const Args& a) -> juce::var { return hash (text (a)); } });
    setMethod ("fromFirstOccurrenceOf", oneArgumentMethod (fromFirstOccurrenceOfForm));
    setMethod ("fromLastOccurrenceOf", oneArgumentMethod (fromLastOccurrenceOfForm));
    setMethod ("upToFirstOccurrenceOf", oneArgumentMethod (upToFirstOccurrenceOfForm));
    setMethod ("upToLastOccurrenceOf", oneArgumentMethod (upToLastOccurrenceOfForm));
}

juce::Identifier StringClass::getClassName()
{
    static const juce::Identifier name ("String");
    return name;
}

juce::int64 StringClass::hash (const juce::String& s) noexcept
{
    juce::uint64 h = 0;

    for (auto p = s.getCharPointer(); !p.isEmpty();)
        h = h * 101 + (juce::uint64) p.getAndAdvance();

    return (juce::int64) h;
}

int StringClass::getTrailingIntValue (const juce::String& s) noexcept
{
    juce::uint32 n = 0, multiplier = 1;
    const auto chars = codePoints (s);

    for (auto i = chars.size(); i-- > 0;)
    {
        const auto c = chars[i];

        if (c < '0' || c > '9')
        {
            if (c == '-')
                n = 0u - n;

            break;
        }

        n += multiplier * (juce::uint32) (c - '0');
        multiplier *= 10;
    }

    return (int) n;
}

juce::int64 StringClass::getLeadingInt64 (const juce::String& s) noexcept
{
    auto p = s.getCharPointer().findEndOfWhitespace();
    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // Like atoll on this platform: out-of-range values saturate instead of overflowing.
    constexpr auto limit = (juce::uint64) std::numeric_limits<juce::int64>::max();
    juce::uint64 n = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        n = n > limit ? n : juce::jmin (limit + 1, n * 10 + (juce::uint64) (*p - '0'));

    if (negative)
        return n > limit ? std::numeric_limits<juce::int64>::min() : -(juce::int64) n;

    return (juce::int64) juce::jmin (n, limit);
}

namespace
{
void checkPieceCount (size_t count, const char* method)
{
    if (count > (size_t) StringClass::maxSplitPieces)
        throw juce::String (method) + ": the text gives more than " + juce::String (StringClass::maxSplitPieces) +
            " pieces";
}

juce::String fromCodePoints (const std::vector<juce::juce_wchar>& chars, size_t start, size_t end)
{
    return juce::String (juce::CharPointer_UTF32 (chars.data() + start), end - start);
}
} // namespace

namespace
{
bool isAscii (std::string_view bytes) noexcept
{
    // Eight bytes a step, the last step overlapping the one before: the texts searched and
    // measured are mostly a few words long, and a byte loop over the rest cost more than the steps.
    const auto* d = bytes.data();
    const auto n = bytes.size();

    auto word = [d] (auto w, size_t at)
    {
        std::memcpy (&w, d + at, sizeof (w));
        return w;
    };

    if (n >= 8)
    {
        auto seen = word (std::uint64_t{}, n - 8);

        for (size_t i = 0; i + 8 <= n; i += 8)
            seen |= word (std::uint64_t{}, i);

        return (seen & 0x8080808080808080ull) == 0;
    }

    if (n >= 4)
        return ((word (std::uint32_t{}, 0) | word (std::uint32_t{}, n - 4)) & 0x80808080u) == 0;

    unsigned seen = 0;

    for (size_t i = 0; i < n; ++i)
        seen |= (unsigned char) d[i];

    return (seen & 0x80u) == 0;
}
} // namespace

int StringClass::indexOf (const juce::String& s, const juce::String& part) noexcept
{
    // Bytes are characters while the text before the match is ASCII: a match found bytewise
    // is then the first one (a part that is no ASCII matches no ASCII bytes). Other texts are
    // decoded as the framework decodes them. The search stops at the match, so the text's
    // length is never counted.
    const auto* text = s.toRawUTF8();
    const auto* pattern = part.toRawUTF8();

    if (pattern[0] == 0)
        return 0;

    // The first bytes are scanned in one pass that also tests them for ASCII: for a short text
    // the library's search takes longer to start than the scan takes, and the part needs no
    // measure or test of its own.
    constexpr size_t shortText = 64;

    for (size_t i = 0; i < shortText; ++i)
    {
        const auto c = text[i];

        if (c == 0)
            return -1;

        if ((c & 0x80) != 0)
            return s.indexOf (part);

        if (c == pattern[0])
        {
            // Stops at the text's end, where the part has a byte that is not 0.
            size_t k = 1;

            while (pattern[k] != 0 && text[i + k] == pattern[k])
                ++k;

            if (pattern[k] == 0)
                return (int) i;
        }
    }

    const std::string_view ascii (pattern);

    if (!isAscii (ascii))
        return s.indexOf (part);

    const auto* at = ascii.size() == 1 ? std::strchr (text, pattern[0]) : std::strstr (text, pattern);

    if (at == nullptr)
        return isAscii (std::string_view (text)) ? -1 : s.indexOf (part);

    const std::string_view before (text, (size_t) (at - text));
    return isAscii (before) ? (int) before.size() : s.indexOf (part);
}

int StringClass::lengthOf (const juce::String& s) noexcept
{
    const std::string_view bytes (s.toRawUTF8());
    return isAscii (bytes) ? (int) bytes.size() : s.length();
}

juce::var StringClass::split (const juce::String& s, const juce::String& separator)
{
    // No piece gives void, not an empty array.
    if (s.isEmpty())
        return {};

    const auto breakChar = separator.isNotEmpty() ? separator[0] : (juce::juce_wchar) 0;

    // An ASCII separator is a byte that no other character's encoding holds: the text is cut
    // where the byte is, without decoding it.
    if (breakChar > 0 && breakChar < 0x80)
    {
        // A loop splits the same short text again and again (a list of names): the pieces of
        // the one split last on this thread are kept with it, and a split of it gives a new
        // array of the same pieces, without cutting or allocating them. The kept text holds its
        // storage, which is neither freed nor written while it is shared: a text at the same
        // address is that text.
        //
        // The last two arrays given are kept too: one that nothing else holds any more and
        // that still holds the pieces, each where it was, is given again, without a new
        // array or the pieces' counts going up and down (a loop drops the array of the
        // pass before). Nothing that held it can tell: no one holds it.
        struct LastSplit
        {
            juce::String text;
            char separator = 0;
            juce::Array<juce::var> pieces;
            juce::var given[2];
            int nextGiven = 0;

            bool holdsPiecesAlone (const juce::var& array) const noexcept
            {
                const auto& bytes = VarBytes::get();
                const auto* holder = bytes.arrayHolderOf (array);

                if (holder == nullptr || holder->getReferenceCount() != 1)
                    return false;

                const auto* elements = array.getArray();

                if (elements == nullptr || elements->size() != pieces.size())
                    return false;

                for (int i = 0; i < pieces.size(); ++i)
                {
                    const auto* element = bytes.textOf (elements->getReference (i));

                    if (element == nullptr || element->getCharPointer().getAddress() !=
                                                  bytes.textOf (pieces.getReference (i))->getCharPointer().getAddress())
                        return false;
                }

                return true;
            }
        };

        static thread_local LastSplit last;
        const auto b = (char) breakChar;
        const auto* start = s.getCharPointer().getAddress();

        if (start == last.text.getCharPointer().getAddress() && b == last.separator)
        {
            for (const auto& array : last.given)
                if (last.holdsPiecesAlone (array))
                    return array;

            auto& slot = last.given[last.nextGiven];
            last.nextGiven ^= 1;
            slot = juce::Array<juce::var> (last.pieces);
            return slot;
        }

        // A short text gives too few pieces to count them first (the list grows by steps then);
        // a long one is counted against the limit and the list made once.
        const std::string_view bytes (start);
        juce::Array<juce::var> pieces;

        if (bytes.size() > 64)
        {
            const auto numBytePieces = 1 + (size_t) std::count (bytes.begin(), bytes.end(), b);
            checkPieceCount (numBytePieces, "split");
            pieces.ensureStorageAllocated ((int) numBytePieces);
        }

        for (size_t from = 0;;)
        {
            const auto at = bytes.find (b, from);
            const auto end = at == std::string_view::npos ? bytes.size() : at;
            pieces.add (juce::String (juce::CharPointer_UTF8 (bytes.data() + from),
                                      juce::CharPointer_UTF8 (bytes.data() + end)));

            if (at == std::string_view::npos)
            {
                if (constexpr size_t kept = 256; bytes.size() <= kept)
                {
                    last.text = {};
                    last.given[0] = last.given[1] = juce::var();
                    last.pieces = pieces;
                    last.text = s;
                    last.separator = b;
                }

                return pieces;
            }

            from = at + 1;
        }
    }

    size_t numPieces = breakChar == 0 ? 0 : 1;

    for (auto p = s.getCharPointer(); !p.isEmpty();)
        if (const auto c = p.getAndAdvance(); breakChar == 0 || c == breakChar)
            ++numPieces;

    // Counted before anything is made: the pieces of a long text would fill the memory.
    checkPieceCount (numPieces, "split");

    juce::Array<juce::var> pieces;
    pieces.ensureStorageAllocated ((int) numPieces);

    if (breakChar == 0)
    {
        for (auto p = s.getCharPointer(); !p.isEmpty();)
            pieces.add (juce::String::charToString (p.getAndAdvance()));

        return pieces;
    }

    auto start = s.getCharPointer();

    for (auto p = start;; ++p)
    {
        if (p.isEmpty() || *p == breakChar)
        {
            pieces.add (juce::String (start, p));

            if (p.isEmpty())
                break;

            start = p + 1;
        }
    }

    return pieces;
}

juce::var StringClass::splitCamelCase (const juce::String& s)
{
    const auto chars = codePoints (s.removeCharacters (" \t\n\r"));
    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    const auto isUpper = [] (juce::juce_wchar c) { return std::iswupper ((wint_t) c) != 0; };

    // A piece starts at each upper-case letter or digit run; the starts are found (and
    // counted) first, then the pieces are cut, never grown a character at a time.
    std::vector<size_t> starts;

    for (size_t i = 0; i < chars.size();)
    {
        const auto c = chars[i];
        const auto digitRun = isDigit (c);

        if (digitRun || isUpper (c))
        {
            if (i > 0)
            {
                starts.push_back (i);
                checkPieceCount (starts.size() + 1, "splitCamelCase");
            }

            while (i < chars.size() && (digitRun ? isDigit (chars[i]) : isUpper (chars[i])))
                ++i;
        }
        else
        {
            ++i;
        }
    }

    juce::Array<juce::var> pieces;

    if (chars.empty())
        return pieces;

    pieces.ensureStorageAllocated ((int) starts.size() + 1);
    size_t start = 0;

    for (auto end : starts)
    {
        pieces.add (fromCodePoints (chars, start, end));
        start = end;
    }

    pieces.add (fromCodePoints (chars, start, chars.size()));
    return pieces;
}

juce::String StringClass::capitalize (const juce::String& s)
{
    juce::StringArray words;
    words.addTokens (s, " ", {});

    for (auto& word : words)
        if (word.isNotEmpty())
            word = juce::String::charToString (mapCase (word[0], true)) + word.substring (1);

    return words.joinIntoString (" ");
}

} // namespace vezu::builtins
