/*
 * Does the arithmetic on a pair of points whose head and tail may stand in either order. Methods
 * that depend on the order work out which end is earlier and leave the stored order alone. pull
 * and push shift other points as text is removed or inserted.
 */
#include "ui/codeeditor/Selection.h"

namespace mcl
{

Selection::Selection (int headLine, int headColumn, int tailLine, int tailColumn)
    : head (headLine, headColumn), tail (tailLine, tailColumn)
{
}

Selection::Selection (const juce::CodeDocument::Position& p) : head (p.getLineNumber(), p.getIndexInLine()), tail (head)
{
}

Selection Selection::withToken (int tokenType) const
{
    auto s = *this;
    s.token = tokenType;
    return s;
}

Selection Selection::oriented() const
{
    return isOriented() ? *this : swapped();
}

Selection Selection::swapped() const
{
    auto s = *this;
    std::swap (s.head, s.tail);
    return s;
}

bool Selection::contains (Point p) const
{
    if (isSingular())
        return false;

    const auto o = oriented();
    return isBefore (o.head, p) && isBefore (p, o.tail);
}

bool Selection::coversLine (int line) const
{
    const auto o = oriented();
    return o.head.x <= line && line <= o.tail.x;
}

juce::Range<int> Selection::getColumnRange (int line, int lineLength) const
{
    const auto o = oriented();

    if (!coversLine (line))
        return {};

    if (o.isSingleLine())
        return { o.head.y, juce::jmax (o.head.y, o.tail.y) };

    if (line == o.head.x)
        return { o.head.y, juce::jmax (o.head.y, lineLength) };

    if (line == o.tail.x)
        return { 0, juce::jmax (0, o.tail.y) };

    return { 0, lineLength };
}

Selection Selection::withWholeLines (const juce::CodeDocument& doc) const
{
    // Both references point into the copy, so the caret stays at the end it was on.
    auto s = *this;
    auto& first = isOriented() ? s.head : s.tail;
    auto& last = isOriented() ? s.tail : s.head;
    first.y = 0;
    last.y = doc.getLine (last.x).trimCharactersAtEnd ("\r\n").length();
    return s;
}

void Selection::pull (Point& p) const
{
    const auto o = oriented();
    const auto s = o.head, e = o.tail;

    if (!isBefore (s, p))
        return;

    if (!isBefore (e, p))
    {
        p = s;
        return;
    }

    // Points on the range's last line change column too. Removing (2, 4) to (3, 5) moves (3, 9) to
    // (2, 8), while (6, 1) only goes up to (5, 1).
    if (p.x == e.x)
        p = { s.x, s.y + p.y - e.y };
    else
        p.x -= e.x - s.x;
}

void Selection::push (Point& p) const
{
    const auto o = oriented();
    const auto s = o.head, e = o.tail;

    if (isBefore (p, s))
        return;

    // The reverse of pull: inserting (2, 4) to (3, 5) moves (2, 8) to (3, 9).
    if (p.x == s.x)
        p = { e.x, e.y + p.y - s.y };
    else
        p.x += e.x - s.x;
}

void Selection::pullSelection (Selection& sel) const
{
    pull (sel.head);
    pull (sel.tail);
}

void Selection::pushSelection (Selection& sel) const
{
    push (sel.head);
    push (sel.tail);
}

Selection::Listener::~Listener()
{
    masterReference.clear();
}

} // namespace mcl
