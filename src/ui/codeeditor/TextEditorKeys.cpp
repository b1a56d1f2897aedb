// The code editor's keyboard table. Commands without a fixed key are named shortcuts that the
// top-level window above the editor maps to keys; without such a window they never match.
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"
#include "runtime/text/CodeDocumentListeners.h"
#include "ui/codeeditor/EditorCommands.h"
#include "ui/codeeditor/TextEditor.h"

namespace mcl
{

bool TextEditor::matchesMapping (const juce::KeyPress& key, const juce::Identifier& id) const
{
    return vezu::TopLevelWindowWithKeyMappings::matches (this, key, id);
}

// Finds the expression around the selection's tail and scrolls to the line that gotoFunction
// returns for it. Returns false when no such function is set.
bool TextEditor::gotoDefinition (Selection s)
{
    if (gotoFunction == nullptr)
        return false;

    auto start = s.tail == Selection::Point() ? document.getSelection (0).tail : s.tail;
    auto end = start;
    document.navigate (start, Target::identifier, Direction::previousColumn);
    // The start goes back beyond the identifier while the end stops behind it, so the text
    // includes what leads up to the identifier but not what follows.
    document.navigate (start, Target::expression, Direction::previousColumn);
    document.navigate (end, Target::identifier, Direction::nextColumn);
    const auto line = gotoFunction (document.createPosition (start), document.getSelectedText ({ start, end }));
    document.scrollToLine (line, false);
    return true;
}

// Tries the key against the cases from top to bottom, and the first match wins, so the order
// decides which meaning a key has. True means the key is consumed, and false lets it go on to the
// components around the editor.
bool TextEditor::keyPressed (const juce::KeyPress& key)
{
    // A popup still waiting from an earlier key or mouse move must not appear on top of what this
    // key does.
    autocompleteDelayTimer.stopTimer();
    tooltipManager.stopTimer();
    tooltipManager.hideTooltip();

    // Registered functions come before everything else, Escape included, and can take any key away
    // from the editor.
    for (auto& f : keyPressFunctions)
        if (f != nullptr && f (key))
            return true;

    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    const auto ctrl = mods.isCommandDown();
    const auto shift = mods.isShiftDown();
    const auto alt = mods.isAltDown();

    // Escape closes an open search box whether or not a window maps it to a shortcut.
    if (searchBox != nullptr && code == juce::KeyPress::escapeKey && !ctrl && !shift && !alt)
    {
        closeSearchBox();
        grabKeyboardFocus();
        return true;
    }

    if (matchesMapping (key, EditorCommands::showAutocomplete))
    {
        clearParameters();
        auto selections = document.getSelections();
        // Repeated presses narrow things down. With three ranges selected, the first press leaves
        // three carets, the second keeps the last caret, and the third opens the autocomplete.
        const auto anyRange =
            std::any_of (selections.begin(), selections.end(), [] (const Selection& s) { return !s.isSingular(); });

        if (anyRange)
        {
            for (auto& s : selections)
                s = Selection (s.head);

            document.setSelections (selections, true);
            wordHighlights.clearQuick();
        }
        else if (selections.size() == 1)
        {
            if (searchBox != nullptr)
                closeSearchBox();
            else
                updateAutocomplete (true);
        }
        else
        {
            document.setSelections ({ selections.getLast() }, true);
            wordHighlights.clearQuick();
        }

        return true;
    }

    if (ctrl)
    {
        if (alt && code == juce::KeyPress::downKey)
            return addCaretAtRow (true);
        if (alt && code == juce::KeyPress::upKey)
            return addCaretAtRow (false);
        if (code == juce::KeyPress::leftKey)
            return navigate (mods, Target::bracketedWord, Direction::previousColumn);
        if (code == juce::KeyPress::rightKey)
            return navigate (mods, Target::bracketedWord, Direction::nextColumn);
        // navigate returns true on each of its paths, so the second move runs after the first.
        if (code == juce::KeyPress::upKey)
            return navigate (mods, Target::spacing, Direction::previousColumn) &&
                   navigate (mods, Target::paragraph, Direction::rowUp);
        if (code == juce::KeyPress::downKey)
            return navigate (mods, Target::spacing, Direction::nextColumn) &&
                   navigate (mods, Target::paragraph, Direction::rowDown);

        // With a range selected this is skipped, and the plain Delete further down removes the
        // range.
        if (code == juce::KeyPress::deleteKey && document.getSelection (0).isSingular())
        {
            document.moveSelections (Target::bracketedWord, Direction::nextColumn, 0);
            return insert ({});
        }

        if (code == juce::KeyPress::backspaceKey)
        {
            // The head moves back by a word first, and the empty insert then deletes what lies
            // between it and the tail.
            document.moveSelections (Target::bracketedWord, Direction::previousColumn, 0);
            return insert ({});
        }

        if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) == 'E' && currentError != nullptr)
        {
            document.setSelections ({ currentError->getErrorSelection() }, true);
            return true;
        }
    }

    // Ctrl keys not dealt with above close an open autocomplete before they act.
    if (ctrl)
        closeAutocomplete (true, {}, {});

    if (code == juce::KeyPress::tabKey)
    {
        // Tab goes to the next placeholder first. If there is none to go to, the key falls through
        // and can still indent.
        if (currentParameter != nullptr)
        {
            stopTimer();
            newUndoStep();

            if (selectNextParameter())
            {
                newUndoStep();
                return true;
            }
        }

        // A plain Tab at a caret isn't handled here. It goes on to the end of the method, where
        // allowTabCharacter decides.
        if (!document.getSelection (0).isSingular() || shift)
        {
            stopTimer();
            newUndoStep();
            handleTabKey (shift);
            newUndoStep();
            return true;
        }
    }

    if (matchesMapping (key, EditorCommands::gotoDefinition))
        return gotoDefinition ({});

    if (code == juce::KeyPress::backspaceKey)
    {
        // Backspace with Shift or Alt is left to the components around the editor.
        if (shift || ctrl || alt)
            return false;

        return deleteCharacter (Direction::previousColumn);
    }

    if (code == juce::KeyPress::endKey)
        return navigate (mods, Target::rowEnd, Direction::nextColumn);
    if (code == juce::KeyPress::homeKey)
        return navigate (mods, Target::rowStart, Direction::previousColumn);
    if (code == juce::KeyPress::leftKey)
        return navigate (mods, Target::step, Direction::previousColumn);
    if (code == juce::KeyPress::rightKey)
        return navigate (mods, Target::step, Direction::nextColumn);
    if (code == juce::KeyPress::upKey)
        return alt ? addCaretAtRow (false) : navigate (mods, Target::step, Direction::rowUp);
    if (code == juce::KeyPress::downKey)
        return alt ? addCaretAtRow (true) : navigate (mods, Target::step, Direction::rowDown);

    if (code == juce::KeyPress::deleteKey)
    {
        // Delete never takes a freshly paired bracket's partner with it.
        closingBracketInserted = false;
        return deleteCharacter (Direction::nextColumn);
    }

    const auto c = key.getTextCharacter();

    // Both the text character and the key code are tested, because with Ctrl held the text
    // character need not be the sign on the key. "=" counts as well, so zooming in works without
    // Shift.
    if (ctrl && (c == '+' || c == '=' || code == '+' || code == '='))
    {
        zoom (1.1f);
        return true;
    }

    if (ctrl && (c == '-' || code == '-'))
    {
        zoom (0.9f);
        return true;
    }

    // Brought to upper case so that the tables below need one case label per letter.
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);

    if (ctrl && !alt)
    {
        switch (letter)
        {
        case 'A':
            return selectTarget (Target::document);
        case 'D':
            return selectNextOccurrence();
        case 'L':
            return selectTarget (Target::lineEnd);
        case 'Z':
            // Closes the group of edits still being collected, so that undo starts from a finished
            // step.
            stopTimer();
            newUndoStep();

            if (shift)
                codeDocument.getUndoManager().redo();
            else
                codeDocument.getUndoManager().undo();

            return true;
        default:
            break;
        }
    }

    // These shortcuts are tested after A, D, L and Z but before X, C and V. A window that maps one
    // of them to Ctrl+D has no effect here, while a mapping to Ctrl+X comes before cutting.
    if (matchesMapping (key, EditorCommands::selectToken))
        return selectToken();
    if (matchesMapping (key, EditorCommands::beautify))
        return formatSelection();
    if (matchesMapping (key, EditorCommands::commentLine))
        return toggleLineComments();

    if (ctrl && !alt)
    {
        switch (letter)
        {
        case 'X':
            return cut();
        case 'C':
            return copy();
        case 'V':
            return paste();
        default:
            break;
        }
    }

    // After the Ctrl table, so that an open autocomplete closes first.
    if (matchesMapping (key, EditorCommands::showSearch))
    {
        openSearchBox();
        return true;
    }

    // Has to come before the test that consumes Ctrl combinations, because Ctrl+Return has a
    // meaning of its own.
    if (code == juce::KeyPress::returnKey)
        return handleReturnKey (mods);

    // The editor's other commands belong to the components and the window around it (the fold
    // map, file and project searches): their keys go on to them.
    for (const auto& id : EditorCommands::getAll())
        if (matchesMapping (key, id))
            return false;

    // Any other Ctrl or Alt combination is consumed: typing its character would put the letter
    // of an unmapped shortcut (Ctrl+Q, Alt+X) into the script.
    if (ctrl || alt)
        return true;

    if (c == '"' || c == '(' || c == '{' || c == '[' || c == '<')
        return handleOpeningBracket (c);

    // Not an opening character (tested above), but a closing one: step over it.
    if (isClosingCharacter (c))
        return handleClosingBracket (c);

    // Keys without a printable character, such as function keys with a text character of 0, end
    // here and are passed on. A tab character is inserted if allowed, and otherwise left to the
    // parent, for example to move the focus.
    if (c < 32)
    {
        if (c == '\t' && allowTabCharacter)
            return insert ("\t");

        return false;
    }

    return insert (juce::String::charToString (c));
}

} // namespace mcl
