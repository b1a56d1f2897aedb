/*
 * Keeps the fold state of a document: trees of line ranges, a flat list of the same objects, and
 * bit sets of hidden and marked lines. FoldState::setRanges takes a new tree, carries folds over
 * from the old one, tells the listeners and recomputes the bits. The flat list holds parents
 * before their children, and the line queries depend on that order. Code that sets a folded flag
 * directly must call updateHiddenLines afterwards, or the hidden lines stay stale.
 */
#include "ui/codeeditor/FoldableLineRange.h"

namespace mcl
{

FoldableLineRange::Listener::~Listener()
{
    masterReference.clear();
}

FoldableLineRange::FoldableLineRange (const juce::CodeDocument& doc, juce::Range<int> lines)
    : start (doc, lines.getStart(), 0), end (doc, lines.getEnd(), 0)
{
    start.setPositionMaintained (true);
    end.setPositionMaintained (true);
}

FoldableLineRange::~FoldableLineRange()
{
    masterReference.clear();
}

juce::Range<int> FoldableLineRange::getLineRange() const
{
    const auto s = start.getLineNumber();
    return { s, juce::jmax (s, end.getLineNumber() + 1) };
}

void FoldableLineRange::setEnd (int characterPosition)
{
    end.setPosition (characterPosition);
}

bool FoldableLineRange::isFolded() const
{
    for (auto* r = this; r != nullptr; r = r->parent.get())
        if (r->folded)
            return true;

    return false;
}

bool FoldableLineRange::hasSameStart (const FoldableLineRange& other) const
{
    return start.getPosition() == other.start.getPosition();
}

int FoldableLineRange::getInnermostStart (int line) const
{
    if (!getLineRange().contains (line))
        return -1;

    for (auto* c : children)
        if (const auto s = c->getInnermostStart (line); s >= 0)
            return s;

    return start.getLineNumber();
}

void FoldableLineRange::collectStartLinesContaining (juce::Array<int>& lines, int line) const
{
    const auto s = start.getLineNumber(), e = end.getLineNumber();

    if (line < s || line >= juce::jmax (s, e + 1))
        return;

    lines.add (s);

    for (auto* c : children)
        c->collectStartLinesContaining (lines, line);
}

juce::String FoldableLineRange::getTitle() const
{
    auto text = start.getLineText().substring (start.getIndexInLine());
    return text.trimCharactersAtStart ("#").trim();
}

void FoldableLineRange::addChild (Ptr child)
{
    // The list owns the child and the child refers back weakly, so the two do not keep each other
    // alive.
    child->parent = this;
    children.add (child);
}

namespace
{
void removeSingleLineRanges (FoldableLineRange::List& list)
{
    // Runs backwards so that a removal does not shift the entries still to be checked. The
    // children of a removed range go with it.
    for (int i = list.size(); --i >= 0;)
        if (list[i]->getLineRange().getLength() <= 1)
            list.remove (i);

    for (auto* r : list)
        removeSingleLineRanges (r->children);
}

void flatten (const FoldableLineRange::List& list, FoldableLineRange::List& into)
{
    for (auto* r : list)
    {
        // A range goes in before its children, so a search from the front meets the outermost
        // range first.
        into.add (r);
        flatten (r->children, into);
    }
}
} // namespace

void FoldState::setRanges (FoldableLineRange::List roots)
{
    removeSingleLineRanges (roots);
    FoldableLineRange::List flat;
    flatten (roots, flat);
    rootRanges = roots;

    // The old ranges are still in allRanges here and their positions have followed the text, so
    // equal starts mean the same place. If several new ranges start there, the first and outermost
    // one takes the fold.
    for (auto* old : allRanges)
    {
        if (!old->folded)
            continue;

        for (auto* r : flat)
        {
            if (r->hasSameStart (*old))
            {
                r->folded = true;
                break;
            }
        }
    }

    allRanges = flat;

    // Iterates over a copy, since a callback may remove listeners.
    for (auto& l : juce::Array<juce::WeakReference<FoldableLineRange::Listener>> (listeners))
        if (l != nullptr)
            l->rangesRebuilt (nullptr);

    updateHiddenLines (nullptr);
}

void FoldState::updateHiddenLines (WeakPtr changedRange)
{
    hiddenLines.clear();
    markedLines.clear();

    for (auto* r : allRanges)
    {
        const auto lines = r->getLineRange();

        if (lines.getLength() <= 1)
            continue;

        if (r->marked)
            markedLines.setRange (lines.getStart() + 1, lines.getLength() - 1, true);

        if (r->folded)
            hiddenLines.setRange (lines.getStart() + 1, lines.getLength() - 1, true);
    }

    notifyFoldListeners (changedRange);
}

bool FoldState::isHidden (int line) const
{
    return line >= 0 && line <= hiddenLines.getHighestBit() && hiddenLines[line];
}

int FoldState::getLineKind (int line) const
{
    auto kind = (int) none;

    for (auto* r : allRanges)
    {
        const auto lines = r->getLineRange();
        const auto s = lines.getStart(), e = lines.getEnd();

        if (line == s)
            return r->isFolded() ? foldedRangeStart : rangeStart;

        if (s <= line && line < e && r->isFolded())
            return insideFolded;

        if (s <= line && line < e)
            kind = inside;

        if (e == line + 1)
            return rangeEnd;
    }

    return kind;
}

FoldState::WeakPtr FoldState::getRangeContaining (int line) const
{
    for (auto* r : allRanges)
        if (r->getLineRange().contains (line))
            return r;

    return nullptr;
}

FoldState::WeakPtr FoldState::getRangeStartingAt (int line) const
{
    for (auto* r : allRanges)
        if (r->getLineRange().getStart() == line)
            return r;

    return nullptr;
}

int FoldState::getInnermostStart (int line) const
{
    if (auto r = getRangeContaining (line))
        return r->getInnermostStart (line);

    return line;
}

juce::Range<int> FoldState::getLineRangeAround (int line) const
{
    if (auto r = getRangeContaining (line))
        return r->folded ? juce::Range<int> (line, line + 1) : r->getLineRange();

    return {};
}

void FoldState::toggleFoldAt (int line)
{
    if (auto r = getRangeStartingAt (line))
    {
        r->folded = !r->folded;
        updateHiddenLines (r);
    }
}

void FoldState::unfoldAt (int line)
{
    // Clears the flag on the enclosing ranges at every level, since one folded ancestor is enough
    // to hide the line.
    for (auto* r : allRanges)
        if (r->getLineRange().contains (line))
            r->folded = false;

    updateHiddenLines (nullptr);
}

void FoldState::notifyFoldListeners (WeakPtr range)
{
    for (auto& l : juce::Array<juce::WeakReference<FoldableLineRange::Listener>> (listeners))
        if (l != nullptr)
            l->foldStateChanged (range);
}

void FoldState::removeFoldListener (FoldableLineRange::Listener* l)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        if (listeners.getReference (i).get() == l)
        {
            listeners.remove (i);
            return;
        }
    }
}

} // namespace mcl
