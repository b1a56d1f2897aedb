/*
 * Checks the JSON reader by turning parsed values into text that names their types, then comparing
 * that text with tables of accepted and refused input. Accepted values are also written by JUCE
 * and read again, and where a row allows it, JUCE's own parser must agree. Refusals must give a
 * reason and a position and leave the caller's variable as it was. Further tests cover bare
 * values, the limits on nesting, size and property names, and reading from files.
 */
#include "runtime/text/JSONReader.h"

#include <gtest/gtest.h>

namespace
{

using vezu::JSONReader;
using Failure = JSONReader::Failure;

// Types and values: "[int 1, int64 2147483648, double 1.5, 'x', true, void, {a: int 1}]".
juce::String print (const juce::var& v)
{
    // Containers are printed by calling print for their elements, so one text comparison covers a
    // whole tree. This recursion goes as deep as the value, which the reader's nesting limit keeps
    // small.
    if (auto* a = v.getArray())
    {
        juce::StringArray items;

        for (const auto& item : *a)
            items.add (print (item));

        return "[" + items.joinIntoString (", ") + "]";
    }

    if (auto* o = v.getDynamicObject())
    {
        juce::StringArray items;

        // Properties come in the order the object stores them, so the text also checks that order.
        for (const auto& p : o->getProperties())
            items.add (p.name.toString() + ": " + print (p.value));

        return "{" + items.joinIntoString (", ") + "}";
    }

    // A var keeps int and int64 as separate types, and each has its own label, so a number stored
    // in the wrong width fails even though its digits are the same.
    if (v.isInt())
        return "int " + v.toString();

    if (v.isInt64())
        return "int64 " + v.toString();

    // 17 significant digits tell any two doubles apart, and "%g" drops a needless fraction, so
    // -0.25e2 prints as "double -25".
    if (v.isDouble())
        return "double " + juce::String::formatted ("%.17g", (double) v);

    if (v.isString())
        return "'" + v.toString() + "'";

    if (v.isBool())
        return (bool) v ? "true" : "false";

    // JSON's null is read as void. "other" stands for kinds that no row expects, such as
    // undefined, so they cannot pass unnoticed.
    return v.isVoid() ? "void" : "other";
}

juce::String repeated (const char* piece, int times)
{
    juce::String s;

    for (int i = 0; i < times; ++i)
        s << piece;

    return s;
}

// Opens and closes the given number of arrays with nothing inside, so the depth equals the number
// of opening brackets.
juce::String nested (int depth)
{
    return repeated ("[", depth) + repeated ("]", depth);
}

// The defaults suit a text that is accepted and that JUCE reads the same way, so such rows end
// after the expected value. Refused rows leave that value empty and name the failure.
struct Case
{
    const char* name;
    juce::String text;
    juce::String expected; // the printed value, or empty when the text is refused
    Failure failure = Failure::none;
    bool juceReadsItAlike = true; // JUCE's parser gives the same value (it is safe on this text)
};

// The one reader for outside JSON: JUCE's dialect and value types, refusals with a reason, and
// no recursion or overflow on depths and numbers that crashed JUCE's parser.
TEST (JSONReader, ReadsJuceJsonAndRefusesDamagedDeepOrLargeTexts)
{
    // Some rows sit right at an edge. 2147483647 is still an int and 2147483648 an int64, but so
    // is -2147483648, although it would fit an int. 1e-999 becomes 0, while 1e999 is refused. Each
    // raw surrogate gives its own U+FFFD, even two that would form a pair, whereas an escaped pair
    // gives one character. The unclosed rows with 100,000 and 60,000 brackets report the depth and
    // not the missing end, as the limit is met first.
    const Case cases[] = {
        { "empty object", "{}", "{}" },
        { "empty array with white space", " \n\t[ ] \r\n", "[]" },
        { "numbers by width", "[0, -7, 2147483647, 2147483648, -2147483648, 9223372036854775807, -9223372036854775808]",
          "[int 0, int -7, int 2147483647, int64 2147483648, int64 -2147483648, int64 9223372036854775807, "
          "int64 -9223372036854775808]",
          Failure::none, false },
        { "fractions and exponents", "[1.5, -0.25e2, 1E+2, 1e-999, 1.]",
          "[double 1.5, double -25, double 100, double 0, double 1]" },
        { "an integer wider than 64 bits becomes a double", "[99999999999999999999]", "[double 1e+20]", Failure::none,
          false },
        { "a minus sign apart from its digits", "[- 5]", "[int -5]" },
        { "literals", "[true, false, null]", "[true, false, void]" },
        { "strings in both quotes with escapes", R"(["a\nb\t\"c\"", 'it\'s', "\/\\\a"])",
          "['a\nb\t\"c\"', 'it's', '/\\\a']" },
        { "unicode escapes and pairs", R"(["\u00e9", "\ud83d\ude00", "\u20AC"])",
          juce::String (juce::CharPointer_UTF8 ("['\xc3\xa9', '\xf0\x9f\x98\x80', '\xe2\x82\xac']")), Failure::none,
          false },
        { "a lone half of a pair", R"(["\ud800x"])", juce::String (juce::CharPointer_UTF8 ("['\xef\xbf\xbdx']")),
          Failure::none, false },
        { "raw characters, escaped too; a raw surrogate is no character and reads as U+FFFD",
          juce::String::fromUTF8 ("[\"\xc3\xa9\\\xc3\xa9\\\xed\xa0\x80\xf0\x9f\x98\x80\", "
                                  "\"\xed\xa0\x80\xed\xb0\x80x\", {\"\xed\xbf\xbf\": 1}]"),
          juce::String::fromUTF8 (
              "['\xc3\xa9\xc3\xa9\xef\xbf\xbd\xf0\x9f\x98\x80', '\xef\xbf\xbd\xef\xbf\xbdx', {\xef\xbf\xbd: int 1}]"),
          Failure::none, false },
        { "brackets inside strings do not nest", "[\"" + repeated ("[{", 1000) + "\"]",
          "['" + repeated ("[{", 1000) + "']" },
        { "objects keep their first order, the last value wins", R"({"b": 1, "a": {"c": []}, "b": 2})",
          "{b: int 2, a: {c: []}}" },
        { "a repeated name's new value is not compared with the old",
          R"({"c": ["4e444444441"], "c": [3.5], "d": {"e": 1}, "d": {"e": 1}})", "{c: [double 3.5], d: {e: int 1}}" },
        { "a comma before the end", R"([1, {"a": 1,},])", "[int 1, {a: int 1}]" },
        { "nesting at the limit", nested (JSONReader::defaultMaxNesting),
          repeated ("[", JSONReader::defaultMaxNesting) + repeated ("]", JSONReader::defaultMaxNesting) },

        { "nothing", "", {}, Failure::syntax, false },
        { "a bare value where a container is asked for", "1", {}, Failure::syntax },
        { "text after the value", "[1] x", {}, Failure::syntax, false },
        { "a missing comma", "[1 2]", {}, Failure::syntax },
        { "an unclosed array", "[1, 2", {}, Failure::syntax },
        { "an unclosed string", R"(["abc)", {}, Failure::syntax },
        { "a key in single quotes", "{'a': 1}", {}, Failure::syntax },
        { "an empty key", R"({"": 1})", {}, Failure::syntax },
        { "a missing colon", R"({"a" 1})", {}, Failure::syntax },
        { "a misspelt literal", "[tru]", {}, Failure::syntax },
        { "a null character", R"(["a\u0000"])", {}, Failure::syntax },
        { "a short unicode escape", R"(["\u12"])", {}, Failure::syntax },
        { "an exponent without digits", "[1e]", {}, Failure::syntax },
        { "a number out of range", "[1e999]", {}, Failure::syntax, false },
        { "an exponent of many digits", "[1e99999999999999999999]", {}, Failure::syntax, false },
        { "nesting past the limit", nested (JSONReader::defaultMaxNesting + 1), {}, Failure::tooDeep, false },
        { "a saved value of 100,000 brackets", repeated ("[", 100000), {}, Failure::tooDeep, false },
        { "a web view frame of nested arrays", "{\"a\":" + repeated ("[", 60000), {}, Failure::tooDeep, false },
        { "objects past the limit",
          repeated ("{\"a\":", 300) + "1" + repeated ("}", 300),
          {},
          Failure::tooDeep,
          false },
        { "a single-quoted double quote before deep brackets",
          "['\"', " + nested (300) + "]",
          {},
          Failure::tooDeep,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A value that no row produces, so an untouched result can be told from one that was
        // cleared or half filled.
        juce::var result ("before");
        const auto outcome = JSONReader::parse (c.text, result);

        EXPECT_EQ (outcome.failure, c.failure) << outcome.message;

        if (c.failure == Failure::none)
        {
            // The comparison uses the printed text because == on vars converts between types: an
            // int 1 equals a double 1.0 there, and a wrong type would pass.
            EXPECT_EQ (print (result), c.expected);
            EXPECT_TRUE (outcome.message.isEmpty());

            // What JUCE's writer makes of the value reads back as the same value.
            juce::var again;
            // The text goes on one line, with up to 17 decimal places so that the doubles in the
            // table survive the round trip.
            EXPECT_TRUE (JSONReader::parse (juce::JSON::toString (result, true, 17), again).wasOk());
            EXPECT_EQ (print (again), c.expected);
        }
        else
        {
            EXPECT_EQ (result.toString(), "before"); // a refused text changes nothing
            EXPECT_TRUE (outcome.message.startsWith ("line ")) << outcome.message;
        }

        // Rows marked false are not given to JUCE at all, rather than being expected to differ,
        // because its recursive parser could exhaust the stack on the deep ones.
        if (c.juceReadsItAlike)
        {
            juce::var juceResult;
            // Just success or refusal is compared, since the kinds of failure belong to this
            // reader.
            EXPECT_EQ (juce::JSON::parse (c.text, juceResult).wasOk(), c.failure == Failure::none);

            if (c.failure == Failure::none)
            {
                EXPECT_EQ (print (juceResult), c.expected);
            }
        }
    }
}

// Unlike parse, which refuses "1" in the table above, parseAnyValue takes a value of any kind at
// the top level.
TEST (JSONReader, AnyValueReadsBareValuesAndTheErrorSaysWhere)
{
    const std::pair<const char*, const char*> values[] = {
        { "12", "int 12" }, { " -1.5 ", "double -1.5" }, { "'x'", "'x'" },
        { "null", "void" }, { "true", "true" },          { "[1]", "[int 1]" },
    };

    for (const auto& [text, expected] : values)
    {
        juce::var result;
        EXPECT_TRUE (JSONReader::parseAnyValue (text, result).wasOk()) << text;
        EXPECT_EQ (print (result), expected) << text;
    }

    juce::var result;
    EXPECT_EQ (JSONReader::parseAnyValue ("[1,\n  x]", result).message, "line 2, column 3: expected a value");
    // Columns count characters and not bytes. The quoted letter takes columns 1 to 3 and the space
    // column 4, so the 5 is in column 5, though it is the sixth byte of its line.
    EXPECT_EQ (JSONReader::parseAnyValue (juce::CharPointer_UTF8 ("\n\"\xc3\xa9\" 5"), result).message,
               "line 2, column 5: unexpected text after the value");

    // The 257th opening bracket is the first beyond the default of 256, and the message points at
    // it and not at the end of the text.
    const auto deep = JSONReader::parseAnyValue (nested (300), result);
    EXPECT_TRUE (deep.passedALimit());
    EXPECT_EQ (deep.message, "line 1, column 257: the JSON nests deeper than 256 levels");
}

TEST (JSONReader, LimitsCanBeSetPerCallAndFilesAreMeasuredBeforeTheyAreRead)
{
    // At most 2 levels and 16 bytes. Both limits are inclusive: "[[1]]" has two levels and passes,
    // a third is refused.
    const JSONReader::Limits small{ 2, 16 };
    juce::var result;

    EXPECT_TRUE (JSONReader::parse ("[[1]]", result, small).wasOk());
    EXPECT_EQ (JSONReader::parse ("[[[1]]]", result, small).failure, Failure::tooDeep);
    EXPECT_TRUE (JSONReader::parse ("[\"0123456789ab\"]", result, small).wasOk()); // 16 bytes

    // 13 characters with two quotes and two brackets make 17 bytes, one more than allowed. The
    // message has no line or column, since it is about the text as a whole.
    const auto large = JSONReader::parse ("[\"0123456789abc\"]", result, small);
    EXPECT_EQ (large.failure, Failure::tooLarge);
    EXPECT_TRUE (large.passedALimit());
    EXPECT_EQ (large.message, "the JSON text has 17 bytes, more than the limit of 16 bytes");

    // This form returns the value itself, so a refusal shows just as void. As a plain null would
    // be void as well, callers who need the reason have to use the form with a result.
    EXPECT_TRUE (JSONReader::parse (juce::String ("[1] "), small).isArray());
    EXPECT_TRUE (JSONReader::parse (juce::String ("[[[1]]]"), small).isVoid());

    // Property names cost time with the square of their number (JUCE's pool of identifiers and
    // each object's list of properties): a text names at most so many, and its objects take at
    // most so many names' worth of lookups (4 names: 4 * 4 / 2).
    const JSONReader::Limits fourNames{ 256, 1 << 20, 4 };
    // In the first row the second "a" is a known name, so four distinct names remain. The second
    // row is refused at column 34, where the fifth name begins. The third adds no new name, but
    // its second object has three properties instead of one, which takes the lookups past 4 * 4 /
    // 2 = 8. That is noticed at column 59, the brace that closes this object.
    const std::pair<const char*, juce::String> properties[] = {
        { R"([{"a": 1, "b": 2, "c": 3, "d": 4}, {"a": 5}])", {} },
        { R"({"a": 1, "b": 2, "c": 3, "d": 4, "e": 5})",
          "line 1, column 34: the JSON has more than 4 distinct property names" },
        { R"([{"a": 1, "b": 2, "c": 3, "d": 4}, {"a": 1, "b": 2, "c": 3}])",
          "line 1, column 59: the JSON's objects hold more properties than 4 names' worth of lookups" },
    };

    for (const auto& [text, refusal] : properties)
    {
        // The string is neither an array nor an object, so the last check of the loop also shows
        // that a refusal left it alone.
        result = "before";
        const auto outcome = JSONReader::parse (text, result, fourNames);
        EXPECT_EQ (outcome.message, refusal) << text;
        // Too many names or lookups count as too large, the same failure as too many bytes, and
        // not as too deep.
        EXPECT_EQ (outcome.failure, refusal.isEmpty() ? Failure::none : Failure::tooLarge) << text;
        EXPECT_EQ (result.isArray() || result.isObject(), refusal.isEmpty()) << text;
    }

    juce::TemporaryFile temp (".json");
    ASSERT_TRUE (temp.getFile().replaceWithText ("{\"a\": [1, 2]}"));
    EXPECT_TRUE (JSONReader::parseFile (temp.getFile(), result).wasOk());
    EXPECT_EQ (print (result), "{a: [int 1, int 2]}");

    // Set once for both failing calls below; the final check holds only if neither of them wrote
    // to the result.
    result = "before";
    // The file has 13 bytes, more than the 8 allowed here, though its nesting is well within 256.
    EXPECT_EQ (JSONReader::parseFile (temp.getFile(), result, { 256, 8 }).failure, Failure::tooLarge);
    EXPECT_EQ (JSONReader::parseFile (temp.getFile().getSiblingFile ("missing.json"), result).failure,
               Failure::unreadable);
    EXPECT_EQ (result.toString(), "before");
}

} // namespace
