// Folding works on a tree of line ranges that a language manager builds from the code document;
// the document's fold state keeps the tree, a flat list of it and the lines it hides or marks.
// Range ends are code document positions that the document keeps up to date as text changes,
// so ranges follow the text between rebuilds.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

class FoldableLineRange : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FoldableLineRange>;
    using List = juce::ReferenceCountedArray<FoldableLineRange>;
    using WeakPtr = juce::WeakReference<FoldableLineRange>;

    struct Listener
    {
        virtual ~Listener();

        /** Message thread: a range folded or unfolded; null when the whole state changed. */
        virtual void foldStateChanged (WeakPtr rangeThatChanged) = 0;

        /** Message thread: the tree was replaced. */
        virtual void rangesRebuilt (WeakPtr) {}

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    /** Lines start and end (inclusive) of the document, each at index 0. */
    FoldableLineRange (const juce::CodeDocument& doc, juce::Range<int> lines);
    ~FoldableLineRange() override;

    /** Half open: the last line is included. */
    juce::Range<int> getLineRange() const;

    void setEnd (int characterPosition);
    void setFolded (bool shouldBeFolded) noexcept { folded = shouldBeFolded; }
    WeakPtr getParent() const { return parent; }

    /** The range or any of its ancestors is folded. */
    bool isFolded() const;
    bool hasSameStart (const FoldableLineRange& other) const;

    /** The start line of the innermost range holding the line; -1 outside. */
    int getInnermostStart (int line) const;

    /** Appends the start lines of this range and of every nested range that holds the line,
        outermost first; nothing when this range does not hold it. */
    void collectStartLinesContaining (juce::Array<int>& lines, int line) const;

    /** The start line's text without leading "#" characters (a markdown heading's title). */
    juce::String getTitle() const;

    /** Appends a child and sets its parent. */
    void addChild (Ptr child);

    List children;
    WeakPtr parent;
    bool marked = false;
    juce::CodeDocument::Position start, end;
    bool folded = false;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (FoldableLineRange)
};

class FoldState
{
public:
    using WeakPtr = FoldableLineRange::WeakPtr;

    /** Line kinds, as the gutter draws them. */
    enum LineKind
    {
        none = 0,
        rangeStart = 1,
        foldedRangeStart = 2,
        inside = 3,
        insideFolded = 4,
        rangeEnd = 5
    };

    /** Replaces the tree; ranges of one line are dropped, and a folded range stays folded when
        a new range starts at the same character. */
    void setRanges (FoldableLineRange::List roots);
    void updateHiddenLines (WeakPtr changedRange);

    bool isHidden (int line) const;
    int getLineKind (int line) const;
    WeakPtr getRangeContaining (int line) const;
    WeakPtr getRangeStartingAt (int line) const;
    int getInnermostStart (int line) const;
    juce::Range<int> getLineRangeAround (int line) const;
    void toggleFoldAt (int line);
    void unfoldAt (int line);
    void notifyFoldListeners (WeakPtr range);

    void addFoldListener (FoldableLineRange::Listener* l) { listeners.add (l); }
    void removeFoldListener (FoldableLineRange::Listener* l);

    juce::BigInteger hiddenLines, markedLines;
    juce::Array<juce::WeakReference<FoldableLineRange::Listener>> listeners;
    FoldableLineRange::List allRanges, rootRanges;
};

} // namespace mcl
