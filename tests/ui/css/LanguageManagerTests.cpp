// CSS text coloured by the tokeniser, the completion tokens of the vocabulary and the setup of
// an editor's token collection.

#include "ui/css/LanguageManager.h"

#include "ui/codeeditor/TextEditor.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;
using T = CssTokenType;

// (text, type) of every token of a text.
std::vector<std::pair<juce::String, T>> tokenise (const juce::String& text)
{
    juce::CodeDocument doc;
    doc.replaceAllContent (text);
    LanguageManager::Tokeniser tokeniser;
    juce::CodeDocument::Iterator it (doc);
    std::vector<std::pair<juce::String, T>> result;

    // The limit ends the loop if the tokeniser stops advancing. The test then fails on the number
    // of tokens instead of hanging.
    for (int guard = 0; guard < 1000; ++guard)
    {
        // Skipped before the end check, so white space at the end of a text does not yield an
        // empty last token.
        it.skipWhitespace();

        if (it.isEOF())
            break;

        const auto start = it.getPosition();
        const auto type = (T) tokeniser.readNextToken (it);
        // The token is the text between the two iterator positions, "button" being 0 to 6 of
        // "button:hover". Trimming drops white space that a token may have taken in at its end,
        // while line breaks inside a comment or string stay.
        result.emplace_back (text.substring (start, it.getPosition()).trim(), type);
    }

    return result;
}

TEST (CssLanguage, TextSplitsIntoTypedTokens)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<juce::String, T>> tokens;
    };

    // The rows pin the close calls. A colon with a space after it is a token of its own, but ":red
    // solid 1px" is one value up to the semicolon. A dot before a digit starts a value, before a
    // letter a class. "!important" has its own type while "!foo" is a value. "div" is a known
    // type, whereas "a" is read as a value.
    const Case cases[] = {
        { "button:hover { color: red; }",
          { { "button", T::Type },
            { ":hover", T::PseudoClass },
            { "{", T::SpecialCharacters },
            { "color", T::Properties },
            { ":", T::Value },
            { "red", T::Value },
            { ";", T::SpecialCharacters },
            { "}", T::SpecialCharacters } } },
        { "color:red solid 1px;",
          { { "color", T::Properties }, { ":red solid 1px", T::Value }, { ";", T::SpecialCharacters } } },
        { "color:red !important;",
          { { "color", T::Properties },
            { ":red", T::Value },
            { "!important", T::Important },
            { ";", T::SpecialCharacters } } },
        { "!foo", { { "!foo", T::Value } } },
        { ".5em", { { ".5em", T::Value } } },
        { "#fff", { { "#fff", T::ID } } },
        { ".btn", { { ".btn", T::Class } } },
        { "@media", { { "@media", T::AtRule } } },
        { "@import", { { "@import", T::AtRule } } },
        { "::before ::selection", { { "::before", T::PseudoClass }, { "::selection", T::PseudoClass } } },
        { "transform calc flex-start",
          { { "transform", T::Properties }, { "calc", T::Expression }, { "flex-start", T::Value } } },
        { "* div", { { "*", T::Type }, { "div", T::Type } } },
        { "-10px 50%", { { "-10px", T::Value }, { "50%", T::Value } } },
        { "#! (", { { "#!", T::SpecialCharacters }, { "(", T::SpecialCharacters } } },
        { "a /* note */ b", { { "a", T::Value }, { "/* note */", T::Comment }, { "b", T::Value } } },
        { "'it''s' \"x\"", { { "'it'", T::String }, { "'s'", T::String }, { "\"x\"", T::String } } },
        { "content:'x'", { { "content", T::Properties }, { ":", T::Value }, { "'x'", T::String } } },
        { "a:b/*c*/", { { "a", T::Value }, { ":b", T::Value }, { "/*c*/", T::Comment } } },
        // Unclosed comments and quotes run to the end of the text.
        { "a /* open\n b { }", { { "a", T::Value }, { "/* open\n b { }", T::Comment } } },
        { "x: \"open; }\n y", { { "x", T::Value }, { ":", T::Value }, { "\"open; }\n y", T::String } } },
    };

    for (const auto& c : cases)
    {
        const auto tokens = tokenise (c.text);
        // The loop below indexes the expected list by the number of tokens read, so a difference
        // in length has to stop the test here.
        ASSERT_EQ (tokens.size(), c.tokens.size()) << c.text;

        for (size_t i = 0; i < tokens.size(); ++i)
        {
            EXPECT_EQ (tokens[i].first, c.tokens[i].first) << c.text << " #" << i;
            EXPECT_EQ (tokens[i].second, c.tokens[i].second) << c.text << " #" << i;
        }
    }
}

TEST (CssLanguage, TheEmptyTextEndsAtOnce)
{
    juce::CodeDocument doc;
    LanguageManager::Tokeniser tokeniser;
    juce::CodeDocument::Iterator it (doc);
    // One call on an empty document must return with the iterator still at the end. The returned
    // type is left open.
    tokeniser.readNextToken (it);
    EXPECT_TRUE (it.isEOF());
}

TEST (CssLanguage, TheColourSchemeHasOneEntryPerTokenType)
{
    const auto scheme = LanguageManager::Tokeniser().getDefaultColourScheme();
    // A token type is used as an index into the scheme, as in types[(int) T::String] below, so the
    // number of entries has to match the enum.
    ASSERT_EQ (scheme.types.size(), (int) T::numTokenTypes);

    // The first twelve entries in the order of the enum: row i is compared with scheme entry i.
    // String follows separately because its colour is derived from another one.
    const std::pair<const char*, juce::uint32> expected[] = {
        { "Type", 0xFFDDAADD },   { "Properties", 0xFFBBBBFF }, { "PseudoClass", 0xFFEEAA00 },
        { "AtRule", 0xFFB474C1 }, { "Keyword", 0xFFFFA500 },    { "Expression", 0xFFF787F5 },
        { "Class", 0xFF88BEC5 },  { "ID", 0xFFDDAAAA },         { "SpecialCharacters", 0xFFFFFFFF },
        { "Value", 0xFFCCCCEE },  { "Comment", 0xFF77CC77 },    { "Important", 0xFFBB3333 },
    };

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        EXPECT_EQ (scheme.types[i].name, expected[i].first);
        EXPECT_EQ (scheme.types[i].colour.getARGB(), expected[i].second) << expected[i].first;
    }

    const auto& str = scheme.types.getReference ((int) T::String);
    EXPECT_EQ (str.name, "String");
    EXPECT_EQ (str.colour.getAlpha(), 255);
    // The string colour is the value colour at 0.8 of its brightness: 238 / 255 is about 0.933,
    // which becomes about 0.747. The tolerance absorbs the rounding to 8 bits per channel.
    EXPECT_NEAR (str.colour.getBrightness(), juce::Colour (0xFFCCCCEE).getBrightness() * 0.8f, 0.01f);
    EXPECT_NEAR (str.colour.getHue(), juce::Colour (0xFFCCCCEE).getHue(), 0.01f);
}

TEST (CssLanguage, CompletionOffersKeywordsThenValuesThenExpressions)
{
    mcl::TokenCollection::List tokens;
    LanguageManager::CssTokens().addTokens (tokens);

    // 104 keywords, 70 property values and 22 expressions, in this order. The indices used below
    // follow from these counts, so a change to the vocabulary moves them.
    ASSERT_EQ (tokens.size(), 104 + 70 + 22);

    const auto scheme = LanguageManager::getColourScheme();
    int numByPriority[6] = {};

    for (int i = 0; i < 104; ++i)
    {
        // The priority of a keyword is its token type. It is checked first because it indexes both
        // the colour scheme and the six counters.
        ASSERT_TRUE (juce::isPositiveAndBelow (tokens[i]->priority, 6));
        EXPECT_EQ (tokens[i]->colour, scheme.types[tokens[i]->priority].colour);
        ++numByPriority[tokens[i]->priority];
    }

    // Types, properties, pseudo-classes, at-rules, keywords and expressions, adding up to 104. The
    // groups therefore start at 0, 19, 87, 98 and 100, which are the indices checked next.
    EXPECT_EQ (std::vector<int> (std::begin (numByPriority), std::end (numByPriority)),
               (std::vector<int>{ 19, 68, 11, 2, 0, 4 }));

    // A backtick, which the descriptions put around the word.
    const juce::String grave ("\x60");

    EXPECT_EQ (tokens[0]->text, "button");
    EXPECT_EQ (tokens[0]->description, grave + "button" + grave + " (Type)");
    EXPECT_EQ (tokens[19]->text, "::selection");
    EXPECT_EQ (tokens[19]->description, grave + "::selection" + grave + " (Property)");
    EXPECT_EQ (tokens[87]->description, grave + "hover" + grave + " (PseudoClass)");
    EXPECT_EQ (tokens[98]->description, grave + "@font-face" + grave + " (AtRules)");
    // What gets inserted can differ from the word described: the text has placeholders for the
    // operands, the description names just "calc".
    EXPECT_EQ (tokens[100]->text, "calc(op1, op2)");
    EXPECT_EQ (tokens[100]->description, grave + "calc" + grave + " (Expression operator)");

    const auto white = scheme.types[(int) T::SpecialCharacters].colour;

    // Values and expressions share the priority -8, below the 0 to 5 of the keywords, and the
    // colour of special characters.
    for (int i = 104; i < tokens.size(); ++i)
    {
        EXPECT_EQ (tokens[i]->priority, -8);
        EXPECT_EQ (tokens[i]->colour, white);
    }

    // Value lists in ascending property order: "align-content" comes first.
    EXPECT_EQ (tokens[104]->text, "stretch");
    EXPECT_EQ (tokens[104]->description, "stretch (property value for " + grave + "align-content" + grave + ")");

    // Expression lists: "color" before "transform".
    EXPECT_EQ (tokens[174]->text, "rgba(expr)");
    EXPECT_EQ (tokens[174]->description, "rgba (property expression for " + grave + "color" + grave + ")");
    EXPECT_EQ (tokens[179]->text, "none(expr)");
    EXPECT_EQ (tokens[179]->description, "none (property expression for " + grave + "transform" + grave + ")");
}

TEST (CssLanguage, SetupGivesTheEditorACssCollectionWithBothSources)
{
    juce::CodeDocument doc;
    doc.replaceAllContent (".panel { color: accentColour; }");
    LanguageManager manager (doc);

    // Starts out null: setupEditor creates a collection for a null pointer and leaves an existing
    // one alone, as the end of the test shows.
    mcl::TokenCollection::Ptr editorTokens;
    manager.setupEditor (editorTokens);

    ASSERT_NE (editorTokens, nullptr);
    EXPECT_EQ (editorTokens->getLanguage().toString(), "CSS");
    EXPECT_TRUE (editorTokens->buildsInBackground());

    // The collection's own thread builds the tokens, a pass for each source added; the wait is
    // only a guard.
    for (int i = 0; i < 2000 && (!editorTokens->hasValidTokens() || editorTokens->copyTokens().size() < 196 + 3); ++i)
        juce::Thread::sleep (10);

    ASSERT_TRUE (editorTokens->hasValidTokens());

    const auto tokens = editorTokens->copyTokens();
    EXPECT_EQ (tokens.size(), 196 + 3); // panel, color, accentColour

    const auto has = [&tokens] (const juce::String& text)
    { return std::any_of (tokens.begin(), tokens.end(), [&] (auto* t) { return t->text == text; }); };

    EXPECT_TRUE (has ("accentColour"));
    EXPECT_TRUE (has ("calc(op1, op2)"));

    // An editor that already has a collection keeps it.
    auto* existing = editorTokens.get();
    manager.setupEditor (editorTokens);
    EXPECT_EQ (editorTokens.get(), existing);
}

// A code editor takes the CSS language as its own: it colours by the CSS tokeniser and completes
// from the CSS collection the language sets up for it.
TEST (CssLanguage, ACodeEditorTakesItAsItsLanguage)
{
    juce::CodeDocument code;
    code.replaceAllContent (".panel { color: red; }");
    mcl::TextDocument doc (code);
    mcl::TextEditor editor (doc);

    std::unique_ptr<mcl::LanguageManager> language = std::make_unique<LanguageManager> (code);
    // Read before the move below, after which this pointer is null.
    EXPECT_EQ (language->getLanguageId().toString(), "CSS");
    editor.setLanguageManager (std::move (language));

    auto* tokeniser = editor.getTokeniser();
    // A dynamic_cast of a null pointer gives null, so this also fails when the editor has no
    // tokeniser.
    ASSERT_NE (dynamic_cast<LanguageManager::Tokeniser*> (tokeniser), nullptr);
    juce::CodeDocument::Iterator it (code);
    EXPECT_EQ ((T) tokeniser->readNextToken (it), T::Class);
    EXPECT_EQ (it.getPosition(), 6) << ".panel";

    ASSERT_NE (editor.tokenCollection, nullptr);
    EXPECT_EQ (editor.tokenCollection->getLanguage().toString(), "CSS");
    EXPECT_EQ (editor.tokenCollection->getNumTokenProviders(), 2) << "the document's words and the CSS tokens";

    // Another CSS editor can share that collection without filling it again.
    mcl::TextEditor second (doc);
    second.setLanguageManager (std::make_unique<LanguageManager> (code));
    // Handing over the existing collection must not add the two sources again, which would make
    // four providers.
    second.setTokenCollectionForLanguage ("CSS", editor.tokenCollection);
    EXPECT_EQ (second.tokenCollection, editor.tokenCollection);
    EXPECT_EQ (editor.tokenCollection->getNumTokenProviders(), 2);
}

} // namespace
} // namespace vezu::test
