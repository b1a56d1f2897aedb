#include "scripting/completion/SimpleDocumentTokenProvider.h"

namespace mcl
{

SimpleDocumentTokenProvider::SimpleDocumentTokenProvider (juce::CodeDocument& d) : document (d)
{
    updateWords();
    document.addListener (this);
}

SimpleDocumentTokenProvider::~SimpleDocumentTokenProvider()
{
    document.removeListener (this);
}

juce::StringArray SimpleDocumentTokenProvider::getWords (const juce::String& text)
{
    juce::StringArray result;
    auto p = text.getCharPointer();

    const auto isWordChar = [] (juce::juce_wchar c)
    { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-'; };

    while (!p.isEmpty())
    {
        if (!isWordChar (*p))
        {
            ++p;
            continue;
        }

        const auto start = p;

        while (!p.isEmpty() && isWordChar (*p))
            ++p;

        const juce::String word (start, p);

        // Numbers and units ("10px", "-2em") are no words; "--accent" is one.
        const auto first = word.trimCharactersAtStart ("-")[0];

        if (first == 0 || juce::CharacterFunctions::isDigit (first) || word.length() < minimumWordLength)
            continue;

        result.addIfNotAlreadyThere (word);
    }

    return result;
}

void SimpleDocumentTokenProvider::addTokens (TokenCollection::List& tokens)
{
    juce::StringArray copy;

    {
        const juce::ScopedLock sl (wordLock);
        copy = words;
    }

    for (const auto& w : copy)
        tokens.add (new TokenCollection::Token (w));
}

void SimpleDocumentTokenProvider::updateWords()
{
    auto newWords = getWords (document.getAllContent());
    const juce::ScopedLock sl (wordLock);
    words.swapWith (newWords);
}

void SimpleDocumentTokenProvider::codeDocumentTextInserted (const juce::String&, int)
{
    updateWords();
    signalRebuild();
}

void SimpleDocumentTokenProvider::codeDocumentTextDeleted (int, int)
{
    updateWords();
    signalRebuild();
}

} // namespace mcl
