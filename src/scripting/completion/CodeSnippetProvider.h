// Code snippets read from JSON files: each offers a template whose "$" markers become the
// placeholders that the editor selects one after the other after inserting it.
#pragma once

#include "scripting/completion/TokenCollection.h"

#include <functional>

namespace mcl
{

class CodeSnippetProvider : public TokenCollection::Provider
{
public:
    struct CodeSnippetToken : public TokenCollection::Token
    {
        /** From one snippet object: "name", "description", "priority" and "code". */
        explicit CodeSnippetToken (const juce::var& snippet);

        juce::Array<juce::Range<int>> getRangesToSelect (const juce::String& input) const override;
        juce::String getCodeToInsert (const juce::String& input) const override;

        /** Pairs of "$" enclose a placeholder; a last one alone is a caret position. */
        juce::Array<juce::Range<int>> rangesToSelect;
        juce::String rawCode, code;
    };

    CodeSnippetProvider (const juce::Identifier& languageId, juce::Array<juce::File> files,
                         std::function<void (const juce::String&)> errorReceiver = {});

    /** The snippets of every file in order; a file that does not parse ends the reading. */
    void addTokens (TokenCollection::List& tokens) override;

    std::function<void (const juce::String&)> errorSink;
    juce::Identifier language;
    juce::Array<juce::File> snippetFiles;
};

} // namespace mcl
