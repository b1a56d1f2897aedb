// The model behind the code editor: a juce::CodeDocument with several selections, the line
// layout cache, the fold state and the vertical position of every line, and the mapping between
// document points (x the line, y the column) and pixels (x from the left margin, y from the top
// of the first line). It keeps its layout in step with the code document by listening to it.
// Message thread only.
#pragma once

#include "ui/codeeditor/FoldableLineRange.h"
#include "ui/codeeditor/GlyphArrangementArray.h"
#include "ui/codeeditor/Selection.h"

namespace mcl
{

struct Transaction;

/** How a caret move looks at the text (see TextDocument::navigate). */
enum class NavigationDirection
{
    rowDown = 0,
    rowUp,
    nextColumn,
    previousColumn
};

/** Where a caret move stops (see TextDocument::navigate). */
enum class NavigationTarget
{
    nextBlank = 0,
    blanks,
    punctuation,
    step,
    identifier,
    expression,
    bracketedWord,
    dottedIdentifier,
    spacing,
    lineStart,
    rowStart,
    sameToken,
    lineEnd,
    rowEnd,
    paragraph,
    none,
    document
};

class TextDocument : public FoldableLineRange::Listener, private juce::CodeDocument::Listener
{
public:
    using Point = juce::Point<int>;

    /** Which cell a column past a line's end maps to (see GlyphArrangementArray::Entry). */
    static constexpr int afterLastCharacter = GlyphArrangementArray::Entry::afterLastCharacter;

    /** Selection changes through it are undoable; by default the code document's own undo
        manager, so one undo step restores text and selections together. */
    explicit TextDocument (juce::CodeDocument& doc, juce::UndoManager* undoManagerToUse = nullptr);
    ~TextDocument() override;

    /** Replaces the document's selections and restores them on undo. */
    class SelectionAction : public juce::UndoableAction
    {
    public:
        SelectionAction (TextDocument& doc, const juce::Array<Selection>& newSelections);
        bool perform() override;
        bool undo() override;

    private:
        bool apply (const juce::Array<Selection>& s);

        juce::WeakReference<TextDocument> document;
        juce::Array<Selection> before, after;
    };

    struct LineArea
    {
        int line = 0;
        bool selected = false;
        juce::RectangleList<float> area;
    };

    struct Bookmark
    {
        juce::String title;
        int line = 0;
    };

    // Text ----------------------------------------------------------------------------------
    juce::CodeDocument& getCodeDocument() noexcept { return document; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    int getNumLines() const { return document.getNumLines(); }
    Point getEndPoint() const { return { getNumLines(), 0 }; }

    /** 0 before the text, a line feed at and past a line's end. */
    juce::juce_wchar getCharacter (Point p) const;
    int getColumnCount (int line) const;
    const juce::String& getLine (int line) const { return layout.getText (line); }
    /** The text from the selection's start to its end; the selection becomes its oriented form
        (its token kept). */
    juce::String getSelectedText (Selection& s) const;

    /** The same for a selection that stays as it is. */
    juce::String getSelectedText (const Selection& s) const;
    int getVisualColumn (Point p) const;
    void setColumnFromVisual (Point& p, int visualColumn) const;
    juce::CodeDocument::Position createPosition (Point p) const;

    // Font and layout -------------------------------------------------------------------------
    /** The cell is one character of the font; tests and zoom may give the cell themselves. */
    void setFont (const juce::Font& f);
    void setFont (const juce::Font& f, juce::Rectangle<float> cell);
    const juce::Font& getFont() const noexcept { return font; }
    float getFontHeight() const { return font.getHeight(); }
    float getRowHeight() const { return font.getHeight() * lineSpacing; }
    float getCharacterWidth() const { return layout.cellBounds.getWidth(); }
    juce::Rectangle<float> getCellBounds() const { return layout.cellBounds; }
    void setLineSpacing (float spacing);
    int getRowCount (int line) const;
    void setWrapWidth (int pixels);
    void refreshLines (juce::Range<int> lines = {});
    void updateRowPositions();
    void clearTokenTypes (juce::Range<int> lines);
    void setTokenRanges (juce::Range<int> lines, const juce::Array<Selection>& ranges);
    GlyphArrangementArray& getLayout() noexcept { return layout; }

    // Geometry (document pixels) ----------------------------------------------------------------
    enum LineEdge
    {
        top = 0,
        textTop,
        baseline,
        textBottom
    };

    float getLineY (int line, int edge) const;
    juce::Range<int> getLineRangeInArea (juce::Rectangle<float> area) const;
    juce::RectangleList<float> getColumnBounds (int line, juce::Range<int> columns, int pastEndRule) const;
    juce::Rectangle<float> getCharacterBounds (Point p, int pastEndRule) const;
    juce::Point<float> getCharacterOrigin (Point p) const;
    Point getPointAt (juce::Point<float> position) const;
    juce::RectangleList<float> getSelectionArea (const Selection& s, juce::Rectangle<float> clip = {}) const;
    juce::Array<juce::Line<float>> getSelectionUnderlines (const Selection& s, int kind) const;
    juce::Array<LineArea> getLineAreas (juce::Rectangle<float> area) const;
    juce::GlyphArrangement getGlyphsInArea (juce::Rectangle<float> area, int tokenType);
    juce::GlyphArrangement getLineGlyphs (int line, juce::Range<float> xRange, int tokenType, bool padded);
    juce::Rectangle<float> getContentBounds();
    void paintWhitespaceMarkers (juce::Graphics& g, int line) const;

    // Selections ------------------------------------------------------------------------------
    int getNumSelections() const { return selections.size(); }
    const Selection& getSelection (int index) const;
    const juce::Array<Selection>& getSelections() const noexcept { return selections; }
    void setSelections (const juce::Array<Selection>& newSelections, bool undoable);
    void setSelection (int index, const Selection& s, bool undoable);
    void addSelection (const Selection& s);
    void placeCaretAtCharacter (bool useSecond, Point first, Point second);
    void notifySelectionListeners();
    void addSelectionListener (Selection::Listener* l) { selectionListeners.add (l); }
    void removeSelectionListener (Selection::Listener* l);
    void setVisibleLines (juce::Range<int> lines);
    juce::Range<int> getVisibleLines() const noexcept { return visibleLines; }

    /** centreOnly: centres line n (from 0). Otherwise n counts from 1 and the caret goes to the
        first non-blank character of that line, undoably. False for a negative n. */
    bool scrollToLine (int n, bool centreOnly);

    int getStickyColumn() const noexcept { return stickyColumn; }

    // Caret navigation ------------------------------------------------------------------------
    void navigate (Point& p, NavigationTarget target, NavigationDirection direction);

    /** part 0 moves the heads, 1 the tails, 2 the heads and collapses to carets. */
    void moveSelections (NavigationTarget target, NavigationDirection direction, int part);
    bool moveHorizontally (Point& p, bool forward);
    bool moveVertically (Point& p, bool down);

    // Edits -----------------------------------------------------------------------------------
    /** Edits the text, keeps every selection on its text and returns the reverse. */
    Transaction applyTransaction (const Transaction& t);

    // Search results, bookmarks and folds -------------------------------------------------------
    const juce::Array<Selection>& getSearchResults() const noexcept { return searchResults; }
    void setSearchResults (const juce::Array<Selection>& results) { searchResults = results; }
    juce::Array<Bookmark> getBookmarks() const;
    FoldState& getFoldState() noexcept { return foldState; }
    void addFoldListener (FoldableLineRange::Listener* l) { foldState.addFoldListener (l); }
    void removeFoldListener (FoldableLineRange::Listener* l) { foldState.removeFoldListener (l); }

    void foldStateChanged (FoldableLineRange::WeakPtr) override;

private:
    friend class SelectionAction;

    void codeDocumentTextInserted (const juce::String& newText, int insertIndex) override;
    void codeDocumentTextDeleted (int startIndex, int endIndex) override;
    void syncLines (int firstLine);

    float getHalfGap() const { return (lineSpacing - 1.0f) * font.getHeight() * 0.5f; }
    const GlyphArrangementArray::Entry* getEntry (int line) const { return layout.entries[line].get(); }

    // Navigation steps: one advance in a direction, and the character it looks at.
    bool advance (Point& p, NavigationDirection direction);
    juce::juce_wchar getCurrentCharacter (Point p, NavigationDirection direction);
    juce::juce_wchar getCharacterBefore (Point p);
    void navigateExpression (Point& p, NavigationDirection direction);
    void navigateBracketedWord (Point& p, NavigationDirection direction);
    void navigateLineStart (Point& p, NavigationDirection direction);

    int stickyColumn = -1;
    juce::UndoManager& undoManager;
    juce::Array<Selection> searchResults;
    FoldState foldState;
    juce::Range<int> visibleLines;
    juce::Array<float> rowPositions;
    float lineSpacing = 1.0f;
    juce::CodeDocument& document;
    juce::Rectangle<float> cachedBounds;
    GlyphArrangementArray layout;
    juce::Font font;
    juce::Array<juce::WeakReference<Selection::Listener>> selectionListeners;
    juce::Array<Selection> selections;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TextDocument)
    JUCE_DECLARE_NON_COPYABLE (TextDocument)
};

} // namespace mcl
