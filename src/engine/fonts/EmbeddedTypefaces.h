// The typefaces built into the library: Lato Regular and Bold for the interface, and a
// monospace pair (Source Code Pro Regular and Bold) for code. Each is made from the embedded
// font file on first use and kept for the life of the process.
//
// The files are the releases the build machine's packages carry (Lato 2.007, Source Code Pro
// 2.030), not the earlier Lato 1.104 and Source Code Pro 2.010: those are not packaged, and the
// build fetches nothing. The families, styles and outline formats are the same; widths and
// glyph shapes differ slightly, and the reference pictures of the tests are drawn with these.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::EmbeddedTypefaces
{

/** Any thread; the first call makes the typeface. The fonts' own description lists them only by
    face (the UI bold face, ...); the summaries that use them call the interface pair
    LatoRegularTypeface and LatoBoldTypeface, the bold one also GlobalBoldFont or GlobalBoldTypeface. */
juce::Typeface::Ptr getUIRegular();
juce::Typeface::Ptr getUIBold();
juce::Typeface::Ptr getMonoRegular();
juce::Typeface::Ptr getMonoBold();

/** The interface face (Lato Regular or Bold) at a height. Any thread. */
juce::Font getUIFont (bool bold, float height);

/** The bold form of a font, from the embedded faces where they stand for its family (the
    default sans-serif, Lato, the embedded faces themselves; the monospace pair for Source Code
    Pro): the system's bold face of a name may differ from the embedded one (a bold "i"
    without its dot). Other families are made bold as JUCE does. Height, italic, underline,
    scale and kerning stay. Any thread. */
juce::Font boldOf (const juce::Font& f);

} // namespace vezu::EmbeddedTypefaces
