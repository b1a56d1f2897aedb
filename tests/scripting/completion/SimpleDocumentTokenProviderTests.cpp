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
        s.add (t->text);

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
        // A hyphen ends a word; a digit continues one but starts none.
        { "margin-top: 10px -2em; -webkit 2nd ab abc --accent: -- ---",
          { "margin", "top", "webkit", "abc", "accent" } },
        { "x1abc 9lives 123 _a1 _ab;", { "x1abc", "lives", "_a1", "_ab" } },
        // The word at the very end of the document has no character after it.
        { "Caps caps", { "Caps" } },
        { "word", {} },
        { "word\n", { "word" } },
        { "first second", { "first" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mcl::SimpleDocumentTokenProvider::getWords (c.text), c.words) << c.text;
}

TEST (SimpleDocumentTokens, WordTokensComeLastAndNameTheLineOfTheirFirstUse)
{
    juce::CodeDocument doc;
    const auto longest = juce::String::repeatedString ("a", 59);
    doc.replaceAllContent ("ab abc abc_1 1abc\nfirst\nsecond " + longest + " " + longest + "b\nfirst");

    mcl::TokenCollection::List tokens;
    mcl::SimpleDocumentTokenProvider::collectDocumentWords (tokens, doc);
    EXPECT_EQ (texts (tokens),
               juce::StringArray (juce::Array<juce::String> ({ "abc", "abc_1", "first", "second", longest })))
        << "too short, 60 characters and repeats are no words; a digit starts none";

    ASSERT_EQ (tokens.size(), 5);
    EXPECT_EQ (tokens[2]->description, "local token, first occurrence at `Line 2`")
        << "a word that ends a line is on that line";
    EXPECT_EQ (tokens[4]->description, "local token, first occurrence at `Line 3`");
    EXPECT_EQ (tokens[0]->priority, -100);
    EXPECT_EQ (tokens[0]->colour, juce::Colour (0xFF808080));
    EXPECT_TRUE (tokens[0]->lineRange.isEmpty());
}

TEST (SimpleDocumentTokens, EditsOfTheDocumentAskForARebuild)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("alpha beta ");

    mcl::TokenCollection collection ({}, false);
    auto* provider = new mcl::SimpleDocumentTokenProvider (doc);
    collection.addProvider (std::unique_ptr<mcl::TokenCollection::Provider> (provider));

    collection.rebuild();
    EXPECT_EQ (texts (collection.copyTokens()), juce::StringArray ({ "alpha", "beta" }));
    EXPECT_FALSE (collection.isRebuildPending());

    // Typing starts no rebuild: the words are read five seconds after the last change.
    doc.insertText (doc.getNumCharacters(), "gamma ");
    EXPECT_FALSE (collection.isRebuildPending());
    EXPECT_TRUE (provider->isTimerRunning());
    EXPECT_EQ (provider->getTimerInterval(), mcl::SimpleDocumentTokenProvider::rebuildDelayMilliseconds);
    EXPECT_EQ (provider->getTimerInterval(), 5000);
    provider->timerCallback();
    EXPECT_FALSE (provider->isTimerRunning());
    EXPECT_TRUE (collection.isRebuildPending());
    collection.rebuild();
    EXPECT_EQ (texts (collection.copyTokens()), juce::StringArray ({ "alpha", "beta", "gamma" }));

    doc.deleteSection (0, 6);
    EXPECT_FALSE (collection.isRebuildPending());
    provider->timerCallback();
    EXPECT_TRUE (collection.isRebuildPending());
    collection.rebuild();
    EXPECT_EQ (texts (collection.copyTokens()), juce::StringArray ({ "beta", "gamma" }));

    // Removing an owned provider deletes it; the collection then offers nothing.
    collection.removeTokenProvider (provider);
    collection.rebuild();
    EXPECT_TRUE (collection.copyTokens().isEmpty());
}

// The provider hears the document through the listener base that turns every edit into one
// change notification; a change told through that base restarts the five-second wait.
TEST (SimpleDocumentTokens, TheChangeNotificationOfTheListenerBaseRestartsTheWait)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("alpha beta ");
    mcl::SimpleDocumentTokenProvider provider (doc);
    mcl::CoallescatedCodeDocumentListener& listener = provider;

    EXPECT_FALSE (provider.isTimerRunning());
    listener.codeChanged (true, 0, 1);
    EXPECT_TRUE (provider.isTimerRunning());
    EXPECT_EQ (provider.getTimerInterval(), 5000);
    provider.stopTimer();

    doc.insertText (0, "x");
    EXPECT_TRUE (provider.isTimerRunning()) << "an edit of the document arrives as the change notification";
}

TEST (SimpleDocumentTokens, AnOwningCollectionDeletesItsProvidersBeforeTheDocument)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("word\n");

    {
        mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("CSS", false);
        collection->addProvider (std::make_unique<mcl::SimpleDocumentTokenProvider> (doc));
        collection->addProvider (std::unique_ptr<mcl::TokenCollection::Provider>());
        collection->rebuild();
        EXPECT_EQ (texts (collection->copyTokens()), juce::StringArray ({ "word" }));
    }

    // The provider stopped listening when the collection went.
    doc.insertText (0, "more ");
    EXPECT_EQ (doc.getAllContent(), "more word\n");
}

} // namespace
} // namespace vezu::test
