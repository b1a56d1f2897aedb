// The fold trees of three kinds of text: brace languages (blocks, block comments and strings
// over several lines), markdown (headings and fenced blocks) and XML (elements). Each returns the
// root ranges for FoldState::setRanges, which drops the ranges of a single line.
#pragma once

#include "ui/codeeditor/FoldableLineRange.h"

namespace mcl
{

/** skipHashLines: a "#" starts a line to skip (preprocessor lines); otherwise it acts as "/". */
FoldableLineRange::List buildBraceRanges (const juce::CodeDocument& doc, bool skipHashLines);

FoldableLineRange::List buildMarkdownRanges (const juce::CodeDocument& doc);

FoldableLineRange::List buildXmlRanges (const juce::CodeDocument& doc);

} // namespace mcl
