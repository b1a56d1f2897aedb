#include "scripting/completion/SimpleDocumentTokenProvider.h"

namespace mcl
{

SimpleDocumentTokenProvider::SimpleDocumentTokenProvider (juce::CodeDocument& d) : CoallescatedCodeDocumentListener (d)
{
    updateWords();
}

// The listener base leaves the document after the timer has stopped.
SimpleDocumentTokenProvider::~SimpleDocumentTokenProvider()
{
    stopTimer();
}

juce::Array<SimpleDocumentTokenProvider::Word> SimpleDocumentTokenProvider::findWords (const juce::String& text)
{
    juce::Array<Word> result;
    juce::StringArray taken;
    auto p = text.getCharPointer();
    int line = 0;

    // A word never starts with a digit: a number or a unit ("10px", "2em") is no word of its own.
    const auto continuesWord = [] (juce::juce_wchar c, bool wordStarted)
    {
        return juce::CharacterFunctions::isLetter (c) || c == '_' ||
               (wordStarted && juce::CharacterFunctions::isLetterOrDigit (c));
    };

    // Only a character after a word ends it: the word still being typed at the very end of the
    // document is not offered back as its own completion.
    while (!p.isEmpty())
    {
        const auto c = *p;

        if (!continuesWord (c, false))
        {
            if (c == '\n')
                ++line;

            ++p;
            continue;
        }

        const auto start = p;

        while (!p.isEmpty() && continuesWord (*p, true))
            ++p;

        if (p.isEmpty())
            break;

        const juce::String word (start, p);

        if (word.length() < minimumWordLength || word.length() >= maxWordLength || taken.contains (word))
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
    t->colour = juce::Colour (wordColour);
    t->description = "local token, first occurrence at `Line " + juce::String (word.line + 1) + "`";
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
        if (shouldAbortRebuild (getRebuildThread()))
            return;

        tokens.add (createWordToken (w));
    }
}

void SimpleDocumentTokenProvider::updateWords()
{
    auto newWords = findWords (document->getAllContent());
    const juce::ScopedLock sl (wordLock);
    words.swapWith (newWords);
}

void SimpleDocumentTokenProvider::timerCallback()
{
    stopTimer();
    updateWords();
    requestRebuild();
}

void SimpleDocumentTokenProvider::codeChanged (bool, int, int)
{
    startTimer (rebuildDelayMilliseconds);
}

} // namespace mcl
