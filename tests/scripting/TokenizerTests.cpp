// Token streams, number and string forms, comments and the tokenizer's errors.

#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{

// Checks the script tokenizer from the outside in: whole sources against their printed token
// streams, then single steps made by hand, then the line and column arithmetic behind its errors.
// In the printed form identifiers carry "id:", doubles "d" and strings double quotes, and a
// refused source prints as its error alone, without the tokens read before it. Constructing a
// ScriptTokenizer already reads the first token, so the tests that drive it directly look at
// currentType or currentValue before any advance. Error positions come from CodeLocation, which
// the last group tests without a tokenizer.
struct TokenCase
{
    const char* source;
    // Has to end in $eof unless the case expects an error, because the end token is printed like
    // the others.
    const char* tokens;
};

class TokenStreams : public testing::TestWithParam<TokenCase>
{
};

TEST_P (TokenStreams, MatchTheTokensTheReaderGives)
{
    // The expected text goes through the plain String constructor, which JUCE reserves for ASCII;
    // a case with other characters in its output needs fromUTF8 on this side too.
    EXPECT_EQ (printTokens (juce::String::fromUTF8 (GetParam().source)), juce::String (GetParam().tokens))
        << GetParam().source;
}

// A leading zero means octal, so 017 is 8 + 7 = 15, but a decimal point makes 012.5 an ordinary
// double. Integers wrap at 64 bits: 9223372036854775808 is one past the maximum and turns
// negative. An exponent without digits is given back, so 1e is the number 1 and the name e. The
// longest operator wins from the left: a+++b reads ++ before +, and >>>= splits because no such
// token exists. An unterminated string is reported where the source ends: four characters, so
// column 5.
INSTANTIATE_TEST_SUITE_P (
    Tokenizer, TokenStreams,
    testing::Values (
        TokenCase{ "", "$eof" }, TokenCase{ "   \t\r\n\v\f ", "$eof" }, TokenCase{ "a//x\nb", "id:a id:b $eof" },
        TokenCase{ "a//x", "id:a $eof" }, TokenCase{ "a/*x*/b", "id:a id:b $eof" },
        TokenCase{ "a/b", "id:a / id:b $eof" },
        // numbers
        TokenCase{ "0x1F 0XffFF", "31 65535 $eof" }, TokenCase{ "0xg", "0 id:xg $eof" },
        TokenCase{ "017 0 012", "15 0 10 $eof" }, TokenCase{ "0.5 09.5 012.5", "d0.5 d9.5 d12.5 $eof" },
        TokenCase{ "1. .5 1.5", "d1 d0.5 d1.5 $eof" },
        TokenCase{ "1e3 1.e3 2.5E-3 4e+1", "d1000 d1000 d0.0025 d40 $eof" }, TokenCase{ "15 1e", "15 1 id:e $eof" },
        TokenCase{ "5.x", "d5 id:x $eof" }, TokenCase{ "1a", "1 id:a $eof" },
        // long digit runs and exponents beyond the range (infinity, zero)
        TokenCase{ "12345678901234567890.5 1e999 1e-999", "d1.23457e+19 dinf d0 $eof" },
        TokenCase{ "9223372036854775807 9223372036854775808", "9223372036854775807 -9223372036854775808 $eof" },
        TokenCase{ "0xFFFFFFFFFFFFFFFF", "-1 $eof" },
        // strings
        TokenCase{ "'abc' \"d\\u0041\" '\\t'", "\"abc\" \"dA\" \"\t\" $eof" },
        TokenCase{ "'say \"hi\"'", "\"say \"hi\"\" $eof" },
        // names and keywords
        TokenCase{ "ifx _private a1 isDefinedx", "id:ifx id:_private id:a1 id:isDefinedx $eof" },
        TokenCase{ "if do in var for new reg else null true case while break false const local",
                   "if do in var for new reg else null true case while break false const local $eof" },
        TokenCase{
            "return typeof switch inline global extern default include continue function undefined namespace isDefined",
            "return typeof switch inline global extern default include continue function undefined namespace isDefined "
            "$eof" },
        // every operator, alone and where longer forms win
        TokenCase{ "; . , ( ) { } [ ] : ? === == => = !== != ! += ++ + -= -- - *= * /= / %= % ^= ^ &= && & |= || | <<= "
                   "<= << < >>> >>= >> >= > #",
                   "; . , ( ) { } [ ] : ? === == => = !== != ! += ++ + -= -- - *= * /= / %= % ^= ^ &= && & |= || | <<= "
                   "<= << < >>> >>= >> >= > # $eof" },
        TokenCase{ "a>>>=b", "id:a >>> = id:b $eof" }, TokenCase{ "a+++b", "id:a ++ + id:b $eof" },
        TokenCase{ "a===b!==c<<=d", "id:a === id:b !== id:c <<= id:d $eof" }, TokenCase{ "x.y", "id:x . id:y $eof" },
        // errors, located at the start of the offending token or comment
        TokenCase{ "~", "error: Line 1, column 1: Unexpected character '~' in source" },
        TokenCase{ "a @", "error: Line 1, column 3: Unexpected character '@' in source" },
        TokenCase{ "09", "error: Line 1, column 1: Decimal digit in octal constant" },
        TokenCase{ "a\n  0178", "error: Line 2, column 3: Decimal digit in octal constant" },
        TokenCase{ "/* abc", "error: Line 1, column 1: Unterminated '/*' comment" },
        TokenCase{ "x\n  /* abc", "error: Line 2, column 3: Unterminated '/*' comment" },
        TokenCase{ "'abc", "error: Line 1, column 5: Unexpected EOF in string constant" }));

// The third case has its bad bytes inside a comment, which the tokenizer would otherwise skip, so
// the check must cover the whole text and not just the tokens. Columns count the characters before
// the bad sequence: "x = " has four, hence column 5. The last case is the counterpart, well-formed
// sequences of two, three and four bytes that must come through unchanged.
TEST (Tokenizer, RefusesMalformedUtf8BeforeReadingAnything)
{
    struct Case
    {
        const char* bytes;
        const char* expected;
    };

    const Case cases[] = {
        { "x = \xe0\x8b\x9e;", "error: Line 1, column 5: Malformed UTF-8 in source" },      // overlong
        { "a\n'\xed\xa0\x80'", "error: Line 2, column 2: Malformed UTF-8 in source" },      // surrogate
        { "/* \xf4\x90\x80\x80 */", "error: Line 1, column 4: Malformed UTF-8 in source" }, // past U+10FFFF
        { "'\xc3'", "error: Line 1, column 2: Malformed UTF-8 in source" },                 // truncated
        { "'\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8'", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8\" $eof" },
    };

    for (const auto& c : cases)
    {
        // Built byte by byte: the toolkit's own check would not refuse all of these.
        juce::MemoryBlock bytes (c.bytes, std::strlen (c.bytes));
        // The end pointer is needed because a MemoryBlock holds exactly the bytes given to it,
        // with no closing zero.
        const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (bytes.getData())),
                                 juce::CharPointer_UTF8 (static_cast<const char*> (bytes.getData()) + bytes.getSize()));
        EXPECT_EQ (printTokens (text), juce::String::fromUTF8 (c.expected)) << c.bytes;
    }
}

TEST (Tokenizer, StaysAtTheEndOnceThere)
{
    RootObject::ScriptTokenizer t ("", {});
    EXPECT_EQ (t.currentType, TokenTypes::eof);
    // Advancing at the end must neither throw nor change the type, so calling it once too often
    // does no harm.
    t.advance();
    t.advance();
    EXPECT_EQ (t.currentType, TokenTypes::eof);
}

TEST (Tokenizer, KeepsTheLastNameOrLiteralAsValueAfterAnOperator)
{
    RootObject::ScriptTokenizer t ("x + 1", {});
    // The constructor has read x; this reads the plus, which has no value of its own and leaves x
    // in currentValue. Code that uses currentValue has to look at currentType first.
    t.advance();
    EXPECT_EQ (t.currentType, TokenTypes::plus);
    EXPECT_EQ (t.currentValue.toString(), "x");
}

TEST (Tokenizer, ComparesKindsByAddressAndNamesThemForMessages)
{
    EXPECT_EQ (getTokenName (TokenTypes::eof), "eof");
    EXPECT_EQ (getTokenName (TokenTypes::identifier), "identifier");
    EXPECT_EQ (getTokenName (TokenTypes::literal), "literal");
    // Tokens with a fixed spelling are named in quotes, the kinds without one by a bare word;
    // error messages are put together from these names.
    EXPECT_EQ (getTokenName (TokenTypes::else_), "'else'");
    EXPECT_EQ (getTokenName (TokenTypes::semicolon), "';'");
}

TEST (Tokenizer, ExpectNamesBothKindsAndAcceptChangesNothingOnAMismatch)
{
    RootObject::ScriptTokenizer t ("a )", {});
    // The failed accept must not consume the name, or the readIdentifier after it would find the
    // bracket instead of a.
    EXPECT_FALSE (t.accept (TokenTypes::semicolon));
    EXPECT_EQ (t.readIdentifier().toString(), "a");

    try
    {
        t.readIdentifier();
        FAIL();
    }
    catch (const RootObject::Error& e)
    {
        EXPECT_EQ (locatedErrorText (e), "Line 1, column 3: Found ')' when expecting identifier");
        // charIndex counts from zero and the column from one, so the bracket in "a )" is index 2
        // and column 3.
        EXPECT_EQ (e.charIndex, 2);
    }
}

TEST (Tokenizer, TypeAnnotationsAreSkippedAndGiveFalse)
{
    RootObject::ScriptTokenizer t (": int x", {});
    // Skips the colon and the type name, leaving x as the current token. The result is false here
    // and in the call below, so it does not tell whether anything was skipped.
    EXPECT_FALSE (t.skipTypeAnnotation());
    EXPECT_EQ (t.currentValue.toString(), "x");
    EXPECT_FALSE (t.skipTypeAnnotation()); // nothing to skip
    EXPECT_EQ (t.currentType, TokenTypes::identifier);
}

TEST (Tokenizer, DocumentationCommentsAreKeptUntilTheNextBlockComment)
{
    // Comments are read on the way to the next token, so the first one is already stored, trimmed,
    // while a is current. The advance to b passes the plain block comment and clears it; the
    // advance to c passes the second one.
    RootObject::ScriptTokenizer t ("/**  the doc  */ a /* plain */ b /** second */ // line\n c", {});
    EXPECT_EQ (t.docComment, "the doc");
    t.advance();
    EXPECT_EQ (t.docComment, "");
    t.advance();
    EXPECT_EQ (t.docComment, "second"); // a line comment leaves it alone
}

//==============================================================================
TEST (CodeLocation, CountsLinesFromLineFeedsAndColumnsByCharacter)
{
    struct Case
    {
        const char* text;
        // position counts UTF-8 bytes from zero, line and column count from one. In the fourth
        // case the x starts at byte 2 but follows only one character, so it is in column 2.
        int position, line, column;
    };

    const Case cases[] = {
        { "abc", 0, 1, 1 },     { "ab\ncd", 3, 2, 1 },
        { "ab\ncd", 4, 2, 2 },  { "\xc3\xa9x", 2, 1, 2 }, // a two-byte character is one column
        { "a\r\nb", 3, 2, 1 },  { "a\rb", 2, 1, 3 },      // a carriage return is an ordinary character
        { "\n\n\nx", 3, 4, 1 },
    };

    for (const auto& c : cases)
    {
        RootObject::CodeLocation l (juce::String::fromUTF8 (c.text), {});
        l.position = c.position;
        const auto lc = l.getLineAndColumn();
        EXPECT_EQ (lc.line, c.line) << c.text;
        EXPECT_EQ (lc.column, c.column) << c.text;
    }
}

TEST (CodeLocation, ErrorsCarryOffsetLineColumnAndTheExternalFile)
{
    RootObject::CodeLocation l (juce::String ("a\nbc"), "Scripts/x.js");
    l.position = 3;
    const auto e = RootObject::Error::fromLocation (l, "bad");
    EXPECT_EQ (e.charIndex, 3);
    EXPECT_EQ (e.lineNumber, 2);
    EXPECT_EQ (e.columnNumber, 2);
    EXPECT_EQ (e.errorMessage, "bad");
    EXPECT_EQ (e.externalLocation, "Scripts/x.js");
}

TEST (CodeLocation, AnErrorsTextIsItsLocationFollowedByATab)
{
    // A file name is printed with the line in brackets and no column; without a file both line and
    // column are spelled out.
    const std::pair<const char*, const char*> cases[] = {
        { "", "Line 2, column 2\t" },
        { "Scripts/x.js", "Scripts/x.js (2)\t" },
        { "onNoteOn()", "Line 2, column 2\t" }, // a callback's debug name is no file
    };

    for (const auto& [file, expected] : cases)
    {
        RootObject::CodeLocation l (juce::String ("a\nbc"), file);
        l.position = 3;
        // The message "bad" is not part of toString(); it has to be taken from errorMessage.
        EXPECT_EQ (RootObject::Error::fromLocation (l, "bad").toString(), expected) << file;
    }
}

} // namespace vezu::test
