// The typefaces built into the library: Lato Regular and Bold for the interface, and a
// monospace pair (JetBrains Mono Regular and Bold) for code. Each is made from the embedded
// font file on first use and kept for the life of the process.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::EmbeddedTypefaces
{

/** Any thread; the first call makes the typeface. */
juce::Typeface::Ptr getUIRegular();
juce::Typeface::Ptr getUIBold();
juce::Typeface::Ptr getMonoRegular();
juce::Typeface::Ptr getMonoBold();

/** The interface face (Lato Regular or Bold) at a height. Any thread. */
juce::Font getUIFont (bool bold, float height);

} // namespace vezu::EmbeddedTypefaces
