// The code editor's mouse: carets and selections by clicking and dragging, word and line
// selection, wheel scrolling and zoom, and the editing and bookmark menus.
#include "ui/codeeditor/TextEditor.h"

#include "ui/codeeditor/FullEditor.h"
#include "ui/look/PopupLookAndFeel.h"

namespace mcl
{

namespace
{
// True when none of the three main buttons is held. The press, drag and double-click handlers test
// it first, so an extra button leaves highlights, tooltip, autocomplete and carets as they were.
bool isExtraMouseButton (const juce::MouseEvent& e)
{
    // X1 and X2 have no flag of their own: a press with none of the three main buttons.
    return !e.mods.isLeftButtonDown() && !e.mods.isRightButtonDown() && !e.mods.isMiddleButtonDown();
}

enum EditingMenuItem
{
    // Ids start at 1 because a dismissed menu returns 0. Functions in popupMenuFunctions add to
    // the same menu, so their ids share this number space.
    cutItem = 1,
    copyItem,
    pasteItem,
    selectAllItem,
    undoItem,
    redoItem,
    forwardItem,
    backItem,
    foldAllItem,
    unfoldAllItem,
    lineBreaksItem = 12,
    autocompleteItem,
    stickyLinesItem
};

// Other bookmark items use a line index plus one and a dismissed menu gives 0, so a negative id
// cannot clash with either.
constexpr int addBookmarkItem = -1;
} // namespace

// The transform maps document coordinates to the component, so the inverse is applied first. The
// result holds the line in x and the column in y, as do the points inside a Selection.
juce::Point<int> TextEditor::getPointAtPosition (juce::Point<float> position) const
{
    return document.getPointAt (position.transformedBy (transform.inverted()));
}

void TextEditor::mouseDown (const juce::MouseEvent& e)
{
    if (isExtraMouseButton (e))
        return;

    wordHighlights.clearQuick();
    tooltipManager.hideTooltip();

    // Tested after the clearing above, so a press on a blocked editor still removes word
    // highlights and the tooltip.
    if (mouseInputBlocked)
        return;

    closeAutocomplete (true, {}, {});

    // A press on a parameter makes it the current one and goes no further, so it neither places a
    // caret nor opens a menu.
    if (const auto index = getParameterIndexAt (e.position); index != -1)
    {
        setParameters (parameterSelections, parameterSelections[index], true);
        return;
    }

    currentParameter = nullptr;
    const auto p = getPointAtPosition (e.position);

    // The second and third press of a multiple click belong to mouseDoubleClick. Placing a caret
    // for them here would disturb the selection it works from.
    if (e.getNumberOfClicks() > 1)
        return;

    if (e.mods.isPopupMenu() || e.mods.isMiddleButtonDown())
    {
        // The middle button, or the popup click with shift, opens the bookmark menu; a plain popup
        // click opens the editing menu.
        const auto bookmarks = e.mods.isMiddleButtonDown() || e.mods.isShiftDown();
        auto menu = bookmarks ? createBookmarkMenu() : createEditingMenu();

        if (!bookmarks)
            for (auto& f : popupMenuFunctions)
                if (f != nullptr)
                    f (*this, menu, e);

        vezu::PopupLookAndFeel laf;
        menu.setLookAndFeel (&laf);
        // showMenu blocks while the menu is open, and the editor can be deleted in that time. The
        // pointer is then null and no member may be touched.
        const juce::Component::SafePointer<TextEditor> safe (this);
        const auto result = menu.showMenu (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());

        if (safe == nullptr)
            return;

        if (bookmarks)
            performBookmarkMenuItem (result);
        else
            performEditingMenuItem (result);

        return;
    }

    if (e.mods.isShiftDown())
    {
        const auto first = document.getSelection (0);
        const auto anchor = (first.head.x + first.tail.x) / 2 < p.x ? first.oriented().head : first.oriented().tail;
        document.setSelections ({ Selection (p, anchor) }, false);
        wordHighlights.clearQuick();
        return;
    }

    // A press on a caret that is already there changes nothing, so the other carets survive it.
    for (const auto& s : document.getSelections())
        if (s.head == p && s.tail == p)
            return;

    // With the command key the new caret joins the existing selections; otherwise the list starts
    // empty and the new caret replaces them. It is added at the end, where mouseDrag looks for the
    // selection to extend.
    auto selections = e.mods.isCommandDown() ? document.getSelections() : juce::Array<Selection>();
    selections.add (Selection (p));
    document.setSelections (selections, true);
    activate();
}

void TextEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (mouseInputBlocked || isExtraMouseButton (e) || e.mods.isMiddleButtonDown() ||
        !e.mouseWasDraggedSinceMouseDown())
        return;

    if (e.mods.isAltDown())
    {
        const auto a = getPointAtPosition (e.mouseDownPosition);
        const auto b = getPointAtPosition (e.position);
        juce::Array<Selection> rectangle;

        for (int line = juce::jmin (a.x, b.x); line <= juce::jmax (a.x, b.x); ++line)
            rectangle.add (Selection ({ line, b.y }, { line, a.y }));

        document.setSelections (rectangle, true);
        wordHighlights.clearQuick();
        return;
    }

    // The x position is held at least 5 pixels right of the gutter, so a drag that strays over the
    // line numbers still resolves to a place in the text.
    const auto head = getPointAtPosition ({ juce::jmax (e.position.x, gutter.gutterWidth() + 5.0f), e.position.y });
    const auto last = document.getSelections().getLast();
    // The tail stays where the press put it and the head follows the mouse. Only this one
    // selection remains, even if the press had added a caret to others.
    document.setSelections ({ Selection (head, last.tail) }, true);
    ensureCaretIsVisible();
    wordHighlights.clearQuick();
}

void TextEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isExtraMouseButton (e) || mouseInputBlocked)
        return;

    // JUCE calls this handler for each click from the second on, so the count separates word
    // selection from line selection; higher counts do nothing.
    if (e.getNumberOfClicks() == 2)
    {
        // Two moves in opposite directions stretch the selection over the identifier. The
        // listeners are notified after both, when the selection is complete.
        document.moveSelections (Target::identifier, Direction::previousColumn, 0);
        document.moveSelections (Target::identifier, Direction::nextColumn, 1);
        document.notifySelectionListeners();
        wordHighlights.clearQuick();

        const auto first = document.getSelection (0);
        const auto word = document.getSelectedText (first);

        if (word.isNotEmpty())
        {
            const auto isWordCharacter = [] (juce::juce_wchar c)
            { return juce::CharacterFunctions::isLetterOrDigit (c); };

            for (int line = 0; line < document.getNumLines(); ++line)
            {
                const auto& text = document.getLine (line);

                // Each search resumes one character after the last hit. For "val" in "val+value",
                // the hit at 0 is kept because '+' follows it, and the hit at 4 is dropped because
                // 'u' does.
                for (int i = text.indexOf (word); i >= 0; i = text.indexOf (i + 1, word))
                {
                    // A hit at column 0 has no character before it, so a space stands in. At the
                    // end of the line the index reaches the string's terminating null, which is no
                    // letter or digit either.
                    const auto before = i > 0 ? text[i - 1] : (juce::juce_wchar) ' ';
                    const auto after = text[i + word.length()];

                    if (!isWordCharacter (before) && !isWordCharacter (after))
                        wordHighlights.add (Selection ({ line, i }, { line, i + word.length() }));
                }
            }

            const auto o = first.oriented();
            // The word under the click is already shown by the selection. Both sides are oriented
            // first, so the comparison ignores which end is the head.
            wordHighlights.removeIf ([o] (const Selection& s) { return s.oriented() == o; });
        }

        repaint();
    }
    else if (e.getNumberOfClicks() == 3)
    {
        document.moveSelections (Target::lineEnd, Direction::previousColumn, 0);
        document.moveSelections (Target::lineEnd, Direction::nextColumn, 1);
        document.notifySelectionListeners();
        wordHighlights.clearQuick();
    }
}

void TextEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCommandDown())
    {
        // The wheel delta becomes a factor around 1: a delta of 0.5 gives 1.1 and one of -0.5
        // gives 0.9.
        zoom (wheel.deltaY / 5.0f + 1.0f);
        return;
    }

    const auto shift = e.mods.isShiftDown();

    // Sideways scrolling applies only while line breaks are off. Shift turns the vertical wheel
    // into a horizontal one, and the vertical movement passed on below is then 0.
    if (!lineBreakEnabled && (shift || wheel.deltaX != 0.0f))
    {
        const auto v = shift ? wheel.deltaY : wheel.deltaX;

        // xScroll is zero or negative. The first move to the right skips the width of the gutter:
        // from 0 with a gutter of 50, a delta of -0.1 goes to -50 and then to -66.
        if (v < 0.0f)
            xScroll = juce::jmin (xScroll, -gutter.gutterWidth());

        xScroll += v * 160.0f;
        xScroll = juce::jmax (xScroll, -(scale * document.getContentBounds().getWidth()));
        xScroll = juce::jmin (xScroll, 0.0f);
    }

    translateView (0.0f, shift ? 0.0f : wheel.deltaY * 160.0f);
}

void TextEditor::mouseMagnify (const juce::MouseEvent&, float factor)
{
    zoom (factor);
}

void TextEditor::mouseMove (const juce::MouseEvent&)
{
    tooltipManager.mouseMoved();
}

void TextEditor::mouseExit (const juce::MouseEvent&)
{
    tooltipManager.stopTimer();
}

// Menus -----------------------------------------------------------------------------------------

juce::PopupMenu TextEditor::createEditingMenu()
{
    juce::PopupMenu m;
    const auto hasRange = !document.getSelection (0).isSingular();
    m.addItem (cutItem, "Cut", hasRange);
    m.addItem (copyItem, "Copy", hasRange);
    m.addItem (pasteItem, "Paste", clipboard.read().isNotEmpty());
    m.addItem (selectAllItem, "Select All");
    m.addSeparator();
    // Two undo managers are in play: the code document's serves Undo and Redo, while the layout
    // document's serves Back and Forward.
    m.addItem (undoItem, "Undo", codeDocument.getUndoManager().canUndo());
    m.addItem (redoItem, "Redo", codeDocument.getUndoManager().canRedo());
    m.addSeparator();
    m.addSectionHeader ("View options");
    m.addItem (backItem, "Back", document.getUndoManager().canUndo());
    m.addItem (forwardItem, "Forward", document.getUndoManager().canRedo());
    m.addItem (foldAllItem, "Fold all");
    m.addItem (unfoldAllItem, "Unfold all");
    m.addItem (lineBreaksItem, "Enable line breaks", true, lineBreakEnabled);
    m.addItem (autocompleteItem, "Autoshow Autocomplete", true, autoShowAutocomplete);
    m.addItem (stickyLinesItem, "Show sticky lines on top", true, showStickyLines);
    m.addSeparator();
    return m;
}

void TextEditor::performEditingMenuItem (int result)
{
    // Registered handlers see the result before the built-in items do, including 0 for a dismissed
    // menu. The first to return true ends the handling.
    for (auto& f : popupMenuResultFunctions)
    {
        if (f != nullptr && f (*this, result))
        {
            repaint();
            return;
        }
    }

    auto& folds = document.getFoldState();

    switch (result)
    {
    case cutItem:
        cut();
        break;
    case copyItem:
        copy();
        break;
    case pasteItem:
        paste();
        break;
    case selectAllItem:
        selectTarget (Target::document);
        break;
    case undoItem:
        codeDocument.getUndoManager().undo();
        break;
    case redoItem:
        codeDocument.getUndoManager().redo();
        break;
    case forwardItem:
        document.getUndoManager().redo();
        break;
    case backItem:
        document.getUndoManager().undo();
        break;
    case foldAllItem:
    case unfoldAllItem:
        // All ranges are set before the hidden lines are recomputed and the listeners told, so
        // that work is done once rather than per range.
        for (auto* r : folds.allRanges)
            r->setFolded (result == foldAllItem);

        folds.updateHiddenLines (nullptr);
        folds.notifyFoldListeners (nullptr);
        break;
    case lineBreaksItem:
        // Only the stored setting is toggled here; the member that the tick mark reads is not
        // assigned in this method.
        FullEditor::storeSetting (this, "LineBreaks", !lineBreakEnabled);
        break;
    case autocompleteItem:
        FullEditor::storeSetting (this, "AutoAutocomplete", !autoShowAutocomplete);
        break;
    case stickyLinesItem:
        FullEditor::storeSetting (this, "ShowStickyLines", !showStickyLines);
        break;
    default:
        break;
    }

    repaint();
}

juce::PopupMenu TextEditor::createBookmarkMenu()
{
    juce::PopupMenu m;
    const auto bookmarks = document.getBookmarks();

    if (!bookmarks.isEmpty())
    {
        m.addSectionHeader ("Custom Bookmarks");

        for (const auto& b : bookmarks)
            m.addItem (b.line + 1, b.title);
    }

    m.addSeparator();
    m.addItem (addBookmarkItem, "Add custom bookmark");

    const auto& roots = document.getFoldState().rootRanges;

    if (!roots.isEmpty())
    {
        m.addSeparator();
        m.addSectionHeader ("Automatic bookmarks");

        auto label = [this] (const FoldableLineRange& r)
        {
            auto text = r.getTitle();

            if (languageManager != nullptr)
                languageManager->processFoldLabel (text);

            return text;
        };

        // Two levels are listed: the root ranges and their direct children, which are indented by
        // three spaces.
        for (auto* r : roots)
        {
            m.addItem (r->start.getLineNumber() + 1, label (*r));

            for (auto* c : r->children)
                m.addItem (c->start.getLineNumber() + 1, "   " + label (*c));
        }
    }

    return m;
}

void TextEditor::performBookmarkMenuItem (int result)
{
    if (result == addBookmarkItem)
    {
        document.moveSelections (Target::lineStart, Direction::previousColumn, 2);
        insert ("//! Enter bookmark title\n");

        // The title of the line just inserted: it ends one character before the caret.
        auto head = document.getSelection (0).head;
        const auto back = [this] (juce::Point<int> p, int n)
        {
            for (int i = 0; i < n; ++i)
                document.moveHorizontally (p, false);

            return p;
        };

        // Stepping back 1 passes the newline, and stepping back 21 also passes the 20 characters
        // of "Enter bookmark title". The title is left selected for typing over and "//! " stays.
        // These counts must change with the inserted text.
        document.setSelections ({ Selection (back (head, 1), back (head, 21)) }, true);
        return;
    }

    if (result > 0)
    {
        // Puts the chosen line at the top of the view without moving the caret. Id 11 means line
        // index 10; if its top is at 180 and the scale is 1.5, translationY becomes -270.
        translationY = -document.getLineY (result - 1, TextDocument::top) * scale;
        translateView (0.0f, 0.0f);
    }
}

} // namespace mcl
