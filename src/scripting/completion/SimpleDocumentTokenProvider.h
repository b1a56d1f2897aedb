// Offers the words already written in one code document, so that names the user typed once
// complete the next time. The words are read on the message thread five seconds after the
// last change, so typing starts no rebuilds; the rebuild, on whatever thread it runs, only
// reads that copy: a code document is not safe to read on the rebuild thread while the user
// edits it on the message thread (its lines may be freed under the reader).
#pragma once

#include "runtime/text/CodeDocumentListeners.h"
#include "scripting/completion/TokenCollection.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

class SimpleDocumentTokenProvider : public TokenCollection::Provider,
                                    public CoallescatedCodeDocumentListener,
                                    public juce::Timer
{
public:
    /** Words shorter than this are not worth a suggestion; from maxWordLength on they are
        no names anyone types again. */
    static constexpr int minimumWordLength = 3, maxWordLength = 60;

    /** Document words come after every other token. */
    static constexpr int wordPriority = -100;
    static constexpr juce::uint32 wordColour = 0xFF808080u;

    /** The pause after the last change before the words are read again. */
    static constexpr int rebuildDelayMilliseconds = 5000;

    struct Word
    {
        juce::String text;
        int line = 0;
    };

    /** The document must outlive the provider. */
    explicit SimpleDocumentTokenProvider (juce::CodeDocument& document);
    ~SimpleDocumentTokenProvider() override;

    /** One token per distinct word (letters, digits and "_", its first character not a
        digit) as the document was at the last read, in order of first appearance. */
    void addTokens (TokenCollection::List& tokens) override;

    /** The distinct words of a text with the 0-based line of their first occurrence. */
    static juce::Array<Word> findWords (const juce::String& text);
    static juce::StringArray getWords (const juce::String& text);

    /** Appends the document's words as tokens, as this provider offers them. */
    static void collectDocumentWords (TokenCollection::List& tokens, const juce::CodeDocument& document);
    static TokenCollection::Token* createWordToken (const Word& word);

    /** Reads the words again and asks the collection to rebuild. */
    void timerCallback() override;

    /** Any edit of the document: the words are read again 5 seconds after the last one. */
    void codeChanged (bool inserted, int startIndex, int endIndex) override;

private:
    void updateWords();

    juce::CriticalSection wordLock;
    juce::Array<Word> words;
};

} // namespace mcl
