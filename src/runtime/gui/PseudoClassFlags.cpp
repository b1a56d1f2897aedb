/*
 * Converts between pseudo-class bits and their texts through one table, where the text at index i
 * belongs to bit 1 << i; table and enum must keep the same order.
 */
#include "runtime/gui/PseudoClassFlags.h"

namespace vezu::simple_css
{

namespace
{
// In ascending flag order.
const char* const pseudoClassTexts[] = { ":first-child", ":last-child", ":root",   ":hover",   ":active",
                                         ":focus",       ":disabled",   ":hidden", ":checked", ":empty" };

constexpr int numSearchedPseudoClasses = 9; // ":empty" is set by its owner, never written in a selector
} // namespace

juce::String getPseudoClassText (int flags)
{
    juce::String s;

    // Flags 8 and 16 together give ":hover:active".
    for (int i = 0; i < (int) std::size (pseudoClassTexts); ++i)
        if ((flags & (1 << i)) != 0)
            s << pseudoClassTexts[i];

    return s;
}

int getPseudoClassFlags (const juce::String& text)
{
    int flags = 0;

    // A substring search, so "button:hover" yields 8.
    for (int i = 0; i < numSearchedPseudoClasses; ++i)
        if (text.contains (pseudoClassTexts[i]))
            flags |= 1 << i;

    return flags;
}

int getPseudoClassFlag (const juce::String& name)
{
    // The + 1 skips the colon, so "hover" matches ":hover".
    for (int i = 0; i < (int) std::size (pseudoClassTexts); ++i)
        if (name == pseudoClassTexts[i] + 1)
            return 1 << i;

    return 0;
}

} // namespace vezu::simple_css
