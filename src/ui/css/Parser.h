// The first step from CSS text to style sheets: a syntax check that keeps every rule as raw
// text (selector groups split into simple selectors with their pseudo states, declarations with
// their value tokens) and reports the first error as "Line N, column M: detail".
//
// Threads: one parser is used by one thread.
#pragma once

#include "ui/css/StyleSheetCollection.h"

#include <vector>

namespace vezu::simple_css
{

class Parser
{
public:
    struct RawDeclaration
    {
        juce::String name;
        std::vector<juce::String> values;
    };

    struct RawRule
    {
        /** One group per comma-separated part, descendant separators included. */
        std::vector<std::vector<ComplexSelector::Item>> selectors;
        std::vector<RawDeclaration> declarations;
    };

    enum class TokenType
    {
        EndOfFile,
        OpenBrace,
        CloseBrace,
        At,
        Keyword,
        Dot,
        Hash,
        Colon,
        Comma,
        Semicolon,
        OpenParen,
        Quote,
        CloseParen,
        Value,
        Star
    };

    /** Far beyond any real style sheet. A text past one is refused where it passes it: the
        transitions of a rule are applied over its whole sheet, each declaration is stored once
        per selector of its rule, and every shadow or transform value is kept and drawn. */
    static constexpr int maximumRules = 4096;
    static constexpr int maximumSelectorsPerRule = 1024;
    static constexpr int maximumValuesPerDeclaration = 4096;

    /** Declarations of the whole text, each counted once per selector of its rule. */
    static constexpr int maximumDeclarations = 65536;

    explicit Parser (const juce::String& cssCode);

    /** Parses the whole text. Rules completed before an error stay in getRules(). */
    juce::Result parse();

    const std::vector<RawRule>& getRules() const noexcept { return rules; }

    /** The style sheets of the rules read (also after a failed parse): rules with equal
        selectors share a sheet, shorthands are expanded, colours and times normalised. */
    StyleSheet::Collection getCSSValues() const;

    static juce::String getTokenName (TokenType t);

private:
    struct Error
    {
        juce::String detail;
    };

    bool atEnd() const noexcept;
    juce::juce_wchar peek() const noexcept;
    void skipWhitespaceAndComments();
    bool match (TokenType t);
    void expect (TokenType t);
    bool matchValue();
    [[noreturn]] void fail (const juce::String& detail);

    std::vector<std::vector<ComplexSelector::Item>> parseSelectorList();
    Selector parseSimpleSelector();
    PseudoState parsePseudoState();
    juce::String getLocationText() const;

    juce::String currentToken;
    std::vector<RawRule> rules;
    int numDeclarations = 0;
    juce::String code;
    juce::CharPointer_UTF8 position, end;
};

} // namespace vezu::simple_css
