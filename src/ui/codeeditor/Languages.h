// The languages the code editor knows, each named by the identifier its token collections carry:
// XML, Markdown, the script language, the DSP language, Faust and GLSL. The style-sheet
// language is a class of its own (ui/css).
#pragma once

#include "ui/codeeditor/LanguageManager.h"

namespace mcl
{

class TextEditor;

struct LanguageIds
{
    static const juce::Identifier XML;
    static const juce::Identifier Markdown;
    static const juce::Identifier ZidiDoredo;
    static const juce::Identifier DIZA;
    static const juce::Identifier Faust;
    static const juce::Identifier GLSL;
};

/** Tags coloured by the toolkit's XML tokeniser, folded by elements, labelled by their tag and
    first naming attribute. */
class XmlLanguageManager : public LanguageManager
{
public:
    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override { return createXmlTokeniser(); }
    FoldableLineRange::List createFoldableLineRanges (const juce::CodeDocument& doc) override;
    juce::Identifier getLanguageId() const override { return LanguageIds::XML; }
    void processFoldLabel (juce::String& lineText) override { getXmlTagLabel (lineText); }
    void addTokenProviders (TokenCollection&) override {}
};

/** Folded by headings; it has no tokeniser of its own, so the editor paints it by the toolkit's
    default rules. */
class MarkdownLanguageManager : public LanguageManager
{
public:
    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override { return {}; }
    FoldableLineRange::List createFoldableLineRanges (const juce::CodeDocument& doc) override;
    juce::Identifier getLanguageId() const override { return LanguageIds::Markdown; }
    void processFoldLabel (juce::String&) override {}
    void addTokenProviders (TokenCollection&) override {}
};

/** The script language: its own tokeniser, brace folding. */
class ZidiDoredoLanguageManager : public LanguageManager
{
public:
    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override;
    juce::Identifier getLanguageId() const override { return LanguageIds::ZidiDoredo; }
    void processFoldLabel (juce::String&) override {}
    void addTokenProviders (TokenCollection&) override {}
};

/** The brace languages coloured by the toolkit's C++ rules: the DSP language and GLSL. */
class CLikeLanguageManager : public LanguageManager
{
public:
    explicit CLikeLanguageManager (const juce::Identifier& id) : languageId (id) {}

    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override;
    juce::Identifier getLanguageId() const override { return languageId; }
    void processFoldLabel (juce::String&) override {}
    void addTokenProviders (TokenCollection&) override {}

private:
    juce::Identifier languageId;
};

/** Faust: completes the library's names (joined with the expression before the input) and the
    words of the edited document. The editor must outlive the manager, as the editor's own
    manager does. */
class FaustLanguageManager : public LanguageManager
{
public:
    explicit FaustLanguageManager (TextEditor& editorToServe) : editor (&editorToServe) {}

    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override;
    juce::Identifier getLanguageId() const override { return LanguageIds::Faust; }
    void processFoldLabel (juce::String&) override {}

    /** The library tokens, then the words of the editor's document. */
    void addTokenProviders (TokenCollection& collection) override;

    /** An editor without a collection gets a new Faust one, built in the background. */
    void setupEditor (TokenCollection::Ptr& editorTokens) override;

private:
    TextEditor* editor;
};

} // namespace mcl
