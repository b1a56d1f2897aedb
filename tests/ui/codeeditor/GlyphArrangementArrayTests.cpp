// The line layout cache on a fixed grid: visual columns with tab stops, wrapped rows and the
// cells characters land in, token ranges.

#include "CodeEditorTestSupport.h"

#include "ui/codeeditor/GlyphArrangementArray.h"

namespace vezu::test
{
namespace
{
using mcl::GlyphArrangementArray;
using LineEntry = GlyphArrangementArray::Entry;

// Checks the cells, rows, underlines and token types that come out of line entries built at a cell
// size of 8 by 16 pixels. LayoutFixture sets the cell bounds, font and wrap width before its
// line() appends a text and hands back the new entry, so a test reads its results from that entry
// or from the layout. A wrap width of -1 keeps a line on one row, while 80 pixels gives rows of
// ten cells. Column and bookmark checks need no layout and work on plain text or a lone entry.
TEST (CodeEditorLayout, VisualColumnsRunToTabStopsOfFour)
{
    struct Case
    {
        const char* text;
        // A count of -1 takes in the whole text; otherwise the result is the column reached after
        // that many characters. For "a\tb" and 2, the "a" ends at column 1 and the tab runs on to
        // the stop at 4.
        int numCharacters, expected;
    } cases[] = {
        { "a\tb", -1, 5 },   // the whole line
        { "a\tb", 2, 4 },    // b's column
        { "abcd\tx", 5, 8 }, // a tab on a stop still advances a full stop
        { "\t\t", -1, 8 },   //
        { "ab", 10, 2 },     // past the end: the length
        { "", -1, 0 },       //
    };

    for (const auto& c : cases)
        EXPECT_EQ (GlyphArrangementArray::getVisualColumn (c.text, c.numCharacters), c.expected)
            << c.text << " / " << c.numCharacters;
}

struct LayoutFixture
{
    explicit LayoutFixture (int wrapWidth)
    {
        layout.cellBounds = { 0.0f, 0.0f, 8.0f, 16.0f };
        layout.font = juce::Font (16.0f);
        layout.wrapWidth = wrapWidth;
    }

    // Inserting at index getNumEntries() appends, so the last entry is the new one. Tests keep
    // several of these references while adding more lines, so an insertion must not move or
    // replace earlier entries.
    LineEntry& line (const juce::String& text)
    {
        layout.insertLine (layout.getNumEntries(), text);
        return *layout.entries.getLast();
    }

    GlyphArrangementArray layout;
};

TEST (CodeEditorLayout, UnwrappedLinesHaveOneRowWhateverTheirLength)
{
    LayoutFixture f (-1);
    auto& e = f.line (juce::String::repeatedString ("word ", 100) + "\r\n");

    EXPECT_FALSE (e.wrapped);
    EXPECT_EQ (e.text.length(), 500); // the line break is gone
    EXPECT_EQ (e.rowLengths, juce::Array<int> ({ 500 }));
    EXPECT_EQ (e.height, 16.0f);
    EXPECT_EQ (e.tokenTypes.size(), 500);
    EXPECT_EQ (f.layout.getText (1), ""); // one past the end
}

TEST (CodeEditorLayout, WrappedLinesSplitOnTheGridAtWords)
{
    // A row of 10 cells (80 pixels).
    struct Case
    {
        const char* text;
        juce::Array<int> rowLengths;
        int index;
        juce::Point<int> cell; // (row, column)
    } cases[] = {
        { "aaaa bbbb cccc", { 10, 4 }, 10, { 1, 0 } },     // the third word moves down whole
        { "aaaa bbbb cccc", { 10, 4 }, 9, { 0, 9 } },      // the blank stays at the row end
        { "abcdefghijklmnop", { 10, 6 }, 12, { 1, 2 } },   // a word longer than a row is cut
        { "aa bbbbbbbbbb c", { 3, 10, 2 }, 3, { 1, 0 } },  //
        { "aa bbbbbbbbbb c", { 3, 10, 2 }, 14, { 2, 1 } }, //
    };

    // In "aa bbbbbbbbbb c" the ten b's do not fit behind "aa " and fill a row of their own. The
    // blank after them then opens the third row, so index 14 is 3 + 10 + 1, row 2, column 1.
    for (const auto& c : cases)
    {
        LayoutFixture f (80);
        auto& e = f.line (c.text);
        SCOPED_TRACE (c.text);

        EXPECT_TRUE (e.wrapped);
        EXPECT_EQ (e.rowLengths, c.rowLengths);
        EXPECT_EQ (e.height, 16.0f * (float) c.rowLengths.size());
        EXPECT_EQ (e.getCell (c.index, LineEntry::lastCharacter), c.cell);
    }
}

TEST (CodeEditorLayout, CellsPastTheEndFollowTheirRule)
{
    LayoutFixture f (80);
    auto& wrapped = f.line ("aaaa bbbb cccc");
    auto& tabbed = f.line ("aaaa bbbb cc\t");
    auto& plain = f.line ("a\tb");

    // Index 14 is one past the last of 14 characters. The first rule names a row the two-row line
    // does not have, the second falls back to the final "c", and the third gives the cell right
    // behind it.
    EXPECT_EQ (wrapped.getCell (14, LineEntry::nextRowStart), juce::Point<int> (2, 0));
    EXPECT_EQ (wrapped.getCell (14, LineEntry::lastCharacter), juce::Point<int> (1, 3));
    EXPECT_EQ (wrapped.getCell (14, LineEntry::afterLastCharacter), juce::Point<int> (1, 4));
    // Tab stops count from the start of the row: "cc" ends at column 2 of row 1, and the tab runs
    // to 4.
    EXPECT_EQ (tabbed.getCell (13, LineEntry::afterLastCharacter), juce::Point<int> (1, 4)); // the tab ends on a stop
    EXPECT_EQ (plain.getCell (3, LineEntry::afterLastCharacter), juce::Point<int> (0, 5));
    EXPECT_EQ (plain.getCell (2, LineEntry::lastCharacter), juce::Point<int> (0, 4));
}

TEST (CodeEditorLayout, UnderlinesCoverTheSelectedCellsOfEveryRow)
{
    LayoutFixture f (80);
    auto& wrapped = f.line ("aaaa bbbb cccc");
    auto& plain = f.line ("a\tb");
    auto& empty = f.line ("");

    // The end index is exclusive. Characters 7 to 9 end the first row, x from 56 to 80, and 10 and
    // 11 start the second, x from 0 to 16.
    const auto rows = wrapped.getUnderlines ({ 7, 12 }, false);
    ASSERT_EQ (rows.size(), 2);
    EXPECT_EQ (rows[0], juce::Line<float> (56.0f, 0.0f, 80.0f, 0.0f));
    EXPECT_EQ (rows[1], juce::Line<float> (0.0f, 16.0f, 16.0f, 16.0f));

    // The tab counts with its full width, so the line runs from column 1 to column 5.
    EXPECT_EQ (plain.getUnderlines ({ 1, 3 }, false).getFirst(), juce::Line<float> (8.0f, 0.0f, 40.0f, 0.0f));
    EXPECT_EQ (empty.getUnderlines ({}, true).getFirst(), juce::Line<float> (0.0f, 0.0f, 4.0f, 0.0f));
}

TEST (CodeEditorLayout, TokenRangesWriteOnlyTheLinesTheyCover)
{
    LayoutFixture f (-1);
    f.line ("line zero");
    f.line ("line one");
    f.line ("line two");

    f.layout.setTokenRange (0, mcl::Selection (0, 5, 1, 4).withToken (3));
    f.layout.setTokenRange (1, mcl::Selection (1, 4, 0, 5).withToken (3)); // backwards
    f.layout.setTokenRange (2, mcl::Selection (0, 0, 1, 8).withToken (7)); // outside

    EXPECT_EQ (f.layout.entries[0]->tokenTypes, juce::Array<int> ({ 0, 0, 0, 0, 0, 3, 3, 3, 3 }));
    EXPECT_EQ (f.layout.entries[1]->tokenTypes, juce::Array<int> ({ 3, 3, 3, 3, 0, 0, 0, 0 }));
    EXPECT_FALSE (f.layout.lineHasTokenType (2, 7));
    EXPECT_EQ (f.layout.getTokenType (0, 6, -1), 3);
    // A column past the end of an existing line gives 0; the fallback of -1 is returned for a line
    // that does not exist.
    EXPECT_EQ (f.layout.getTokenType (0, 60, -1), 0);
    EXPECT_EQ (f.layout.getTokenType (9, 0, -1), -1);
}

TEST (CodeEditorLayout, BookmarkLinesNeedATitle)
{
    // The marker has to be the first thing after any indent, unbroken, and followed by text.
    for (auto [text, expected] :
         { std::pair{ "  //! Section", true }, { "//!", false }, { "// ! no", false }, { "x //! late", false } })
        EXPECT_EQ (LineEntry (text, -1).isBookmarkLine(), expected) << text;
}

} // namespace
} // namespace vezu::test
