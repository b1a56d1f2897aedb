// The text document over a code document: characters and selected text, the pixel geometry of
// points and selections on the grid, folded lines taking no space, selection undo and listeners.

#include "CodeEditorTestSupport.h"

namespace vezu::test
{
namespace
{
using mcl::Selection;
using P = juce::Point<int>;

TEST (CodeEditorDocument, CharactersAndSelectedText)
{
    GridDocument g ("first\nsecond line\nthird");
    auto& doc = g.doc;

    EXPECT_EQ (doc.getNumLines(), 3);
    EXPECT_EQ (doc.getCharacter ({ 1, 0 }), 's');
    EXPECT_EQ (doc.getCharacter ({ 0, 5 }), '\n'); // at the line's end
    EXPECT_EQ (doc.getCharacter ({ 3, 0 }), '\n'); // one past the last line
    EXPECT_EQ (doc.getCharacter ({ 0, -1 }), 0);
    EXPECT_EQ (doc.getColumnCount (1), 11);

    struct Case
    {
        Selection s;
        const char* text;
    } cases[] = {
        { { 2, 1, 0, 3 }, "st\nsecond line\nt" }, // backwards
        { { 0, 3, 2, 1 }, "st\nsecond line\nt" },
        { { 1, 0, 1, 6 }, "second" },
        { { 1, 3, 1, 3 }, "" },
        { { 0, 5, 1, 0 }, "\n" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (doc.getSelectedText (c.s), c.text) << describe (c.s.head) << describe (c.s.tail);

        // A selection that may change is left oriented, with its token.
        auto s = c.s;
        s.token = 7;
        EXPECT_EQ (doc.getSelectedText (s), c.text);
        EXPECT_EQ (s, c.s.oriented()) << describe (c.s.head) << describe (c.s.tail);
        EXPECT_EQ (s.token, 7);
    }
}

TEST (CodeEditorDocument, TheLayoutFollowsEditsOfTheCodeDocument)
{
    GridDocument g ("one\ntwo\nthree");
    g.code.insertText (juce::CodeDocument::Position (g.code, 1, 1), "X\nY\nZ");
    EXPECT_EQ (g.doc.getNumLines(), 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (g.doc.getLine (i), g.code.getLine (i).trimCharactersAtEnd ("\n")) << i;

    g.code.deleteSection (2, 9);
    EXPECT_EQ (g.doc.getLayout().getNumEntries(), g.code.getNumLines());

    for (int i = 0; i < g.code.getNumLines(); ++i)
        EXPECT_EQ (g.doc.getLine (i), g.code.getLine (i).trimCharactersAtEnd ("\n")) << i;

    EXPECT_EQ (g.doc.getLineY (g.code.getNumLines(), mcl::TextDocument::top), 16.0f * (float) g.code.getNumLines());
}

TEST (CodeEditorDocument, PointsAndPixelsOnTheGrid)
{
    // Line 1 has a tab: its "b" sits in visual column 4, 38 pixels from the left.
    GridDocument g ("hello\na\tb\n\nlast");
    auto& doc = g.doc;

    EXPECT_EQ (doc.getVisualColumn ({ 1, 2 }), 4);
    EXPECT_EQ (doc.getCharacterBounds ({ 1, 2 }, 2), juce::Rectangle<float> (38.0f, 16.0f, 8.0f, 16.0f));
    EXPECT_EQ (doc.getCharacterBounds ({ 1, 1 }, 2), juce::Rectangle<float> (14.0f, 16.0f, 24.0f, 16.0f)); // the tab

    struct Case
    {
        juce::Point<float> position;
        P expected;
    } cases[] = {
        { { 6.0f, 1.0f }, { 0, 0 } },    // the margin
        { { 0.0f, 1.0f }, { 0, 0 } },    // left of it
        { { 13.0f, 8.0f }, { 0, 1 } },   // the right half of "h" rounds to the next column
        { { 9.0f, 8.0f }, { 0, 0 } },    //
        { { 200.0f, 8.0f }, { 0, 5 } },  // right of the text: the line end
        { { 30.0f, 20.0f }, { 1, 2 } },  // inside the tab's cells, right half
        { { 15.0f, 20.0f }, { 1, 1 } },  //
        { { 40.0f, 40.0f }, { 2, 0 } },  // an empty line
        { { 10.0f, 500.0f }, { 3, 4 } }, // below the last line: the document end
        { { 10.0f, -5.0f }, { 0, 0 } },  //
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (doc.getPointAt (c.position)), describe (c.expected)) << c.position.toString();
}

TEST (CodeEditorDocument, SelectionAreasCoverTheSelectedCells)
{
    GridDocument g ("zero\nline one\nline two\nthree");
    auto& doc = g.doc;

    // From (1, 4) to (3, 0): line 1 from column 4 to one past its end, line 2 whole, nothing of 3.
    const auto area = doc.getSelectionArea (Selection (1, 4, 3, 0));
    EXPECT_EQ (area.getBounds(), juce::Rectangle<float> (6.0f, 16.0f, 72.0f, 32.0f));
    EXPECT_TRUE (area.containsRectangle ({ 38.0f, 16.0f, 40.0f, 16.0f }));
    EXPECT_FALSE (area.intersectsRectangle ({ 6.0f, 16.0f, 32.0f, 16.0f }));
    EXPECT_FALSE (area.intersectsRectangle ({ 0.0f, 48.0f, 200.0f, 16.0f }));

    const auto underlines = doc.getSelectionUnderlines (Selection (1, 5, 2, 4), 3);
    ASSERT_EQ (underlines.size(), 2);
    EXPECT_EQ (underlines[0], juce::Line<float> (46.0f, 32.0f, 70.0f, 32.0f));
    EXPECT_EQ (underlines[1], juce::Line<float> (6.0f, 48.0f, 38.0f, 48.0f));
}

TEST (CodeEditorDocument, WrappedLinesTakeOneRowEach)
{
    // 10 cells a row: line 0 takes two rows.
    GridDocument g ("aaaa bbbb cccc\nnext", 80);
    auto& doc = g.doc;

    EXPECT_EQ (doc.getRowCount (0), 2);
    EXPECT_EQ (doc.getLineY (1, mcl::TextDocument::top), 32.0f);
    EXPECT_EQ (doc.getCharacterBounds ({ 0, 11 }, 2).getPosition(), juce::Point<float> (14.0f, 16.0f));
    EXPECT_EQ (doc.getVisualColumn ({ 0, 11 }), 1);
    EXPECT_EQ (describe (doc.getPointAt ({ 14.0f, 20.0f })), describe ({ 0, 11 }));
    EXPECT_EQ (describe (doc.getPointAt ({ 300.0f, 4.0f })), describe ({ 0, 9 })); // right of the first row
    EXPECT_EQ (describe (doc.getPointAt ({ 300.0f, 20.0f })), describe ({ 0, 14 }));
    EXPECT_EQ (doc.getContentBounds(), juce::Rectangle<float> (0.0f, 0.0f, 86.0f, 48.0f));

    // A tab in a wrapped line reaches its tab stop, as in an unwrapped one.
    GridDocument tabbed ("\taaaa bbbb cccc", 80);
    ASSERT_EQ (tabbed.doc.getRowCount (0), 2);
    EXPECT_EQ (tabbed.doc.getCharacterBounds ({ 0, 1 }, 2).getPosition(), juce::Point<float> (38.0f, 0.0f));
    EXPECT_EQ (tabbed.doc.getCharacterBounds ({ 0, 6 }, 2).getPosition(), juce::Point<float> (6.0f, 16.0f));
}

TEST (CodeEditorDocument, FoldedLinesTakeNoSpace)
{
    GridDocument g ("f()\n{\n  a;\n  b;\n}\nafter");
    auto& doc = g.doc;
    mcl::FoldableLineRange::List roots;
    roots.add (new mcl::FoldableLineRange (g.code, { 1, 4 }));
    doc.getFoldState().setRanges (roots);
    doc.getFoldState().toggleFoldAt (1);

    for (int line : { 2, 3, 4 })
        EXPECT_EQ (doc.getLineY (line, mcl::TextDocument::top), doc.getLineY (5, mcl::TextDocument::top)) << line;

    EXPECT_EQ (doc.getLineY (5, mcl::TextDocument::top), 32.0f);
    EXPECT_EQ (describe (doc.getPointAt ({ 6.0f, 36.0f })), describe ({ 5, 0 }));
}

struct SelectionCounter : mcl::Selection::Listener
{
    void selectionChanged() override { ++changes; }
    void visibleLinesChanged (juce::Range<int> r) override { lines = r; }

    int changes = 0;
    juce::Range<int> lines;
};

TEST (CodeEditorDocument, SelectionChangesAreUndoableAndHeard)
{
    GridDocument g ("one\ntwo\nthree\nfour\n    five\nsix");
    auto& doc = g.doc;
    SelectionCounter listener;
    doc.addSelectionListener (&listener);

    doc.setSelections ({ Selection (P (1, 1)) }, true);
    g.code.getUndoManager().beginNewTransaction();
    doc.addSelection (Selection (P (2, 2)));
    EXPECT_EQ (doc.getNumSelections(), 2);
    EXPECT_EQ (listener.changes, 2);

    g.code.getUndoManager().undo();
    EXPECT_EQ (doc.getSelections(), juce::Array<Selection> ({ Selection (P (1, 1)) }));
    EXPECT_EQ (listener.changes, 3);

    // Line 5 counted from 1 is "    five": the caret goes to its first non-blank character.
    doc.setVisibleLines ({ 0, 4 });
    EXPECT_TRUE (doc.scrollToLine (5, false));
    EXPECT_EQ (describe (doc.getSelection (0).head), describe ({ 4, 4 }));
    EXPECT_EQ (listener.lines, juce::Range<int> (3, 7)) << "a view too short to keep the line below its centre";
    EXPECT_FALSE (doc.scrollToLine (-1, true));

    doc.removeSelectionListener (&listener);
    doc.setSelections ({}, false);
    EXPECT_EQ (listener.changes, 4);
    EXPECT_EQ (doc.getSelection (7), Selection());
}

TEST (CodeEditorDocument, WhitespaceMarkersOnlyInsideSelections)
{
    GridDocument g (juce::String ("a b\tc\nd e\n") + juce::String::repeatedString (" ", 401));
    g.doc.setSelections ({ Selection (0, 0, 0, 5), Selection (2, 0, 2, 401) }, false);

    juce::Image image (juce::Image::ARGB, 200, 64, true);
    {
        juce::Graphics graphics (image);

        for (int line = 0; line < 3; ++line)
            g.doc.paintWhitespaceMarkers (graphics, line);
    }

    auto marked = [&] (int x, int y) { return image.getPixelAt (x, y).getAlpha() > 0; };
    EXPECT_TRUE (marked (18, 8));   // the blank's square in the middle of its cell
    EXPECT_FALSE (marked (15, 8));  // but not the whole cell
    EXPECT_TRUE (marked (34, 8));   // the tab's bar across its cells
    EXPECT_FALSE (marked (18, 24)); // line 1 is not selected
    EXPECT_FALSE (marked (18, 40)); // a line of 401 characters gets none
}

TEST (CodeEditorDocument, BookmarksAreTitledLines)
{
    GridDocument g ("//! Setup\nint a;\n  //!  Loop  \n//!");
    const auto marks = g.doc.getBookmarks();
    ASSERT_EQ (marks.size(), 2);
    EXPECT_EQ (marks[0].title, "Setup");
    EXPECT_EQ (marks[0].line, 0);
    EXPECT_EQ (marks[1].title, "Loop");
    EXPECT_EQ (marks[1].line, 2);
}

TEST (CodeEditorSelection, ShapeAndOrder)
{
    const Selection backwards (2, 1, 0, 3);
    EXPECT_FALSE (backwards.isOriented());
    EXPECT_EQ (backwards.oriented(), Selection (0, 3, 2, 1));
    EXPECT_TRUE (backwards.contains ({ 1, 0 }));
    EXPECT_FALSE (backwards.contains ({ 0, 3 }));
    EXPECT_FALSE (Selection (P (1, 1)).contains ({ 1, 1 }));
    EXPECT_TRUE (backwards.coversLine (2));
    EXPECT_FALSE (backwards.coversLine (3));
    EXPECT_TRUE (Selection (0, 9, 0, 0) < Selection (0, 1, 0, 2));

    struct Case
    {
        int line, length;
        juce::Range<int> expected;
    } cases[] = { { 0, 8, { 3, 8 } }, { 1, 5, { 0, 5 } }, { 2, 4, { 0, 1 } }, { 3, 4, {} } };

    for (const auto& c : cases)
        EXPECT_EQ (backwards.getColumnRange (c.line, c.length), c.expected) << c.line;

    juce::CodeDocument code;
    code.replaceAllContent ("abc\ndefgh\n");
    EXPECT_EQ (Selection (1, 2, 0, 1).withWholeLines (code), Selection (1, 5, 0, 0));
}

} // namespace
} // namespace vezu::test
