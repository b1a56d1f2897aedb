// The script tokeniser: token types of source snippets in both modes, the keyword list and the
// colour scheme's order.

#include "ui/codeeditor/JavascriptTokeniser.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using T = vezu::JavascriptTokeniser;

// Runs the script tokeniser over short sources and compares the type and text of the tokens with
// tables. The helper tokenise() loads a source into a document, sets the mode and steps an
// iterator to the end, collecting JsToken pairs that compare by type and text. In scoped mode the
// tokeniser remembers open scopes from one call to the next, so one instance has to read a whole
// pass in order. Keywords are checked both directly and through the same helper, and the colour
// scheme is checked by position because the token type serves as its index.
struct JsToken
{
    int type;
    juce::String text;

    bool operator== (const JsToken& other) const { return type == other.type && text == other.text; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// JsToken. Without it a failed comparison would print the raw bytes of the tokens.
void PrintTo (const JsToken& t, std::ostream* os)
{
    *os << "{" << t.type << ", \"" << t.text.toStdString() << "\"}";
}

// Every token of the text from the document's start, with its text trimmed of white space.
std::vector<JsToken> tokenise (const juce::String& text, bool scoped)
{
    juce::CodeDocument doc;
    doc.replaceAllContent (text);

    // A new tokeniser for each call, so no open scope from one source can affect the next.
    vezu::JavascriptTokeniser tokeniser;
    tokeniser.setEnableScopedStatements (scoped);

    std::vector<JsToken> tokens;
    juce::CodeDocument::Iterator it (doc);

    while (!it.isEOF())
    {
        const auto start = it.getPosition();
        const auto type = tokeniser.readNextToken (it);

        // A read that does not advance would repeat for ever, so the loop ends here. The tokens
        // collected so far are returned, and a short list then fails the comparison.
        if (it.getPosition() == start)
            break;

        // The span runs from the end of the previous token and so can include the white space
        // skipped before this one. Trimming removes it, which also means that these tables do not
        // say which token a blank belongs to.
        tokens.push_back ({ type, doc.getAllContent().substring (start, it.getPosition()).trim() });
    }

    return tokens;
}

TEST (JavascriptTokeniser, SnippetsGiveTheirTokenTypes)
{
    struct Case
    {
        const char* source;
        // With this on, "{.lock(x);}" gives the word with its point, the two parentheses and the
        // semicolon the statement type, while the argument x stays an identifier. With it off, the
        // same text yields ordinary punctuation, identifier and bracket tokens.
        bool scoped;
        std::vector<JsToken> expected;
    };

    // Operators are read as long as possible, so "<<=" is one token and not three. A sign directly
    // before a digit belongs to the number, as in "-3", while "-=" is an operator. In the nested
    // call "{.print(f(a)).after(b):count;}" only the outer parentheses belong to the statement, so
    // those of f(a) remain brackets. A colon and word after the closing parenthesis join it as
    // "):count", but a chained ".after" is a token of its own.
    const Case cases[] = {
        { "a<<=b",
          false,
          { { T::tokenType_identifier, "a" }, { T::tokenType_operator, "<<=" }, { T::tokenType_identifier, "b" } } },
        { "Server Synth server",
          false,
          { { T::tokenType_keyword, "Server" },
            { T::tokenType_keyword, "Synth" },
            { T::tokenType_identifier, "server" } } },
        { "FileSystem Filesystems1",
          false,
          { { T::tokenType_keyword, "FileSystem" }, { T::tokenType_identifier, "Filesystems1" } } },
        // Longer than 16 characters: never a keyword, also when it starts like one.
        { "functionfunctionf", false, { { T::tokenType_identifier, "functionfunctionf" } } },
        { "@abc _abc x var",
          false,
          { { T::tokenType_identifier, "@abc" },
            { T::tokenType_identifier, "_abc" },
            { T::tokenType_identifier, "x" },
            { T::tokenType_keyword, "var" } } },
        { ".5 .x",
          false,
          { { T::tokenType_float, ".5" }, { T::tokenType_punctuation, "." }, { T::tokenType_identifier, "x" } } },
        { "0x1F 017 42 1.5e3 2f -3 -=",
          false,
          { { T::tokenType_integer, "0x1F" },
            { T::tokenType_integer, "017" },
            { T::tokenType_integer, "42" },
            { T::tokenType_float, "1.5e3" },
            { T::tokenType_float, "2f" },
            { T::tokenType_integer, "-3" },
            { T::tokenType_operator, "-=" } } },
        { "x // note\ny",
          false,
          { { T::tokenType_identifier, "x" }, { T::tokenType_comment, "// note" }, { T::tokenType_identifier, "y" } } },
        { "/* a\nb */ 'q\\'s' \"s\"",
          false,
          { { T::tokenType_comment, "/* a\nb */" },
            { T::tokenType_string, "'q\\'s'" },
            { T::tokenType_string, "\"s\"" } } },
        { "#if X // c\n", false, { { T::tokenType_preprocessor, "#if X" }, { T::tokenType_comment, "// c" } } },
        { "a, b; c: ? ~ $",
          false,
          { { T::tokenType_identifier, "a" },
            { T::tokenType_punctuation, "," },
            { T::tokenType_identifier, "b" },
            { T::tokenType_punctuation, ";" },
            { T::tokenType_identifier, "c" },
            { T::tokenType_punctuation, ":" },
            { T::tokenType_operator, "?" },
            { T::tokenType_operator, "~" },
            { T::tokenType_error, "$" } } },
        { "{.lock(x);}",
          false,
          { { T::tokenType_bracket, "{" },
            { T::tokenType_punctuation, "." },
            { T::tokenType_identifier, "lock" },
            { T::tokenType_bracket, "(" },
            { T::tokenType_identifier, "x" },
            { T::tokenType_bracket, ")" },
            { T::tokenType_punctuation, ";" },
            { T::tokenType_bracket, "}" } } },
        { "{.lock(x);}",
          true,
          { { T::tokenType_bracket, "{" },
            { T::tokenType_scopedstatement, ".lock" },
            { T::tokenType_scopedstatement, "(" },
            { T::tokenType_identifier, "x" },
            { T::tokenType_scopedstatement, ")" },
            { T::tokenType_scopedstatement, ";" },
            { T::tokenType_bracket, "}" } } },
        // A statement word in the wrong place is an error; a one-letter word stays a name.
        { "{.locks(x);}",
          true,
          { { T::tokenType_bracket, "{" },
            { T::tokenType_error, ".locks" },
            { T::tokenType_scopedstatement, "(" },
            { T::tokenType_identifier, "x" },
            { T::tokenType_scopedstatement, ")" },
            { T::tokenType_scopedstatement, ";" },
            { T::tokenType_bracket, "}" } } },
        { "{.q", true, { { T::tokenType_bracket, "{" }, { T::tokenType_identifier, ".q" } } },
        // Nested calls in the argument and a chained word after the closing parenthesis.
        { "{.print(f(a)).after(b):count;}",
          true,
          { { T::tokenType_bracket, "{" },
            { T::tokenType_scopedstatement, ".print" },
            { T::tokenType_scopedstatement, "(" },
            { T::tokenType_identifier, "f" },
            { T::tokenType_bracket, "(" },
            { T::tokenType_identifier, "a" },
            { T::tokenType_bracket, ")" },
            { T::tokenType_scopedstatement, ")" },
            { T::tokenType_scopedstatement, ".after" },
            { T::tokenType_scopedstatement, "(" },
            { T::tokenType_identifier, "b" },
            { T::tokenType_scopedstatement, "):count" },
            { T::tokenType_scopedstatement, ";" },
            { T::tokenType_bracket, "}" } } },
        // Inner blocks keep the scope open until its own closing brace; a comment after the
        // brace still lets a point start a statement.
        { "{ /* c */ .lock(x); if(a){b;} }",
          true,
          { { T::tokenType_bracket, "{" },
            { T::tokenType_comment, "/* c */" },
            { T::tokenType_scopedstatement, ".lock" },
            { T::tokenType_scopedstatement, "(" },
            { T::tokenType_identifier, "x" },
            { T::tokenType_scopedstatement, ")" },
            { T::tokenType_scopedstatement, ";" },
            { T::tokenType_keyword, "if" },
            { T::tokenType_bracket, "(" },
            { T::tokenType_identifier, "a" },
            { T::tokenType_bracket, ")" },
            { T::tokenType_bracket, "{" },
            { T::tokenType_identifier, "b" },
            { T::tokenType_punctuation, ";" },
            { T::tokenType_bracket, "}" },
            { T::tokenType_bracket, "}" } } },
        // Without a preceding brace a point is plain punctuation in both modes.
        { "a.b",
          true,
          { { T::tokenType_identifier, "a" }, { T::tokenType_punctuation, "." }, { T::tokenType_identifier, "b" } } },
    };

    // One source appears in both modes, so the failure message names the mode as well.
    for (const auto& c : cases)
        EXPECT_EQ (tokenise (c.source, c.scoped), c.expected) << c.source << (c.scoped ? " (scoped)" : "");
}

TEST (JavascriptTokeniser, ScopesAreResetWhenAPassStartsAtTheDocumentStart)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("{.lock(x);");
    // Shared by both passes on purpose: a new tokeniser in the second pass would have no open
    // scope to forget.
    vezu::JavascriptTokeniser tokeniser;
    tokeniser.setEnableScopedStatements (true);

    // The first pass leaves an open scope; a second pass from the start forgets it.
    for (int pass = 0; pass < 2; ++pass)
    {
        // A new iterator begins at position 0 again, and reading from there is what clears the old
        // scope; nothing else is called between the passes.
        juce::CodeDocument::Iterator it (doc);
        std::vector<int> types;

        while (!it.isEOF())
            types.push_back (tokeniser.readNextToken (it));

        // Six tokens are expected each time: the brace, ".lock", "(", "x", ")" and ";". The source
        // has no closing brace, so the scope is still open when the pass ends.
        EXPECT_EQ (types, (std::vector<int>{ T::tokenType_bracket, T::tokenType_scopedstatement,
                                             T::tokenType_scopedstatement, T::tokenType_identifier,
                                             T::tokenType_scopedstatement, T::tokenType_scopedstatement }))
            << "pass " << pass;
    }
}

TEST (JavascriptTokeniser, KeywordListHasItsSeventyThreeWords)
{
    // The literals are joined without a separator, so each one but the last has to end in a blank.
    // Without it two words would fuse, "byte" and "eval" into "byteeval" for instance, and the
    // count below would drop to 72.
    const juce::StringArray keywords = juce::StringArray::fromTokens (
        "if in do or for reg let int new try var NaN void this true JSON long else char Math enum case goto byte "
        "eval null with Synth float const while break false class catch Array trace local string Engine return "
        "delete Buffer double export public static switch global typeof inline object number Server Console "
        "Content Colours default finally Message private Sampler Threads continue function parseInt Settings "
        "namespace protected undefined isDefined Rectangle FileSystem",
        false);

    ASSERT_EQ (keywords.size(), 73);

    for (const auto& k : keywords)
    {
        EXPECT_TRUE (vezu::JavascriptTokeniser::isKeyword (k)) << k;
        // isKeyword() and the token reader have to agree, so each word also goes through a full
        // read and must come back as one single keyword token.
        EXPECT_EQ (tokenise (k, false), (std::vector<JsToken>{ { T::tokenType_keyword, k } }));
    }

    // Near misses: names that differ from a keyword only in case, the scoped statement word
    // "lock", and C++ words that the script language does not reserve.
    for (const auto* word : { "server", "synth", "Function", "lock", "x", "", "unsigned", "sizeof" })
        EXPECT_FALSE (vezu::JavascriptTokeniser::isKeyword (word)) << word;
}

TEST (JavascriptTokeniser, SchemeIndexIsTheTokenType)
{
    vezu::JavascriptTokeniser tokeniser;
    const auto scheme = tokeniser.getDefaultColourScheme();

    // The order is the point of this table: each row stands at the number of its token type. A
    // type inserted in the middle of the scheme would shift the colour of every type after it.
    const std::pair<const char*, juce::uint32> expected[] = {
        { "Error", 0xffbb3333 },
        { "Comment", 0xff77cc77 },
        { "Keyword", 0xffbbbbff },
        { "Operator", 0xffcccccc },
        { "Identifier", 0xffddddff },
        { "Integer", 0xffddaadd },
        { "Float", 0xffeeaa00 },
        { "String", 0xffddaaaa },
        { "Bracket", 0xffffffff },
        { "Punctuation", 0xffcccccc },
        { "Preprocessor Text", 0xffcc7777 },
        { "ScopedStatement", 0xff88bec5 },
        { "Preprocessor Deactive", 0xff444444 },
    };

    // Has to stop the test on a mismatch, because getReference() in the loop needs an index within
    // the array.
    ASSERT_EQ (scheme.types.size(), 13);

    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ (scheme.types.getReference (i).name, expected[i].first);
        EXPECT_EQ (scheme.types.getReference (i).colour.getARGB(), expected[i].second) << expected[i].first;
    }

    // Ties the enumeration to the scheme: with 13 entries counted from 0, the last token type has
    // to be 12.
    EXPECT_EQ (T::tokenType_deactivated, 12);
}

} // namespace
} // namespace vezu::test
