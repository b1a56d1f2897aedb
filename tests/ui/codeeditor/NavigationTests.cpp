// Caret navigation: every target in the directions the editor uses, over short texts with tabs,
// wrapped lines and folded lines, with the point each move reaches.

#include "CodeEditorTestSupport.h"

namespace vezu::test
{
namespace
{
using NavTarget = mcl::NavigationTarget;
using NavDir = mcl::NavigationDirection;
using P = juce::Point<int>;

// Moves a caret through small documents and compares the point it reaches. Points are P values
// with the line in x and the column in y, both from 0. NavigationCase is a row of the table the
// first test runs: it builds a document, folds it if asked, and applies the same move to one point
// as often as the row says. The second test needs no expected points and checks just that a move
// ends within the document, for all combinations it can form. The others cover token ranges, the
// step behind the last line and moves of whole selections.
struct NavigationCase
{
    // The defaults let most rows stop after the expected point: one move, no wrapping, no fold.
    // Arguments go by position, so a row with a fold has to spell out the two before it, as in 1,
    // -1, { 1, 3 }.
    NavigationCase (const char* n, const char* t, P s, NavTarget tg, NavDir d, P e, int r = 1, int w = -1,
                    juce::Range<int> f = {})
        : name (n), text (t), start (s), target (tg), direction (d), expected (e), repeats (r), wrapWidth (w), fold (f)
    {
    }

    const char* name;
    const char* text;
    P start;
    NavTarget target;
    NavDir direction;
    P expected;
    // Number of times the move is applied to the same point. From column 20, one row down reaches
    // column 5, the end of "short"; a second reaches column 20 again, which shows that the wanted
    // column is remembered between moves.
    int repeats;
    // A width and not a column count: 80 makes rows of ten cells, and -1 turns wrapping off.
    int wrapWidth;
    juce::Range<int> fold; // a folded range over these lines (inclusive) when not empty
};

// A move that fails leaves the point where it was, so such rows expect their own start. In the tab
// rows a tab fills four cells: column 4 of "abcdefgh" lies above column 1 of "\tx = 1", right
// behind the tab. In the wrapped line the second row starts at column 10, so column 2 of the first
// row leads down to 12. The end of the first row is 9 and not 10, since 10 already belongs to the
// next row. Moving up onto a fold lands on its first line, where "{" cuts column 2 to 1.
const NavigationCase navigationCases[] = {
    // Line starts look only at the characters before the caret.
    { "line start from the end", "    x = 1", { 0, 9 }, NavTarget::lineStart, NavDir::previousColumn, { 0, 4 } },
    { "line start right after the word",
      "    x = 1",
      { 0, 5 },
      NavTarget::lineStart,
      NavDir::previousColumn,
      { 0, 0 } },
    { "line start on a later line", "a\n\t\tb c", { 1, 5 }, NavTarget::lineStart, NavDir::previousColumn, { 1, 2 } },
    { "line start forwards skips blanks", "   x", { 0, 0 }, NavTarget::lineStart, NavDir::nextColumn, { 0, 3 } },
    { "line start at column 0 stays", "ab\n  cd", { 1, 0 }, NavTarget::lineStart, NavDir::previousColumn, { 1, 0 } },

    // Expressions walk back over calls, indexes and "::", and stop at a lone colon.
    { "expression over a call",
      "a = obj.call(1, 2)[0]",
      { 0, 21 },
      NavTarget::expression,
      NavDir::previousColumn,
      { 0, 4 } },
    { "expression over a scope", "x = ns::fn", { 0, 10 }, NavTarget::expression, NavDir::previousColumn, { 0, 4 } },
    { "expression stops at a colon", "a:b", { 0, 3 }, NavTarget::expression, NavDir::previousColumn, { 0, 2 } },
    { "expression forwards stops at a call",
      "obj.fn(x) + 1",
      { 0, 0 },
      NavTarget::expression,
      NavDir::nextColumn,
      { 0, 6 } },

    { "identifier", "foo_bar1.baz", { 0, 0 }, NavTarget::identifier, NavDir::nextColumn, { 0, 8 } },
    { "identifier backwards", "foo_bar1.baz", { 0, 12 }, NavTarget::identifier, NavDir::previousColumn, { 0, 9 } },
    { "dotted identifier", "foo_bar1.baz(", { 0, 0 }, NavTarget::dottedIdentifier, NavDir::nextColumn, { 0, 12 } },
    { "next blank", "abc def", { 0, 0 }, NavTarget::nextBlank, NavDir::nextColumn, { 0, 3 } },
    { "blanks", "abc \t def", { 0, 3 }, NavTarget::blanks, NavDir::nextColumn, { 0, 6 } },
    { "blanks cross line ends", "ab  \n  cd", { 0, 2 }, NavTarget::spacing, NavDir::nextColumn, { 1, 2 } },
    { "punctuation", "abc(d", { 0, 0 }, NavTarget::punctuation, NavDir::nextColumn, { 0, 3 } },
    { "line end", "abc\ndef", { 0, 1 }, NavTarget::lineEnd, NavDir::nextColumn, { 0, 3 } },
    { "step back over a line break", "abc\ndef", { 1, 0 }, NavTarget::step, NavDir::previousColumn, { 0, 3 } },
    { "step back at the start fails", "abc", { 0, 0 }, NavTarget::step, NavDir::previousColumn, { 0, 0 } },
    { "paragraph", "a\nb\n\nc", { 0, 0 }, NavTarget::paragraph, NavDir::nextColumn, { 2, 0 } },
    { "document end", "ab\ncd", { 0, 0 }, NavTarget::document, NavDir::nextColumn, { 1, 2 } },
    { "document start", "ab\ncd", { 1, 1 }, NavTarget::document, NavDir::rowUp, { 0, 0 } },
    { "none", "ab", { 0, 1 }, NavTarget::none, NavDir::nextColumn, { 0, 1 } },
    { "bracketed word", "f(\"name\")", { 0, 1 }, NavTarget::bracketedWord, NavDir::nextColumn, { 0, 7 } },
    // The line break is a blank like any other: trailing blanks lead on to the next line.
    { "bracketed word over trailing blanks",
      "foo   \nbar",
      { 0, 3 },
      NavTarget::bracketedWord,
      NavDir::nextColumn,
      { 1, 0 } },
    { "bracketed word at a line end", "foo\nbar", { 0, 3 }, NavTarget::bracketedWord, NavDir::nextColumn, { 1, 0 } },
    { "bracketed word over a blank", "foo bar", { 0, 3 }, NavTarget::bracketedWord, NavDir::nextColumn, { 0, 7 } },
    { "bracketed word backwards", "foo bar", { 0, 7 }, NavTarget::bracketedWord, NavDir::previousColumn, { 0, 4 } },
    { "bracketed word backwards over a line start",
      "foo\n  x",
      { 1, 1 },
      NavTarget::bracketedWord,
      NavDir::previousColumn,
      { 0, 3 } },

    // Rows: the sticky column survives short lines and counts tabs as visual columns.
    { "row down from the last line fails", "ab\ncd", { 1, 1 }, NavTarget::step, NavDir::rowDown, { 1, 1 } },
    { "row down onto a short line",
      "0123456789012345678901234\nshort\n0123456789012345678901234",
      { 0, 20 },
      NavTarget::step,
      NavDir::rowDown,
      { 1, 5 } },
    { "row down twice keeps the column",
      "0123456789012345678901234\nshort\n0123456789012345678901234",
      { 0, 20 },
      NavTarget::step,
      NavDir::rowDown,
      { 2, 20 },
      2 },
    { "row up onto a tab", "\tx = 1\nabcdefgh", { 1, 4 }, NavTarget::step, NavDir::rowUp, { 0, 1 } },
    { "row down from behind a tab", "\tx = 1\nabcdefgh", { 0, 1 }, NavTarget::step, NavDir::rowDown, { 1, 4 } },
    { "row down over a fold",
      "f()\n{\n  a;\n}\nafter",
      { 1, 0 },
      NavTarget::step,
      NavDir::rowDown,
      { 4, 0 },
      1,
      -1,
      { 1, 3 } },
    { "row up over a fold",
      "f()\n{\n  a;\n}\nafter",
      { 4, 2 },
      NavTarget::step,
      NavDir::rowUp,
      { 1, 1 },
      1,
      -1,
      { 1, 3 } },

    // A wrapped line of two rows (ten cells each): "aaaa bbbb " and "cccc".
    { "row down inside a wrapped line",
      "aaaa bbbb cccc\nnext",
      { 0, 2 },
      NavTarget::step,
      NavDir::rowDown,
      { 0, 12 },
      1,
      80 },
    { "row down off a wrapped line",
      "aaaa bbbb cccc\nnext",
      { 0, 2 },
      NavTarget::step,
      NavDir::rowDown,
      { 1, 2 },
      2,
      80 },
    // A step down inside the wrapped line moves but reports no move, so a walk down ends there.
    { "paragraph down ends inside a wrapped line",
      "aaaa bbbb cccc\nnext",
      { 0, 2 },
      NavTarget::paragraph,
      NavDir::rowDown,
      { 0, 12 },
      1,
      80 },
    { "next blank down ends inside a wrapped line",
      "aaaa bbbb cccc\nnext",
      { 0, 2 },
      NavTarget::nextBlank,
      NavDir::rowDown,
      { 0, 12 },
      1,
      80 },
    { "paragraph down from a wrapped line's last row",
      "aaaa bbbb cccc\nnext\n\nend",
      { 0, 12 },
      NavTarget::paragraph,
      NavDir::rowDown,
      { 2, 0 },
      1,
      80 },
    { "row up into a wrapped line's last row",
      "aaaa bbbb cccc\nnext",
      { 1, 2 },
      NavTarget::step,
      NavDir::rowUp,
      { 0, 12 },
      1,
      80 },
    { "row up inside a wrapped line",
      "aaaa bbbb cccc\nnext",
      { 0, 12 },
      NavTarget::step,
      NavDir::rowUp,
      { 0, 2 },
      1,
      80 },
    { "row start of a wrapped row",
      "aaaa bbbb cccc\nnext",
      { 0, 13 },
      NavTarget::rowStart,
      NavDir::previousColumn,
      { 0, 10 },
      1,
      80 },
    { "row start of the first row",
      "aaaa bbbb cccc\nnext",
      { 0, 7 },
      NavTarget::rowStart,
      NavDir::previousColumn,
      { 0, 0 },
      1,
      80 },
    { "row end of a wrapped row",
      "aaaa bbbb cccc\nnext",
      { 0, 1 },
      NavTarget::rowEnd,
      NavDir::nextColumn,
      { 0, 9 },
      1,
      80 },
    { "row end of the last row",
      "aaaa bbbb cccc\nnext",
      { 0, 11 },
      NavTarget::rowEnd,
      NavDir::nextColumn,
      { 0, 14 },
      1,
      80 },
    { "row end of an unwrapped line", "abc\ndef", { 0, 1 }, NavTarget::rowEnd, NavDir::nextColumn, { 0, 3 } },
};

TEST (CodeEditorNavigation, TargetsAndDirectionsReachTheirPoints)
{
    for (const auto& c : navigationCases)
    {
        GridDocument g (c.text, c.wrapWidth);

        // A range counts as empty when start and end are equal, so a fold of a single line cannot
        // be asked for here. The end is taken as the last folded line, unlike the usual half-open
        // reading of juce::Range.
        if (!c.fold.isEmpty())
        {
            mcl::FoldableLineRange::List roots;
            roots.add (new mcl::FoldableLineRange (g.code, c.fold));
            // The ranges have to be in place before the toggle, which looks one up by its first
            // line.
            g.doc.getFoldState().setRanges (roots);
            // A new range starts open, so a single toggle closes it.
            g.doc.getFoldState().toggleFoldAt (c.fold.getStart());
        }

        // A copy, because navigate changes the point it is given.
        auto p = c.start;

        // Point and document are kept through the repeats; starting afresh would lose the
        // remembered column.
        for (int i = 0; i < c.repeats; ++i)
            g.doc.navigate (p, c.target, c.direction);

        // Compared through describe, so that a failure shows both points as text beside the name
        // of the row.
        EXPECT_EQ (describe (p), describe (c.expected)) << c.name;
    }
}

TEST (CodeEditorNavigation, EveryMoveEndsOnAPointOfTheDocument)
{
    // Every target in every direction from every point, plain, wrapped and folded, and in an
    // empty document: each move ends (no endless loop) on a line of the document, or the end
    // point, at a column within the line.
    int numMoves = 0;

    for (const auto* text : { "  ab\tc;\n\n x.y(z)[1] \"q\"\n{\n  a::b\n}", "" })
    {
        // By the measure of the table, where 80 holds ten cells, 24 leaves about three, so even
        // these short lines break into several rows.
        for (auto wrapWidth : { -1, 24 })
        {
            GridDocument g (text, wrapWidth);

            if (g.doc.getNumLines() > 5)
            {
                mcl::FoldableLineRange::List roots;
                roots.add (new mcl::FoldableLineRange (g.code, { 3, 5 }));
                g.doc.getFoldState().setRanges (roots);
                g.doc.getFoldState().toggleFoldAt (3);
            }

            // Runs one past the last line on purpose: the end point lies there and is a valid
            // place to start from.
            for (int line = 0; line <= g.doc.getNumLines(); ++line)
            {
                // Includes the column behind the last character, where a caret can stand. An empty
                // line gives the single column 0.
                for (int column = 0; column <= g.doc.getColumnCount (line); ++column)
                {
                    // Relies on the enum values running from 0 up to document. A target added
                    // behind that one would not be tried until this bound is changed; the same
                    // holds for previousColumn in the loop below.
                    for (int t = 0; t <= (int) NavTarget::document; ++t)
                    {
                        for (int d = 0; d <= (int) NavDir::previousColumn; ++d)
                        {
                            // Made anew for each combination, as the previous move has changed its
                            // own.
                            P p (line, column);
                            g.doc.navigate (p, (NavTarget) t, (NavDir) d);
                            // Put together after the move because it also names the point reached.
                            // Four characters are enough to tell the two texts apart, and substr
                            // (0, 4) is allowed on the empty one.
                            const auto trace = std::string (text).substr (0, 4) + " " + std::to_string (wrapWidth) +
                                               " " + describe ({ line, column }) + " target " + std::to_string (t) +
                                               " direction " + std::to_string (d) + " -> " + describe (p);

                            ASSERT_GE (p.x, 0) << trace;
                            ++numMoves;
                            // Equality is allowed for the end point. This check stands before the
                            // column check because getColumnCount below is asked about the line
                            // reached, which has to be a known one by then.
                            ASSERT_LE (p.x, g.doc.getNumLines()) << trace;
                            ASSERT_GE (p.y, 0) << trace;
                            ASSERT_LE (p.y, g.doc.getColumnCount (p.x)) << trace;
                        }
                    }
                }
            }
        }
    }

    EXPECT_GT (numMoves, 4000); // the loops ran
}

TEST (CodeEditorNavigation, TokensBoundTheSameTokenTarget)
{
    GridDocument g ("abc def\nxyz");
    g.doc.setTokenRanges ({ 0, 1 }, { mcl::Selection (0, 0, 0, 3).withToken (5) });

    P p (0, 0);
    g.doc.navigate (p, NavTarget::sameToken, NavDir::nextColumn);
    EXPECT_EQ (describe (p), describe ({ 0, 3 }));
}

TEST (CodeEditorNavigation, HorizontalMovesPassTheLastLineOnce)
{
    GridDocument g ("ab\ncd");
    // Behind the last character of the last line, the last place that still belongs to a line.
    P p (1, 2);

    // The result tells whether the point moved. There is one more step, from the last line to the
    // end point, and from there the answer is false; a loop that walks on while it gets true
    // therefore ends.
    EXPECT_TRUE (g.doc.moveHorizontally (p, true));
    EXPECT_EQ (describe (p), describe (g.doc.getEndPoint()));
    EXPECT_FALSE (g.doc.moveHorizontally (p, true));
}

TEST (CodeEditorNavigation, MovingSelectionsMovesTheChosenEnd)
{
    GridDocument g ("one two\nthree four");
    auto& doc = g.doc;
    using S = mcl::Selection;
    // The first pair of numbers is the head, the second the tail. The second selection has its
    // head at 2 and its tail at 0, so its two ends can be told apart after a move.
    const juce::Array<mcl::Selection> start{ S (0, 0, 0, 0), S (1, 2, 1, 0) };

    struct PartCase
    {
        // 0 moves the head and 1 the tail. 2 leaves both ends on the point reached, so the
        // selection becomes a caret. 3 picks neither end and changes nothing. From either end of
        // the second selection the identifier "three" ends at column 5.
        int part;
        juce::Array<mcl::Selection> expected;
    } partCases[] = {
        { 0, { S (0, 3, 0, 0), S (1, 5, 1, 0) } },
        { 1, { S (0, 0, 0, 3), S (1, 2, 1, 5) } },
        { 2, { S (0, 3, 0, 3), S (1, 5, 1, 5) } },
        { 3, start },
    };

    for (const auto& c : partCases)
    {
        // Set again for each case, since the previous one has moved them.
        doc.setSelections (start, false);
        doc.moveSelections (NavTarget::identifier, NavDir::nextColumn, c.part);
        EXPECT_EQ (doc.getSelections(), c.expected) << c.part;
    }
}

} // namespace
} // namespace vezu::test
