/*
 * Reduces a name to a comparable key, step by step: "My Page?.md/" ends as "my-page".
 */
#include "runtime/gui/SanitizedNames.h"

namespace vezu::MarkdownLinkHelpers
{

juce::String getSanitizedFilename (const juce::String& s)
{
    auto r = s.removeCharacters ("():,;?");

    if (r.endsWithChar ('/'))
        r = r.dropLastCharacters (1);

    return r.replace (".md", "").replace (" ", "-").toLowerCase();
}

} // namespace vezu::MarkdownLinkHelpers
