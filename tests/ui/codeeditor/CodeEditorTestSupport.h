// A code document with its editor model on a fixed character grid (8 x 16 pixel cells, a font
// 16 pixels high), so that no installed font changes a number.
#pragma once

#include "ui/codeeditor/LanguageManager.h"
#include "ui/codeeditor/TextDocument.h"

#include <gtest/gtest.h>

namespace vezu::test
{

struct GridDocument
{
    static constexpr float cellWidth = 8.0f, cellHeight = 16.0f;

    explicit GridDocument (const juce::String& text, int wrapWidth = -1)
    {
        code.replaceAllContent (text);
        doc.setFont (juce::Font (cellHeight), { 0.0f, 0.0f, cellWidth, cellHeight });
        doc.setWrapWidth (wrapWidth);
    }

    juce::CodeDocument code;
    mcl::TextDocument doc{ code };
};

/** A brace language with "//" comments and the default fold ranges, for editor tests. */
struct EditorBraceLanguage : mcl::LanguageManager
{
    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override
    {
        return std::make_unique<juce::CPlusPlusCodeTokeniser>();
    }

    juce::Identifier getLanguageId() const override { return "Test"; }
    void processFoldLabel (juce::String&) override {}
    void addTokenProviders (mcl::TokenCollection&) override {}
};

inline std::string describe (juce::Point<int> p)
{
    return "(" + std::to_string (p.x) + ", " + std::to_string (p.y) + ")";
}

} // namespace vezu::test
