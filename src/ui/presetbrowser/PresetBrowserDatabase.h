// The favourites of a preset folder: "db.json" in the preset root, one object per preset
// keyed by its favourite id, holding the bool "Favorite". The file is outside input: what is
// not a plain JSON object of sane size and depth reads as an empty database.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class MainController;

struct PresetBrowserDatabase
{
    static constexpr const char* fileName = "db.json";

    /** The path below the folder three levels up (Root/Bank/Category/Name.preset), cut before
        ".preset", separators and "'" made "_", blanks, "!", "+" and "&" dropped; empty when the
        file has no exact ".preset" extension or the rest holds other characters. The panels' own
        description names it so; the user presets' summary calls it PresetBrowserFavorites::getKey. */
    static juce::Identifier getFavoriteId (const juce::File& presetFile);

    static bool isFavorite (const juce::var& database, const juce::File& presetFile);
    static void setFavorite (const juce::var& database, const juce::File& presetFile, bool shouldBeFavorite);

    /** Whether every expansion the preset's "RequiredExpansions" names is installed (always
        while expansions are off, and for folders). */
    static bool matchesAvailableExpansions (MainController* mc, const juce::File& presetFile);

    /** The database of the folder's "db.json": a new empty object when the file is missing,
        too large, too deeply nested, not JSON or not an object. */
    static juce::var load (const juce::File& folder);

    /** Writes the database to "db.json" through a temporary file that replaces it when whole. */
    static juce::Result save (const juce::var& database, const juce::File& folder);

    static constexpr juce::int64 maxFileSize = 4 * 1024 * 1024;
    static constexpr int maxNesting = 32;
};

} // namespace vezu
