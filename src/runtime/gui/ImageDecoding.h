// Decoding image files that come from outside (pool files, project images, documentation).
// JUCE's PNG and JPEG readers, built on the system libpng and libjpeg, return from the
// libraries' error handlers instead of jumping out of them, and its GIF reader trusts the file's
// code size, so a damaged file takes the process down. All three formats are read here instead,
// into the same image JUCE would make, and a damaged file gives an error. Any thread.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::ImageDecoding
{

/** Pictures claiming more pixels than this are refused before anything is allocated. */
constexpr juce::int64 maxPixels = juce::int64 (1) << 27;

/** The picture in the bytes (PNG, JPEG or GIF), or an invalid image with the reason in error. */
juce::Image decode (const void* data, size_t numBytes, juce::String* error = nullptr);

/** Reads the rest of the stream and decodes it. */
juce::Image decode (juce::InputStream& input, juce::String* error = nullptr);

/** Reads the whole file and decodes it; a file that cannot be read is an error too. */
juce::Image decodeFile (const juce::File& file, juce::String* error = nullptr);

/** Drops the <image> elements of an SVG document whose picture (embedded or a linked file)
    does not decode: JUCE's SVG parser would hand it to its own PNG reader. */
void removeUndecodableImages (juce::XmlElement& svg);

/** True when the bytes start as a PNG file does. */
bool isPng (const void* data, size_t numBytes);

} // namespace vezu::ImageDecoding
