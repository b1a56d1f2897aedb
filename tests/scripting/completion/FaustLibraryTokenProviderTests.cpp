// The Faust completion tokens: the library rows and how they match and insert, the operators
// and the two snippet kinds.

#include "engine/settings/DocumentationSettings.h"
#include "scripting/completion/FaustLibraryTokenProvider.h"
#include "scripting/completion/SimpleDocumentTokenProvider.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// Returns the first token with exactly this text, or null. The pointer does not own the token, so
// the list must outlive it, and callers should keep the list in a local.
mcl::TokenCollection::Token* faustToken (const mcl::TokenCollection::List& tokens, const juce::String& text)
{
    for (auto* t : tokens)
        if (t->text == text)
            return t;

    return nullptr;
}

mcl::TokenCollection::List faustTokens()
{
    // The provider is destroyed when this function returns, so the tokens in the list have to work
    // without it.
    mcl::FaustLibraryTokenProvider provider;
    mcl::TokenCollection::List tokens;
    provider.addTokens (tokens);
    return tokens;
}

TEST (FaustLibraryTokens, TheTableHasItsRowsAndLinksAndEveryCallAddsAllTokens)
{
    const auto table = mcl::FaustLibraryTokenProvider::createLibraryTable();
    ASSERT_EQ (table.size(), 764);
    EXPECT_EQ (mcl::FaustLibraryTokenProvider::createLibraryTable().size(), 764) << "made anew, nothing kept";

    EXPECT_EQ (table[0].name, "aa.clip");
    EXPECT_EQ (table[0].codeTemplate, "");
    EXPECT_EQ (table.getLast().name, "wd.buildtree");
    EXPECT_EQ (table.getLast().codeTemplate, "wd.buildtree(A");

    // Cuts the configured address off the link, so the checks hold for any address. "missing"
    // tells an absent row from a link without that address, which would give an empty string.
    const auto link = [&table] (const juce::String& name)
    {
        for (const auto& r : table)
            if (r.name == name)
                return r.link.fromFirstOccurrenceOf (vezu::DocumentationSettings::getFaustLibrariesAddress(), false,
                                                     false);

        return juce::String ("missing");
    };

    // The anchor is the name in lower case without its dot: "aa.Rsqrt" becomes "aarsqrt".
    // Brackets, parentheses and commas stay in it.
    EXPECT_EQ (link ("aa.Rsqrt"), "/libs/aanl/#aarsqrt");
    EXPECT_EQ (link ("de.fdelay[n]"), "/libs/delays/#defdelay[n]");
    EXPECT_EQ (link ("ma.sub(x,y)"), "/libs/maths/#masub(x,y)");

    int prefixed = 0;

    // Counts the names with a dot at index 2, which means a prefix of two characters. The total
    // must equal the table size, so no row may lack it.
    for (const auto& r : table)
        prefixed += r.name.substring (2, 3) == "." ? 1 : 0;

    EXPECT_EQ (prefixed, 764);

    // The address is a setting, read whenever the links are built.
    EXPECT_TRUE (table[0].link.startsWith ("https://faustlibraries.grame.fr/libs/")) << "the default";
    // The address is shared by the whole process. It is set back before the result is checked, so
    // a failed check cannot leave the changed address to later tests.
    vezu::DocumentationSettings::setFaustLibrariesAddress ("http://127.0.0.1:8080/faust");
    const auto moved = mcl::FaustLibraryTokenProvider::createLibraryTable();
    vezu::DocumentationSettings::setFaustLibrariesAddress ("https://faustlibraries.grame.fr");
    EXPECT_EQ (moved[0].link, "http://127.0.0.1:8080/faust/libs/aanl/#aaclip");

    mcl::FaustLibraryTokenProvider provider;
    mcl::TokenCollection::List tokens;
    provider.addTokens (tokens);
    // The 764 library rows plus 20 tokens for operators and snippets.
    EXPECT_EQ (tokens.size(), 784);
    provider.addTokens (tokens);
    EXPECT_EQ (tokens.size(), 2 * 784) << "the provider keeps nothing and replaces nothing";
}

TEST (FaustLibraryTokens, LibraryTokensMatchAfterThePreviousTokenAndInsertAfterTheDot)
{
    const auto tokens = faustTokens();
    auto* clip = faustToken (tokens, "aa.clip");
    ASSERT_NE (clip, nullptr);
    EXPECT_TRUE (clip->matches ("cl", "aa.", 0));
    // With "aa." already typed only the part after the dot is inserted, and without it the prefix
    // comes along.
    EXPECT_EQ (clip->getCodeToInsert ("aa.cl"), "clip") << "an empty template inserts the name";
    EXPECT_EQ (clip->getCodeToInsert ("cl"), "aa.clip");
    EXPECT_EQ (clip->priority, 5);
    EXPECT_EQ (clip->colour, juce::Colour (0xff772299));
    // The template goes between backticks even when it is empty, which leaves the bare pair at the
    // start.
    EXPECT_EQ (clip->description, "``  \nReference: [aa.clip](" +
                                      vezu::DocumentationSettings::getFaustLibrariesAddress() + "/libs/aanl/#aaclip)");

    // A token must not match on its member part alone: "cl" after "ba." may offer nothing from
    // "aa.", although "aa.clip" contains it.
    for (auto* t : tokens)
    {
        if (t->text.startsWith ("aa."))
        {
            EXPECT_FALSE (t->matches ("cl", "ba.", 0)) << t->text.toRawUTF8();
        }
    }

    // With nothing before it, the input may sit anywhere in the name, so "hardclip" finds both
    // tokens despite their prefix, and case is ignored.
    EXPECT_TRUE (faustToken (tokens, "aa.hardclip")->matches ("hardclip", {}, 0));
    EXPECT_TRUE (faustToken (tokens, "aa.hardclip2")->matches ("hardclip", {}, 0));
    EXPECT_TRUE (faustToken (tokens, "aa.Rsqrt")->matches ("AA", {}, 0));

    struct Case
    {
        const char *token, *input, *code;
    };

    // The inserted text comes from the row's template, not from its name, so arguments are
    // included. "ba.count" after "ba.co" gives "count(l)", as the prefix has been typed already.
    const Case cases[] = {
        { "ba.count", "ba.co", "count(l)" },
        { "aa.parabolic2", "aa.pa", "parabolic : _" },
        { "aa.hardclip", "hard", "aa.aa.hardclip" },
        { "an.amp_follower_ud", "amp", "an.amp_follower_ud(att,rel)" },
        { "an.abs_envelope_rect", "abs", "an.abs_envelope_rect(period)" },
        { "re.greyhole", "grey", "re.greyhole(dt, damp, size, early_diff, feedback, mod_depth, mod_freq)" },
    };

    for (const auto& c : cases)
    {
        auto* t = faustToken (tokens, c.token);
        ASSERT_NE (t, nullptr) << c.token;
        EXPECT_EQ (t->getCodeToInsert (c.input), c.code) << c.token;
    }

    // "an.amp_follower_ud" has 18 characters and the bracket is at 18, so "att" covers 19 to 22
    // and "rel" 23 to 26. The ranges refer to the code inserted for the same input, here with the
    // prefix.
    EXPECT_EQ (faustToken (tokens, "an.amp_follower_ud")->getRangesToSelect ("amp"),
               juce::Array<juce::Range<int>> (juce::Range<int> (19, 22), juce::Range<int> (23, 26)));
    // A template without an argument list leaves nothing to select.
    EXPECT_TRUE (faustToken (tokens, "aa.parabolic2")->getRangesToSelect ("para").isEmpty());
}

TEST (FaustLibraryTokens, OperatorsAndSnippetsSelectTheirArguments)
{
    const auto tokens = faustTokens();
    using Ranges = juce::Array<juce::Range<int>>;

    auto* delay = faustToken (tokens, "@");
    ASSERT_NE (delay, nullptr);
    EXPECT_EQ (delay->getCodeToInsert ("@"), "@(A)");
    // In "@(A)" the operand is at index 2, after the operator and the bracket.
    EXPECT_EQ (delay->getRangesToSelect ("@"), Ranges (juce::Range<int> (2, 3)));
    EXPECT_EQ (faustToken (tokens, ",")->getRangesToSelect (","),
               Ranges (juce::Range<int> (1, 2), juce::Range<int> (4, 5)));
    EXPECT_EQ (faustToken (tokens, ":")->priority, 1000);
    EXPECT_TRUE (faustToken (tokens, ":")->description.startsWith ("> `(A : B)`  \nThe sequential composition"));

    auto* button = faustToken (tokens, "button");
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getCodeToInsert ({}), "button(\"label\")");
    // "button(" takes 7 characters and the label with its quotes another 7, hence 7 to 14. Typing
    // over the selection therefore replaces the quotes too.
    EXPECT_EQ (button->getRangesToSelect ({}), Ranges (juce::Range<int> (7, 14))) << "the label with its quotes";
    EXPECT_EQ (button->priority, 50);
    EXPECT_EQ (button->colour, juce::Colour (0xff8833aa));
    EXPECT_EQ (faustToken (tokens, "hslider")->getCodeToInsert ({}), "hslider(\"label\", init, min, max, step)");
    EXPECT_EQ (faustToken (tokens, "vbargraph")->getRangesToSelect ({}).size(), 3);

    using Provider = mcl::FaustLibraryTokenProvider;

    // The flag is part of the type, so the cast tells the two snippet kinds apart. It gives null
    // for a token that was not found as well, so this loop also checks that each name exists.
    for (const auto* name : { "hslider", "vslider", "nentry", "button", "checkbox", "hgroup", "vgroup", "tgroup",
                              "vbargraph", "hbargraph" })
        EXPECT_NE (dynamic_cast<Provider::UISnippet<1>*> (faustToken (tokens, name)), nullptr)
            << name << ": flag 1 quotes the label";

    for (const auto* name : { "par", "seq", "sum", "prod" })
        EXPECT_NE (dynamic_cast<Provider::UISnippet<0>*> (faustToken (tokens, name)), nullptr) << name;

    auto* par = faustToken (tokens, "par");
    ASSERT_NE (par, nullptr);
    EXPECT_EQ (par->getCodeToInsert ({}), "par(iterator, numIterations, expression)");
    EXPECT_EQ (par->priority, 60);
    EXPECT_EQ (par->colour, juce::Colour (0xff1499cc));
    EXPECT_EQ (par->description,
               "> `par(iterator, numIterations, expression)`  \nThe **par** iteration can be used to duplicate an "
               "expression in parallel:  \n`A1, A2, ... An`");
}

TEST (FaustLibraryTokens, AFaustCollectionOffersTheLibraryAndTheDocumentsWords)
{
    // Declared before the collection, so it is destroyed after the providers that were given it.
    juce::CodeDocument doc;
    doc.replaceAllContent ("gainStage = hslider(\"gain\", 0, 0, 1, 0.01);");
    mcl::TokenCollection collection ("Faust", false);
    mcl::FaustLibraryTokenProvider::addLanguageProviders (collection, doc);
    EXPECT_EQ (collection.getNumTokenProviders(), 2);

    // The tokens are copied only after the rebuild, which collects them from both providers.
    collection.rebuild();
    const auto tokens = collection.copyTokens();
    // The numbers in the text are no words. "hslider" is counted although a snippet has the same
    // text, so equal texts from two providers are both kept.
    EXPECT_EQ (tokens.size(), 784 + 3) << "gainStage, hslider and gain";
    EXPECT_EQ (tokens[0]->priority, 1000) << "the operators first";
    // The last place shows that the document's words rank below all library tokens.
    EXPECT_EQ (tokens.getLast()->priority, mcl::SimpleDocumentTokenProvider::wordPriority);
}

} // namespace
} // namespace vezu::test
