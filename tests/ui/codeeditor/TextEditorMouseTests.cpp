// The code editor's mouse: carets by clicking (Ctrl adds one), Shift extends, Alt drags a
// rectangle, double and triple clicks select words and lines, the wheel scrolls and zooms, and
// the editing and bookmark menus with what their items do.
#include "CodeEditorTestSupport.h"
#include "support/MouseEvents.h"
#include "ui/codeeditor/TextEditor.h"

namespace vezu::test
{
namespace
{

using mcl::Selection;
using mcl::TextEditor;
using P = juce::Point<int>;

// Calls the editor's mouse handlers directly, with no window or real pointer. The clipboard is
// replaced by a string member, so copying and pasting never reach the system clipboard.
struct MouseFixture
{
    explicit MouseFixture (const juce::String& text) : g (text)
    {
        editor.setSize (400, 200);
        // Both callbacks capture this, so a fixture has to stay where it was built; each test
        // creates its own as a local.
        editor.clipboard.read = [this] { return clipboardText; };
        editor.clipboard.write = [this] (const juce::String& t) { clipboardText = t; };
    }

    /** The centre of the cell left of the point, so that the nearest position is the point. */
    juce::Point<float> at (P p) const
    {
        // The point lies one pixel right of the left edge of the returned bounds, at half their
        // height. The editor's transform then carries it from document to editor coordinates, so
        // scrolling and zoom are accounted for.
        const auto box = g.doc.getCharacterBounds (p, mcl::TextDocument::afterLastCharacter);
        return juce::Point<float> (box.getX() + 1.0f, box.getCentreY()).transformedBy (editor.getTransform());
    }

    // Position and mouse-down position are the same and the mouse counts as not moved, which makes
    // this a click and not a drag.
    juce::MouseEvent press (P p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        return mouseEventWith (editor, mods, at (p), at (p), false, clicks);
    }

    // Lists the texts of the menu in order, leaving out separators and section headings. The
    // iterator stays on the top level, so a submenu would contribute its own title but not its
    // items.
    juce::StringArray menuTexts (const juce::PopupMenu& m, bool onlyEnabled = false)
    {
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            const auto& item = it.getItem();

            if (!item.isSeparator && !item.isSectionHeader && (!onlyEnabled || item.isEnabled))
                texts.add (item.text);
        }

        return texts;
    }

    GridDocument g;
    TextEditor editor{ g.doc };
    juce::String clipboardText;
};

TEST (CodeEditorMouse, ClicksPlaceCaretsCtrlAddsOneAndShiftExtends)
{
    MouseFixture f ("alpha beta\ngamma delta\nepsilon");
    f.editor.mouseDown (f.press ({ 1, 3 }));
    EXPECT_EQ (f.g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (1, 3)) }));

    f.editor.mouseDown (f.press (
        { 0, 2 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier)));
    EXPECT_EQ (f.g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (1, 3)), Selection (P (0, 2)) }));

    // A click on an existing caret changes nothing.
    f.g.code.getUndoManager().beginNewTransaction();
    // Starting a transaction resets this count to zero, so a selection change recorded by the
    // click would show as a difference.
    const auto undoDepth = f.g.code.getUndoManager().getNumActionsInCurrentTransaction();
    f.editor.mouseDown (f.press ({ 0, 2 }));
    // A plain click elsewhere would replace both carets by one; on an existing caret both remain.
    EXPECT_EQ (f.g.doc.getNumSelections(), 2);
    EXPECT_EQ (f.g.code.getUndoManager().getNumActionsInCurrentTransaction(), undoDepth);

    // Shift works on the first selection, the caret at (1, 3): its head moves to the click and its
    // tail stays. The second caret is dropped.
    f.editor.mouseDown (f.press (
        { 0, 2 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (f.g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (0, 2), P (1, 3)) }))
        << "the first selection extended to the click, the far end kept";
}

TEST (CodeEditorMouse, PlaceholdersArePaintedExplainedAndChosenByAClick)
{
    MouseFixture f ("f(one, two)\nnext line");
    // Drops the history left from loading the text, so that the undo further down can only take
    // back the click on the placeholder.
    f.g.code.clearUndoHistory();
    mcl::Autocomplete::ParameterSelection::List list;
    // The two numbers are character offsets with the end excluded: 2 to 5 is "one" and 7 to 10 is
    // "two".
    list.add (new mcl::Autocomplete::ParameterSelection (f.g.doc, 2, 5));
    list.add (new mcl::Autocomplete::ParameterSelection (f.g.doc, 7, 10));
    f.editor.setParameters (list, list[0], false);
    f.g.doc.setSelections ({ Selection (P (1, 0)) }, false); // no selection highlight over them

    // Has to come before the first use of areaOf, because painting fills the outlines which that
    // lambda reads.
    const auto image = f.editor.createComponentSnapshot (f.editor.getLocalBounds());
    const auto areaOf = [&] (int i) { return list[i]->outline.getBounds(); };
    ASSERT_FALSE (areaOf (0).isEmpty()) << "painting caches each outline";
    ASSERT_FALSE (areaOf (1).isEmpty());
    EXPECT_LT (areaOf (0).getRight(), areaOf (1).getX());

    // Both are filled below their text; only the current one has a stroked left edge.
    const auto background = juce::Colour (0xff282829);
    // The expected colour is worked out by blending the translucent fill over the background, as
    // painting does, instead of being written down as a third constant.
    const auto filled = background.overlaidWith (juce::Colour (0x1100bcff));
    // Blending may round differently in the two places, so each channel may be off by one step.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1 &&
               std::abs (a.getBlue() - b.getBlue()) <= 1;
    };
    // dx counts from the left edge of the area and dy from its bottom edge, downwards. So (4,
    // -2.5) is just inside, in the strip under the letters, and (4, 3) is just outside.
    const auto pixel = [&] (int i, float dx, float dy)
    { return image.getPixelAt ((int) (areaOf (i).getX() + dx), (int) (areaOf (i).getBottom() + dy)); };

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (near (pixel (i, 4.0f, -2.5f), filled)) << i << ": " << pixel (i, 4.0f, -2.5f).toString();
        EXPECT_FALSE (near (pixel (i, 4.0f, 3.0f), filled)) << i << " outside";
    }

    // The stroke shows in the blue channel at the very left edge; a lead of 20 over the other
    // placeholder is more than the fill alone could give, as both have the same fill.
    EXPECT_GT (pixel (0, 0.0f, -8.0f).getBlue(), pixel (1, 0.0f, -8.0f).getBlue() + 20)
        << pixel (0, 0.0f, -8.0f).toString() << " " << pixel (1, 0.0f, -8.0f).toString();

    // The tooltip over a placeholder is its text, anchored below its area.
    const auto tip = f.editor.getTooltip (areaOf (1).getCentre());
    // The id carries the index in the list, here 1 for the second placeholder.
    EXPECT_EQ (tip.id, "ps1");
    EXPECT_EQ (tip.text, "two");
    EXPECT_EQ (tip.anchor, areaOf (1).getBottomLeft());

    // A click inside a placeholder makes it current (undoable); a right click there opens no menu.
    int menus = 0;
    // Counts how often a menu is being put together, so zero shows that none was even prepared.
    f.editor.popupMenuFunctions.add ([&menus] (TextEditor&, juce::PopupMenu&, const juce::MouseEvent&) { ++menus; });
    // Queued in case a menu does open: it would be closed again and not stay up waiting for a
    // choice.
    juce::MessageManager::callAsync ([] { juce::PopupMenu::dismissAllActiveMenus(); });

    const auto click = [&] (juce::Point<float> at, juce::ModifierKeys mods)
    { f.editor.mouseDown (mouseEventWith (f.editor, mods, at, at, false, 1)); };

    click (areaOf (1).getCentre(), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (f.editor.getCurrentParameter(), list[1].get());
    EXPECT_EQ (f.g.doc.getSelections(), juce::Array<Selection> ({ Selection (0, 7, 0, 10) }));
    // The click is one undo step that covers the current placeholder as well, so undoing it makes
    // the first one current again.
    ASSERT_TRUE (f.g.code.getUndoManager().undo());
    EXPECT_EQ (f.editor.getCurrentParameter(), list[0].get());

    // The right button chooses the placeholder just as the left one does; only the menu is held
    // back.
    click (areaOf (1).getCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (f.editor.getCurrentParameter(), list[1].get());
    EXPECT_EQ (menus, 0);

    // A click elsewhere leaves the placeholders but none is current.
    click (f.at ({ 1, 2 }), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (f.editor.getCurrentParameter(), nullptr);
    EXPECT_EQ (f.editor.getParameterSelections().size(), 2);
    EXPECT_EQ (f.g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (1, 2)) }));
    EXPECT_EQ (f.editor.getTooltip (f.at ({ 1, 2 })).id, juce::String());
}

TEST (CodeEditorMouse, AltDragMakesOneSelectionPerLineAndAPlainDragMovesTheHead)
{
    MouseFixture f ("abcdef\nabcdef\nabcdef\nabcdef");
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    f.editor.mouseDrag (mouseEventWith (f.editor, alt, f.at ({ 3, 4 }), f.at ({ 1, 1 }), true));
    EXPECT_EQ (f.g.doc.getSelections(),
               juce::Array<Selection> (
                   { Selection (P (1, 4), P (1, 1)), Selection (P (2, 4), P (2, 1)), Selection (P (3, 4), P (3, 1)) }));

    // The click reduces the three selections to one caret at (0, 1), which becomes the fixed tail
    // of the drag that follows.
    f.editor.mouseDown (f.press ({ 0, 1 }));
    f.editor.mouseDrag (mouseEventAt (f.editor, f.at ({ 2, 3 }), f.at ({ 0, 1 }), true));
    EXPECT_EQ (f.g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (2, 3), P (0, 1)) }));

    // Not before the mouse moved, and never with the middle button.
    f.editor.mouseDrag (mouseEventAt (f.editor, f.at ({ 3, 3 }), f.at ({ 0, 1 }), false));
    // The last event is at (3, 3) but says the mouse has not moved, so the head stays where the
    // real drag left it.
    EXPECT_EQ (f.g.doc.getSelection (0).head, P (2, 3));
}

TEST (CodeEditorMouse, ADoubleClickSelectsTheWordAndHighlightsOnlyItsOtherWholeOccurrences)
{
    MouseFixture f ("gain gainStage\nx = gain + gain2;\ngain");
    f.editor.mouseDoubleClick (f.press ({ 0, 2 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (f.g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (0, 0), P (0, 4)) }));
    EXPECT_EQ (f.editor.wordHighlights,
               juce::Array<Selection> ({ Selection (P (1, 4), P (1, 8)), Selection (P (2, 0), P (2, 4)) }))
        << "not inside gainStage or gain2, not the clicked one";

    f.editor.mouseDoubleClick (f.press ({ 1, 2 }, juce::ModifierKeys::leftButtonModifier, 3));
    EXPECT_TRUE (f.editor.wordHighlights.isEmpty());
    EXPECT_EQ (f.g.doc.getSelection (0).oriented().head.y, 0);
    EXPECT_EQ (f.g.doc.getSelection (0).oriented().tail, P (0, 14)) << "three clicks take the whole line";
}

TEST (CodeEditorMouse, ThreeClicksTakeTheWholeLineWithItsIndentation)
{
    MouseFixture f ("{\n        gain = 1;\n}");
    // Set by hand because the handler takes the line of the current selection, as in the test
    // above.
    f.g.doc.setSelections ({ Selection (P (1, 12)) }, false);
    f.editor.mouseDoubleClick (f.press ({ 1, 12 }, juce::ModifierKeys::leftButtonModifier, 3));
    // Eight blanks and the nine characters of "gain = 1;" end at column 17, so the line break is
    // not included. oriented() puts the earlier end first, whichever way the selection was made.
    EXPECT_EQ (f.g.doc.getSelection (0).oriented(), Selection (P (1, 0), P (1, 17)));
}

TEST (CodeEditorMouse, TheWheelScrollsZoomsWithCtrlAndScrollsSidewaysWithShift)
{
    juce::StringArray lines;

    // 80 lines of 150 characters overflow the 400 by 200 editor both ways, so neither direction is
    // stopped by the end of its range.
    for (int i = 0; i < 80; ++i)
        lines.add (juce::String::repeatedString ("word ", 30));

    MouseFixture f (lines.joinIntoString ("\n"));
    const auto y = f.editor.getTransform().getTranslationY();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -0.5f;
    f.editor.mouseWheelMove (mouseEventAt (f.editor, { 100.0f, 50.0f }, { 100.0f, 50.0f }, false), wheel);
    // Half a unit of wheel movement equals 80 pixels, and a negative delta moves the text up.
    EXPECT_FLOAT_EQ (f.editor.getTransform().getTranslationY(), y - 80.0f);

    const auto x = f.editor.getTransform().getTranslationX();
    // The same vertical delta is used again; Shift alone turns it into a sideways movement.
    f.editor.mouseWheelMove (
        mouseEventWith (f.editor, juce::ModifierKeys::shiftModifier, { 100.0f, 50.0f }, { 100.0f, 50.0f }, false),
        wheel);
    EXPECT_LT (f.editor.getTransform().getTranslationX(), x) << "sideways";
    EXPECT_FLOAT_EQ (f.editor.getTransform().getTranslationY(), y - 80.0f) << "and only sideways";

    f.editor.setLineBreakEnabled (true);
    // Read again after switching, because turning on line breaks may itself move the text
    // sideways.
    const auto wrappedX = f.editor.getTransform().getTranslationX();
    f.editor.mouseWheelMove (
        mouseEventWith (f.editor, juce::ModifierKeys::shiftModifier, { 100.0f, 50.0f }, { 100.0f, 50.0f }, false),
        wheel);
    EXPECT_FLOAT_EQ (f.editor.getTransform().getTranslationX(), wrappedX) << "no sideways scroll with line breaks";

    wheel.deltaY = 0.5f;
    f.editor.mouseWheelMove (
        mouseEventWith (f.editor, juce::ModifierKeys::commandModifier, { 100.0f, 50.0f }, { 100.0f, 50.0f }, false),
        wheel);
    // The wheel adds a step of 0.1 to the scale, whereas the magnify gesture below multiplies it:
    // 1.1 times 2 gives 2.2.
    EXPECT_FLOAT_EQ (f.editor.getScaleFactor(), 1.1f);
    f.editor.mouseMagnify (mouseEventAt (f.editor, { 100.0f, 50.0f }, { 100.0f, 50.0f }, false), 2.0f);
    EXPECT_FLOAT_EQ (f.editor.getScaleFactor(), 2.2f);
}

TEST (CodeEditorMouse, TheEditingMenuEnablesWhatCanBeDoneAndItsItemsAct)
{
    MouseFixture f ("abc\n{\n  x\n}\n");
    f.editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    // Without this, loading the text could leave a step behind and Undo would be listed as
    // enabled.
    f.g.code.clearUndoHistory();

    EXPECT_EQ (f.menuTexts (f.editor.createEditingMenu()).joinIntoString ("|"),
               "Cut|Copy|Paste|Select All|Undo|Redo|Back|Forward|Fold all|Unfold all|Enable line breaks|"
               "Autoshow Autocomplete|Show sticky lines on top");
    EXPECT_EQ (f.menuTexts (f.editor.createEditingMenu(), true).joinIntoString ("|"),
               "Select All|Fold all|Unfold all|Enable line breaks|Autoshow Autocomplete|Show sticky lines on top")
        << "nothing selected, an empty clipboard and a fresh document";

    // The ids used up to 10 match the places in the list above, counted from 1: 4 is Select All, 2
    // is Copy, 9 and 10 fold and unfold.
    f.editor.performEditingMenuItem (4);
    EXPECT_EQ (f.g.doc.getSelection (0).oriented(), Selection (P (0, 0), P (4, 0)));
    f.editor.performEditingMenuItem (2);
    EXPECT_EQ (f.clipboardText, "abc\n{\n  x\n}\n");
    // Whether Paste is enabled is decided each time a menu is built, from what the clipboard
    // callback returns, so the copy above is enough to switch it on.
    EXPECT_TRUE (f.menuTexts (f.editor.createEditingMenu(), true).contains ("Paste"));

    f.editor.performEditingMenuItem (9);
    EXPECT_TRUE (f.g.doc.getFoldState().isHidden (2)) << "fold all";
    f.editor.performEditingMenuItem (10);
    EXPECT_FALSE (f.g.doc.getFoldState().isHidden (2));

    // Without a full editor around it the view options change nothing.
    f.editor.performEditingMenuItem (12);
    EXPECT_FALSE (f.editor.isLineBreakEnabled());

    // Added functions see the menu and may take a result.
    int taken = 0;
    // Returning true claims the result. The counter stands behind the comparison, so it only rises
    // for 100.
    f.editor.popupMenuResultFunctions.add ([&taken] (TextEditor&, int r) { return r == 100 && ++taken > 0; });
    f.editor.performEditingMenuItem (100);
    EXPECT_EQ (taken, 1);
}

TEST (CodeEditorMouse, TheBookmarkMenuListsBookmarksAndRangesAndAddsABookmarkLine)
{
    MouseFixture plain ("a\nb");
    EXPECT_EQ (plain.menuTexts (plain.editor.createBookmarkMenu()).joinIntoString ("|"), "Add custom bookmark");

    MouseFixture f ("//! Setup\nfunction f()\n{\n  x();\n}\n//! Tail\ny();");
    f.editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    // Bookmarks come first in document order, then the item that adds one, then the foldable
    // ranges. A range is named by the line before its brace, hence "function f()" and not "{".
    EXPECT_EQ (f.menuTexts (f.editor.createBookmarkMenu()).joinIntoString ("|"),
               "Setup|Tail|Add custom bookmark|function f()");

    f.g.doc.setSelections ({ Selection (P (3, 3)) }, false);
    // -1 is the result of "Add custom bookmark". The new line takes the place of the caret's line,
    // starting at column 0 without the indentation of "  x();".
    f.editor.performBookmarkMenuItem (-1);
    EXPECT_EQ (f.g.code.getLine (3), "//! Enter bookmark title\n");
    // Only the title is selected, not the "//!" in front, so typing replaces the placeholder text
    // and keeps the marker.
    EXPECT_EQ (f.g.doc.getSelectedText (f.g.doc.getSelection (0)), "Enter bookmark title");
}

} // namespace
} // namespace vezu::test
