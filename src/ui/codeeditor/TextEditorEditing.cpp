// The editing operations of the code editor: every text change is one transaction per selection,
// recorded by the code document's undo manager between two selection steps, so that one undo
// restores the text and the carets.
#include "ui/codeeditor/TextEditor.h"

#include "runtime/text/CodeDocumentListeners.h"

namespace mcl
{

namespace
{
using EditPoint = juce::Point<int>;

// A character without a separate opener is its own partner, which is what a quote needs.
juce::juce_wchar openingPartnerOf (juce::juce_wchar c)
{
    switch (c)
    {
    case ')':
        return '(';
    case ']':
        return '[';
    case '}':
        return '{';
    case '>':
        return '<';
    default:
        return c;
    }
}

// Tells remove whether the characters on both sides of the caret go together. A quote pairs with
// itself.
bool isBracketPair (juce::juce_wchar open, juce::juce_wchar close)
{
    return (open == '"' && close == '"') || (open == '(' && close == ')') || (open == '<' && close == '>') ||
           (open == '[' && close == ']') || (open == '{' && close == '}');
}

// Gives the indentation of a line: "\t\tx" yields two tabs, and a line of nothing but blanks
// yields all of them.
juce::String leadingBlanks (const juce::String& s)
{
    return s.initialSectionContainingOnly (" \t");
}
} // namespace

// Replaces each selection with the same text, and with empty text deletes it. The other editing
// methods select what they want changed and then call this, so the undo recording, the caret
// placement and the resetting of flags happen here.
bool TextEditor::insert (const juce::String& text)
{
    wordHighlights.clearQuick();
    // The guard holds for the whole method and gets its old value back on every way out.
    const juce::ScopedValueSetter<bool> guard (rangeUpdateGuard, true);

    // Typing outside the placeholders ends them; undo brings them back.
    if (currentParameter == nullptr && !parameterSelections.isEmpty())
        clearParameters();

    // Records the selections before the edit. The matching call after the loop records the carets
    // that result.
    document.setSelections (document.getSelections(), true);

    for (int i = 0; i < document.getNumSelections(); ++i)
    {
        Transaction t;
        // Read anew on each pass, because the passes before it have changed the text and the
        // selections.
        t.selection = document.getSelection (i);
        t.content = text;

        auto step = t.on (document,
                          [this, i] (const Transaction& result)
                          {
                              // The callback holds an index, not a selection, so that index must
                              // still exist when it runs.
                              if (i >= document.getNumSelections())
                                  return;

                              // Direction 0 brings the result's selection back as a range.
                              // Otherwise the selection collapses to a caret at its tail.
                              if (result.direction == 0)
                                  document.setSelection (i, result.selection, false);
                              else
                                  document.setSelection (i, Selection (result.selection.tail), false);

                              if (result.affectedArea.getWidth() > 0.0f && result.affectedArea.getHeight() > 0.0f)
                                  repaint();
                          });
        step->perform();
    }

    document.setSelections (document.getSelections(), true);
    document.notifySelectionListeners();

    ensureCaretIsVisible();
    wordHighlights.clearQuick();
    // Cleared on every insertion, which is why insertBracketPair sets the flag after its call to
    // insert and not before.
    closingBracketInserted = false;
    startUndoGroupTimer();

    // A deletion with no autocomplete open must not leave a delayed one waiting to appear.
    if (text.isEmpty() && currentAutocomplete == nullptr)
        autocompleteDelayTimer.stopTimer();

    return true;
}

// Deletes the selections, or one step in the given direction when they are carets. The last
// selection decides for all of them which case applies.
void TextEditor::remove (Direction direction)
{
    if (document.getNumSelections() == 0)
        return;

    const auto last = document.getSelections().getLast();
    const auto before = document.getCharacter ({ last.head.x, last.head.y - 1 });
    const auto after = document.getCharacter (last.head);

    // The editor's own description takes the pair only right after the closing bracket was
    // inserted for the caret; the token operations' summary speaks of a bracket-pair option for
    // every selection, which the editor does not have.
    if (closingBracketInserted && last.isSingular() && last.head.y > 0 && isBracketPair (before, after))
    {
        // The tail steps back and the head steps forward, so the caret in "(|)" becomes a
        // selection of both characters, which the empty insert deletes.
        document.moveSelections (Target::step, Direction::previousColumn, 1);
        document.moveSelections (Target::step, Direction::nextColumn, 0);
        insert ({});
        return;
    }

    // Mode 0 moves the head and leaves the tail, turning each caret into a range one step long.
    if (last.isSingular())
        document.moveSelections (Target::step, direction, 0);

    insert ({});
}

bool TextEditor::navigate (juce::ModifierKeys mods, Target target, Direction direction)
{
    // Once the caret has been moved, Backspace takes one character again and not the pair.
    closingBracketInserted = false;
    const auto vertical = direction == Direction::rowUp || direction == Direction::rowDown;

    if (mods.isCommandDown() && mods.isShiftDown())
    {
        // keyPressed sends Ctrl+Up and Ctrl+Down as a spacing move followed by a paragraph move.
        // With Shift held the first is swallowed here, and its true result lets the second go on
        // to move the lines.
        if (target == Target::spacing)
            return true;

        if (vertical && document.getNumSelections() == 1)
        {
            const auto original = document.getSelection (0);
            const auto s = original.oriented();
            const auto up = direction == Direction::rowUp;

            // At the first or last line there is no neighbour to swap with, and the key falls
            // through to the ordinary selection move below.
            if ((up && s.head.x > 0) || (!up && s.tail.x < document.getNumLines() - 1))
            {
                // A line move is an undo step of its own.
                stopTimer();
                newUndoStep();

                // The moved lines and their neighbour swap places in one edit over both, so the
                // last line, which has no line break, moves like any other.
                const auto first = up ? s.head.x - 1 : s.head.x;
                const auto last = up ? s.tail.x : s.tail.x + 1;
                juce::StringArray lines;

                for (int i = first; i <= last; ++i)
                    lines.add (document.getLine (i).trimCharactersAtEnd ("\r\n"));

                // Going up, the neighbour is first in the list and goes to its end: 3, 4, 5
                // becomes 4, 5, 3. Going down, it is last and goes to the front: 4, 5, 6 becomes
                // 6, 4, 5.
                if (up)
                    lines.move (0, lines.size() - 1);
                else
                    lines.move (lines.size() - 1, 0);

                // The block stops before the line break of its last line, so that break stays in
                // place and the joined text needs none at its end.
                const Selection block (EditPoint (last, document.getLine (last).trimCharactersAtEnd ("\r\n").length()),
                                       EditPoint (first, 0));
                document.setSelections ({ block }, true);
                insert (lines.joinIntoString ("\n"));

                // Starts from the selection as it was, so its columns and the side of its caret
                // are kept while both ends shift by one line.
                auto moved = original;
                moved.head.x += up ? -1 : 1;
                moved.tail.x += up ? -1 : 1;
                document.setSelections ({ moved }, true);
                newUndoStep();
                autocompleteDelayTimer.stopTimer();
                return true;
            }
        }
    }

    // With Shift just the head moves and the selection grows. Mode 2 moves both ends and keeps a
    // caret a caret.
    document.moveSelections (target, direction, mods.isShiftDown() ? 0 : 2);
    ensureCaretIsVisible();
    wordHighlights.clearQuick();
    return true;
}

bool TextEditor::expandSelections (Target target, Direction direction)
{
    document.moveSelections (target, direction, 0);
    ensureCaretIsVisible();
    wordHighlights.clearQuick();
    return true;
}

// Grows each selection to the bounds of the target around it. Putting the tail at the earlier end
// and the head at the later one lets each move outwards, and the caret ends up behind the selected
// text.
bool TextEditor::selectTarget (Target target)
{
    auto selections = document.getSelections();

    for (auto& s : selections)
    {
        s = s.oriented().swapped();
        document.navigate (s.tail, target, Direction::previousColumn);
        document.navigate (s.head, target, Direction::nextColumn);
    }

    document.setSelections (selections, true);
    wordHighlights.clearQuick();
    return true;
}

// Copies the last selection one row up or down. As the copy then becomes the last one, repeated
// calls carry on from row to row.
bool TextEditor::addCaretAtRow (bool down)
{
    auto s = document.getSelections().getLast();
    const auto d = down ? Direction::rowDown : Direction::rowUp;
    document.navigate (s.head, Target::step, d);
    document.navigate (s.tail, Target::step, d);
    document.addSelection (s);
    ensureCaretIsVisible();
    wordHighlights.clearQuick();
    return true;
}

// Adds the next match of the last selection's text as a further selection. With no text selected
// or no later match it changes nothing but still returns true, so the key is consumed.
bool TextEditor::selectNextOccurrence()
{
    const auto last = document.getSelections().getLast();
    const auto text = document.getSelectedText (last);

    if (text.isEmpty())
        return true;

    const auto o = last.oriented();
    const auto all = codeDocument.getAllContent();
    const auto start = document.createPosition (o.head).getPosition();
    // Starting one character further on keeps the search from finding the selection itself.
    // Matches may overlap: with the first "aa" of "aaa" selected, the next is found at offset 1.
    // The search doesn't wrap round to the top.
    const auto found = all.indexOf (start + 1, text);

    if (found < 0)
        return true;

    const juce::CodeDocument::Position a (codeDocument, found), b (codeDocument, found + text.length());
    Selection s (EditPoint (a.getLineNumber(), a.getIndexInLine()), EditPoint (b.getLineNumber(), b.getIndexInLine()));

    // The new selection gets its caret on the same side as the one it was made from, so later
    // moves act alike on both.
    if (!last.isOriented())
        s = s.swapped();

    document.addSelection (s);
    ensureCaretIsVisible();
    wordHighlights.clearQuick();
    return true;
}

// Widens a caret to its line together with the line break before it: with the caret on b in
// "a\nb\nc" the result is "\nb". Deleting that range closes the gap instead of leaving an empty
// line.
Selection TextEditor::wholeLineOf (const Selection& caretSelection)
{
    auto s = caretSelection;
    document.navigate (s.head, Target::lineEnd, Direction::previousColumn);
    document.navigate (s.head, Target::step, Direction::previousColumn);
    document.navigate (s.tail, Target::lineEnd, Direction::nextColumn);
    return s;
}

bool TextEditor::copy()
{
    // Emptied on a single selection too: kept, a later paste at several carets would paste the
    // texts of an older copy in place of this one.
    multiSelectionClipboard.clearQuick();

    // With several carets each text is kept separately for paste, while the system clipboard gets
    // the first selection alone.
    if (document.getNumSelections() != 1)
        for (const auto& s : document.getSelections())
            multiSelectionClipboard.add (document.getSelectedText (s));

    auto first = document.getSelection (0);

    if (first.isSingular())
        first = wholeLineOf (first);

    clipboard.write (document.getSelectedText (first));
    return true;
}

// A caret without a range cuts its whole line. The undo steps on either side keep the cut apart
// from typing before and after it.
bool TextEditor::cut()
{
    stopTimer();
    newUndoStep();

    auto first = document.getSelection (0);
    const auto wholeLine = first.isSingular();

    if (wholeLine)
    {
        first = wholeLineOf (first);
        // insert works on the document's selections, so the widened range has to be stored there
        // before the deletion.
        document.setSelection (0, first, false);
    }

    const auto text = document.getSelectedText (first);

    // Cutting nothing but white space deletes it and leaves the clipboard's earlier text in place.
    if (text.containsNonWhitespaceChars())
        clipboard.write (text);

    insert ({});

    if (wholeLine)
    {
        // The deletion leaves the caret at the end of the line above, so it goes down one row to
        // the start of the line that took the place of the cut one.
        document.moveSelections (Target::step, Direction::rowDown, 2);
        document.moveSelections (Target::lineStart, Direction::previousColumn, 2);
    }

    newUndoStep();
    return true;
}

// Gives each selection its own text when the last copy came from as many selections as there are
// now. Otherwise the system clipboard's text goes to all of them, reindented if the first is a
// caret with nothing but blanks before it.
bool TextEditor::paste()
{
    stopTimer();
    newUndoStep();

    if (multiSelectionClipboard.size() > 1 && multiSelectionClipboard.size() == document.getNumSelections())
    {
        // insert would put the same text everywhere, so this branch runs its own transactions and
        // has to record the selections before and after them itself.
        document.setSelections (document.getSelections(), true);

        for (int i = 0; i < document.getNumSelections(); ++i)
        {
            Transaction t;
            t.selection = document.getSelection (i);
            t.content = multiSelectionClipboard[i];
            t.on (document,
                  [this, i] (const Transaction& result)
                  {
                      if (result.direction == 1 && i < document.getNumSelections())
                          document.setSelection (i, Selection (result.selection.tail), false);

                      ensureCaretIsVisible();
                      wordHighlights.clearQuick();
                  })
                ->perform();
        }

        document.setSelections (document.getSelections(), true);
        document.notifySelectionListeners();
        repaint();
        newUndoStep();
        return true;
    }

    auto text = clipboard.read();
    const auto first = document.getSelection (0);

    if (first.isSingular())
    {
        const auto before = document.getLine (first.head.x).substring (0, first.head.y).trimCharactersAtEnd ("\r\n");

        // An empty string passes this test too, so a caret at column 0 also gets the reindenting.
        if (before.containsOnly (" \t"))
        {
            auto lines = juce::StringArray::fromLines (text);
            // The first line's indentation is taken off each line that starts with it, and the
            // caret's is put in its place. Pasting "\t\tif (x)\n\t\t\ty();" behind one tab gives
            // "if (x)" and "\t\ty();", so the second line stays one level deeper.
            const auto common = leadingBlanks (lines[0]);

            for (int i = 0; i < lines.size(); ++i)
            {
                if (common.isNotEmpty() && lines[i].startsWith (common))
                    lines.set (i, lines[i].substring (common.length()));

                // The first line lands behind blanks that are already there and so must bring none
                // of its own.
                if (i == 0)
                    lines.set (0, lines[0].trimCharactersAtStart (" \t"));
                else
                    lines.set (i, before + lines[i]);
            }

            text = lines.joinIntoString ("\n");
        }
    }

    insert (text);
    newUndoStep();
    autocompleteDelayTimer.stopTimer();
    return true;
}

// Comments or uncomments the lines of all selections. Returns false with nothing changed if there
// is no language manager or if the selections are mixed.
bool TextEditor::toggleLineComments()
{
    if (languageManager == nullptr)
        return false;

    int commented = 0;

    for (const auto& s : document.getSelections())
        commented += languageManager->isLineCommented (document, s) ? 1 : 0;

    // Mixed means some but not all: one commented selection out of three stops here.
    if (commented != 0 && commented != document.getNumSelections())
        return false;

    stopTimer();
    newUndoStep();

    // A maintained position registers its own address with the code document, so each is allocated
    // separately and stays put while the array grows.
    juce::OwnedArray<juce::CodeDocument::Position> heads;

    for (const auto& s : document.getSelections())
    {
        auto* p = heads.add (new juce::CodeDocument::Position (document.createPosition (s.head)));
        p->setPositionMaintained (true);
    }

    // Going to the line end first gives the move to the line start the same starting point
    // whatever the caret's column was.
    document.moveSelections (Target::lineEnd, Direction::nextColumn, 2);
    document.moveSelections (Target::lineStart, Direction::previousColumn, 2);
    // The flag is true when none of the selections was commented.
    languageManager->toggleLineComment (document, commented == 0);

    juce::Array<Selection> carets;

    for (auto* p : heads)
        carets.add (Selection (EditPoint (p->getLineNumber(), p->getIndexInLine())));

    // The heads have followed the edits. Ranges come back as carets at their heads.
    document.setSelections (carets, false);
    newUndoStep();
    return true;
}

// Sends the first selection through the external formatter and puts the result in its place. For a
// caret, the fold range around it is formatted, and outside any range nothing changes.
bool TextEditor::formatSelection()
{
    stopTimer();
    newUndoStep();

    const auto first = document.getSelection (0);
    auto widened = first;

    if (first.isSingular())
    {
        auto& folds = document.getFoldState();
        auto range = folds.getRangeContaining (first.head.x);

        if (range == nullptr)
            return true;

        auto lines = range->getLineRange();

        // From 51 lines on, the direct child range that holds the caret is used instead: in a
        // class of 120 lines with the caret in a method of 12, just the method is formatted. If no
        // child holds the caret, the whole range stays.
        if (lines.getLength() >= 51)
        {
            for (auto* child : range->children)
            {
                if (child->getLineRange().contains (first.head.x))
                {
                    lines = child->getLineRange();
                    break;
                }
            }
        }

        // Both ends lie at column 0, so the text runs up to the start of the end line and takes in
        // nothing of that line.
        widened =
            Selection (EditPoint (juce::jmax (lines.getStart(), lines.getEnd()), 0), EditPoint (lines.getStart(), 0));
        document.setSelections ({ widened }, true);
    }

    const auto formatted = LanguageManager::formatWithExternalTool (document.getSelectedText (widened));
    insert (formatted);

    // The caret returns to its old line and column, whatever text the formatter has put there.
    if (first.isSingular())
        document.setSelections ({ first }, true);

    newUndoStep();
    return true;
}

// Mode 0 takes the head to the start of the identifier, and mode 1 takes the tail to its end.
bool TextEditor::selectToken()
{
    document.moveSelections (Target::identifier, Direction::previousColumn, 0);
    document.moveSelections (Target::identifier, Direction::nextColumn, 1);
    wordHighlights.clearQuick();
    return true;
}

// Brackets ------------------------------------------------------------------------------------------

bool TextEditor::handleOpeningBracket (juce::juce_wchar c)
{
    // This character is also the less-than operator, so it goes in without a partner.
    if (c == '<')
        return insert ("<");

    juce::juce_wchar close = 0;

    switch (c)
    {
    case '"':
        close = '"';
        break;
    case '(':
        close = ')';
        break;
    case '[':
        close = ']';
        break;
    case '{':
        close = '}';
        break;
    default:
        return false;
    }

    // The caret stands behind the new closing character and steps back to sit before it. The
    // document is moved directly because navigate would clear closingBracketInserted, which
    // Backspace needs to remove the pair.
    if (insertBracketPair (c, close))
    {
        document.moveSelections (Target::step, Direction::previousColumn, 2);
        wordHighlights.clearQuick();
    }

    return true;
}

// Inserts the opening character, around the selected text if there is any, and adds the closing
// one when the brackets of the script balance. Returns true just when the closing one was added,
// so the caller knows whether to step back.
bool TextEditor::insertBracketPair (juce::juce_wchar open, juce::juce_wchar close)
{
    const auto first = document.getSelection (0);
    // Read by index from UTF-32: the String's own index walks its UTF-8 from the start, which
    // made each typed bracket cost the square of the script's length.
    const auto content = codeDocument.getAllContent();
    const auto all = content.toUTF32();
    const auto length = (int) all.length();
    const auto tailIndex = document.createPosition (first.tail).getPosition();
    const auto quote = open == '"';

    // f counts openers minus closers from the selection's tail on, and b counts closers minus
    // openers before it. They are equal when the whole script balances. With one spare ")" after
    // the caret f is -1 and b is 0, so "(" goes in alone and takes that ")" as its partner.
    int f = 0, b = 0, quotesBefore = 0;

    for (int i = tailIndex; i < length; ++i)
    {
        const auto c = all[i];
        f += (c == open) ? 1 : (!quote && c == close) ? -1 : 0;
    }

    for (int i = tailIndex - 1; i >= 0; --i)
    {
        const auto c = all[i];

        if (quote)
        {
            // Quotes look the same at both ends, so parity decides: after an even number of them a
            // new string starts and gets a pair, and after an odd number the caret is inside one.
            quotesBefore += c == '"' ? 1 : 0;
            b -= c == '"' ? 1 : 0;
        }
        else
        {
            b += (c == close) ? 1 : (c == open) ? -1 : 0;
        }
    }

    const auto balanced = b == f || (quote && quotesBefore % 2 == 0);
    juce::String s;
    s << juce::String::charToString (open);

    // A selected placeholder is typed over, not wrapped.
    const auto isCurrentPlaceholder =
        currentParameter != nullptr && currentParameter->getSelection().oriented() == first.oriented();

    if (!first.isSingular() && !isCurrentPlaceholder)
        s << document.getSelectedText (first);

    if (balanced)
    {
        s << juce::String::charToString (close);
        insert (s);
        // Set after insert, which clears it.
        closingBracketInserted = true;
        return true;
    }

    // A quote typed inside a string, right before its closing quote, is handed on as a closing
    // character. The result is false because the caret must not be moved back afterwards.
    if (quote && first.isSingular() && document.getCharacter (first.head) == '"')
    {
        handleClosingBracket (open);
        return false;
    }

    insert (s);
    return false;
}

// Steps over the character if it already stands at the caret and the line has no opener left to
// close, and otherwise inserts it. In "foo()" with the caret between the brackets the total is 0,
// so typing ")" moves past the existing one.
bool TextEditor::handleClosingBracket (juce::juce_wchar c)
{
    const auto first = document.getSelection (0);

    if (first.isSingular() && document.getCharacter (first.head) == c)
    {
        const auto& line = document.getLine (first.head.x);
        const auto open = openingPartnerOf (c);
        int total = 0;

        // The whole line is counted, on both sides of the caret.
        for (auto ch : line)
        {
            total += ch == open ? 1 : 0;
            total -= isClosingCharacter (ch) ? 1 : 0;
        }

        // More openers than closers on the line: the typed one is still missing. Stepping over at a
        // total of 1 too would skip the closer that "((x)" still needs and leave the line open.
        if (total <= 0)
        {
            document.moveSelections (Target::step, Direction::nextColumn, 2);
            wordHighlights.clearQuick();
            return true;
        }
    }

    return insert (juce::String::charToString (c));
}

// Return and Tab ----------------------------------------------------------------------------------

bool TextEditor::handleReturnKey (juce::ModifierKeys mods)
{
    // Return ends a run of placeholders, so that Tab no longer jumps between them.
    if (!parameterSelections.isEmpty() || currentParameter != nullptr)
        clearParameters();

    const auto lastSelection = [this] { return document.getSelections().getLast(); };
    auto indentationOf = [this] (Selection s)
    {
        auto start = s.head;
        document.navigate (start, Target::lineEnd, Direction::previousColumn);
        return leadingBlanks (document.getLine (start.x));
    };

    if (mods.isCommandDown())
    {
        const auto ind = indentationOf (lastSelection());
        document.moveSelections (Target::lineEnd, Direction::nextColumn, 2);
        // Opens a block below the line without splitting it: "{", a line one tab deeper and "}",
        // each with the line's own indentation.
        insert ("\n" + ind + "{\n" + ind + "\t\n" + ind + "}");
        // The caret stands behind "}". Going to the start of that line and one step further back
        // puts it at the end of the indented line above.
        document.moveSelections (Target::lineEnd, Direction::previousColumn, 2);
        document.moveSelections (Target::step, Direction::previousColumn, 2);
        return true;
    }

    // Shift+Return finishes the statement from any column: the caret goes to the line end first,
    // and the ";" is added there with the line break.
    if (mods.isShiftDown())
        document.moveSelections (Target::lineEnd, Direction::nextColumn, 2);

    const auto last = lastSelection();
    const auto ind = indentationOf (last);

    if (last.head.y > 0 && document.getCharacter ({ last.head.x, last.head.y - 1 }) == '{')
    {
        // The first insert makes the inner line, and the second pushes whatever followed the
        // caret, such as a paired "}", to a line of its own. "{|}" becomes three lines, with the
        // caret then moved back to the middle one.
        insert ("\n\t" + ind);
        insert ("\n" + ind);
        document.moveSelections (Target::lineEnd, Direction::previousColumn, 2);
        document.moveSelections (Target::step, Direction::previousColumn, 2);
        return true;
    }

    // Just the blanks before the caret are copied. With the caret after the first tab of "\t\tx"
    // the new line gets one tab, and the remaining "\tx" brings the other.
    const auto beforeCaret = document.getLine (last.head.x).substring (0, last.head.y);
    insert ((mods.isShiftDown() ? ";\n" : "\n") + leadingBlanks (beforeCaret));
    return true;
}

// Indents or outdents each line the first selection touches, by giving every such line a caret of
// its own and editing them together.
bool TextEditor::handleTabKey (bool outdent)
{
    const auto first = document.getSelection (0).oriented();
    juce::CodeDocument::Position start (document.createPosition (first.head)),
        end (document.createPosition (first.tail));
    // Both ends follow the edits, so the selection can be put back around the same text
    // afterwards.
    start.setPositionMaintained (true);
    end.setPositionMaintained (true);

    // The range excludes its end, hence the 1 added for the last line.
    const auto lines = juce::Range<int> (first.head.x, first.tail.x + 1);
    juce::Array<Selection> lineStarts;

    for (int i = lines.getStart(); i < lines.getEnd(); ++i)
        lineStarts.add (Selection (EditPoint (i, 0)));

    if (!outdent)
    {
        document.setSelections (lineStarts, false);
        insert ("\t");
    }
    else
    {
        auto caretAfterIndent = first.head;

        if (caretAfterIndent.y == 0)
            document.navigate (caretAfterIndent, Target::lineStart, Direction::nextColumn);

        const auto firstChar = document.getLine (first.head.x)[0];

        // The first line decides for the whole range: if it has no indentation, no line is
        // outdented.
        if (caretAfterIndent.y != 0 && (firstChar == ' ' || firstChar == '\t'))
        {
            juce::Array<Selection> firstCharacters;

            // Only lines that start with blank space lose a character: taking the first character
            // of every line of the range would delete the code of a line that starts with text.
            for (const auto& s : lineStarts)
            {
                const auto c = document.getLine (s.head.x)[0];

                // The caret goes behind the first blank, so that removing one step backwards takes
                // that blank.
                if (c == ' ' || c == '\t')
                    firstCharacters.add (Selection (EditPoint (s.head.x, 1)));
            }

            document.setSelections (firstCharacters, false);
            remove (Direction::previousColumn);
        }
    }

    // The selection returns with its caret at the later end, whichever side it was on before.
    document.setSelections ({ Selection (EditPoint (end.getLineNumber(), end.getIndexInLine()),
                                         EditPoint (start.getLineNumber(), start.getIndexInLine())) },
                            false);
    wordHighlights.clearQuick();
    return true;
}

} // namespace mcl
