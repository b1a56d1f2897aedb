// Typefaces from font files that come from outside (dialog assets, project fonts). JUCE's Linux
// typeface goes on with a face that FreeType refused to open and reads through its null pointer,
// so bytes that are no font take the process down: FreeType opens them here first. Any thread.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::FontDecoding
{

/** True when FreeType opens the first face of the bytes. */
bool isFont (const void* data, size_t numBytes);

/** A typeface on the font in the bytes, or null when they hold none. */
juce::Typeface::Ptr createTypeface (const void* data, size_t numBytes);

} // namespace vezu::FontDecoding
