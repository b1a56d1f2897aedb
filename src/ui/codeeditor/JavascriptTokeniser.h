// The tokeniser of script source for juce::CodeEditorComponent: the C-family scanning rules of
// JUCE's tokeniser helpers with the script language's own keywords, and an optional mode that
// colours the engine's scoped statements ("{.lock(x); ... }").
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu
{

class JavascriptTokeniser : public juce::CodeTokeniser
{
public:
    enum TokenType
    {
        tokenType_error = 0,
        tokenType_comment,
        tokenType_keyword,
        tokenType_operator,
        tokenType_identifier,
        tokenType_integer,
        tokenType_float,
        tokenType_string,
        tokenType_bracket,
        tokenType_punctuation,
        tokenType_preprocessor,
        tokenType_scopedstatement,
        tokenType_deactivated
    };

    JavascriptTokeniser();
    ~JavascriptTokeniser() override;

    int readNextToken (juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

    /** Off by default; the script editor turns it on. */
    void setEnableScopedStatements (bool shouldBeEnabled) noexcept { scopedStatementsEnabled = shouldBeEnabled; }
    bool isScopedStatementsEnabled() const noexcept { return scopedStatementsEnabled; }

    /** One of the script language's keywords (case-sensitive). */
    static bool isKeyword (const juce::String& token) noexcept;

private:
    struct Scope
    {
        bool active = true;
        bool inParentheses = false;
        int parenthesisDepth = 0;
        int braceDepth = 0;
    };

    int readScopedToken (juce::CodeDocument::Iterator& source);
    int readPlainToken (juce::CodeDocument::Iterator& source);
    int readUnscopedToken (juce::CodeDocument::Iterator& source, juce::juce_wchar c);

    // The state carries from token to token over one pass and is reset when a pass starts at the
    // document's start, so a pass from the middle goes on with what the last pass left.
    juce::Array<Scope> scopes;
    bool afterOpeningBrace = false;
    bool scopedStatementsEnabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JavascriptTokeniser)
};

} // namespace vezu
