// Fold trees built from small documents (braces, comments, strings, markdown, XML), and the fold
// state's hidden and marked lines and line kinds.

#include "CodeEditorTestSupport.h"

#include "ui/codeeditor/FoldRangeBuilders.h"

namespace vezu::test
{
namespace
{
using mcl::FoldableLineRange;
using mcl::FoldState;

// "start-end" per range, "*" when marked, children in brackets.
std::string describeRanges (const FoldableLineRange::List& list)
{
    std::string s;

    for (auto* r : list)
    {
        // The space goes in only between siblings. Each recursive call starts with an empty
        // string, so the text inside brackets has no leading space either: "0-2[1-2] 3-4".
        if (!s.empty())
            s += " ";

        // Both line numbers count from zero and the end line belongs to the range, so a block over
        // the first three lines reads "0-2".
        s += std::to_string (r->start.getLineNumber()) + "-" + std::to_string (r->end.getLineNumber());
        s += r->marked ? "*" : "";

        if (!r->children.isEmpty())
            s += "[" + describeRanges (r->children) + "]";
    }

    return s;
}

// Lets a row of the case table pick its builder. Two of the values call the same brace builder and
// differ only in the flag they pass.
enum class RangeBuilder
{
    braces,
    bracesSkippingHashLines,
    markdown,
    xml
};

// Sends the builder's result through a FoldState and describes the root ranges read back from it,
// so the expected strings cover the tree as the state holds it. The state dies on return, but the
// description is a string of its own.
std::string buildAndDescribe (RangeBuilder b, const juce::CodeDocument& doc)
{
    FoldState state;

    switch (b)
    {
    case RangeBuilder::braces:
        state.setRanges (mcl::buildBraceRanges (doc, false));
        break;
    // With the flag set, the brace in "# {" is passed over, and the "}" on the next line then has
    // nothing to close. The same text gives "0-1" without the flag and no range with it.
    case RangeBuilder::bracesSkippingHashLines:
        state.setRanges (mcl::buildBraceRanges (doc, true));
        break;
    case RangeBuilder::markdown:
        state.setRanges (mcl::buildMarkdownRanges (doc));
        break;
    case RangeBuilder::xml:
        state.setRanges (mcl::buildXmlRanges (doc));
        break;
    }

    return describeRanges (state.rootRanges);
}

TEST (CodeEditorFolding, BuildersFindTheRangesOfSmallDocuments)
{
    struct Case
    {
        RangeBuilder builder;
        const char* text;
        const char* ranges;
    } cases[] = {
        { RangeBuilder::braces, "void f()\n{\n  x;\n}", "0-3" }, // a brace alone folds from the line before
        { RangeBuilder::braces, "void f() {\n  x;\n}\nrest", "0-2" },
        { RangeBuilder::braces, "a {\n  b {\n    c;\n  }\n}", "0-4[1-3]" },
        { RangeBuilder::braces, "a { b; }\nc {\n}", "1-2" }, // one line is no range
        { RangeBuilder::braces, "f() {\n  x;\n", "" },       // never closed
        { RangeBuilder::braces, "f() { .\n  a\n}", "0-2*" }, // "{" then "." marks
        { RangeBuilder::braces, "/* a\n b\n c */\nx", "0-2" },
        { RangeBuilder::braces, "/* one line */\nx {\n}", "1-2" },
        { RangeBuilder::braces, "x = \"a\nb\";\ny", "0-1" },
        { RangeBuilder::braces, "x = \"{\";\ny {\n}", "1-2" }, // braces in strings do not count
        { RangeBuilder::braces, "// {\nf() {\n}", "1-2" },
        { RangeBuilder::braces, "# {\n}", "0-1" },
        { RangeBuilder::bracesSkippingHashLines, "# {\n}", "" },

        { RangeBuilder::markdown, "# A\ntext\n## B\nmore\nx\ny", "0-5[2-5]" },
        { RangeBuilder::markdown, "# A\n## B\nb\n# C\nc", "0-2[1-2] 3-4" },
        { RangeBuilder::markdown, "0\n1\n2\n```\na\nb\nc\n```", "3-7" },
        { RangeBuilder::markdown, "# A\n```\n# code\n```\nx", "0-4[1-3]" }, // no heading inside a fence
        { RangeBuilder::markdown, "# A\n```\n### B\n```\nx", "0-4[1-2]" },  // "###" in a fence is a fence
        { RangeBuilder::markdown, "```\na\n### B\nb\n## C\nc", "0-2 4-5" },
        { RangeBuilder::markdown, "#### deep\nx\ny", "" },

        { RangeBuilder::xml, "<Root>\n  <A/>\n  <B/>\n</Root>", "0-3" },
        { RangeBuilder::xml, "<Root>\n  <A/>\n  <B/>\n\n</Root>", "0-4[2-3]" },
        { RangeBuilder::xml, "<?xml version=\"1.0\"?>\n<a>\n  <b>\n  </b>\n</a>", "1-4[2-3]" },
        { RangeBuilder::xml, "<a>\n<a>\n</a>\n</a>", "0-3[1-2]" },
        { RangeBuilder::xml, "<a t=\"x>y\">\n</a>", "0-1" },
        { RangeBuilder::xml, "<!-- <b> -->\n<a>\n</a>", "1-2" },
        { RangeBuilder::xml, "<a-b>\n<a_b>\n</a-b>\n</ab>", "0-3[1-2]" }, // names of letters and digits only
    };

    for (const auto& c : cases)
    {
        juce::CodeDocument doc;
        doc.replaceAllContent (c.text);
        EXPECT_EQ (buildAndDescribe (c.builder, doc), c.ranges) << c.text;
    }
}

struct FoldFixture
{
    // Lines 0 to 5 with a child range 2 to 4.
    FoldFixture()
    {
        doc.replaceAllContent ("a {\n  b;\n  c {\n    d;\n  }\n}\nafter");
        state.setRanges (mcl::buildBraceRanges (doc, false));
    }

    // Declared before the state, so it is built first and destroyed last: the state's ranges hold
    // positions that refer to this document.
    juce::CodeDocument doc;
    FoldState state;
};

TEST (CodeEditorFolding, LineKindsAndHiddenLines)
{
    FoldFixture f;
    // The line numbers in the table below hold only for this tree, so the test stops here if it
    // differs.
    ASSERT_EQ (describeRanges (f.state.rootRanges), "0-5[2-4]");

    struct Case
    {
        int foldLine; // -1: nothing folded
        int line, kind;
        bool hidden;
    } cases[] = {
        { -1, 0, FoldState::rangeStart, false },      { -1, 1, FoldState::inside, false },
        { -1, 2, FoldState::rangeStart, false },      { -1, 4, FoldState::rangeEnd, false },
        { -1, 5, FoldState::rangeEnd, false },        { -1, 6, FoldState::none, false },
        { 0, 0, FoldState::foldedRangeStart, false }, { 0, 3, FoldState::insideFolded, true },
        { 0, 5, FoldState::insideFolded, true },      { 0, 6, FoldState::none, false },
        { 2, 2, FoldState::foldedRangeStart, false }, { 2, 3, FoldState::insideFolded, true },
        { 2, 1, FoldState::inside, false },
    };

    for (const auto& c : cases)
    {
        // Toggling changes the state, so each row gets a fixture of its own; otherwise a fold from
        // an earlier row would still hide lines. The outer fixture stays unfolded for the checks
        // after the loop.
        FoldFixture g;

        if (c.foldLine >= 0)
            g.state.toggleFoldAt (c.foldLine);

        EXPECT_EQ (g.state.getLineKind (c.line), c.kind) << c.foldLine << " / " << c.line;
        EXPECT_EQ (g.state.isHidden (c.line), c.hidden) << c.foldLine << " / " << c.line;
    }

    EXPECT_EQ (f.state.getInnermostStart (3), 2);
    EXPECT_EQ (f.state.getInnermostStart (1), 0);
    EXPECT_EQ (f.state.getInnermostStart (6), 6);
    EXPECT_EQ (f.state.getLineRangeAround (3), juce::Range<int> (0, 6));
    EXPECT_EQ (f.state.getLineRangeAround (9), juce::Range<int>());
}

TEST (CodeEditorFolding, FoldsSurviveParentsAndRebuilds)
{
    FoldFixture f;
    // The child is folded first, then the parent is folded and unfolded again, which must leave
    // the child's own fold alone.
    f.state.toggleFoldAt (2);
    f.state.toggleFoldAt (0);
    f.state.toggleFoldAt (0);
    EXPECT_TRUE (f.state.getRangeStartingAt (2)->folded); // the child stays folded
    EXPECT_TRUE (f.state.isHidden (3));
    EXPECT_FALSE (f.state.isHidden (1));

    // A rebuild after an edit above keeps the fold of the range that starts at the same character.
    f.doc.insertText (0, "// new\n");
    f.state.setRanges (mcl::buildBraceRanges (f.doc, false));
    EXPECT_EQ (describeRanges (f.state.rootRanges), "1-6[3-5]");
    EXPECT_TRUE (f.state.getRangeStartingAt (3)->folded);
    EXPECT_TRUE (f.state.isHidden (4));

    f.state.unfoldAt (4);
    EXPECT_FALSE (f.state.isHidden (4));
}

TEST (CodeEditorFolding, MarkedRangesMarkTheirLinesAfterTheFirst)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("x { .\n  a\n  b\n}\ny");
    FoldState state;
    state.setRanges (mcl::buildBraceRanges (doc, false));

    for (int line = 0; line < 5; ++line)
        EXPECT_EQ (state.markedLines[line], line >= 1 && line <= 3) << line;
}

TEST (CodeEditorFolding, RangesFollowTheTextAndTitleHeadings)
{
    juce::CodeDocument doc;
    // The hashes in front and the spaces behind must both be missing from the title.
    doc.replaceAllContent ("## Heading  \ntext\nmore");
    FoldState state;
    state.setRanges (mcl::buildMarkdownRanges (doc));
    auto range = state.getRangeStartingAt (0);
    ASSERT_NE (range, nullptr);
    EXPECT_EQ (range->getTitle(), "Heading");

    doc.insertText (0, "intro\n\n");
    EXPECT_EQ (range->getLineRange(), juce::Range<int> (2, 5));
}

} // namespace
} // namespace vezu::test
