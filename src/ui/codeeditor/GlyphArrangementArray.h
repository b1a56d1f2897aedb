// The code editor's per-line layout cache. The model is a fixed character grid: every character
// takes one cell of cellBounds (a tab runs to the next multiple of four columns), and x positions
// handed out add a left margin. Lines are laid out lazily: edits and font changes only mark
// entries dirty and the next query rebuilds them. Wrapped rows are split on the grid too (words
// move to the next row whole unless longer than a row), so the numbers never depend on a font's
// metrics, and glyphs are placed into the cells the grid gives them.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

struct Selection;

class GlyphArrangementArray
{
public:
    static constexpr float leftMargin = 6.0f;
    static constexpr int tabSize = 4;

    /** The visual column after the first numCharacters characters (all when negative). */
    static int getVisualColumn (const juce::String& text, int numCharacters = -1);

    /** Token types drawn with the bold variant of the font. */
    static bool isBoldToken (int tokenType) noexcept { return tokenType == 2 || tokenType == 10 || tokenType == 11; }

    struct Entry : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Entry>;

        /** Which cell a character index past the end maps to in getCell. */
        enum PastEnd
        {
            nextRowStart = 0,
            lastCharacter = 1,
            afterLastCharacter = 2
        };

        Entry (const juce::String& lineText, int wrapWidthToUse);
        ~Entry() override;

        /** Lays the glyphs into their cells, once per layout. */
        void buildGlyphs (const juce::Font& f);

        /** (row, visual column) of a character. */
        juce::Point<int> getCell (int index, int pastEndRule) const;

        /** One horizontal line per display row the columns cover, in the line's own cell
            coordinates (row 0 at y 0). */
        juce::Array<juce::Line<float>> getUnderlines (juce::Range<int> columns, bool markEmptyLine) const;

        /** "//!" after leading whitespace with a title behind it. */
        bool isBookmarkLine() const;

        int getNumRows() const noexcept { return juce::jmax (1, rowLengths.size()); }

        /** The character at an index, in constant time (the String walks UTF-8 from its start). */
        juce::juce_wchar getCharacter (int index) const noexcept { return characters[index]; }
        int getLength() const noexcept { return characters.size(); }

        juce::String text;
        juce::Array<juce::juce_wchar> characters;
        /** The visual column before each character, then the one after the last. */
        juce::Array<int> visualColumns;
        juce::GlyphArrangement paddedGlyphs, glyphs;
        juce::Array<int> tokenTypes;
        bool layoutDirty = true;
        bool tokensDirty = true;
        bool wrapped = false;
        juce::Array<juce::Point<int>> cellPositions;
        bool glyphsBuilt = false;
        juce::Rectangle<float> cellBounds;
        juce::Array<int> rowLengths;
        float height = 0.0f;
        int wrapWidth = -1;
    };

    void refresh (int line);

    /** Marks the lines (inclusive; empty: every line) dirty, then refreshes every entry. */
    void markDirty (juce::Range<int> lines);

    void insertLine (int index, const juce::String& lineText);
    void setLine (int index, const juce::String& lineText);
    void removeLines (juce::Range<int> lines);

    const juce::String& getText (int line) const;
    int getNumEntries() const noexcept { return entries.size(); }
    bool isWrapping() const noexcept { return wrapWidth != -1; }

    bool lineHasTokenType (int line, int tokenType) const;
    int getTokenType (int line, int column, int fallback) const;
    void clearTokenTypes (int line);

    /** Writes the selection's token into the columns of the line that it covers. */
    void setTokenRange (int line, const Selection& s);

    /** The line's glyphs moved right by the margin and down to the baseline; tokenType -1 keeps
        all, a non-empty x range keeps only glyphs near it. */
    juce::GlyphArrangement findGlyphs (int line, float baseline, int tokenType, juce::Range<float> xRange, bool padded);

    juce::ReferenceCountedArray<Entry> entries;
    juce::Rectangle<float> cellBounds{ 0.0f, 0.0f, 8.0f, 16.0f };
    int wrapWidth = -1;
    juce::Font font;
    bool keepLayouts = true;

private:
    void rebuild (Entry& e) const;
};

} // namespace mcl
