// The pseudo-class flags of a style sheet state: the style sheets match them, and scripted
// components set them by text, so both read the same bits and texts from here.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu::simple_css
{

/** Flags of a pseudo-class state; a state is a union of them, 0 the plain state. */
enum PseudoClassType
{
    FirstChild = 1,
    LastChild = 2,
    Root = 4,
    Hover = 8,
    Active = 16,
    Focus = 32,
    Disabled = 64,
    Hidden = 128,
    Checked = 256,
    Empty = 512
};

/** The pseudo-class texts of the flags in ascending flag order (":hover:active"); "" for 0. */
juce::String getPseudoClassText (int flags);

/** The flags whose pseudo-class texts occur anywhere in the text. */
int getPseudoClassFlags (const juce::String& text);

/** The flag of one pseudo-class name without its colon ("hover"); 0 for an unknown name. */
int getPseudoClassFlag (const juce::String& name);

} // namespace vezu::simple_css
