// Completion for Faust code: one token per function, constant and demo of the standard
// libraries, the block-diagram composition operators, and snippets for the interface
// primitives and the iterations.
#pragma once

#include "scripting/completion/TokenCollection.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

class FaustLibraryTokenProvider : public TokenCollection::Provider
{
public:
    struct Row
    {
        juce::String name, codeTemplate, link;
    };

    /** The library table, made anew on every call: name, code template, reference link (into
        the address of the documentation settings, read on each call). */
    static juce::Array<Row> createLibraryTable();

    /** A library row: its name matches, its template (or, without one, its name) is inserted. */
    struct LibraryToken : public TokenCollection::Token
    {
        LibraryToken (const juce::String& name, const juce::String& codeTemplate, const juce::String& link);

        /** After a previous token ("aa."), only names starting with it match, on their rest. */
        bool matches (const juce::String& input, const juce::String& previousToken, int lineNumber) const override;

        /** For an input with a dot, the code after the code's last dot. */
        juce::String getCodeToInsert (const juce::String& input) const override;

        /** The name and its arguments as a call; an interface primitive's label is quoted. */
        juce::String buildCallText() const;

        static juce::String codeAfterLastDot (const juce::String& code, const juce::String& input);

        juce::String code;
    };

    /** A composition operator; A and B of its code are selected after inserting it. */
    struct OperatorToken : public TokenCollection::Token
    {
        OperatorToken (const juce::String& symbol, const juce::String& codeTemplate, const juce::String& help);

        juce::Array<juce::Range<int>> getRangesToSelect (const juce::String& input) const override;
        juce::String getCodeToInsert (const juce::String& input) const override;

        /** The name and its arguments as a call; an interface primitive's label is quoted. */
        juce::String buildCallText() const;

        juce::String code;
    };

    /** The kinds of snippet: an interface primitive, its label first and in quotes, or an
        iteration, all arguments bare. The token provider's own description gives flag 1 to the
        primitives and 0 to the iterations; the code editor's token summary has them the other
        way round. */
    enum SnippetKind
    {
        iterationSnippet = 0,
        interfacePrimitiveSnippet = 1
    };

    template <int snippetKind> struct UISnippet : public TokenCollection::Token
    {
        UISnippet (const juce::String& name, const juce::String& help, const juce::StringArray& argumentNames);

        juce::String getCodeToInsert (const juce::String& input) const override;

        /** The name and its arguments as a call; an interface primitive's label is quoted. */
        juce::String buildCallText() const;

        juce::StringArray arguments;
    };

    /** 784 tokens: the 764 library rows, 6 operators, 10 interface and 4 iteration snippets. */
    void addTokens (TokenCollection::List& tokens) override;

    /** What a Faust editor's collection needs: these tokens, then the words of the edited
        document (which must outlive the collection). */
    static void addLanguageProviders (TokenCollection& collection, juce::CodeDocument& editedDocument);
};

} // namespace mcl
