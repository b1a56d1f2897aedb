// The multi-caret code editor component over a TextDocument: a zoomable, scrollable view of the
// text with the gutter, the highlight overlay, the carets and the wrap markers on top, the
// editing operations every selection takes part in, the keyboard table and the painting.
// Message thread only, except rebuildStateChanged.
#pragma once

#include "runtime/gui/ScrollbarFader.h"
#include "ui/codeeditor/Autocomplete.h"
#include "ui/codeeditor/EditorOverlays.h"
#include "ui/codeeditor/ErrorMarker.h"
#include "ui/codeeditor/GutterComponent.h"
#include "ui/codeeditor/LanguageManager.h"
#include "ui/codeeditor/SearchBoxComponent.h"
#include "ui/codeeditor/TooltipWithArea.h"
#include "ui/codeeditor/Transaction.h"
#include "ui/markdown/ComponentWithDocumentation.h"

#include <atomic>
#include <optional>
#include <functional>

namespace mcl
{

class TextEditor : public juce::Component,
                   public juce::CodeDocument::Listener,
                   public Selection::Listener,
                   public juce::ScrollBar::Listener,
                   public juce::Timer,
                   public SearchBoxComponent::Listener,
                   public TooltipWithArea::Client,
                   public vezu::ComponentWithDocumentation,
                   public TokenCollection::Listener
{
public:
    using Target = NavigationTarget;
    using Direction = NavigationDirection;

    static constexpr float minScale = 0.5f, maxScale = 4.0f;

    /** Hidden editors of big shared documents stop following edits. */
    static constexpr int inactiveListenerCount = 10, inactiveLineCount = 2000;

    /** A pause this long in typing starts a new undo step. */
    static constexpr int undoGroupMilliseconds = 500;

    explicit TextEditor (TextDocument& doc);
    ~TextEditor() override;

    // View ------------------------------------------------------------------------------------
    void resized() override;
    juce::MouseCursor getMouseCursor() override;
    void translateView (float dx, float dy);
    void updateViewTransform();
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    /** Keeps the caret line (or the first visible line) at its screen y. */
    void zoom (float factor);
    void setScaleFactor (float value);
    float getScaleFactor() const noexcept { return scale; }
    const juce::AffineTransform& getTransform() const noexcept { return transform; }

    void scrollToLine (int line);
    void centreOnLine (float line);
    int getFirstLineOnScreen() const;
    int getNumDisplayedRows() const;
    void ensureCaretIsVisible();

    void setLineBreakEnabled (bool shouldBeEnabled);
    bool isLineBreakEnabled() const noexcept { return lineBreakEnabled; }
    void updateLineBreakWidth();

    float getGutterWidth() const { return gutter.gutterWidth(); }

    /** The y of a line's top on screen. */
    float getLineScreenY (int line) const;

    /** True while a hidden editor of a big document that many others share skips edits. */
    bool isInactive() const;

    /** Catches up with the edits an inactive editor skipped, then takes the keyboard focus. */
    void activate();

    void visibilityChanged() override;

    // Mouse -----------------------------------------------------------------------------------
    /** Carets (Ctrl adds one), Shift extends, right click the editing menu, middle click or
        Shift with right click the bookmark menu. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Alt drags a rectangular selection, one per line; else the last selection's head moves. */
    void mouseDrag (const juce::MouseEvent& e) override;

    /** Two clicks select words and highlight the other whole-word occurrences; three, lines. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float factor) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** The document point under a position of the editor. */
    juce::Point<int> getPointAtPosition (juce::Point<float> position) const;

    juce::PopupMenu createEditingMenu();
    void performEditingMenuItem (int result);
    juce::PopupMenu createBookmarkMenu();
    void performBookmarkMenuItem (int result);

    /** Add items to the editing menu, and handle their results (true: handled). */
    juce::Array<std::function<void (TextEditor&, juce::PopupMenu&, const juce::MouseEvent&)>> popupMenuFunctions;
    juce::Array<std::function<bool (TextEditor&, int)>> popupMenuResultFunctions;
    bool mouseInputBlocked = false;
    bool autoShowAutocomplete = true;

    // Models and accessors ------------------------------------------------------------------
    juce::CodeDocument& getCodeDocument() noexcept { return codeDocument; }
    TextDocument& getTextDocument() noexcept { return document; }
    LanguageManager* getLanguageManager() noexcept { return languageManager.get(); }
    juce::CodeTokeniser* getTokeniser() const noexcept { return tokeniser.get(); }
    void setLanguageManager (std::unique_ptr<LanguageManager> m);
    juce::ScrollBar& getVerticalScrollBar() noexcept { return verticalScrollBar; }
    juce::ScrollBar& getHorizontalScrollBar() noexcept { return horizontalScrollBar; }
    GutterComponent& getGutter() noexcept { return gutter; }
    CaretDisplay& getCaretDisplay() noexcept { return caret; }
    HighlightComponent& getHighlight() noexcept { return highlight; }
    WrapMarkerDisplay& getWrapMarkers() noexcept { return wrapMarkers; }
    void deactivateBreakpoints();

    /** Turns completion off, deletes the open popup and turns the breakpoints off; a callback
        for hosts that show the editor read-only. */
    void disableAutocompleteAndBreakpoints();

    /** The open search box takes the bottom strip; Escape closes it. */
    void setSearchBox (std::unique_ptr<juce::Component> box);
    juce::Component* getSearchBox() const noexcept { return searchBox.get(); }
    void closeSearchBox();

    /** A new search box over the document (the first selection's text as its search text),
        replacing any open one; it takes the keyboard focus. */
    SearchBoxComponent& openSearchBox();
    /** Scrolls a first selection that lies off screen into view with four lines above it. */
    void onSearchResultsChanged() override;

    /** Any thread: the token collection started or finished a rebuild. */
    void rebuildStateChanged (bool isRunning) override;
    void tokenListChanged() override {}
    bool isTokenCollectionBusy() const noexcept { return tokenCollectionBusy.load(); }

    // Document and selection callbacks ----------------------------------------------------------
    void codeDocumentTextInserted (const juce::String& newText, int insertIndex) override;
    void codeDocumentTextDeleted (int startIndex, int endIndex) override;
    void updateAfterTextChange (juce::Range<int> lines);
    void updateFoldRanges();
    void selectionChanged() override;
    void visibleLinesChanged (juce::Range<int> lines) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    /** Starts a new undo step in both undo managers. */
    void timerCallback() override;

    // Editing ---------------------------------------------------------------------------------
    bool insert (const juce::String& text);
    void remove (Direction direction);

    /** Backspace (backward) and Delete (forward): a freshly paired bracket goes with its
        partner, else one character or the selection. Always handled. */
    bool deleteCharacter (Direction direction);
    bool navigate (juce::ModifierKeys mods, Target target, Direction direction);
    bool expandSelections (Target target, Direction direction);
    bool selectTarget (Target target);
    bool addCaretAtRow (bool down);
    bool selectNextOccurrence();
    bool copy();
    bool cut();
    bool paste();
    bool toggleLineComments();
    bool formatSelection();
    bool selectToken();
    bool handleOpeningBracket (juce::juce_wchar c);
    bool handleClosingBracket (juce::juce_wchar c);
    bool insertBracketPair (juce::juce_wchar open, juce::juce_wchar close);
    bool handleReturnKey (juce::ModifierKeys mods);
    bool handleTabKey (bool outdent);

    // Autocomplete and placeholders ------------------------------------------------------------
    /** An undoable change of the placeholders and of the current one. */
    class Action : public juce::UndoableAction
    {
    public:
        Action (TextEditor& e, const Autocomplete::ParameterSelection::List& newList,
                Autocomplete::ParameterSelection::Ptr newCurrentParameter);

        /** False once the editor is gone. */
        bool perform() override;
        bool undo() override;

        juce::WeakReference<TextEditor> editor;
        Autocomplete::ParameterSelection::List oldParameters, newParameters;
        Autocomplete::ParameterSelection::Ptr oldCurrent, newCurrent;
    };

    /** The current placeholder's range becomes the only selection. */
    void setParameters (const Autocomplete::ParameterSelection::List& list,
                        Autocomplete::ParameterSelection::Ptr current, bool undoable);
    void clearParameters();
    bool selectParameter (int index);

    /** The next placeholder, or after the last one a caret behind the inserted code; false
        when no placeholder is current. */
    bool selectNextParameter();

    const Autocomplete::ParameterSelection::List& getParameterSelections() const noexcept
    {
        return parameterSelections;
    }
    Autocomplete::ParameterSelection* getCurrentParameter() const noexcept { return currentParameter.get(); }

    /** Opens, updates or closes the popup for the identifier at the caret; without force only
        when a token matches or the input follows a dot. */
    void updateAutocomplete (bool force = false);

    /** Closes the popup (now or later on the message thread) and inserts the text, whose
        ranges become placeholders. */
    void closeAutocomplete (bool async, const juce::String& textToInsert, juce::Array<juce::Range<int>> ranges);

    /** Replaces the identifier at the caret, without a prefix the enclosing name space gives
        and indented like its line. */
    void insertAutocompleteText (const juce::String& text, juce::Array<juce::Range<int>> ranges);
    void disableAutocomplete();
    void stopAutocompleteTimer() { autocompleteDelayTimer.stopTimer(); }
    Autocomplete* getAutocomplete() const noexcept { return currentAutocomplete.get(); }

    /** The documentation page of the token selected in the open popup; empty without one.
        Named as the documentation interface's own description names it (getLink); the code
        editor's description calls it getDocumentationLink. */
    vezu::MarkdownLink getLink() const override;
    bool isAutocompleteTimerRunning() const { return autocompleteDelayTimer.isTimerRunning(); }

    /** An editor of that language takes the collection (filling it when it has no providers);
        false, so that a walk over several editors goes on. */
    bool setTokenCollectionForLanguage (const juce::Identifier& languageId, TokenCollection::Ptr collection);

    /** Shares one collection: every editor in or below root whose language has that id takes
        it. A null collection changes nothing. */
    static void setTokenCollectionForAllEditors (juce::Component& root, const juce::Identifier& languageId,
                                                 TokenCollection::Ptr collection);

    bool autocompleteEnabled = true;

    /** The popup matches the token before the input joined with it. */
    bool prependPreviousToken = false;

    // Keys ------------------------------------------------------------------------------------
    bool keyPressed (const juce::KeyPress& key) override;

    /** Asks gotoFunction for the identifier at the selection's tail (the first selection's when
        the tail is at the document start) and jumps to the line it gives; false without one. */
    bool gotoDefinition (Selection s);

    // Painting --------------------------------------------------------------------------------
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void updateBracketMatching();
    /** An amber flash on the line that fades out over about a second. */
    void addLineFlash (int line);

    /** One step of the fade; the flash timer calls it. */
    void fadeLineFlashes();

    /** Start lines of the fold ranges around the first visible line, outermost first. */
    const juce::Array<int>& getStickyLines() const noexcept { return stickyLines; }

    /** At most the first two; lines shorter than three characters take their row but show nothing. */
    juce::Array<int> getStickyLinesToDraw() const;

    const Selection& getMatchingBracket() const noexcept { return matchingBracket; }
    bool isBracketHighlightActive() const noexcept { return bracketHighlightActive; }

    // In-place debug values ------------------------------------------------------------------
    /** A value beside its code line; a click opens what its value object shows. */
    class InplaceDebugValueComponent : public juce::Component, public vezu::PathFactory
    {
    public:
        /** Keeps its content with a margin of 10 and follows its size. */
        class WrapperComponent : public juce::Component, public juce::ComponentListener
        {
        public:
            explicit WrapperComponent (std::unique_ptr<juce::Component> c);
            ~WrapperComponent() override;

            void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff242424)); }
            void resized() override;

        private:
            std::unique_ptr<juce::Component> content;
        };

        InplaceDebugValueComponent (TextEditor& e, InplaceDebugValue::Ptr v);

        void updatePosition();
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }

        /** "profile" and "graph". */
        juce::Path createPath (const juce::String& name) const override;
        juce::Array<Description> getDescriptionList() const override;

        juce::Font font;
        InplaceDebugValue::Ptr value;
        TextEditor* editor;
        juce::Path icon;
    };

    /** The language manager's debug values, each as a component of its own. */
    void updateDebugValues();
    juce::OwnedArray<InplaceDebugValueComponent> debugValueComponents;

    // Diagnostics and tooltips -------------------------------------------------------------------
    /** A located message ("Line L, column C: ...") becomes the current error; an empty text
        or one that names no line of the document clears it. */
    void setError (const juce::String& message);
    void addWarning (const juce::String& message);
    void clearWarningsAndErrors();

    /** The name space around a line: the first fold range around it whose start line begins
        with "namespace" names it; empty outside. */
    juce::String findEnclosingNamespace (int line);

    TooltipWithArea::Data getTooltip (juce::Point<float> position) override;
    TooltipWithArea& getTooltipManager() noexcept { return tooltipManager; }

    std::unique_ptr<ErrorMarker> currentError;
    juce::OwnedArray<ErrorMarker> warnings;
    std::unique_ptr<QuickFixButton> quickFixButton;

    /** The text shown when the mouse rests on an identifier (identifier, line). */
    std::function<juce::String (const juce::String&, int)> hoverTextFunction;

    /** Completion tokens, also the names the quick fix chooses from. */
    TokenCollection::Ptr tokenCollection;

    /** The system clipboard by default; tests and embedders that share a display give their own. */
    struct Clipboard
    {
        std::function<void (const juce::String&)> write = [] (const juce::String& t)
        { juce::SystemClipboard::copyTextToClipboard (t); };
        std::function<juce::String()> read = [] { return juce::SystemClipboard::getTextFromClipboard(); };
    };

    Clipboard clipboard;
    std::function<void (bool, FocusChangeType)> onFocusChange;
    juce::CodeEditorComponent::ColourScheme colourScheme;
    std::function<int (const juce::CodeDocument::Position&, const juce::String&)> gotoFunction;
    juce::Array<std::function<bool (const juce::KeyPress&)>> keyPressFunctions;
    juce::Array<Selection> wordHighlights;
    juce::Array<std::pair<juce::CodeDocument::Position, juce::CodeDocument::Position>> tokenOverrideRanges;
    std::vector<std::pair<juce::CodeDocument::Position, double>> lineFlashes;
    juce::StringArray multiSelectionClipboard;
    bool syntaxColouringEnabled = true;
    bool allowTabCharacter = false;
    bool showStickyLines = false;
    bool suppressChangeHandling = false;

private:
    /** The collection of another editor of that language in or below root, or null. */
    TokenCollection::Ptr findTokenCollectionForLanguage (juce::Component& root,
                                                         const juce::Identifier& languageId) const;

    void performEdits (const juce::Array<Transaction>& transactions, bool repaintOnly);
    void startUndoGroupTimer();
    void newUndoStep();
    bool matchesMapping (const juce::KeyPress& key, const juce::Identifier& id) const;
    void paintText (juce::Graphics& g);
    void paintDiagnostics (juce::Graphics& g);
    void paintParameters (juce::Graphics& g);
    void refreshDiagnosticAreas();

    /** Caches each placeholder's outline on screen, which painting and hit-testing read. */
    void refreshParameterOutlines();

    /** The index of the placeholder whose area (its outline's bounds) holds the point, or -1. */
    int getParameterIndexAt (juce::Point<float> position);
    void paintStickyLines (juce::Graphics& g);
    void updateStickyLines();
    juce::AttributedString colouredLine (int line, float fontHeight);
    juce::Rectangle<float> glyphBox (juce::Point<int> p) const;
    Selection wholeLineOf (const Selection& caretSelection);

    void closeAutocompleteNow (const juce::String& textToInsert, juce::Array<juce::Range<int>> ranges);
    juce::Component* getAutocompleteParent();

    struct AutocompleteDelayTimer : juce::Timer
    {
        explicit AutocompleteDelayTimer (TextEditor& e) : editor (e) {}

        void timerCallback() override
        {
            editor.updateAutocomplete (false);
            stopTimer();
        }

        TextEditor& editor;
    };

    std::unique_ptr<Autocomplete> currentAutocomplete;
    Selection autocompleteSelection;
    AutocompleteDelayTimer autocompleteDelayTimer{ *this };
    Autocomplete::ParameterSelection::List parameterSelections;
    Autocomplete::ParameterSelection::Ptr currentParameter;
    juce::CodeDocument::Position postParameterPosition;

    juce::AffineTransform transform;
    std::unique_ptr<juce::CodeTokeniser> tokeniser;
    juce::CPlusPlusCodeTokeniser defaultTokeniser;

    /** The language's tokeniser, or the toolkit's brace-language rules when it gives none. */
    juce::CodeTokeniser& getPaintingTokeniser() noexcept
    {
        return tokeniser != nullptr ? *tokeniser : static_cast<juce::CodeTokeniser&> (defaultTokeniser);
    }
    juce::Array<int> stickyLines;
    std::unique_ptr<LanguageManager> languageManager;
    vezu::ScrollbarFader scrollbarFader;
    std::atomic<bool> tokenCollectionBusy{ false };
    juce::CodeDocument& codeDocument;
    TextDocument& document;
    CaretDisplay caret;
    GutterComponent gutter;
    HighlightComponent highlight;
    WrapMarkerDisplay wrapMarkers;
    juce::ScrollBar verticalScrollBar{ true }, horizontalScrollBar{ false };
    bool lineBreakEnabled = false;
    float scale = 1.0f;
    int lineBreakWidth = 0;
    bool closingBracketInserted = false;
    float translationX = 0.0f, translationY = 0.0f;
    bool bracketHighlightActive = false;
    float xScroll = 0.0f;
    Selection matchingBracket, closingBracket;
    bool scrollBarUpdateGuard = false;
    bool rangeUpdateGuard = false;
    bool missedEdits = false;
    std::unique_ptr<juce::Component> searchBox;
    TooltipWithArea tooltipManager{ *this, *this };

    struct FlashTimer : juce::Timer
    {
        explicit FlashTimer (TextEditor& e) : editor (e) {}
        void timerCallback() override { editor.fadeLineFlashes(); }
        TextEditor& editor;
    };

    FlashTimer flashTimer{ *this };

    struct BusyRepaint : juce::AsyncUpdater
    {
        explicit BusyRepaint (TextEditor& e) : editor (e) {}
        void handleAsyncUpdate() override { editor.repaint(); }
        TextEditor& editor;
    };

    BusyRepaint busyRepaint{ *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (TextEditor)
    JUCE_DECLARE_NON_COPYABLE (TextEditor)
};

} // namespace mcl
