// Offers the words already written in one code document, so that names the user typed once
// complete the next time. The words are read on the document's thread when it changes; the
// rebuild, on whatever thread it runs, only reads that copy.
#pragma once

#include "scripting/completion/TokenCollection.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

class SimpleDocumentTokenProvider : public TokenCollection::Provider, private juce::CodeDocument::Listener
{
public:
    /** Words shorter than this are not worth a suggestion. */
    static constexpr int minimumWordLength = 3;

    /** The document must outlive the provider. */
    explicit SimpleDocumentTokenProvider (juce::CodeDocument& document);
    ~SimpleDocumentTokenProvider() override;

    /** One token per distinct word (letters, digits, "_" and "-", its first character after
        any leading "-" not a digit), in order of first appearance. */
    void addTokens (TokenCollection::List& tokens) override;

    /** The distinct words of a text, as addTokens offers them. */
    static juce::StringArray getWords (const juce::String& text);

private:
    void codeDocumentTextInserted (const juce::String&, int) override;
    void codeDocumentTextDeleted (int, int) override;
    void updateWords();

    juce::CodeDocument& document;
    juce::CriticalSection wordLock;
    juce::StringArray words;
};

} // namespace mcl
