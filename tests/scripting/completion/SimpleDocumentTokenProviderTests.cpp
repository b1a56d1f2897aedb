// The words of a document as completion tokens, and collections that own their providers.

#include "scripting/completion/SimpleDocumentTokenProvider.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

juce::StringArray texts (const mcl::TokenCollection::List& tokens)
{
    juce::StringArray s;

    for (auto* t : tokens)
        s.add (t->tokenContent);

    return s;
}

TEST (SimpleDocumentTokens, WordsAreDistinctInOrderOfFirstUse)
{
    struct Case
    {
        const char* text;
        juce::StringArray words;
    };

    const Case cases[] = {
        { "", {} },
        { "var x = myValue; myValue += other_name;", { "var", "myValue", "other_name" } },
        { "margin-top: 10px -2em; -webkit 2nd ab abc --accent: -- ---",
          { "margin-top", "-webkit", "abc", "--accent" } },
        { "Caps caps", { "Caps", "caps" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mcl::SimpleDocumentTokenProvider::getWords (c.text), c.words) << c.text;
}

TEST (SimpleDocumentTokens, EditsOfTheDocumentAskForARebuild)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("alpha beta");

    mcl::TokenCollection collection;
    auto* provider = new mcl::SimpleDocumentTokenProvider (doc);
    collection.addTokenProvider (std::unique_ptr<mcl::TokenCollection::Provider> (provider));

    collection.rebuild();
    EXPECT_EQ (texts (collection.getTokens()), juce::StringArray ({ "alpha", "beta" }));
    EXPECT_FALSE (collection.isRebuildPending());

    doc.insertText (doc.getNumCharacters(), " gamma");
    EXPECT_TRUE (collection.isRebuildPending());
    collection.rebuild();
    EXPECT_EQ (texts (collection.getTokens()), juce::StringArray ({ "alpha", "beta", "gamma" }));

    doc.deleteSection (0, 6);
    EXPECT_TRUE (collection.isRebuildPending());
    collection.rebuild();
    EXPECT_EQ (texts (collection.getTokens()), juce::StringArray ({ "beta", "gamma" }));

    // Removing an owned provider deletes it; the collection then offers nothing.
    collection.removeTokenProvider (provider);
    collection.rebuild();
    EXPECT_TRUE (collection.getTokens().isEmpty());
}

TEST (SimpleDocumentTokens, AnOwningCollectionDeletesItsProvidersBeforeTheDocument)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("word");

    {
        mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("CSS");
        collection->addTokenProvider (std::make_unique<mcl::SimpleDocumentTokenProvider> (doc));
        collection->addTokenProvider (std::unique_ptr<mcl::TokenCollection::Provider>());
        collection->rebuild();
        EXPECT_EQ (texts (collection->getTokens()), juce::StringArray ({ "word" }));
    }

    // The provider stopped listening when the collection went.
    doc.insertText (0, "more ");
    EXPECT_EQ (doc.getAllContent(), "more word");
}

} // namespace
} // namespace vezu::test
