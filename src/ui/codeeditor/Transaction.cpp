#include "ui/codeeditor/Transaction.h"

#include "ui/codeeditor/TextDocument.h"

namespace mcl
{

Transaction::Undoable::Undoable (TextDocument& doc, Callback onAppliedToUse, const Transaction& t)
    : document (doc), onApplied (std::move (onAppliedToUse)), forward (t)
{
    jassert (onApplied != nullptr);
}

bool Transaction::Undoable::perform()
{
    reverse = document.applyTransaction (forward);

    if (onApplied != nullptr)
        onApplied (reverse);

    return true;
}

bool Transaction::Undoable::undo()
{
    forward = document.applyTransaction (reverse);

    if (onApplied != nullptr)
        onApplied (forward);

    return true;
}

std::unique_ptr<Transaction::Undoable> Transaction::on (TextDocument& doc, Callback onApplied) const
{
    return std::make_unique<Undoable> (doc, std::move (onApplied), *this);
}

Transaction Transaction::withDeletionRange (TextDocument& doc) const
{
    auto t = *this;
    const auto last = content.getLastCharacter();
    // Both ends at one point: a selection over lines whose ends share only their column, such as
    // (1, 3) to (3, 3), is no caret, and widening it would delete a character beyond it.
    const auto isCaret = selection.head.y == selection.tail.y && selection.head.x == selection.tail.x;

    if (last == backspaceKey || last == deleteKey)
    {
        if (isCaret)
            doc.moveHorizontally (t.selection.head, last == deleteKey);

        t.content = {};
    }

    return t;
}

Transaction TextDocument::applyTransaction (const Transaction& transaction)
{
    searchResults.clearQuick();
    cachedBounds = {};

    auto t = transaction.withDeletionRange (*this);

    // A deletion past the end (the delete key at the last line's end) removes nothing.
    auto clamp = [this] (Point p)
    {
        const auto pos = createPosition (p);
        return Point (pos.getLineNumber(), pos.getIndexInLine());
    };

    t.selection = { clamp (t.selection.head), clamp (t.selection.tail) };
    const auto o = t.selection.oriented();
    const auto s = o.head, e = o.tail;
    const auto replaced = getSelectedText (o);

    const auto numLineFeeds = t.content.retainCharacters ("\n").length();
    const auto afterLastFeed = t.content.fromLastOccurrenceOf ("\n", false, false).length();
    const Selection inserted (s, { s.x + numLineFeeds, numLineFeeds == 0 ? s.y + afterLastFeed : afterLastFeed });

    // Points after the removed text follow it; points whose text was removed stay at its start,
    // before whatever is inserted there.
    auto movePoint = [&] (Point& p)
    {
        const auto textRemovedUnder = !o.isSingular() && !Selection::isBefore (p, s) && Selection::isBefore (p, e);
        o.pull (p);

        if (!textRemovedUnder)
            inserted.push (p);
    };

    for (auto& other : selections)
    {
        movePoint (other.head);
        movePoint (other.tail);
    }

    const auto startIndex = createPosition (s).getPosition();
    const auto endIndex = createPosition (e).getPosition();
    document.insertText (endIndex, t.content);
    document.deleteSection (startIndex, endIndex);

    Transaction reverse;
    reverse.selection = inserted;
    reverse.content = replaced;
    reverse.affectedArea = { 0.0f, 0.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::max() };
    reverse.direction = t.direction == 0 ? 1 : 0;
    return reverse;
}

} // namespace mcl
