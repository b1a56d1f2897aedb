// Lets code views show and edit CSS: a tokeniser that colours CSS text and a completion source
// that offers the engine's whole vocabulary. Both classify words by the keyword database, so
// what the editor colours and suggests is what the parser and the sheets understand. The manager
// is a language of the code editor, so an editor can take it as its own.
#pragma once

#include "scripting/completion/TokenCollection.h"
#include "ui/codeeditor/LanguageManager.h"
#include "ui/css/KeywordDatabase.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu::simple_css
{

/** The token types of the tokeniser; each is an index into the colour scheme. */
enum class CssTokenType
{
    Type = 0,
    Properties,
    PseudoClass,
    AtRule,
    Keyword,
    Expression,
    Class,
    ID,
    SpecialCharacters,
    Value,
    Comment,
    Important,
    String,
    numTokenTypes
};

class LanguageManager : public mcl::LanguageManager
{
public:
    static constexpr const char* languageId = "CSS";

    /** Splits CSS text into coloured tokens; only reads the shared keyword database. */
    class Tokeniser : public juce::CodeTokeniser
    {
    public:
        ~Tokeniser() override;

        /** Advances over one token and returns its CssTokenType. */
        int readNextToken (juce::CodeDocument::Iterator& source) override;

        juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

    private:
        KeywordDatabase::Ptr database;
    };

    /** Completion tokens for the keywords, then the value and expression words of the
        properties. It reads its own copy of the database, so it may run on any thread. */
    class CssTokens : public mcl::TokenCollection::Provider
    {
    public:
        ~CssTokens() override;

        void addTokens (mcl::TokenCollection::List& tokens) override;

    private:
        KeywordDatabase database;
    };

    /** The labels of the keyword categories in token descriptions, "" outside them. */
    static juce::String getCategoryLabel (int category);

    /** One entry per CssTokenType, in order. */
    static juce::CodeEditorComponent::ColourScheme getColourScheme();

    /** The document must outlive the manager and every collection it sets up. */
    explicit LanguageManager (juce::CodeDocument& editedDocument);

    /** A new Tokeniser. */
    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override;

    /** "CSS", the identifier of the collections it sets up. */
    juce::Identifier getLanguageId() const override { return languageId; }

    /** A rule's first line is its own label. */
    void processFoldLabel (juce::String&) override {}

    /** Gives the collection (which owns them) the words of the document and the CSS tokens,
        and has it rebuilt: at once, unless it builds in the background. */
    void addTokenProviders (mcl::TokenCollection& collection) override;

    /** Sets up an editor's token collection for CSS: a new one, which builds in the background,
        when the editor has none yet. */
    void setupEditor (mcl::TokenCollection::Ptr& editorTokens) override;

private:
    juce::CodeDocument& document;
};

} // namespace vezu::simple_css
