#include "ui/codeeditor/TextEditor.h"

#include "ui/look/FontStyleMapping.h"
#include "ui/markdown/SimpleMarkdownDisplay.h"

#include <map>

namespace mcl
{

namespace
{
constexpr int editorScrollBarWidth = 14;
constexpr int wrapMarkerStripWidth = 15;

} // namespace

namespace
{
// juce::CodeDocument does not tell how many listen to it; the editors over one document are the
// listeners that count here. Message thread only.
std::map<const juce::CodeDocument*, int>& editorCounts()
{
    static std::map<const juce::CodeDocument*, int> counts;
    return counts;
}
} // namespace

TextEditor::TextEditor (TextDocument& doc)
    : codeDocument (doc.getCodeDocument()), document (doc), caret (doc), gutter (doc), highlight (doc),
      wrapMarkers (doc)
{
    setWantsKeyboardFocus (true);
    setOpaque (true);

    const auto font = juce::Font (vezu::FontStyleMapping::getMonospaceFamily(), 16.0f, juce::Font::plain);
    document.setFont (font);
    document.setLineSpacing (1.33f);

    const std::pair<const char*, juce::uint32> colours[] = {
        { "Error", 0xffbb3333 },       { "Comment", 0xff77cc77 },      { "Keyword", 0xffbbbbff },
        { "Operator", 0xffcccccc },    { "Identifier", 0xffdddddd },   { "Integer", 0xffddaadd },
        { "Float", 0xffeeaa00 },       { "String", 0xffddaaaa },       { "Bracket", 0xffffffff },
        { "Punctuation", 0xffcccccc }, { "Preprocessor", 0xffcc7777 }, { "Deactivated", 0xff777777 },
        { "Override", 0xffeeeeee },
    };

    for (const auto& [name, argb] : colours)
        colourScheme.set (name, juce::Colour (argb));

    tokeniser = std::make_unique<juce::CPlusPlusCodeTokeniser>();

    // Colours a look-and-feel may replace; the overlays and the gutter look them up from here.
    setColour (HighlightComponent::highlightColourId, juce::Colour (0xff4e7ca8));
    setColour (GutterComponent::lineNumberTextColourId, juce::Colour (0xffdddddd));
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffdddddd));
    setColour (juce::CodeEditorComponent::defaultTextColourId, juce::Colour (0xffcccccc));

    codeDocument.addListener (this);
    ++editorCounts()[&codeDocument];
    document.addSelectionListener (this);

    addAndMakeVisible (highlight);
    addAndMakeVisible (gutter);
    addAndMakeVisible (caret);
    addChildComponent (wrapMarkers);
    addAndMakeVisible (verticalScrollBar);
    addAndMakeVisible (horizontalScrollBar);

    verticalScrollBar.addListener (this);
    horizontalScrollBar.addListener (this);
    scrollbarFader.addScrollBarToAnimate (verticalScrollBar);
    scrollbarFader.addScrollBarToAnimate (horizontalScrollBar);

    translationX = gutter.gutterWidth();
    setSize (600, 400);
}

TextEditor::~TextEditor()
{
    autocompleteDelayTimer.stopTimer();

    if (currentAutocomplete != nullptr)
        removeKeyListener (currentAutocomplete.get());

    currentAutocomplete = nullptr;

    if (tokenCollection != nullptr)
        tokenCollection->removeListener (this);

    codeDocument.removeListener (this);

    if (--editorCounts()[&codeDocument] <= 0)
        editorCounts().erase (&codeDocument);

    document.removeSelectionListener (this);
    masterReference.clear();
    searchBox = nullptr;
}

// Layout and view -------------------------------------------------------------------------------

void TextEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    caret.setBounds (0, 0, w, h);

    const auto barWidth = juce::jmin (w, editorScrollBarWidth);
    verticalScrollBar.setBounds (w - barWidth, 0, barWidth, h);
    auto a = w - barWidth;

    wrapMarkers.setVisible (lineBreakEnabled);

    if (lineBreakEnabled)
    {
        wrapMarkers.setBounds (juce::jmax (0, a - wrapMarkerStripWidth), 0, juce::jmin (a, wrapMarkerStripWidth), h);
        a = juce::jmax (0, a - wrapMarkerStripWidth);
    }

    lineBreakWidth = a - 16;
    updateLineBreakWidth();

    highlight.setBounds (0, 0, a, h);
    highlight.updateSelections();

    horizontalScrollBar.setVisible (!lineBreakEnabled);
    const auto g = juce::jmin (w, juce::roundToInt (gutter.gutterWidth()));
    horizontalScrollBar.setBounds (g, h - editorScrollBarWidth, w - g, editorScrollBarWidth);

    gutter.setBounds (0, 0, a, h);

    if (searchBox != nullptr)
    {
        const auto s = getMeanScale (transform);
        const auto f = juce::jmin ((float) h, s * document.getRowHeight() * 1.2f + 5.0f);
        searchBox->setBounds (0, h - juce::roundToInt (f), w, juce::roundToInt (f));
    }

    updateViewTransform();
}

juce::MouseCursor TextEditor::getMouseCursor()
{
    return getMouseXYRelative().x < gutter.gutterWidth() ? juce::MouseCursor::NormalCursor
                                                         : juce::MouseCursor::IBeamCursor;
}

void TextEditor::translateView (float, float dy)
{
    const auto height = document.getContentBounds().getHeight() * scale;
    translationX = gutter.gutterWidth() + xScroll;
    // The horizontal scroll bar lies over the text: scrolled to the end, the last line sits above it.
    const auto barShown = horizontalScrollBar.isVisible();
    const auto shown = (float) (getHeight() - (barShown ? horizontalScrollBar.getHeight() : 0));
    const auto lowest = juce::jmin (shown - height, 0.0f);
    translationY = juce::jlimit (lowest, 0.0f, translationY + dy);
    const auto atEnd = translationY <= lowest;
    gutter.setTransform (juce::AffineTransform::scale (scale));
    updateViewTransform();

    // The bar shows or hides as its range is updated: clamp again with the settled bar, and a
    // view at the end stays at the end.
    if (horizontalScrollBar.isVisible() != barShown)
        translateView (0.0f, atEnd ? -height : 0.0f);
}

void TextEditor::updateViewTransform()
{
    // The text's left edge is the gutter's right edge moved by the sideways scroll.
    translationX = gutter.gutterWidth() + xScroll;

    // A popup left where the caret was before a scroll or zoom would point at other text. Edits
    // come through here too: a view that did not move keeps the popup the typing refines.
    const auto newTransform = juce::AffineTransform::scale (scale).translated (translationX, translationY);

    if (newTransform != transform)
        closeAutocomplete (true, {}, {});

    transform = newTransform;
    highlight.setTransform (transform);
    caret.setTransform (transform);
    gutter.setTransform (transform);
    wrapMarkers.setTransform (transform);

    for (auto* d : debugValueComponents)
        d->updatePosition();

    if (quickFixButton != nullptr && currentError != nullptr)
    {
        // Right of the error line's text, one character's width away.
        const auto line = currentError->getErrorSelection().head.x;
        auto box = document.getCharacterBounds ({ line, 10000 }, TextDocument::afterLastCharacter);
        box =
            box.translated (document.getCharacterWidth(), 0.0f).withWidth (50.0f).withHeight (document.getRowHeight());
        quickFixButton->setBounds (box.transformedBy (transform).toNearestInt());
    }

    {
        const juce::ScopedValueSetter<bool> guard (scrollBarUpdateGuard, true);
        const auto content = document.getContentBounds();
        const auto visible = getLocalBounds().toFloat().transformedBy (transform.inverted());

        // The horizontal bar covers the text's last rows: the vertical range reaches below the
        // content by its height, or the bar would clamp the view at the end and its
        // notification would move the view back down under the horizontal bar.
        const auto under = horizontalScrollBar.isVisible() ? (double) horizontalScrollBar.getHeight() / scale : 0.0;
        verticalScrollBar.setRangeLimits (content.getY(), content.getBottom() + under, juce::dontSendNotification);
        // Listeners beside the editor (a preview kept in step) hear every move; the editor's own
        // callback comes after the guard and finds the bar where the view already is.
        verticalScrollBar.setCurrentRange (visible.getY(), visible.getHeight(), juce::sendNotificationAsync);

        if (!lineBreakEnabled)
        {
            horizontalScrollBar.setRangeLimits (content.getX(), content.getRight(), juce::dontSendNotification);
            const auto textWidth = ((float) getWidth() - gutter.gutterWidth()) / scale;
            horizontalScrollBar.setCurrentRange (-xScroll / scale, textWidth, juce::sendNotificationAsync);
        }
    }

    {
        const juce::ScopedValueSetter<bool> guard (rangeUpdateGuard, true);
        const auto visible = getLocalBounds().toFloat().transformedBy (transform.inverted());
        document.setVisibleLines (document.getLineRangeInArea (visible));
    }

    updateStickyLines();

    repaint();
}

void TextEditor::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (scrollBarUpdateGuard)
        return;

    if (bar == &verticalScrollBar)
    {
        translationY = -scale * (float) newRangeStart;
        translateView (0.0f, 0.0f);
        return;
    }
    else
    {
        // The text starts right of the gutter: the offset is counted from there, as everywhere
        // else the view is moved sideways.
        xScroll = juce::jmin (0.0f, -scale * (float) newRangeStart);
        translationX = gutter.gutterWidth() + xScroll;
    }

    updateViewTransform();
}

float TextEditor::getLineScreenY (int line) const
{
    return document.getLineY (line, TextDocument::top) * scale + translationY;
}

void TextEditor::zoom (float factor)
{
    const auto visible = document.getVisibleLines();
    const auto caretLine = document.getSelection (0).head.x;
    const auto line = visible.contains (caretLine) ? caretLine : getFirstLineOnScreen();

    const auto before = getLineScreenY (line);
    scale = juce::jlimit (minScale, maxScale, scale * factor);
    updateLineBreakWidth();
    updateViewTransform();
    translateView (0.0f, -(getLineScreenY (line) - before));
}

void TextEditor::setScaleFactor (float value)
{
    const auto visible = document.getVisibleLines();
    const auto caretLine = document.getSelection (0).head.x;
    const auto line = visible.contains (caretLine) ? caretLine : getFirstLineOnScreen();

    const auto before = getLineScreenY (line);
    scale = value;
    updateLineBreakWidth();
    updateViewTransform();
    translateView (0.0f, -(getLineScreenY (line) - before));
}

void TextEditor::scrollToLine (int line)
{
    translationY = -document.getLineY (line, TextDocument::top) * scale;
    translateView (0.0f, 0.0f);
}

void TextEditor::centreOnLine (float line)
{
    const auto topRow = juce::roundToInt (line - (float) getNumDisplayedRows() * 0.5f);
    const auto y = document.getLineY (juce::jmax (0, topRow), TextDocument::top);

    if (translationY == -y * scale)
        return;

    // The code map, the fold map and go-to-definition arrive here: the same limits as the wheel,
    // so that the last line ends above the horizontal scroll bar.
    translationY = -y * scale;
    translateView (0.0f, 0.0f);
}

void TextEditor::visibleLinesChanged (juce::Range<int> lines)
{
    if (rangeUpdateGuard)
        return;

    centreOnLine ((float) lines.getStart() + (float) lines.getLength() * 0.5f);
}

int TextEditor::getFirstLineOnScreen() const
{
    const auto visible = getLocalBounds().toFloat().transformedBy (transform.inverted());
    auto line = document.getLineRangeInArea (visible).getStart();

    // The range starts one row early for a row the top edge cuts; a row that ends at the edge
    // is not on screen, or a view scrolled to a line would report the line above it.
    while (line + 1 < document.getNumLines() &&
           document.getLineY (line + 1, TextDocument::top) <= visible.getY() + 0.01f)
        ++line;

    return line;
}

int TextEditor::getNumDisplayedRows() const
{
    return juce::roundToInt ((float) getHeight() / scale / document.getRowHeight());
}

juce::Rectangle<float> TextEditor::glyphBox (juce::Point<int> p) const
{
    return document.getCharacterBounds (p, TextDocument::afterLastCharacter);
}

void TextEditor::ensureCaretIsVisible()
{
    if (document.getNumSelections() == 0)
        return;

    const auto head = document.getSelections().getLast().head;
    auto& folds = document.getFoldState();

    if (folds.isHidden (head.x))
    {
        for (auto r : folds.allRanges)
            if (r->folded && r->getLineRange().contains (head.x))
                r->setFolded (false);

        folds.updateHiddenLines (nullptr);
        folds.notifyFoldListeners (nullptr);
    }

    const auto box = glyphBox (head).transformedBy (transform);

    if (!lineBreakEnabled && box.getRight() > (float) getWidth())
    {
        xScroll -= box.getRight() - (float) getWidth();
        translateView (0.0f, 0.0f);
    }
    else if (!lineBreakEnabled && box.getX() < gutter.gutterWidth() && xScroll < 0.0f)
    {
        // The caret comes back to the gutter's edge; the view never scrolls right of its start.
        xScroll = juce::jmin (0.0f, xScroll + gutter.gutterWidth() - box.getX());
        translateView (0.0f, 0.0f);
    }

    const auto top = getLineScreenY (head.x);
    const auto bottom = top + document.getRowHeight() * (float) document.getRowCount (head.x) * scale;
    const auto searchHeight = searchBox != nullptr ? (float) searchBox->getHeight() * 2.0f : 0.0f;
    const auto limit = (float) getHeight() - searchHeight;

    if (top < 0.0f)
        translateView (0.0f, -top);
    else if (bottom > limit)
        translateView (0.0f, limit - bottom);
}

void TextEditor::setLineBreakEnabled (bool shouldBeEnabled)
{
    if (lineBreakEnabled == shouldBeEnabled)
        return;

    lineBreakEnabled = shouldBeEnabled;

    if (lineBreakEnabled)
        xScroll = 0.0f;

    resized();
    updateLineBreakWidth();
}

void TextEditor::updateLineBreakWidth()
{
    const auto width =
        lineBreakEnabled ? juce::roundToInt (((float) lineBreakWidth - gutter.gutterWidth()) / scale) : -1;

    if (width != document.getLayout().wrapWidth)
    {
        document.setWrapWidth (width);
        highlight.updateSelections();
    }
}

// Inactive state --------------------------------------------------------------------------------

bool TextEditor::isInactive() const
{
    return codeDocument.getNumLines() > inactiveLineCount && editorCounts()[&codeDocument] > inactiveListenerCount &&
           !isShowing();
}

void TextEditor::activate()
{
    // By the time it is clicked the editor shows, so it is no longer inactive: what it skipped
    // is remembered instead.
    if (missedEdits)
    {
        missedEdits = false;
        updateAfterTextChange ({ 0, codeDocument.getNumLines() });
    }

    if (isShowing())
        grabKeyboardFocus();
}

void TextEditor::visibilityChanged()
{
    if (missedEdits && !isInactive())
        activate();
}

void TextEditor::setLanguageManager (std::unique_ptr<LanguageManager> m)
{
    languageManager = std::move (m);

    if (languageManager != nullptr)
    {
        tokeniser = languageManager->createCodeTokeniser();

        // Editors of one language in a window share one collection: this one takes the
        // collection another editor of its language there has, or gives its own (a language may
        // bring one) to every editor of the language there.
        const auto id = languageManager->getLanguageId();
        auto& root = *getTopLevelComponent();
        auto collection = findTokenCollectionForLanguage (root, id);

        if (collection == nullptr)
            collection = tokenCollection;

        languageManager->setupEditor (collection);

        if (collection != nullptr && collection != tokenCollection)
            setTokenCollectionForAllEditors (root, id, collection);

        updateFoldRanges();
    }
}

void TextEditor::deactivateBreakpoints()
{
    gutter.breakpointsActive = false;
    gutter.repaint();
}

void TextEditor::disableAutocompleteAndBreakpoints()
{
    disableAutocomplete();
    deactivateBreakpoints();
}

void TextEditor::onSearchResultsChanged()
{
    if (document.getNumSelections() > 0)
    {
        const auto line = document.getSelection (0).head.x;
        const auto first = getFirstLineOnScreen();

        // Four lines of context above a match that was off screen.
        if (line < first || line >= first + getNumDisplayedRows())
        {
            translationY = -document.getLineY (juce::jmax (line - 4, 0), TextDocument::top) * scale;
            translateView (0.0f, 0.0f);
        }
    }

    wordHighlights.clearQuick();
    repaint();
}

void TextEditor::setSearchBox (std::unique_ptr<juce::Component> box)
{
    searchBox = std::move (box);

    if (searchBox != nullptr)
    {
        addAndMakeVisible (*searchBox);
        resized();
    }
}

void TextEditor::closeSearchBox()
{
    searchBox = nullptr;
    resized();
}

void TextEditor::rebuildStateChanged (bool isRunning)
{
    tokenCollectionBusy = isRunning;

    // A rebuild thread must not make weak references to a component: the updater is safe to
    // trigger from any thread and goes with the editor.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        repaint();
    else
        busyRepaint.triggerAsyncUpdate();
}

// Document and selection callbacks ------------------------------------------------------------------

void TextEditor::codeDocumentTextInserted (const juce::String& newText, int insertIndex)
{
    if (isInactive())
    {
        missedEdits = true;
        return;
    }

    const auto first = juce::CodeDocument::Position (codeDocument, insertIndex).getLineNumber();
    const auto last = juce::CodeDocument::Position (codeDocument, insertIndex + newText.length()).getLineNumber();
    updateAfterTextChange ({ first, juce::jmax (first + 1, last + 1) });
}

void TextEditor::codeDocumentTextDeleted (int startIndex, int endIndex)
{
    if (isInactive())
    {
        missedEdits = true;
        return;
    }

    const auto first = juce::CodeDocument::Position (codeDocument, startIndex).getLineNumber();
    const auto last = juce::CodeDocument::Position (codeDocument, endIndex).getLineNumber();
    updateAfterTextChange ({ first, juce::jmax (first + 1, last + 1) });
}

void TextEditor::updateAfterTextChange (juce::Range<int> lines)
{
    if (suppressChangeHandling)
        return;

    document.refreshLines (lines);
    refreshDiagnosticAreas();

    if (languageManager != nullptr && lines.getLength() > 1)
        updateFoldRanges();

    wordHighlights.clearQuick();

    // An empty range (catching up after activation) or the whole document (a new text) is no
    // typing to complete.
    const auto wholeDocument = lines.getStart() <= 0 && lines.getEnd() >= document.getNumLines();

    if (!lines.isEmpty() && !wholeDocument && (autoShowAutocomplete || currentAutocomplete != nullptr))
        autocompleteDelayTimer.startTimer (currentAutocomplete != nullptr ? 30 : 400);

    updateViewTransform();
}

void TextEditor::updateFoldRanges()
{
    if (languageManager != nullptr)
        document.getFoldState().setRanges (languageManager->createFoldableLineRanges (codeDocument));

    updateDebugValues();
}

void TextEditor::selectionChanged()
{
    highlight.updateSelections();
    highlight.setVisible (currentParameter == nullptr);
    caret.resetPhase();
    caret.repaint();

    if (document.getNumSelections() > 0)
        gutter.caretLine = document.getSelection (0).head.x;

    gutter.repaint();
    updateBracketMatching();
    ensureCaretIsVisible();
}

void TextEditor::focusGained (FocusChangeType cause)
{
    if (onFocusChange)
        onFocusChange (true, cause);

    caret.startTimer (50);
}

void TextEditor::focusLost (FocusChangeType cause)
{
    if (onFocusChange)
        onFocusChange (false, cause);

    // A click into the popup's help text keeps the popup and the caret as they are.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (dynamic_cast<vezu::SimpleMarkdownDisplay*> (focused) != nullptr ||
            focused->findParentComponentOfClass<vezu::SimpleMarkdownDisplay>() != nullptr)
            return;

    closeAutocomplete (true, {}, {});
    caret.stopTimer();
    caret.repaint();
}

void TextEditor::timerCallback()
{
    stopTimer();
    newUndoStep();
}

void TextEditor::newUndoStep()
{
    codeDocument.getUndoManager().beginNewTransaction();

    if (&document.getUndoManager() != &codeDocument.getUndoManager())
        document.getUndoManager().beginNewTransaction();
}

void TextEditor::startUndoGroupTimer()
{
    // Every edit restarts the pause: the timer fires only once typing stops.
    startTimer (undoGroupMilliseconds);
}

} // namespace mcl
