// The key a title, link or icon name stands for: path factories compare icon names by it and
// markdown links build file names from it.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu::MarkdownLinkHelpers
{

/** "():,;?" removed, a trailing "/" dropped, ".md" removed, blanks as "-", lower case. */
juce::String getSanitizedFilename (const juce::String& s);

} // namespace vezu::MarkdownLinkHelpers
