/*
 * Has FreeType open the bytes as an in-memory font and passes them to JUCE only if that worked.
 */
#include "runtime/gui/FontDecoding.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <limits>

namespace vezu::FontDecoding
{

bool isFont (const void* data, size_t numBytes)
{
    // The length goes on as a signed FT_Long, so one beyond its range is refused before the cast
    // could change it.
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<FT_Long>::max())
        return false;

    // A library of its own: FreeType's libraries are not to be shared across threads.
    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    const bool opened =
        FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) numBytes, 0, &face) == 0;

    // The face goes before the library that made it.
    if (opened)
        FT_Done_Face (face);

    FT_Done_FreeType (library);
    return opened;
}

juce::Typeface::Ptr createTypeface (const void* data, size_t numBytes)
{
    if (!isFont (data, numBytes))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, numBytes);
}

} // namespace vezu::FontDecoding
