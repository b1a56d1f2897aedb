// Snippets from JSON files: placeholders from "$" markers, languages, and the errors reported.

#include "scripting/completion/CodeSnippetProvider.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// The "$" signs mark placeholders and must not reach the inserted code, so the token has to strip
// them and remember where each marked stretch lands in the stripped text.
TEST (CodeSnippets, DollarMarkersBecomePlaceholderRanges)
{
    struct Case
    {
        const char* raw;
        const char* code;
        juce::Array<juce::Range<int>> ranges;
    };

    // Ranges count characters of the stripped code. In "$a$ + $b$" the b stands at index 7 of the
    // raw text but at 4 of "a + b", hence (4, 5). A single unpaired marker and the pair "$$" both
    // give an empty range, which places the caret without selecting text.
    const Case cases[] = {
        { "$a$ + $b$", "a + b", { juce::Range<int> (0, 1), juce::Range<int> (4, 5) } },
        { "foo($x$, $y$)", "foo(x, y)", { juce::Range<int> (4, 5), juce::Range<int> (7, 8) } },
        { "x$", "x", { juce::Range<int> (1, 1) } },
        { "body {$$}", "body {}", { juce::Range<int> (6, 6) } },
        { "none", "none", {} },
    };

    for (const auto& c : cases)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", "snip");
        object->setProperty ("code", c.raw);
        mcl::CodeSnippetProvider::CodeSnippetToken token{ juce::var (object) };
        EXPECT_EQ (token.getCodeToInsert ("whatever"), c.code) << c.raw;
        EXPECT_EQ (token.getRangesToSelect ("whatever"), c.ranges) << c.raw;
        EXPECT_EQ (token.colour, juce::Colour (0xFFFFFF00));
    }
}

TEST (CodeSnippets, FilesAreReadInOrderForTheirLanguageAndErrorsAreReported)
{
    juce::TemporaryFile first (".json"), objectRoot (".json"), broken (".json"), never (".json");
    // For a "Faust" provider the CSS entry is left out without a message, while an absent or an
    // empty language suits it. The two incomplete entries still become tokens, and each one
    // reports an error.
    first.getFile().replaceWithText (R"json([
        { "name": "loop", "code": "for ($i$)", "priority": 7, "description": "a loop" },
        { "name": "css only", "code": "x", "language": "CSS" },
        { "name": "everywhere", "code": "y", "language": "" },
        { "code": "nameless" },
        { "name": "empty" }
    ])json");
    // Valid JSON whose root is no array adds no token and no error, which is why only three
    // messages are expected below.
    objectRoot.getFile().replaceWithText (R"json({ "name": "not an array", "code": "z" })json");
    broken.getFile().replaceWithText ("[ { ");
    // This file is valid but comes after the broken one. "late" is absent from the expected names,
    // so a parse error ends the reading of the files that follow.
    never.getFile().replaceWithText (R"json([ { "name": "late", "code": "q" } ])json");

    juce::StringArray errors;
    mcl::CodeSnippetProvider provider ("Faust",
                                       { first.getFile(), objectRoot.getFile(), broken.getFile(), never.getFile() },
                                       [&errors] (const juce::String& m) { errors.add (m); });

    mcl::TokenCollection::List tokens;
    provider.addTokens (tokens);

    juce::StringArray names;

    for (auto* t : tokens)
        names.add (t->text);

    EXPECT_EQ (names, juce::StringArray (juce::Array<juce::String> ({ "loop", "everywhere", "", "empty" })));
    EXPECT_EQ (tokens[0]->priority, 7);
    EXPECT_EQ (tokens[0]->description, "a loop");

    ASSERT_EQ (errors.size(), 3);
    EXPECT_TRUE (errors[0].startsWith ("Missing name for token {")) << errors[0];
    EXPECT_TRUE (errors[1].startsWith ("Empty content for token {")) << errors[1];
    EXPECT_TRUE (errors[2].startsWith ("Error parsing JSON file " + broken.getFile().getFileName() + ": "))
        << errors[2];

    // Without a receiver the messages are dropped.
    provider.errorSink = nullptr;
    provider.addTokens (tokens);
    // The list is appended to, not replaced: four tokens from the first call and four from the
    // second.
    EXPECT_EQ (tokens.size(), 8);
}

} // namespace
} // namespace vezu::test
