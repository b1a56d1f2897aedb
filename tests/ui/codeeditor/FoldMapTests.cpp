// The fold map: the names and types its rows get from the first lines of the fold ranges, the
// rows it leaves out with their children, collapsing, the caret and shown-line tints and the
// arrow keys.
#include "FullEditorTestSupport.h"
#include "support/MouseEvents.h"

namespace vezu::test
{
namespace
{

using mcl::FoldMap;

TEST (FoldMapNaming, TheFirstLineOfARangeGivesTheNameAndType)
{
    // The name counts only for listed types; rows with notListed leave it empty and it is not
    // compared.
    struct Case
    {
        const char* firstLine;
        const char* name;
        int type;
    };

    // Keywords in front of a name are removed, but only those of the matched type: "enum class
    // Mode" loses "enum" and keeps "class Mode". A line with no known prefix, such as the "const
    // var" one, stays whole as otherType.
    const Case cases[] = {
        { "template <typename T> class Foo", "Foo", FoldMap::classType },
        { "static void process()", "process()", FoldMap::otherType },
        { "  struct Voice", "Voice", FoldMap::classType },
        { "namespace audio", "audio", FoldMap::namespaceType },
        { "enum class Mode", "class Mode", FoldMap::enumType },
        { "inline float gain()", "gain()", FoldMap::otherType },
        { "function onControl(number, value)", "onControl(number, value)", FoldMap::otherType },
        { "const var Panel = {", "const var Panel = {", FoldMap::otherType },
        { "if (x > 0)", "", FoldMap::notListed },
        { "for (m in DrivenModules)", "", FoldMap::notListed },
        { "else", "", FoldMap::notListed },
        { "while (running)", "", FoldMap::notListed },
        { "switch (mode)", "", FoldMap::notListed },
        { "/* A comment", "", FoldMap::notListed },
        { "```cpp", "", FoldMap::notListed },
        { "---", "", FoldMap::notListed },
    };

    for (const auto& c : cases)
    {
        juce::String name (c.firstLine);
        // classify takes the string by reference and replaces the first line with the name to
        // show, so the variable has a different meaning after this call.
        const auto type = FoldMap::classify (name);
        EXPECT_EQ (type, c.type) << c.firstLine;

        if (c.type != FoldMap::notListed)
        {
            EXPECT_EQ (name, juce::String (c.name)) << c.firstLine;
        }
    }

    EXPECT_EQ (FoldMap::getTypeColour (FoldMap::classType), juce::Colour (0xff5b617b));
    EXPECT_EQ (FoldMap::getTypeColour (FoldMap::namespaceType), juce::Colour (0xffa0916c));
    EXPECT_EQ (FoldMap::getTypeColour (FoldMap::enumType), juce::Colour (0xff849667));
    EXPECT_EQ (FoldMap::getTypeColour (FoldMap::otherType), juce::Colour (0xff8c6175));
}

// The numbers at the side are zero-based rows. The tests below use them for carets, shown lines
// and expected jumps, so a line added or removed here shifts those values too.
const char* const foldMapDocument = "template <typename T> class Foo\n" // 0
                                    "{\n"
                                    "    static void process()\n" // 2
                                    "    {\n"
                                    "        x = 1;\n"
                                    "    }\n"
                                    "    if (ready)\n" // 6
                                    "    {\n"
                                    "        y = 2;\n"
                                    "    }\n"
                                    "};\n"
                                    "if (a)\n" // 11
                                    "{\n"
                                    "    class Hidden\n"
                                    "    {\n"
                                    "    }\n"
                                    "}\n"
                                    "namespace dsp\n" // 17
                                    "{\n"
                                    "    void run()\n" // 19
                                    "    {\n"
                                    "        z = 3;\n"
                                    "    }\n"
                                    "}\n";

TEST (FoldMapItems, RangesBecomeNamedRowsWithoutControlFlowOrWhatItHolds)
{
    FullEditorRig rig (foldMapDocument);
    const auto& items = rig.editor->foldMap.getItems();

    // The range at row 11 is control flow, and "class Hidden" disappears with it: a dropped range
    // takes its children along and does not hand them to its parent.
    ASSERT_EQ (items.size(), 2) << "the if range and the class inside it are not listed";
    EXPECT_EQ (items[0]->name, "Foo");
    EXPECT_EQ (items[0]->type, FoldMap::classType);
    ASSERT_EQ (items[0]->children.size(), 1) << "the if inside the class is dropped";
    EXPECT_EQ (items[0]->children[0]->name, "process()");
    EXPECT_EQ (items[0]->children[0]->type, FoldMap::otherType);
    EXPECT_EQ (items[1]->name, "dsp");
    EXPECT_EQ (items[1]->type, FoldMap::namespaceType);
    EXPECT_EQ (items[1]->children[0]->name, "run()");

    // One row each, stacked from the top of the map.
    EXPECT_EQ (items[0]->getHeight(), 2 * FoldMap::itemHeight);
    EXPECT_EQ (items[1]->getY(), items[0]->getBottom());

    // Measured with a bold 14-point monospaced font, which has to be the font the rows are
    // measured with or the expected widths drift apart.
    const auto textWidth =
        (int) std::ceil (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::bold)
                             .getStringWidthFloat ("process()"));
    EXPECT_EQ (items[0]->children[0]->preferredWidth, textWidth + 10) << "5 pixels for each of its two levels";
    // A parent is as wide as its widest child plus 10. The map then takes the widest top-level
    // item and adds 45.
    EXPECT_EQ (items[0]->preferredWidth, items[0]->children[0]->preferredWidth + 10);
    EXPECT_EQ (rig.editor->foldMap.getBestWidth(),
               juce::jmax (items[0]->preferredWidth, items[1]->preferredWidth) + 35 + 10);
}

TEST (FoldMapItems, CollapsingShrinksARowAndMovesTheNextUpWithoutFoldingTheDocument)
{
    FullEditorRig rig (foldMapDocument);
    auto& map = rig.editor->foldMap;
    map.setSize (200, 300);
    auto* first = map.getItems()[0];
    auto* second = map.getItems()[1];

    // The click is at the top left of the item, on its own name. It toggles: the first click hides
    // the child row, and the same click again brings it back.
    first->mouseDown (mouseEventAt (*first, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_TRUE (first->collapsed);
    EXPECT_EQ (first->getHeight(), FoldMap::itemHeight);
    // The second item moves up into the space the hidden row has left.
    EXPECT_EQ (second->getY(), FoldMap::itemHeight);
    // Row 3 is the opening brace of process(); it stays shown in the text.
    EXPECT_FALSE (rig.doc.getFoldState().isHidden (3)) << "the map's own state";

    first->mouseDown (mouseEventAt (*first, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_EQ (first->getHeight(), 2 * FoldMap::itemHeight);
    EXPECT_EQ (second->getY(), 2 * FoldMap::itemHeight);
}

// The map is one veil over the text, beside its rows as below them: what lies behind shows
// through its margin and under the last row.
TEST (FoldMapItems, TheMapIsATranslucentVeilOverWhateverLiesBehindIt)
{
    FullEditorRig rig (foldMapDocument);
    auto& map = rig.editor->foldMap;
    map.setSize (200, 300);
    map.visibleLinesChanged ({ 0, 4 });
    const auto rowsBottom = map.getItems().getLast()->getBottom();
    // Makes sure the last probe, at y = 295, really lies below the rows; otherwise it would test a
    // row a second time.
    ASSERT_LT (rowsBottom, 290);

    // Paints the map over a solid colour. Two different backgrounds show how much of what lies
    // behind comes through.
    const auto drawnOver = [&] (juce::Colour behind)
    {
        juce::Image img (juce::Image::ARGB, map.getWidth(), map.getHeight(), true);
        juce::Graphics g (img);
        g.fillAll (behind);
        map.paintEntireComponent (g, true);
        return img;
    };

    const auto overBlack = drawnOver (juce::Colours::black), overWhite = drawnOver (juce::Colours::white);
    // An alpha of 0xe3 is 227 of 255, so about a tenth of the background remains: the grey of 33
    // comes out near 29 over black and near 57 over white.
    const auto veil = juce::Colour (0xe3212121);

    // The points are the margin beside the first row, the margin beside the last row, and the
    // empty space below the rows.
    for (auto [x, y] : { std::pair{ 4, 5 }, std::pair{ 4, rowsBottom - 2 }, std::pair{ 100, 295 } })
    {
        SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
        EXPECT_NE (overBlack.getPixelAt (x, y), overWhite.getPixelAt (x, y)) << "the text behind shows through";
        // An exact match also shows that the veil is laid down once; a second layer under the rows
        // would make them more opaque than the rest.
        EXPECT_EQ (overBlack.getPixelAt (x, y), juce::Colours::black.overlaidWith (veil));
    }
}

TEST (FoldMapItems, TheCaretAndTheShownLinesTintTheRows)
{
    FullEditorRig rig (foldMapDocument);
    auto& map = rig.editor->foldMap;
    auto* foo = map.getItems()[0];
    auto* process = foo->children[0];
    auto* dsp = map.getItems()[1];

    // Row 4 is inside process() and therefore inside Foo as well, so the whole chain of ranges
    // around the caret becomes active.
    rig.doc.setSelections ({ mcl::Selection ({ 4, 2 }) }, false);
    // The map learns of the caret through the selection listeners, which are notified explicitly
    // here.
    rig.doc.notifySelectionListeners();
    EXPECT_TRUE (foo->active);
    EXPECT_TRUE (process->active);
    EXPECT_FALSE (dsp->active);

    // Lines 0 to 11 hold all of Foo [0, 11) and part of nothing else.
    map.visibleLinesChanged ({ 0, 11 });
    // The two flags exclude each other: a range shown from start to end sets fullyVisible and
    // leaves visible off.
    EXPECT_TRUE (foo->fullyVisible);
    EXPECT_FALSE (foo->visible) << "covered entirely, it is not merely overlapped";
    EXPECT_FALSE (dsp->fullyVisible);
    EXPECT_FALSE (dsp->visible);

    // A window inside Foo: Foo is only overlapped.
    map.visibleLinesChanged ({ 8, 20 });
    // The window starts after Foo's first row and ends before the namespace closes, so each of
    // them is only partly shown.
    EXPECT_FALSE (foo->fullyVisible);
    EXPECT_TRUE (foo->visible);
    EXPECT_TRUE (dsp->visible);

    map.visibleLinesChanged ({ 4, 8 });
    // A range that holds the whole window is not tinted; otherwise every enclosing range would
    // light up while the text inside it is scrolled.
    EXPECT_FALSE (foo->visible) << "the shown lines lie inside Foo";
    EXPECT_TRUE (process->visible) << "they overlap the end of process()";
}

TEST (FoldMapItems, ArrowKeysMoveTheCaretToTheNextOrPreviousRange)
{
    FullEditorRig rig (foldMapDocument);
    auto& map = rig.editor->foldMap;
    const auto all = map.getAllItems();
    // The list is flat and in document order: Foo, process(), dsp, run(). Index 2 below is
    // therefore the namespace.
    ASSERT_EQ (all.size(), 4);

    // Positions keep the row in x and the column in y.
    const auto caretLine = [&rig] { return rig.doc.getSelection (0).head.x; };

    // Row 2 is the first line of process(), so the next range down is the namespace at row 17 and
    // not the unlisted "if" at row 6 or 11.
    rig.doc.setSelections ({ mcl::Selection ({ 2, 4 }) }, false);
    rig.doc.notifySelectionListeners();

    EXPECT_TRUE (map.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (caretLine(), 17) << "from process() to the namespace";
    EXPECT_TRUE (all[2]->selected);

    EXPECT_TRUE (map.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (caretLine(), 19);

    // The key is reported as unhandled when there is nowhere to go, and the caret stays where it
    // is.
    EXPECT_FALSE (map.keyPressed (juce::KeyPress (juce::KeyPress::downKey))) << "the caret is in the last range";
    EXPECT_EQ (caretLine(), 19);

    // Going up from run() reaches its parent, since the previous entry in the flat list is the
    // namespace itself.
    EXPECT_TRUE (map.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (caretLine(), 17);

    EXPECT_FALSE (map.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    // A modifier makes it a different key press, so shift with an arrow is left to others.
    EXPECT_FALSE (map.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
}

} // namespace
} // namespace vezu::test
