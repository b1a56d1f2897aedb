// The language interface's defaults: line comments, XML fold labels and the brace ranges.

#include "CodeEditorTestSupport.h"

#include "ui/codeeditor/LanguageManager.h"

namespace vezu::test
{
namespace
{
struct BraceLanguage : mcl::LanguageManager
{
    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override
    {
        return std::make_unique<juce::CPlusPlusCodeTokeniser>();
    }

    juce::Identifier getLanguageId() const override { return "Test"; }
    void processFoldLabel (juce::String&) override {}
    void addTokenProviders (mcl::TokenCollection&) override {}
};

TEST (CodeEditorLanguage, LineCommentsAfterTheIndentation)
{
    struct Case
    {
        const char* line;
        int column;
        bool commented;
    } cases[] = {
        { "    // word", 0, true },    { "    // word", 9, true }, { "//", 1, true },
        { "word // later", 2, false }, { "  / / x", 0, false },    { "", 0, false },
    };

    for (const auto& c : cases)
    {
        GridDocument g (juce::String ("first\n") + c.line + "\nlast");
        BraceLanguage language;
        EXPECT_EQ (language.isLineCommented (g.doc, mcl::Selection ({ 1, c.column })), c.commented) << c.line;
    }
}

TEST (CodeEditorLanguage, TogglingCommentsAddsAndRemovesTheSlashes)
{
    GridDocument g ("  a;\n  b;");
    BraceLanguage language;
    g.doc.setSelections ({ mcl::Selection ({ 0, 2 }), mcl::Selection ({ 1, 2 }) }, false);

    language.toggleLineComment (g.doc, true);
    EXPECT_EQ (g.code.getAllContent(), "  //a;\n  //b;");
    EXPECT_TRUE (language.isLineCommented (g.doc, g.doc.getSelection (1)));

    g.doc.setSelections ({ mcl::Selection ({ 0, 2 }), mcl::Selection ({ 1, 2 }) }, false);
    language.toggleLineComment (g.doc, false);
    EXPECT_EQ (g.code.getAllContent(), "  a;\n  b;");
}

TEST (CodeEditorLanguage, XmlFoldLabels)
{
    struct Case
    {
        const char* line;
        const char* label;
    } cases[] = {
        { "  <Processor Type=\"Gain\" ID=\"Main Gain\">", "<Processor (Main Gain)>" },
        { "<Item name=\"first\" file=\"a.wav\">", "<Item (first)>" },
        { "<Sample FileName=\"x.wav\" ID=\"s\"/>", "<Sample (x.wav)>" },
        { "<Empty>", "<Empty>" },
        { "</Item>", "</Item/>" }, // does not parse: kept as rewritten
    };

    for (const auto& c : cases)
    {
        juce::String text (c.line);
        mcl::LanguageManager::getXmlTagLabel (text);
        EXPECT_EQ (text, c.label) << c.line;
    }
}

TEST (CodeEditorLanguage, DefaultRangesAreBraceRanges)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("#if {\nf() {\n}");
    BraceLanguage language;
    mcl::FoldState state;

    // "#" acts as "/": the "{" on line 0 opens a range that is never closed.
    state.setRanges (language.createFoldableLineRanges (doc));
    EXPECT_EQ (state.allRanges.size(), 0);

    language.skipHashLines = true;
    state.setRanges (language.createFoldableLineRanges (doc));
    EXPECT_EQ (state.allRanges.size(), 1);
    EXPECT_NE (dynamic_cast<juce::XmlTokeniser*> (mcl::LanguageManager::createXmlTokeniser().get()), nullptr);
}

} // namespace
} // namespace vezu::test
