/*
 * Runs the text methods by name through callMethod, then tests searching and counting against
 * juce::String, the hash, the encryption and the limits on splitting and JSON depth. Failures show
 * in three ways: an index outside the text gives an empty text or 0, a failed encrypt or decrypt
 * gives an empty text and one report through the callback given to StringClass, and a text past a
 * limit throws a juce::String. The list that collects reports has to outlive the methods that
 * refer to it.
 */
#include "BuiltinTestSupport.h"
#include "scripting/builtins/StringEncryption.h"

#include <cstring>

namespace vezu::test
{

using builtins::StringClass;

TEST (StringClass, MethodsGiveTheirResults)
{
    struct Case
    {
        // A var and not a text, since a method may be called on a number: 123 is read as the text
        // 123.
        juce::var text;
        const char* method;
        juce::Array<juce::var> arguments;
        // Null means that the call has to return, whatever its value.
        const char* result;
    };

    // Indices count characters, not bytes. substring moves its ends into the text, so -5 to 2
    // gives ab and 2 to 100 gives cd; a missing end gives an empty text. replace does not search
    // what it has put in, or a to aa would not end. hash multiplies by 101 and adds the character:
    // ab is 97 * 101 + 98 = 9895. A part that is not found gives an empty text from
    // fromFirstOccurrenceOf, but the whole text from fromLastOccurrenceOf.
    const Case cases[] = {
        { "abcd", "substring", { 1, 3 }, "string 'bc'" },
        { "abcd", "substring", { 2 }, "string ''" },
        { "abcd", "substring", { -5, 2 }, "string 'ab'" },
        { "abcd", "substring", { 2, 100 }, "string 'cd'" },
        { "abcd", "substring", { 3, 1 }, "string ''" },
        { juce::String (juce::CharPointer_UTF8 ("\xc3\xa4"
                                                "bc")),
          "substring",
          { 1, 2 },
          "string 'b'" },
        { "abc", "charAt", { 1 }, "string 'b'" },
        { "abc", "charAt", { 10 }, "string ''" },
        { "abc", "charAt", { -1 }, "string ''" },
        { "A", "charCodeAt", { 0 }, "int 65" },
        { "abc", "charCodeAt", { 3 }, "int 0" },
        { "abc", "charCodeAt", { -2 }, "int 0" },
        // An index no int holds reads as the smallest int, as the processor truncates it.
        { "abc", "charAt", { 1.0e308 }, "string ''" },
        { "abc", "charCodeAt", { std::numeric_limits<double>::quiet_NaN() }, "int 0" },
        { "abcd", "substring", { -1.0e308, 2 }, "string 'ab'" },
        { juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")), "charCodeAt", { 0 }, "int 8364" },
        { "ignored", "fromCharCode", { 66 }, "string 'B'" },
        { "ignored", "fromCharCode", { -1 }, "string ''" },
        { "abcabc", "indexOf", { "c" }, "int 2" },
        { "abc", "indexOf", { "" }, "int 0" },
        { "abc", "indexOf", { "x" }, "int -1" },
        { "abcabc", "lastIndexOf", { "c" }, "int 5" },
        { "abc", "lastIndexOf", { "" }, "int -1" },
        { "abc", "contains", { "" }, "bool true" },
        { "abc", "contains", { "bc" }, "bool true" },
        { "abc", "contains", { "B" }, "bool false" },
        { "banana", "replace", { "a", "aa" }, "string 'baanaanaa'" },
        { "banana", "replace", { "", "x" }, "string 'banana'" },
        { "Banana", "replace", { "b", "x" }, "string 'Banana'" },
        { "a,b,,c", "split", { ", " }, "[string 'a', string 'b', string '', string 'c']" },
        { "a,", "split", { "," }, "[string 'a', string '']" },
        { "abc", "split", {}, "[string 'a', string 'b', string 'c']" },
        { "", "split", { "," }, "void" },
        { "", "split", {}, "void" },
        { "helloWorld", "splitCamelCase", {}, "[string 'hello', string 'World']" },
        { "ABCDef", "splitCamelCase", {}, "[string 'ABCDef']" },
        { "abc123def", "splitCamelCase", {}, "[string 'abc', string '123def']" },
        { "my Big\tValue", "splitCamelCase", {}, "[string 'my', string 'Big', string 'Value']" },
        { "", "splitCamelCase", {}, "[]" },
        { "MiXeD", "toLowerCase", {}, "string 'mixed'" },
        { "MiXeD", "toUpperCase", {}, "string 'MIXED'" },
        { "hello  world", "capitalize", {}, "string 'Hello  World'" },
        { "hELLO wORLD", "capitalize", {}, "string 'HELLO WORLD'" },
        { "", "capitalize", {}, "string ''" },
        { "[1, 2]", "parseAsJSON", {}, "[int 1, int 2]" },
        { "{nope", "parseAsJSON", {}, "void" },
        { " \t a b \n", "trim", {}, "string 'a b'" },
        { "a", "concat", { 1, "b", 2.5 }, "string 'a1b2.5'" },
        { "track-12", "getTrailingIntValue", {}, "int -12" },
        { "track12", "getTrailingIntValue", {}, "int 12" },
        { "abc", "getTrailingIntValue", {}, "int 0" },
        { "x99999999999999999999", "getTrailingIntValue", {}, nullptr }, // wraps, never overflows
        { "  42abc", "getIntValue", {}, "int64 42" },
        { "-17", "getIntValue", {}, "int64 -17" },
        { "abc", "getIntValue", {}, "int64 0" },
        { "99999999999999999999", "getIntValue", {}, "int64 9223372036854775807" },
        { "", "hash", {}, "int64 0" },
        { "a", "hash", {}, "int64 97" },
        { "ab", "hash", {}, "int64 9895" },
        { "abc", "fromFirstOccurrenceOf", { "x" }, "string ''" },
        { "abc", "fromFirstOccurrenceOf", { "" }, "string 'abc'" },
        { "a/b/c", "fromFirstOccurrenceOf", { "/" }, "string 'b/c'" },
        { "abc", "fromLastOccurrenceOf", { "x" }, "string 'abc'" },
        { "a/b/c", "fromLastOccurrenceOf", { "/" }, "string 'c'" },
        { "abc", "upToFirstOccurrenceOf", { "" }, "string ''" },
        { "abc", "upToFirstOccurrenceOf", { "x" }, "string 'abc'" },
        { "a/b/c", "upToFirstOccurrenceOf", { "/" }, "string 'a'" },
        { "abc", "upToLastOccurrenceOf", { "" }, "string 'abc'" },
        { "a/b/c", "upToLastOccurrenceOf", { "/" }, "string 'a/b'" },
        // The text is the this-object's text form.
        { 123, "substring", { 1, 3 }, "string '23'" },
        { 1.5, "indexOf", { "." }, "int 1" },
        { "a1b", "indexOf", { 1 }, "int 1" },
        { "abc", "indexOf", {}, "int 0" },
        { "a-b", "split", { juce::var() }, "[string 'a', string '-', string 'b']" },
    };

    StringClass strings;

    for (const auto& c : cases)
    {
        const auto result = describe (callMethod (strings, c.method, c.text, c.arguments));

        if (c.result != nullptr)
        {
            EXPECT_EQ (result, c.result) << c.method << " on " << c.text.toString();
        }
    }
}

// An ASCII separator cuts the text's bytes; characters of several bytes around it stay whole,
// and only the separator's first character counts, whatever its length.
TEST (StringClass, SplitKeepsCharactersOfSeveralBytesWhole)
{
    struct Case
    {
        const char* text;
        const char* separator;
        const char* result;
    };

    // Some literals are cut in two since a hex escape takes in the hex digits that follow: \xa4
    // with a b behind it would be read as one number. A separator at the very end gives an empty
    // last piece, as in the fourth row.
    const Case cases[] = {
        { "\xc3\xa4,\xe2\x82\xac,,x", ",", "[string '\xc3\xa4', string '\xe2\x82\xac', string '', string 'x']" },
        { ",\xf0\x9f\x8e\xb8,", ",", "[string '', string '\xf0\x9f\x8e\xb8', string '']" },
        { "a-b", "-+", "[string 'a', string 'b']" },
        { "a\xc3\xa4"
          "b\xc3\xa4",
          "\xc3\xa4", "[string 'a', string 'b', string '']" },
        { "x\xe2\x82\xac"
          "y",
          "\xe2\x82\xac,", "[string 'x', string 'y']" },
    };

    StringClass strings;

    for (const auto& c : cases)
        EXPECT_EQ (describe (callMethod (strings, "split", juce::String::fromUTF8 (c.text),
                                         { juce::String::fromUTF8 (c.separator) })),
                   juce::String::fromUTF8 (c.result))
            << c.text;

    // A long text is counted before it is cut.
    const auto pieces =
        callMethod (strings, "split", juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa4,"), 40), { "," });
    // Forty separators make 41 pieces, and the last is empty as nothing follows the final comma.
    ASSERT_EQ (pieces.size(), 41);
    EXPECT_EQ (pieces[0].toString(), juce::String::fromUTF8 ("\xc3\xa4"));
    EXPECT_EQ (pieces[39].toString(), juce::String::fromUTF8 ("\xc3\xa4"));
    EXPECT_EQ (pieces[40].toString(), "");
}

TEST (StringClass, IndexOfCountsCharactersAsTheFrameworkDoes)
{
    const auto utf8 = [] (const char* bytes) { return juce::String (juce::CharPointer_UTF8 (bytes)); };
    // In the sixth text tone starts at byte 62 and ends at byte 65, so the match lies across byte
    // 64. The last text has its dash exactly at byte 64.
    const juce::String texts[] = { "gain,drive,tone", "", "aaa",
                                   utf8 ("\xc3\xa4\xe2\x82\xac-x\xf0\x9f\x8e\xb8y\xc3\xa4z"), utf8 ("x-y,z\xc3\xa4-a"),
                                   // Past the first 64 bytes, which are scanned by themselves: matches
                                   // before, across and after byte 64, a character of two bytes after it.
                                   juce::String::repeatedString ("b", 62) + "tonex,y" + utf8 ("\xc3\xa4z"),
                                   juce::String::repeatedString ("b", 64) + "-aa" + utf8 ("\xe2\x82\xac") };
    const juce::String parts[] = { "",
                                   "a",
                                   "aa",
                                   "tone",
                                   "e",
                                   ",",
                                   "x",
                                   "y",
                                   "z",
                                   "-",
                                   "missing",
                                   utf8 ("\xc3\xa4"),
                                   utf8 ("\xc3\xa4z"),
                                   utf8 ("\xe2\x82\xac"),
                                   utf8 ("\xf0\x9f\x8e\xb8y"),
                                   utf8 ("z\xc3\xa4"),
                                   utf8 ("-\xc3\xa4") };

    // Each of the 7 texts is searched for each of the 17 parts, and the framework's own indexOf
    // gives the expected number, also for an empty text or part.
    for (const auto& t : texts)
        for (const auto& p : parts)
            EXPECT_EQ (StringClass::indexOf (t, p), t.indexOf (p)) << t << " / " << p;

    // The index counts characters: four stand before this one, though they take seven bytes.
    EXPECT_EQ (StringClass::indexOf (texts[3], utf8 ("\xf0\x9f\x8e\xb8")), 4);
}

// gain,dr has seven bytes, gain,dri eight and gain,driv nine, so an error in joining the steps of
// eight with the rest shows in one of them.
TEST (StringClass, LengthCountsCharactersAsTheFrameworkDoes)
{
    // Lengths on both sides of a step of eight bytes, characters of two to four bytes, and bytes
    // that are no valid UTF-8 (a stray continuation, a lead byte without its continuation).
    const char* texts[] = { "",
                            "a",
                            "gain,dr",
                            "gain,dri",
                            "gain,driv",
                            "gain,drive,tone,level",
                            "\xc3\xa4",
                            "abcdefg\xc3\xa4",
                            "\xe2\x82\xac-x\xf0\x9f\x8e\xb8y\xc3\xa4z",
                            "ab\x80"
                            "cd",
                            "\x80\x80"
                            "abcdefgh",
                            "abcdefgh\xc3",
                            "\xc3"
                            "abcdefgh",
                            "abcd\xc3\xa4",
                            "\xc3\xa4"
                            "abcd",
                            "abcdefghij\xc3\xa4klmnopq" };

    for (const auto* bytes : texts)
    {
        // The byte count serves as the limit on characters; a text has no more characters than
        // bytes, so nothing is cut off.
        const juce::String t (juce::CharPointer_UTF8 (bytes), std::strlen (bytes));
        // Bytes that are no valid UTF-8 have no natural count, so agreement with the framework is
        // the rule for them too.
        EXPECT_EQ (StringClass::lengthOf (t), t.length()) << bytes;
    }
}

TEST (StringClass, LongHashesWrapInSixtyFourBits)
{
    // Unsigned, as overflow wraps there by definition, while for a signed integer it is undefined.
    juce::uint64 expected = 0;
    juce::String text;

    for (int i = 0; i < 100; ++i)
    {
        text << "z";
        // The value passes 64 bits at the tenth character, so the later steps work on a wrapped
        // value.
        expected = expected * 101 + 'z';
    }

    EXPECT_EQ (StringClass::hash (text), (juce::int64) expected);
}

TEST (StringClass, EncryptedTextDecryptsWithItsKeyOnly)
{
    juce::StringArray reports;
    // The callback refers to reports, which is declared first and so is destroyed after strings.
    StringClass strings ([&] (const juce::String& m) { reports.add (m); });

    // The lengths lie at and around eight bytes: none, one, seven, eight and well beyond, besides
    // characters of several bytes.
    const juce::String texts[] = { "",
                                   "a",
                                   "exactly8",
                                   "seven77",
                                   "some longer text with spaces, and more than a few blocks",
                                   juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f"
                                                                         "e \xe2\x82\xac")) };

    for (const auto& text : texts)
    {
        const auto encrypted = callMethod (strings, "encrypt", text, { "secret key" });
        // An empty text also encrypts to a text that is not empty, so its result can be told from
        // the empty text of a failure.
        EXPECT_NE (encrypted.toString(), text);
        EXPECT_EQ (callMethod (strings, "decrypt", encrypted, { "secret key" }).toString(), text);
        EXPECT_NE (callMethod (strings, "encrypt", text, { "secret key" }).toString(), encrypted.toString())
            << "a fresh IV each time, so equal texts do not show";
    }

    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("; ");
}

TEST (StringClass, AWrongKeyOrDamagedTextFailsAndIsReported)
{
    juce::StringArray reports;
    StringClass strings ([&] (const juce::String& m) { reports.add (m); });

    const auto encrypted = callMethod (strings, "encrypt", "the plain text", { "right" }).toString();
    juce::MemoryBlock bytes;
    // Damage is done to the decoded bytes and encoded again, so that the text stays well formed
    // and the failure comes from its content.
    ASSERT_TRUE (bytes.fromBase64Encoding (encrypted));

    const auto flipped = [&] (size_t index)
    {
        // Each call starts from the intact bytes, so a case holds one changed bit.
        auto copy = bytes;
        static_cast<char*> (copy.getData())[index] ^= 1;
        return copy.toBase64Encoding();
    };

    auto truncated = bytes;
    truncated.setSize (bytes.getSize() - 8);

    // JUCE writes the byte count before the dot, so -1 and 2000000000 are counts that do not match
    // their text. The key righ is the right one without its last letter. Each row must fail in the
    // same way, whatever part is wrong.
    const std::pair<juce::String, juce::String> failures[] = {
        { encrypted, "wrong" },
        { encrypted, "righ" },
        { encrypted, "" },
        { flipped (0), "right" },                   // version
        { flipped (3), "right" },                   // IV
        { flipped (12), "right" },                  // ciphertext
        { flipped (bytes.getSize() - 1), "right" }, // tag
        { truncated.toBase64Encoding(), "right" },
        { "not encrypted at all", "right" },
        { "", "right" },
        { "-1.abc", "right" },
        { "2000000000.", "right" },          // a byte count that no text backs is never allocated
        { "16.Ot5EIwyrpgRXG0u8z", "right" }, // a well-formed text of the wrong length
    };

    for (const auto& [text, key] : failures)
    {
        // Cleared for each row, so the count below belongs to one call alone.
        reports.clear();
        EXPECT_EQ (describe (callMethod (strings, "decrypt", text, { key })), "string ''") << text << " / " << key;
        EXPECT_EQ (reports.size(), 1) << text << " / " << key;
    }

    reports.clear();
    // An empty key is refused when encrypting as well, not only when decrypting.
    EXPECT_EQ (describe (callMethod (strings, "encrypt", "text", { "" })), "string ''");
    EXPECT_EQ (reports.size(), 1);
}

TEST (StringClass, MethodValuesStayUsableAfterTheClassObjectIsGone)
{
    juce::StringArray reports;
    juce::var decrypt;

    {
        // The pointer in this block holds the class object and lets it go at the closing brace,
        // while the method value lives on.
        juce::ReferenceCountedObjectPtr<StringClass> strings (
            new StringClass ([&] (const juce::String& m) { reports.add (m); }));
        decrypt = strings->getProperty ("decrypt");
    }

    const juce::var arguments[] = { "key" };
    // The method value has to keep the callback for itself; one that reached for its class object
    // would now read freed memory. The text garbage makes decrypt fail, and the report shows that
    // the callback still works.
    EXPECT_EQ (decrypt.getNativeFunction() (juce::var::NativeFunctionArgs ("garbage", arguments, 1)).toString(), "");
    EXPECT_EQ (reports.size(), 1);
}

TEST (StringClass, OnlyTheFirst72KeyCharactersCount)
{
    const auto longKey = juce::String::repeatedString ("k", 72);
    juce::String encrypted, decrypted;
    ASSERT_TRUE (builtins::StringEncryption::encrypt ("payload", longKey + "ignored", encrypted).wasOk());
    // The two keys share 72 characters and differ after that, yet decrypt succeeds: long keys that
    // differ only past that point count as one key.
    EXPECT_TRUE (builtins::StringEncryption::decrypt (encrypted, longKey + "other", decrypted).wasOk());
    EXPECT_EQ (decrypted, "payload");
}

TEST (StringClass, SplittersRefuseMorePiecesThanTheLimit)
{
    StringClass strings;
    const auto limit = StringClass::maxSplitPieces;

    // Passes only when the call throws the exact message, which starts with the method's name.
    const auto expectRefused = [&] (const juce::String& text, const char* method, juce::Array<juce::var> arguments)
    {
        try
        {
            callMethod (strings, method, text, arguments);
            ADD_FAILURE() << method << " gave pieces beyond the limit";
        }
        catch (const juce::String& message)
        {
            EXPECT_EQ (message,
                       juce::String (method) + ": the text gives more than " + juce::String (limit) + " pieces");
        }
    };

    // Every character a piece, and a separator for each piece beyond the limit: refused before
    // a single piece is made.
    expectRefused (juce::String::repeatedString ("x", limit + 1), "split", { "" });
    expectRefused (juce::String::repeatedString (",", limit), "split", { "," });
    // aB repeated n times gives n + 1 pieces: aBaB is cut into a, Ba and B. The text here would
    // therefore give limit + 2.
    expectRefused (juce::String::repeatedString ("aB", limit + 1), "splitCamelCase", {});

    // At the limit, and a long text of few pieces, split in time linear in the text.
    const auto atLimit = callMethod (strings, "split", juce::String::repeatedString (",", limit - 1), { "," });
    ASSERT_TRUE (atLimit.isArray());
    EXPECT_EQ (atLimit.size(), limit);

    // 1 << 24 is 16777216 characters; work that grew with the square of the length would not
    // finish in a usable time.
    const auto word = juce::String::repeatedString ("a", 1 << 24);
    const auto camel = callMethod (strings, "splitCamelCase", word + "Tail99");
    ASSERT_EQ (camel.size(), 3);
    EXPECT_EQ (camel[0].toString().length(), 1 << 24);
    EXPECT_EQ (camel[1].toString(), "Tail");
    EXPECT_EQ (camel[2].toString(), "99");

    EXPECT_EQ (describe (callMethod (strings, "split", word + ",b", { "," })[1]), "string 'b'");
    EXPECT_EQ (describe (callMethod (strings, "split", juce::String(), { "" })), "void");
    // An empty separator cuts between characters, so two characters of two and three bytes give
    // two pieces.
    EXPECT_EQ (describe (callMethod (strings, "split", juce::String::fromUTF8 ("\xc3\xa4\xe2\x82\xac"), { "" })),
               juce::String::fromUTF8 ("[string '\xc3\xa4', string '\xe2\x82\xac']"));
}

// Damaged JSON reads as nothing; JSON past the nesting limit, which once overflowed the stack,
// fails the call with the reason.
TEST (StringClass, ParseAsJsonRefusesTextsNestedTooDeeply)
{
    StringClass strings;
    EXPECT_EQ (describe (callMethod (strings, "parseAsJSON", "[[[1]], {\"a\": []}]")), "[[[int 1]], object]");

    // The brackets are never closed, yet the depth is the error reported, so it is found before
    // the end of the text is reached. The second text goes too deep inside an object, with 300
    // arrays against 256 levels.
    for (const auto& text :
         { juce::String::repeatedString ("[", 100000), "{\"a\":" + juce::String::repeatedString ("[", 300) })
    {
        try
        {
            callMethod (strings, "parseAsJSON", text);
            ADD_FAILURE() << "a text nested too deeply was parsed";
        }
        catch (const juce::String& message)
        {
            EXPECT_TRUE (message.startsWith ("parseAsJSON: line 1, column ")) << message;
            EXPECT_TRUE (message.endsWith ("the JSON nests deeper than 256 levels")) << message;
        }
    }
}

} // namespace vezu::test
