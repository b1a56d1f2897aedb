// A code document with its editor model on a fixed character grid (8 x 16 pixel cells, a font
// 16 pixels high), so that no installed font changes a number.
#pragma once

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

inline std::string describe (juce::Point<int> p)
{
    return "(" + std::to_string (p.x) + ", " + std::to_string (p.y) + ")";
}

} // namespace vezu::test
