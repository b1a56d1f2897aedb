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
    stopTimer();
    document.removeListener (this);
}

juce::Array<SimpleDocumentTokenProvider::Word> SimpleDocumentTokenProvider::findWords (const juce::String& text)
{
    juce::Array<Word> result;
    juce::StringArray taken;
    auto p = text.getCharPointer();
    int line = 0;

    const auto isWordChar = [] (juce::juce_wchar c)
    { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-'; };

    while (!p.isEmpty())
    {
        if (!isWordChar (*p))
        {
            if (*p == '\n')
                ++line;

            ++p;
            continue;
        }

        const auto start = p;

        while (!p.isEmpty() && isWordChar (*p))
            ++p;

        const juce::String word (start, p);

        // Numbers and units ("10px", "-2em") are no words; "--accent" is one.
        const auto first = word.trimCharactersAtStart ("-")[0];

        if (first == 0 || juce::CharacterFunctions::isDigit (first) || word.length() < minimumWordLength ||
            word.length() >= maxWordLength || taken.contains (word))
            continue;

        taken.add (word);
        result.add ({ word, line });
    }

    return result;
}

juce::StringArray SimpleDocumentTokenProvider::getWords (const juce::String& text)
{
    juce::StringArray result;

    for (const auto& w : findWords (text))
        result.add (w.text);

    return result;
}

TokenCollection::Token* SimpleDocumentTokenProvider::createWordToken (const Word& word)
{
    auto* t = new TokenCollection::Token (word.text);
    t->priority = wordPriority;
    t->c = juce::Colour (wordColour);
    t->markdownDescription = "local token, first occurrence at `Line " + juce::String (word.line + 1) + "`";
    return t;
}

void SimpleDocumentTokenProvider::collectDocumentWords (TokenCollection::List& tokens, const juce::CodeDocument& d)
{
    for (const auto& w : findWords (d.getAllContent()))
        tokens.add (createWordToken (w));
}

void SimpleDocumentTokenProvider::addTokens (TokenCollection::List& tokens)
{
    juce::Array<Word> copy;

    {
        const juce::ScopedLock sl (wordLock);
        copy = words;
    }

    for (const auto& w : copy)
    {
        if (shouldAbortTokenRebuild (getRebuildThread()))
            return;

        tokens.add (createWordToken (w));
    }
}

void SimpleDocumentTokenProvider::updateWords()
{
    auto newWords = findWords (document.getAllContent());
    const juce::ScopedLock sl (wordLock);
    words.swapWith (newWords);
}

void SimpleDocumentTokenProvider::timerCallback()
{
    stopTimer();
    updateWords();
    signalRebuild();
}

void SimpleDocumentTokenProvider::codeDocumentTextInserted (const juce::String&, int)
{
    startTimer (rebuildDelayMilliseconds);
}

void SimpleDocumentTokenProvider::codeDocumentTextDeleted (int, int)
{
    startTimer (rebuildDelayMilliseconds);
}

} // namespace mcl
