/*
 * Turns key presses, mouse moves, menu choices and drops into edits of the code document, and
 * paints its own marks over JUCE's text. A key passes through bracket pairing, the completion
 * popup, the holder and the editor's own bindings before JUCE sees it, so those steps work on the
 * text as it was before the key. Typed text goes through insertTextAtCaret, which repeats it in
 * the other ranges of the multi-selection. Those ranges are plain character offsets of equal
 * length in ascending order, and the mirroring arithmetic depends on that order.
 */
#include "tools/devtools/JavascriptCodeEditor.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "runtime/gui/OpenGLWindow.h"
#include "runtime/text/RegexHelpers.h"
#include "tools/devtools/AutoCompletePopup.h"

#include <optional>
#include <utility>

namespace vezu
{

namespace
{

// Dots, square brackets and quotes count as part of a token, so "list[0].name" is one token, while
// a round bracket or a space ends it.
bool jsEditorIsTokenCharacter (juce::juce_wchar c) noexcept
{
    return std::iswalnum (static_cast<wint_t> (c)) != 0 || c == '"' || c == '.' || c == '[' || c == ']' || c == '_';
}

bool jsEditorIsNewLineCharacter (const juce::CodeDocument& doc, juce::juce_wchar c)
{
    // A position at the document's end reads as character 0, which must not pass for a line break.
    return c != 0 && doc.getNewLineCharacters().containsChar (c);
}

/** The multi-selection's first range as lo and one past its end, when the caret is in it: the
    edit there is the one the other ranges mirror. */
std::optional<std::pair<int, int>> jsEditorMirroredRange (const juce::Array<juce::Range<int>>& selection, int caret)
{
    if (selection.isEmpty())
        return {};

    const auto first = selection.getFirst();
    // One past the end is included so that a caret standing right behind the range still counts as
    // inside. For a range of 10 to 13, carets 10 to 13 are accepted and 14 is not.
    const auto hi = first.getEnd() + 1;
    const auto lo = juce::jmin (first.getStart(), hi);

    if (caret < lo || caret >= hi)
        return {};

    return std::make_pair (lo, hi);
}

} // namespace

JavascriptCodeEditor::JavascriptCodeEditor (juce::CodeDocument& document, juce::CodeTokeniser* tokeniser,
                                            ApiProviderBase::Holder* holder, const juce::Identifier& id,
                                            int firstBookmarkId)
    : juce::CodeEditorComponent (document, tokeniser), ApiProviderBase::ApiComponentBase (holder), snippetId (id),
      bookmarkIdOffset (firstBookmarkId)
{
    // An editor without a holder is allowed: it registers nowhere, and the methods that use the
    // holder test it for null first.
    if (holder != nullptr)
    {
        holder->addRepaintTarget (this);

        if (auto* b = holder->getCodeFontSizeBroadcaster())
        {
            // Held weakly, so the destructor can unregister from the broadcaster if it still
            // exists and skip it if it has gone.
            fontSizeBroadcaster = b;
            b->addChangeListener (this);
        }
    }
}

JavascriptCodeEditor::~JavascriptCodeEditor()
{
    // The popup was built with a reference to this editor, so it goes first, while the editor is
    // still whole.
    currentPopup = nullptr;

    if (auto* b = fontSizeBroadcaster.get())
        b->removeChangeListener (this);

    if (auto* h = getHolder())
        h->removeRepaintTarget (this);

    // The pointer turns null when the window is deleted elsewhere, which prevents a second delete
    // here.
    if (auto* w = auxiliaryWindow.getComponent())
        delete w;

    stopTimer();
    hoverTimer.stopTimer();
}

// Tokens -------------------------------------------------------------------------------------

juce::Range<int> JavascriptCodeEditor::findTokenBounds (const juce::CodeDocument::Position& pos) const
{
    // The end is found first and the start is then sought backwards from it. With the caret right
    // behind "foo" in "foo(", the forward walk does not move and the backward walk still collects
    // "foo", which is what completion needs while typing. With no token character on either side
    // the range is empty.
    auto end = pos;

    while (end.getPosition() < getDocument().getNumCharacters() && jsEditorIsTokenCharacter (end.getCharacter()))
        end.moveBy (1);

    auto start = end;

    // The walk back stops at the start of the line, so a token never reaches into the line above.
    while (start.getIndexInLine() > 0 && jsEditorIsTokenCharacter (start.movedBy (-1).getCharacter()))
        start.moveBy (-1);

    return { start.getPosition(), end.getPosition() };
}

juce::Range<int> JavascriptCodeEditor::getTokenRangeAtCaret() const
{
    const auto r = findTokenBounds (getCaretPos());
    return { r.getStart(), juce::jmax (r.getStart(), r.getEnd()) };
}

juce::String JavascriptCodeEditor::getTokenAt (const juce::CodeDocument::Position& pos) const
{
    const auto r = findTokenBounds (pos);
    return getDocument().getTextBetween ({ getDocument(), r.getStart() }, { getDocument(), r.getEnd() });
}

// Looks upwards for the nearest line that begins with "namespace" in its first column, then counts
// braces from there to the position to learn whether that block is still open.
juce::String JavascriptCodeEditor::getNamespaceAt (const juce::CodeDocument::Position& pos) const
{
    auto& doc = getDocument();
    auto walk = pos;
    juce::String name;

    for (int line = pos.getLineNumber(); line >= 1; --line)
    {
        const auto text = doc.getLine (line);
        walk = juce::CodeDocument::Position (doc, line, juce::jmin (pos.getIndexInLine(), text.length()));

        if (text.startsWith ("namespace"))
        {
            const auto m = RegexHelpers::getMatches ("namespace\\s+(\\S*)", text);

            if (m.size() > 1)
            {
                name = m[1];
                break;
            }
        }
    }

    if (name.isEmpty())
        return {};

    int count = 0;

    // For "namespace Foo", a line with "{" and then the position, the count is 1 and the result is
    // Foo. An inner block takes it to 2 and back to 1. Once it falls to 0 the namespace has closed
    // before the position, so the position is outside it.
    for (auto p = walk; p.getPosition() < pos.getPosition(); p.moveBy (1))
    {
        const auto c = p.getCharacter();

        if (c == '{')
            ++count;
        else if (c == '}' && --count == 0)
            return {};
    }

    // A count below 1 means that no brace of the namespace was opened before the position.
    return count < 1 ? juce::String() : name;
}

juce::String JavascriptCodeEditor::getClassForVariable (const juce::String& token) const
{
    if (!token.containsChar ('.'))
        return {};

    // "synth.gain.set" looks up "synth.gain", so a stored name may itself contain dots. The first
    // matching pair wins when a name was added twice.
    const auto variable = token.upToLastOccurrenceOf (".", false, false);

    for (const auto& [name, className] : variableClasses)
        if (name == variable)
            return className;

    return {};
}

// Helpers ------------------------------------------------------------------------------------

juce::Range<int> JavascriptCodeEditor::findJsonRegion (const juce::CodeDocument& doc, const juce::Identifier& id)
{
    // The result covers both marker comments as well as the text between them, so whatever
    // replaces the region has to bring its own markers if it is to be found again.
    const auto text = doc.getAllContent();
    const auto startMarker = "// [JSON " + id.toString() + "]";
    const auto endMarker = "// [/JSON " + id.toString() + "]";
    const auto start = text.indexOf (startMarker);
    const auto end = text.indexOf (endMarker);

    if (start < 0 || end < 0)
        return {};

    // An end marker that stands before the start marker gives an empty range, which
    // selectJsonRegion treats like a missing region.
    return { start, juce::jmax (start, end + endMarker.length()) };
}

// Opening minus closing braces, leaving out quoted text and whatever follows "//". The text 'if
// (a) { print ("}"); // {' gives 1. A negative result means that the text closes more blocks than
// it opens.
int JavascriptCodeEditor::countBraces (const juce::String& text)
{
    int count = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '"' || c == '\'')
        {
            // Jumps to the matching quote, so braces and slashes within a string are not counted.
            ++p;

            while (!p.isEmpty() && *p != c)
                ++p;

            // An unclosed quote ends the scan here, because the loop's own step would otherwise
            // move past the string's terminator.
            if (p.isEmpty())
                break;
        }
        else if (c == '/' && *(p + 1) == '/')
            break;
        else if (c == '{')
            ++count;
        else if (c == '}')
            --count;
    }

    return count;
}

juce::String JavascriptCodeEditor::getLeadingWhitespace (const juce::String& line)
{
    // The line break has to go first: its characters lie in the 9 to 13 range tested below, and a
    // blank line would report its own break as indentation.
    const auto s = line.removeCharacters ("\r\n");
    auto p = s.getCharPointer();
    const auto start = p;

    while (*p == ' ' || (*p >= 9 && *p <= 13))
        ++p;

    return juce::String (start, p);
}

bool JavascriptCodeEditor::findBlockIndentation (const juce::CodeDocument& doc,
                                                 const juce::CodeDocument::Position& start,
                                                 const juce::String& indentUnit, juce::String& blockIndent,
                                                 juce::String& lineIndent)
{
    // The line of the start position is not examined itself; the walk begins one line above it.
    int line = start.getLineNumber();
    int braces = 0;
    bool textSeen = false;

    while (line > 0)
    {
        --line;
        const auto text = doc.getLine (line);
        const auto leading = getLeadingWhitespace (text);
        // The sum runs from the bottom up, so a closed block cancels out: its "}" brings -1 and
        // its "{" takes that back to 0. The first line to push the sum above 0 therefore opens the
        // block around the position.
        braces += countBraces (text.substring (leading.length()));

        if (braces > 0)
        {
            blockIndent = leading;

            // With no text between the opener and the position there is no line to align with, so
            // one unit is added to the opener's indentation. Otherwise lineIndent already holds
            // the indentation of the nearest line with text.
            if (!textSeen)
                lineIndent = blockIndent + indentUnit;

            return true;
        }

        if (!textSeen && text.trim().isNotEmpty())
        {
            textSeen = true;
            lineIndent = leading;
        }
    }

    // At the top level blockIndent is left as it came in, but lineIndent may have been set from
    // the nearest line with text. Callers that ignore the result rely on this to keep the current
    // indentation.
    return false;
}

juce::Range<int> JavascriptCodeEditor::getPlaceholderRange (const juce::CodeDocument::Position& pos)
{
    // Looks at the character just before the position. After "foo(a, b)" at offset 0 the position
    // is 9 and the closing bracket is at 8, so the walk stops at 3 and returns 4 to 8, the text
    // "a, b".
    auto p = pos.movedBy (-1);
    const auto c = p.getCharacter();

    if (c == ')')
    {
        const auto close = p.getPosition();
        p.moveBy (-1);

        // An empty argument list has nothing to select, so the caret stays behind it.
        if (p.getCharacter() == '(')
            return {};

        while (p.getCharacter() != '(' && p.getIndexInLine() > 0)
            p.moveBy (-1);

        return { juce::jmin (p.getPosition() + 1, close), close };
    }

    if (c == '\n')
    {
        // Text that ends in a line break puts the caret behind its last tab, which is the indented
        // line inside an inserted body.
        while (p.getCharacter() != '\t' && p.getPosition() > 0)
            p.moveBy (-1);

        // This range is empty but does not start at 0; closeAutoCompletePopup tells a caret
        // position from "nothing found" by that start.
        return juce::Range<int>::emptyRange (p.getPosition() + 1);
    }

    return {};
}

juce::String JavascriptCodeEditor::getIndentUnit() const
{
    return areSpacesInsertedForTabs() ? juce::String::repeatedString (" ", getTabSize()) : juce::String ("\t");
}

bool JavascriptCodeEditor::selectJsonRegion (const juce::Identifier& id)
{
    const auto r = findJsonRegion (getDocument(), id);

    // A missing region leaves the current selection as it was, and itemDragEnter uses the result
    // to choose how the drop will work.
    if (r.isEmpty())
        return false;

    setHighlightedRegion (r);
    return true;
}

// Completion ---------------------------------------------------------------------------------

void JavascriptCodeEditor::showAutoCompletePopup()
{
    const auto range = getTokenRangeAtCaret();
    const auto token = getTextInRange (range);

    // The old popup is destroyed before the new one is built, so two never exist side by side.
    currentPopup = nullptr;
    currentPopup = std::make_unique<AutoCompletePopup> ((int) getFont().getHeight(), *this, getHolder(), token);

    if (currentPopup->getNumRows() == 0)
    {
        currentPopup = nullptr;
        return;
    }

    // The popup becomes a child of the top-level window and not of the editor, so the editor's
    // bounds do not clip it.
    auto* host = dynamic_cast<juce::Component*> (TopLevelWindowWithOptionalOpenGL::findParent (this));

    if (host == nullptr)
        return;

    host->addAndMakeVisible (*currentPopup);

    const auto caret = getCaretPos();
    // The caret goes to the token's start just long enough to measure it there, so the popup lines
    // up with the beginning of the word and not with its last typed letter.
    moveCaretTo ({ getDocument(), range.getStart() }, false);
    const auto area = host->getLocalArea (this, getCharacterBounds (getCaretPos()));
    moveCaretTo (caret, false);

    auto top = area.getBottom();

    // Goes above the line when there is no room below. In a window 600 high with a popup of 200, a
    // line at 450 exceeds the limit of 400, so the popup's top becomes 250.
    if (host->getHeight() - currentPopup->getHeight() < area.getY())
        top = juce::jmax (0, area.getY() - currentPopup->getHeight());

    currentPopup->setTopLeftPosition (area.getX(), top);
}

void JavascriptCodeEditor::closeAutoCompletePopup (const juce::String& codeToInsert)
{
    // The popup may be the caller: it touches nothing of itself after asking to close.
    if (currentPopup != nullptr)
    {
        // The fade runs on a proxy image of the popup, which lets the popup itself be destroyed
        // straight away below.
        if (currentPopup->isShowing())
            juce::Desktop::getInstance().getAnimator().animateComponent (currentPopup.get(), currentPopup->getBounds(),
                                                                         0.0f, 200, true, 1.0, 1.0);

        currentPopup->setVisible (false);
        currentPopup = nullptr;
    }

    if (codeToInsert.isNotEmpty())
    {
        auto code = codeToInsert;
        const auto range = getTokenRangeAtCaret();
        const auto ns = getNamespaceAt (getCaretPos());

        // Inside namespace Foo the completion "Foo.play(x)" is inserted as "play(x)".
        if (ns.isNotEmpty() && code.startsWith (ns))
            code = code.replace (ns + ".", "");

        auto& doc = getDocument();
        // Inserting behind the token before deleting it keeps both offsets valid. With a token at
        // 10 to 13, the new text goes in at 13 and 10 to 13 is then removed.
        doc.insertText (range.getEnd(), code);
        doc.deleteSection (range.getStart(), range.getEnd());
    }

    const auto placeholder = getPlaceholderRange (getCaretPos());

    if (!placeholder.isEmpty())
        setHighlightedRegion (placeholder);
    else if (placeholder.getStart() != 0)
        moveCaretTo ({ getDocument(), placeholder.getStart() }, false);
}

MarkdownLink JavascriptCodeEditor::getLink() const
{
    return currentPopup != nullptr ? currentPopup->getLink() : MarkdownLink();
}

// Insertion and the multi-selection ----------------------------------------------------------

void JavascriptCodeEditor::insertTextAtCaret (const juce::String& text)
{
    auto& doc = getDocument();

    // A brace typed on a blank line is aligned with its surroundings. The recursive calls below
    // pass indentation and never a lone brace, so they do not enter this branch again.
    if (getHighlightedRegion().isEmpty() && (text == "{" || text == "}") && getCaretPos().getLineNumber() > 0 &&
        doc.getLine (getCaretPos().getLineNumber()).trim().isEmpty())
    {
        // Selects the white space before the caret so that the next insertion replaces it. When no
        // enclosing block is found, that is the brace itself, which then lands in the first
        // column.
        moveCaretToStartOfLine (true);
        juce::String blockIndent, lineIndent;

        if (findBlockIndentation (getDocument(), getCaretPos(), getIndentUnit(), blockIndent, lineIndent))
        {
            insertTextAtCaret (blockIndent);

            // An opening brace starts a nested block and goes one tab deeper than the enclosing
            // one; a closing brace lines up with the line that opened the block.
            if (text == "{")
                insertTextAtCaret ("\t");
        }
    }

    // Mirroring must come first, since it works from the caret and the offsets as they are before
    // the first range receives the text.
    mirrorInsertion (text);
    juce::CodeEditorComponent::insertTextAtCaret (text);
}

// Every other range takes the same text at the same offset; the ranges after the first move by
// what was inserted before them, so the text's own length counts, not one per keystroke.
void JavascriptCodeEditor::mirrorInsertion (const juce::String& text)
{
    if (text.isEmpty())
        return;

    const auto p = getCaretPos().getPosition();
    const auto range = jsEditorMirroredRange (multiSelection, p);

    if (!range)
        return;

    const auto [lo, hi] = *range;
    const auto n = text.length();

    for (int i = 0; i < multiSelection.size(); ++i)
    {
        auto& r = multiSelection.getReference (i);
        // Ranges are stored as they will stand once every insertion is done. With ranges 0 to 3
        // and 10 to 13 and "ab" typed at 0, the first becomes 0 to 5 and the second 12 to 17.
        const auto newStart = r.getStart() + i * n;
        r = { newStart, newStart + juce::jmax (0, hi - lo - 1 + n) };

        // The first range has not received its text yet, hence the subtraction of n: in the same
        // example the copy goes in at 12 - 2 + 0 = 10.
        if (i >= 1)
            getDocument().insertText (newStart - n + (p - lo), text);
    }

    repaint();
}

// Removes the matching character from the other ranges and leaves the first range's own to JUCE,
// so it has to run before the key is passed on.
void JavascriptCodeEditor::mirrorBackspace()
{
    const auto p = getCaretPos().getPosition();
    const auto range = jsEditorMirroredRange (multiSelection, p);

    if (!range)
        return;

    const auto [lo, hi] = *range;

    for (int k = 0; k < multiSelection.size(); ++k)
    {
        auto& r = multiSelection.getReference (k);
        // Each range moves left by the characters removed ahead of it. With ranges 0 to 3 and 10
        // to 13 and the caret at 3, the second range starts at 9 and the character at 9 + 3 = 12
        // goes, which is its last one. Both ranges end up 2 long.
        const auto newStart = r.getStart() - k;
        r = { newStart, newStart + juce::jmax (0, hi - lo - 2) };

        if (k >= 1)
        {
            const auto at = newStart + (p - lo);

            if (at >= 0)
                getDocument().deleteSection (at, at + 1);
        }
    }

    repaint();
}

void JavascriptCodeEditor::addNextOccurrenceToMultiSelection()
{
    // A range can shrink to nothing through backspacing, and an empty one offers no text to search
    // for.
    multiSelection.removeIf ([] (const juce::Range<int>& r) { return r.isEmpty(); });

    const auto selection = getHighlightedRegion();

    // The first call turns the selection into the first range. The caret moves to its start, which
    // drops the highlight and puts the caret where mirroring accepts it.
    if (!selection.isEmpty() && multiSelection.isEmpty())
    {
        multiSelection.add (selection);
        moveCaretTo ({ getDocument(), selection.getStart() }, false);
    }
    else
    {
        const auto last = multiSelection.isEmpty() ? juce::Range<int>() : multiSelection.getLast();
        const auto text = getDocument().getAllContent();
        // The search text is read from the last range as it is now, so adding occurrences still
        // works after the ranges were edited. The search runs towards the end of the document and
        // does not wrap.
        const auto searched = text.substring (last.getStart(), last.getEnd());
        const auto f = searched.isEmpty() ? 0 : text.substring (last.getEnd()).indexOf (searched);

        if (f >= 0)
        {
            const auto length = multiSelection.isEmpty() ? 0 : juce::jmax (0, multiSelection.getFirst().getLength());
            // The match is counted from the end of the last range: with that end at 13 and a match
            // 17 characters on, the new range starts at 30.
            const auto start = last.getEnd() + f;
            multiSelection.addIfNotAlreadyThere ({ start, start + length });
        }
    }

    repaint();
}

// Keys ---------------------------------------------------------------------------------------

void JavascriptCodeEditor::handleDoubleCharacter (const juce::KeyPress& key, juce::juce_wchar open,
                                                  juce::juce_wchar close)
{
    // Runs before JUCE handles the key, so the typed character is not in the document yet. The
    // closing one is placed behind the caret, and the opening one then lands between the two.
    auto& doc = getDocument();
    const auto typed = key.getTextCharacter();

    if (typed == open)
    {
        if (jsEditorIsNewLineCharacter (doc, getCaretPos().getCharacter()))
        {
            insertTextAtCaret (juce::String::charToString (close));
            moveCaretLeft (false, false);
        }

        // Held in a local: a pointer into the temporary would dangle once the init statement ends.
        const auto content = doc.getAllContent();
        // Counted after the insertion above, so a document that held 4 such characters now holds 5
        // and gets no second closing one. An even count elsewhere in a line means the pairs are
        // complete and the new one needs its partner.
        int count = 0;

        for (auto p = content.getCharPointer(); !p.isEmpty(); ++p)
            if (*p == open || *p == close)
                ++count;

        if (count % 2 == 0)
        {
            insertTextAtCaret (juce::String::charToString (close));
            moveCaretLeft (false, false);
        }
    }
    else if (typed == close && getCaretPos().getCharacter() == close)
    {
        // Deletes the closing character already there; JUCE then types the same one, and the caret
        // appears to step over it. Quotes do not get here, because their opening and closing
        // characters are equal and the first branch takes them.
        const auto at = getCaretPos().getPosition();
        doc.deleteSection (at, at + 1);
    }

    if (key.getKeyCode() == juce::KeyPress::backspaceKey && getHighlightedRegion().isEmpty() &&
        getCaretPos().getPosition() > 0 && getCaretPos().movedBy (-1).getCharacter() == open &&
        getCaretPos().getCharacter() == close)
    {
        // Backspace between an empty pair removes the closing half here, and the key itself then
        // removes the opening half.
        const auto at = getCaretPos().getPosition();
        doc.deleteSection (at, at + 1);
    }
}

bool JavascriptCodeEditor::keyPressed (const juce::KeyPress& key)
{
    handleDoubleCharacter (key, '(', ')');
    handleDoubleCharacter (key, '[', ']');
    handleDoubleCharacter (key, '"', '"');

    // An open popup gets the key before the holder and the bindings, so that it can claim keys
    // they would otherwise use.
    if (currentPopup != nullptr && currentPopup->handleEditorKey (key))
        return true;

    if (auto* h = getHolder())
        if (h->handleEditorKeyPress (key, this))
            return true;

    if (handleBinding (key))
        return true;

    const auto mods = key.getModifiers();

    if (!(key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isAnyModifierKeyDown()))
        startTimer (800);

    if (key.getKeyCode() == juce::KeyPress::backspaceKey && !mods.isAnyModifierKeyDown())
        mirrorBackspace();

    // With a selection these keys fall through to JUCE's own cut and copy; the whole-line versions
    // apply when nothing is highlighted.
    const auto noSelection = getHighlightedRegion().isEmpty();

    if (mods.isCommandDown() && noSelection && (key.getKeyCode() == 'X' || key.getKeyCode() == 'x'))
    {
        cutOrCopyWholeLine (true);
        return true;
    }

    if (mods.isCommandDown() && noSelection && (key.getKeyCode() == 'C' || key.getKeyCode() == 'c'))
    {
        cutOrCopyWholeLine (false);
        return true;
    }

    return juce::CodeEditorComponent::keyPressed (key);
}

// Returning true ends the handling of the key; false lets keyPressed carry on with it, even where
// a branch has already changed the text.
bool JavascriptCodeEditor::handleBinding (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    const auto selection = !getHighlightedRegion().isEmpty();

    if (code == juce::KeyPress::tabKey && mods.isShiftDown() && selection)
    {
        unindentSelection();
        return true;
    }

    if (code == juce::KeyPress::tabKey && !mods.isAnyModifierKeyDown() && selection)
    {
        indentSelection();
        return true;
    }

    if (code == '7' && mods.isShiftDown() && selection)
    {
        toggleSelectionLineComments();
        return true;
    }

    if (code == juce::KeyPress::returnKey && mods.isShiftDown())
    {
        moveCaretToEndOfLine (false);
        juce::String blockIndent, lineIndent;
        // The result is ignored on purpose of the fallback: without an enclosing block, lineIndent
        // still holds the indentation of the nearest text above, or stays empty.
        findBlockIndentation (getDocument(), getCaretPos(), getIndentUnit(), blockIndent, lineIndent);
        insertTextAtCaret (";" + getDocument().getNewLineCharacters() + lineIndent);
        return false;
    }

    if (mods.isCommandDown() && (code == 'D' || code == 'd'))
    {
        addNextOccurrenceToMultiSelection();
        return true;
    }

    if (code == juce::KeyPress::F8Key && mods.isCommandDown())
    {
        variableClasses.clear();
        return true;
    }

    if (code == juce::KeyPress::F8Key && selection)
        return true;

    if (code == juce::KeyPress::F4Key)
    {
        toggleLineCommentAtCaret();
        return true;
    }

    if (code == juce::KeyPress::F12Key)
    {
        // The token is passed with its dots, together with the enclosing namespace, so the holder
        // can resolve names that are written without their prefix.
        if (auto* h = getHolder())
            h->jumpToDefinition (getTokenAtCaret(), getNamespaceAt (getCaretPos()));
    }

    return false;
}

void JavascriptCodeEditor::toggleSelectionLineComments()
{
    auto& doc = getDocument();
    auto lines = juce::StringArray::fromLines (doc.getAllContent());
    const auto firstLine = getSelectionStart().getLineNumber();
    // Splitting into lines yields no entry for the empty line after a final line break, although
    // the document counts one, so the last index has to be limited.
    const auto lastLine = juce::jmin (getSelectionEnd().getLineNumber(), lines.size() - 1);

    if (firstLine < 0 || firstLine >= lines.size())
        return;

    // The first line decides for the whole selection, so a mixed block ends up uniform. A comment
    // mark is recognised in the first column and not behind indentation.
    const auto uncomment = lines[firstLine].startsWith ("//");

    // Uncommenting strips all leading slashes, so "///x" becomes "x" and not "/x".
    for (int i = firstLine; i <= lastLine; ++i)
        lines.set (i, uncomment ? lines[i].trimCharactersAtStart ("/") : "//" + lines[i]);

    doc.replaceAllContent (lines.joinIntoString (doc.getNewLineCharacters()));
    // Selects the full lines again after the content was replaced, so the same key can toggle them
    // back.
    selectRegion ({ doc, firstLine, 0 }, { doc, lastLine, lines[lastLine].length() });
}

void JavascriptCodeEditor::toggleLineCommentAtCaret()
{
    auto& doc = getDocument();
    const auto caret = juce::CodeDocument::Position (doc, getCaretPos().getPosition());
    juce::CodeDocument::Position remembered (caret);
    // A maintained position follows edits made before it, so the caret returns to the same
    // character although two characters were added or removed.
    remembered.setPositionMaintained (true);

    moveCaretToStartOfLine (false);
    const auto at = getCaretPos().getPosition();

    if (doc.getTextBetween (getCaretPos(), getCaretPos().movedBy (2)) == "//")
        doc.deleteSection (at, at + 2);
    else
        doc.insertText (at, "//");

    moveCaretTo (remembered, false);
}

void JavascriptCodeEditor::cutOrCopyWholeLine (bool cut)
{
    const auto caret = getCaretPos();
    const auto column = caret.getIndexInLine();

    // Selecting from the first column down one line takes in the line break, so a later paste
    // brings back a full line.
    moveCaretTo ({ getDocument(), caret.getLineNumber(), 0 }, false);
    moveCaretDown (true);

    if (!cut)
    {
        copyToClipboard();
        moveCaretTo (caret, false);
        return;
    }

    cutToClipboard();
    // After the cut the following line has moved up into this place, and the caret should keep its
    // column there.
    const auto line = getCaretPos().getLineNumber();
    moveCaretTo (getCaretPos().movedBy (column), false);

    // A shorter line lets the move run into a later one: column 20 on a line of 8 characters does
    // so. The caret then goes to the end of the intended line.
    if (getCaretPos().getLineNumber() != line)
    {
        moveCaretTo ({ getDocument(), line, 0 }, false);
        moveCaretToEndOfLine (false);
    }
}

void JavascriptCodeEditor::handleReturnKey()
{
    auto& doc = getDocument();
    insertTextAtCaret (doc.getNewLineCharacters());

    juce::String blockIndent, lineIndent;
    // The caret is already on the new line, so the search starts with the line just finished; if
    // that one opens a block, the new line is indented one unit deeper.
    findBlockIndentation (getDocument(), getCaretPos(), getIndentUnit(), blockIndent, lineIndent);

    const auto line = getCaretPos().getLineNumber();
    // Text behind the caret may bring white space of its own to the new line. It is removed before
    // the computed indentation goes in, or the two would add up.
    const auto carried = getLeadingWhitespace (doc.getLine (line)).length();

    if (carried > 0)
    {
        const auto start = juce::CodeDocument::Position (doc, line, 0).getPosition();
        doc.deleteSection (start, start + carried);
        moveCaretTo ({ doc, line, 0 }, false);
    }

    // A closing brace that moved down with the caret takes the indentation of the line that opened
    // its block.
    insertTextAtCaret (doc.getLine (line).trimStart().startsWithChar ('}') ? blockIndent : lineIndent);

    const auto previous = doc.getLine (line - 1).trim();

    for (const auto* opener : { "if ", "if(", "for ", "for(", "while(", "while " })
    {
        // A condition or loop header without a brace indents its single statement by one more tab.
        if (previous.startsWith (opener) && previous.endsWithChar (')'))
        {
            insertTabAtCaret();
            break;
        }
    }

    if (previous.endsWithChar ('{'))
    {
        const auto text = doc.getAllContent();
        const auto open = text.length() - text.removeCharacters ("{").length();
        const auto close = text.length() - text.removeCharacters ("}").length();

        // A closing brace is added when the document has exactly one more "{" than "}", for
        // example 5 against 4. With balanced braces the block is taken to be closed already.
        if (open - close == 1)
        {
            const auto caret = getCaretPos();
            // This text holds more than a lone brace, so insertTextAtCaret does not realign it;
            // the caret then goes back to the empty line between the braces.
            insertTextAtCaret ("\n" + blockIndent + "}");
            moveCaretTo (caret, false);
        }
    }

    resized();
}

void JavascriptCodeEditor::handleEscapeKey()
{
    // One press does one thing: it clears the multi-selection first, then closes the popup, and
    // opens a new popup when there is neither.
    if (!multiSelection.isEmpty())
    {
        multiSelection.clear();
        repaint();
    }
    else if (currentPopup != nullptr)
        closeAutoCompletePopup ({});
    else
        showAutoCompletePopup();
}

// Mouse, focus, timers -----------------------------------------------------------------------

void JavascriptCodeEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto token = getTokenAt (getPositionAt (e.x, e.y));

    // Moving within one token changes nothing, so a visible bubble stays. A different token hides
    // it and starts the 700 ms wait anew.
    if (token != hoverTimer.hoverToken)
    {
        hoverTimer.stopTimer();
        hoverText = {};
        hoverPosition = {};
        repaint();
        hoverTimer.lastMousePosition = e.getPosition();
        hoverTimer.hoverToken = token;
        hoverTimer.startTimer (700);
    }

    juce::CodeEditorComponent::mouseMove (e);
}

void JavascriptCodeEditor::HoverTimer::timerCallback()
{
    auto* provider = editor.getProvider();

    // Without a provider the timer keeps running, so the lookup is tried again at the next tick.
    if (provider == nullptr)
        return;

    editor.hoverText = provider->getHoverText (hoverToken);

    if (editor.hoverText.isNotEmpty())
    {
        editor.hoverPosition = lastMousePosition;
        editor.repaint();
        // While the bubble is shown the text is fetched again every 300 ms, so a changing value
        // stays current. An empty text ends the polling.
        startTimer (300);
    }
    else
    {
        editor.hoverPosition = {};
        stopTimer();
    }
}

void JavascriptCodeEditor::timerCallback()
{
    stopTimer();
}

void JavascriptCodeEditor::mouseDown (const juce::MouseEvent& e)
{
    // JUCE handles the click first, so the caret has already moved when the holder hears of a
    // click in the leftmost 35 pixels.
    juce::CodeEditorComponent::mouseDown (e);

    if (e.x < 35)
        if (auto* h = getHolder())
            h->handleEditorGutterClick (snippetId, this, e);
}

void JavascriptCodeEditor::focusGained (FocusChangeType)
{
    if (auto* h = getHolder())
        h->activeEditorChanged (this, getCaretPos());
}

void JavascriptCodeEditor::focusLost (FocusChangeType)
{
    if (auto* h = getHolder())
        h->activeEditorChanged (this, getCaretPos());
}

void JavascriptCodeEditor::changeListenerCallback (SafeChangeBroadcaster*)
{
    if (auto* h = getHolder())
        setFont (juce::Font ("Consolas", (float) h->getCodeFontSize(), juce::Font::plain));
}

// Painting -----------------------------------------------------------------------------------

void JavascriptCodeEditor::paintOverChildren (juce::Graphics& g)
{
    paintOutlineIfSelected (g);

    auto* h = getHolder();

    if (h != nullptr && h->getCurrentEditor() == this)
    {
        g.setColour (juce::Colour (0xff90ffb1));
        g.fillRect (0, 0, 4, 4);
    }

    const auto firstLine = getFirstLineOnScreen();
    const auto lastLine = firstLine + getNumLinesOnScreen();

    for (const auto& r : multiSelection)
    {
        const juce::CodeDocument::Position start (getDocument(), r.getStart());

        // Ranges that start outside the visible lines are skipped, as their character bounds would
        // lie off the editor.
        if (start.getLineNumber() < firstLine || start.getLineNumber() >= lastLine)
            continue;

        const auto origin = getCharacterBounds (start).getPosition();
        // The width is the length times the width of one character, which assumes a fixed-width
        // font and a range on a single line. Five characters of 7.7 pixels give 38 + 2 = 40.
        const juce::Rectangle<float> area ((float) origin.x - 1.0f, (float) origin.y,
                                           (float) ((int) ((float) r.getLength() * getCharWidth()) + 2),
                                           (float) getLineHeight());
        g.setColour (juce::Colour (0x66008000));
        g.fillRoundedRectangle (area, 2.0f);
        g.setColour (juce::Colour (0x80ffffff));
        g.drawRoundedRectangle (area, 2.0f, 1.0f);
    }

    // Drawn after the ranges and before the hover bubble, so the bubble stays on top.
    if (h != nullptr)
        h->paintEditorOverlay (snippetId, g, this);

    if (hoverText.isNotEmpty())
    {
        const auto font = EmbeddedTypefaces::getUIFont (true, 14.0f);
        const auto w = font.getStringWidthFloat (hoverText) + 20.0f;
        const auto x = (float) hoverPosition.x - w * 0.5f;
        // Snaps to the top of a line step and then goes one line down, to keep the hovered text
        // visible: y 50 with a line height of 16 gives 50 - 2 + 16 + 5 = 69.
        const auto y = (float) hoverPosition.y - std::fmod ((float) hoverPosition.y, (float) getLineHeight()) +
                       (float) getLineHeight() + 5.0f;
        const juce::Rectangle<float> area (x, y, w, font.getHeight() + 15.0f);

        g.setColour (juce::Colour (0xeeaaaaaa));
        g.fillRoundedRectangle (area, 2.0f);
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText (hoverText, area, juce::Justification::centred, true);
        g.drawRoundedRectangle (area, 2.0f, 1.0f);
    }
}

// Context menu -------------------------------------------------------------------------------

void JavascriptCodeEditor::addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* e)
{
    // The menu does not own its look and feel, which is why the editor holds it as a member.
    menu.setLookAndFeel (&menuLookAndFeel);
    // Rebuilt each time the menu is filled, so the line indices match the text at that moment.
    bookmarks.clear();

    auto& doc = getDocument();

    for (int i = 0; i < doc.getNumLines(); ++i)
    {
        // A line whose first text is "//!" becomes a bookmark, and the decoration characters are
        // removed wherever they occur in it: "//! == Setup ==" leaves "Setup" with some spaces
        // around it.
        const auto line = doc.getLine (i);

        // The document's line holds its line break: kept, every bookmark's menu text would end
        // in a line feed.
        if (line.trim().startsWith ("//!"))
            bookmarks.add ({ line.removeCharacters ("/!=-_").removeCharacters ("\r\n"), i });
    }

    menu.addSectionHeader ("Code Bookmarks");

    for (int i = 0; i < bookmarks.size(); ++i)
        menu.addItem (bookmarkIdOffset + i, bookmarks.getReference (i).name, true);

    if (!bookmarks.isEmpty())
        menu.addSeparator();

    juce::CodeEditorComponent::addPopupMenuItems (menu, e);

    if (auto* h = getHolder())
        h->addEditorPopupMenuItems (menu, this, e);
}

void JavascriptCodeEditor::performPopupMenuAction (int menuItemId)
{
    // The holder is offered every id first, those of the bookmarks included, and JUCE's editor
    // gets what it declines.
    if (auto* h = getHolder())
        if (h->performEditorPopupMenuAction (menuItemId, this))
            return;

    juce::CodeEditorComponent::performPopupMenuAction (menuItemId);
}

// Copy, paste, drag and drop -----------------------------------------------------------------

void JavascriptCodeEditor::copyAction()
{
    juce::SystemClipboard::copyTextToClipboard (getTextInRange (getHighlightedRegion()));
}

void JavascriptCodeEditor::pasteAction()
{
    auto& doc = getDocument();
    const auto selection = getHighlightedRegion();
    // Inserts behind the selection before deleting it, so the selection's offsets stay valid. This
    // writes to the document directly, so pasted text is not repeated in the multi-selection.
    doc.insertText (selection.getEnd(), juce::SystemClipboard::getTextFromClipboard());
    doc.deleteSection (selection.getStart(), selection.getEnd());
}

// A JSON region is dragged as [text, region id]: the id selects what the text replaces.
bool JavascriptCodeEditor::isInterestedInDragSource (const SourceDetails& details)
{
    const auto* values = details.description.getArray();
    return values != nullptr && values->size() == 2;
}

void JavascriptCodeEditor::itemDragEnter (const SourceDetails& details)
{
    const auto* values = details.description.getArray();
    const auto id = values != nullptr && values->size() > 1 ? (*values)[1].toString() : juce::String();

    // State 1 means that the region was found and is now selected, so the drop replaces it. State
    // 2 means no such region exists, and the drop goes in at the caret.
    dragState = id.isNotEmpty() && selectJsonRegion (juce::Identifier (id)) ? 1 : 2;
    repaint();
}

void JavascriptCodeEditor::itemDragMove (const SourceDetails& details)
{
    // Moving the caret in state 1 would lose the selected region that the drop is to replace.
    if (dragState != 2)
        return;

    moveCaretTo (getPositionAt (details.localPosition.x, details.localPosition.y), false);
    repaint();
}

void JavascriptCodeEditor::itemDropped (const SourceDetails& details)
{
    if (!isInterestedInDragSource (details))
        return;

    // Inserting at the caret replaces a highlighted region, so the same call serves both drag
    // states.
    insertTextAtCaret ((*details.description.getArray())[0].toString());
    dragState = 0;
}

} // namespace vezu
