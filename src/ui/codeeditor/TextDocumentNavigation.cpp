// Caret movement: every move is a target (where to stop) and a direction (how one step goes and
// which character it looks at). Vertical moves keep the visual column in stickyColumn.
#include "ui/codeeditor/TextDocument.h"

namespace mcl
{

namespace
{
using Dir = NavigationDirection;
using Target = NavigationTarget;

bool isBlank (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c);
}

bool isWordCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
}

bool isOneOf (juce::juce_wchar c, const char* set)
{
    return c != 0 && juce::CharPointer_ASCII (set).indexOf (c) >= 0;
}

bool looksBackwards (Dir d)
{
    return d == Dir::rowUp || d == Dir::previousColumn;
}
} // namespace

bool TextDocument::moveHorizontally (Point& p, bool forward)
{
    stickyColumn = -1;

    if (forward)
    {
        if (p.y >= getColumnCount (p.x))
        {
            // The document's own description steps from the end of the last line to its end point
            // (number of lines, 0) and fails only then; the callbacks' summary has the first step
            // fail already.
            if (p.x >= getNumLines())
                return false;

            p = { p.x + 1, 0 };
            return true;
        }

        p.y++;
        return true;
    }

    if (p.y <= 0)
    {
        if (p.x <= 0)
            return false;

        p = { p.x - 1, getColumnCount (p.x - 1) };
        return true;
    }

    p.y--;
    return true;
}

bool TextDocument::moveVertically (Point& p, bool down)
{
    const auto canChangeLine = down ? p.x < getNumLines() - 1 : p.x > 0;
    const auto rowHeight = getRowHeight();

    if (getRowCount (p.x) > 1)
    {
        // Within a wrapped line first: the row above or below at the same x.
        const auto r = getCharacterBounds (p, afterLastCharacter);
        const auto targetY = r.getCentreY() + (down ? rowHeight : -rowHeight);
        const auto candidate = getPointAt ({ r.getX(), targetY });

        if (candidate.x == p.x && candidate.y < getColumnCount (p.x) && candidate != p)
        {
            p = candidate;
            return true;
        }
    }

    if (!canChangeLine)
        return false;

    if (stickyColumn == -1)
        stickyColumn = getVisualColumn (p);

    if (!down && getRowCount (p.x - 1) > 1)
    {
        const auto r = getCharacterBounds ({ p.x, 0 }, afterLastCharacter);
        p = getPointAt ({ (float) stickyColumn * getCharacterWidth() + GlyphArrangementArray::leftMargin,
                          r.getCentreY() - rowHeight });
        return true;
    }

    // A line that ends before the sticky column takes the caret to its end. Keeping the old
    // character column there would put the caret left of where it stood after tabs ("\t\tx"
    // column 2 is visual column 8: "abcde" below would get column 2, not 5).
    p.x = juce::jlimit (0, juce::jmax (0, getNumLines() - 1), p.x + (down ? 1 : -1));
    p.y = getColumnCount (p.x);
    setColumnFromVisual (p, stickyColumn);
    return true;
}

bool TextDocument::advance (Point& p, NavigationDirection direction)
{
    switch (direction)
    {
    case Dir::rowDown:
    {
        // A move to another row of the same wrapped line is made but counts as no move.
        const auto line = p.x;

        if (!moveVertically (p, true) || p.x == line)
            return false;

        while (foldState.isHidden (p.x) && moveVertically (p, true))
        {
        }

        return true;
    }
    case Dir::rowUp:
    {
        // Over hidden lines; the answer is that of the last move.
        auto moved = moveVertically (p, false);

        while (moved && foldState.isHidden (p.x))
            moved = moveVertically (p, false);

        return moved;
    }
    case Dir::nextColumn:
        return moveHorizontally (p, true);
    case Dir::previousColumn:
        return moveHorizontally (p, false);
    }

    return false;
}

juce::juce_wchar TextDocument::getCharacterBefore (Point p)
{
    stickyColumn = -1;

    if (p.y > 0)
        return getCharacter ({ p.x, p.y - 1 });

    if (p.x > 0)
        return '\n';

    return getCharacter ({ 0, 0 });
}

juce::juce_wchar TextDocument::getCurrentCharacter (Point p, NavigationDirection direction)
{
    return looksBackwards (direction) ? getCharacterBefore (p) : getCharacter (p);
}

void TextDocument::navigate (Point& p, NavigationTarget target, NavigationDirection direction)
{
    auto current = [&] { return getCurrentCharacter (p, direction); };
    auto step = [&] { return advance (p, direction); };

    switch (target)
    {
    case Target::nextBlank:
        while (!isBlank (current()) && step())
        {
        }
        break;
    case Target::blanks:
    case Target::spacing:
        while (isBlank (current()) && step())
        {
        }
        break;
    case Target::punctuation:
        while (!isOneOf (current(), "{}<>()[],.;:") && step())
        {
        }
        break;
    case Target::step:
        step();
        break;
    case Target::identifier:
        while (isWordCharacter (current()) && step())
        {
        }
        break;
    case Target::dottedIdentifier:
        while ((isWordCharacter (current()) || current() == '.') && step())
        {
        }
        break;
    case Target::lineEnd:
        while (current() != '\n' && step())
        {
        }
        break;
    case Target::expression:
        navigateExpression (p, direction);
        break;
    case Target::bracketedWord:
        navigateBracketedWord (p, direction);
        break;
    case Target::lineStart:
        navigateLineStart (p, direction);
        break;
    case Target::rowStart:
    {
        if (getRowCount (p.x) <= 1)
        {
            navigateLineStart (p, direction);
            break;
        }

        const auto line = p.x;
        const auto y = getCharacterBounds (p, GlyphArrangementArray::Entry::lastCharacter).getY();

        while (moveHorizontally (p, false))
        {
            if (p.x != line || getCharacterBounds (p, GlyphArrangementArray::Entry::lastCharacter).getY() != y)
            {
                moveHorizontally (p, true);
                break;
            }
        }
        break;
    }
    case Target::sameToken:
    {
        const auto token = layout.getTokenType (p.x, p.y, -1);

        while (step())
        {
            if (getColumnCount (p.x) > 0 && layout.getTokenType (p.x, p.y, token) != token)
                break;
        }
        break;
    }
    case Target::rowEnd:
    {
        if (getRowCount (p.x) <= 1)
        {
            while (current() != '\n' && step())
            {
            }
            break;
        }

        const auto y = getCharacterBounds (p, GlyphArrangementArray::Entry::lastCharacter).getY();

        while (getCharacter (p) != '\n' && moveHorizontally (p, true))
        {
            if (getCharacterBounds (p, afterLastCharacter).getY() > y)
            {
                moveHorizontally (p, false);
                break;
            }
        }
        break;
    }
    case Target::paragraph:
        while (step() && getColumnCount (p.x) > 0)
        {
        }
        break;
    case Target::none:
        break;
    case Target::document:
        if (looksBackwards (direction))
            p = {};
        else
            p = { juce::jmax (0, getNumLines() - 1), getColumnCount (getNumLines() - 1) };
        break;
    }
}

void TextDocument::navigateExpression (Point& p, NavigationDirection direction)
{
    auto current = [&] { return getCurrentCharacter (p, direction); };
    auto stepUntil = [&] (const char* stops)
    {
        while (!isOneOf (current(), stops))
            if (!advance (p, direction))
                return false;

        return true;
    };

    for (;;)
    {
        const auto c = current();

        if (c == 0 || isOneOf (c, "\t\n (+,-;<=?{}"))
            return;

        if (c == ')' && !stepUntil ("\n(;"))
            return;

        if (c == '>' && !stepUntil ("\n;<"))
            return;

        if (c == ']' && !stepUntil ("\n;["))
            return;

        if (c == ':')
        {
            // A lone colon ends the expression; "::" belongs to it.
            const auto further =
                looksBackwards (direction) ? getCharacter ({ p.x, p.y - 2 }) : getCharacter ({ p.x, p.y + 1 });
            if (further != ':' || !advance (p, direction))
                return;
        }

        if (!advance (p, direction))
            return;
    }
}

void TextDocument::navigateBracketedWord (Point& p, NavigationDirection direction)
{
    const auto backwards = direction == Dir::previousColumn;
    auto before = [&] { return getCharacter ({ p.x, p.y - 1 }); };

    if (backwards && before() == ';')
        advance (p, direction);

    const auto line = p.x;

    for (;;)
    {
        const auto c = backwards ? before() : getCharacter (p);
        const auto isBracket = backwards ? isOneOf (c, ")]}\"") : isOneOf (c, "([{\"");

        if (!isBracket)
            break;

        if (!advance (p, direction) || p.x != line)
            return;
    }

    advance (p, direction);

    // The line break counts as a blank: forwards over trailing blanks the step ends on the next
    // line's start.
    while (isBlank (getCharacter (p)) && p.x == line && advance (p, direction))
    {
    }

    auto wordLoopRan = false;

    while (juce::CharacterFunctions::isLetterOrDigit (getCharacter (p)) && p.x == line && advance (p, direction))
        wordLoopRan = true;

    if (backwards)
    {
        while (isBlank (getCharacter (p)) && p.x == line && moveHorizontally (p, true))
        {
        }

        if (wordLoopRan && !juce::CharacterFunctions::isLetterOrDigit (getCharacter (p)))
            moveHorizontally (p, true);
    }
}

void TextDocument::navigateLineStart (Point& p, NavigationDirection direction)
{
    if (direction == Dir::nextColumn)
    {
        while (getCharacter (p) != '\n' && isBlank (getCharacter (p)) && moveHorizontally (p, true))
        {
        }
        return;
    }

    if (p.y > 0 && direction == Dir::previousColumn && getCharacterBefore (p) == '\n')
        moveHorizontally (p, false);

    // Only the characters before the starting point count, so a caret right after the first
    // word goes to the line start and a second press to the first word.
    auto metNonBlank = false;

    while (p.y > 0 && moveHorizontally (p, false))
    {
        const auto c = getCharacterBefore (p);

        if (p.y == 0)
            break;

        metNonBlank = metNonBlank || !isBlank (c);
    }

    if (!metNonBlank)
        return;

    while (p.y < getColumnCount (p.x) && isBlank (getCharacter (p)))
        moveHorizontally (p, true);
}

void TextDocument::moveSelections (NavigationTarget target, NavigationDirection direction, int part)
{
    for (auto& s : selections)
    {
        switch (part)
        {
        case 0:
            navigate (s.head, target, direction);
            break;
        case 1:
            navigate (s.tail, target, direction);
            break;
        case 2:
            navigate (s.head, target, direction);
            s.tail = s.head;
            break;
        default:
            break;
        }
    }

    notifySelectionListeners();
}

} // namespace mcl
