// A selection of the code editor: a caret (head) and the end it was dragged from (tail), as
// document points with x the line and y the column. The editor keeps several at once.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

struct Selection
{
    using Point = juce::Point<int>;

    /** Points compare by line, then column. */
    static bool isBefore (Point a, Point b) noexcept { return a.x < b.x || (a.x == b.x && a.y < b.y); }

    Selection() = default;
    explicit Selection (Point caret) : head (caret), tail (caret) {}
    Selection (Point h, Point t) : head (h), tail (t) {}
    Selection (int headLine, int headColumn, int tailLine, int tailColumn);
    explicit Selection (const juce::CodeDocument::Position& p);

    Selection withToken (int tokenType) const;

    bool isSingular() const noexcept { return head == tail; }
    bool isSingleLine() const noexcept { return head.x == tail.x; }
    bool isOriented() const noexcept { return !isBefore (tail, head); }
    Selection oriented() const;
    Selection swapped() const;

    /** Strictly between the ends; never for a bare caret. */
    bool contains (Point p) const;
    bool coversLine (int line) const;

    /** The columns of a line that the selection covers; (0, 0) outside. */
    juce::Range<int> getColumnRange (int line, int lineLength) const;

    /** The earlier end moved to its line start, the later one to its line end. */
    Selection withWholeLines (const juce::CodeDocument& doc) const;

    /** Moves a point as if the oriented range were removed: points after the range follow the
        text (by the exact line and column change), points inside it go to its start. */
    void pull (Point& p) const;

    /** Moves a point as if the oriented range were inserted at its start: points at or after
        the start follow the text they stood before. */
    void push (Point& p) const;

    void pullSelection (Selection& s) const;
    void pushSelection (Selection& s) const;

    bool operator<(const Selection& other) const { return isBefore (oriented().head, other.oriented().head); }
    bool operator== (const Selection& other) const { return head == other.head && tail == other.tail; }
    bool operator!= (const Selection& other) const { return !(*this == other); }

    struct Listener
    {
        virtual ~Listener();

        /** Message thread: the document's selections changed. */
        virtual void selectionChanged() = 0;

        /** Message thread: the range of lines the editor shows changed. */
        virtual void visibleLinesChanged (juce::Range<int>) {}

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    Point head, tail;
    int token = 0;
};

} // namespace mcl
