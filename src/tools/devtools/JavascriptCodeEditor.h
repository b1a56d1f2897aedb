// The script source editor on JUCE's code editor component: closing brackets and quotes,
// brace-aware indentation, line comments, a multi-selection that mirrors typing, bookmarks,
// the hover bubble with the script's values, jump to definition, the completion popup and the
// drop of marked JSON regions. Everything it learns about the running script comes from the
// script processor that owns the code, seen as its holder. Message thread only.
#pragma once

#include "runtime/containers/CopyPasteTarget.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "scripting/api/core/ApiProviderBase.h"
#include "ui/markdown/ComponentWithDocumentation.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu
{

class JavascriptCodeEditor : public juce::CodeEditorComponent,
                             public juce::SettableTooltipClient,
                             public juce::Timer,
                             public juce::DragAndDropTarget,
                             public CopyPasteTarget,
                             public SafeChangeListener,
                             public ApiProviderBase::ApiComponentBase,
                             public ComponentWithDocumentation
{
public:
    class AutoCompletePopup;

    struct Bookmark
    {
        juce::String name;
        int lineIndex = 0;
    };

    /** The creator keeps the document and the tokeniser alive while the editor lives. */
    JavascriptCodeEditor (juce::CodeDocument& document, juce::CodeTokeniser* tokeniser, ApiProviderBase::Holder* holder,
                          const juce::Identifier& snippetId, int bookmarkIdOffset = 9000);
    ~JavascriptCodeEditor() override;

    // Tokens -----------------------------------------------------------------------------------

    juce::Range<int> getTokenRangeAtCaret() const;
    juce::String getTokenAt (const juce::CodeDocument::Position& pos) const;
    juce::String getTokenAtCaret() const { return getTokenAt (getCaretPos()); }

    /** The namespace whose block holds the position; empty outside one. */
    juce::String getNamespaceAt (const juce::CodeDocument::Position& pos) const;

    /** The class of the variable before the token's last "."; empty when unknown. */
    juce::String getClassForVariable (const juce::String& token) const;

    // Completion -------------------------------------------------------------------------------

    void showAutoCompletePopup();

    /** Closes the popup and puts the code (when not empty) in place of the typed token. */
    void closeAutoCompletePopup (const juce::String& codeToInsert);

    AutoCompletePopup* getCurrentPopup() const noexcept { return currentPopup.get(); }

    // Editing ----------------------------------------------------------------------------------

    bool selectJsonRegion (const juce::Identifier& id);
    void addNextOccurrenceToMultiSelection();
    const juce::Array<juce::Range<int>>& getMultiSelection() const noexcept { return multiSelection; }

    /** Pairs of a script variable name and the API class it refers to, in insertion order. */
    juce::Array<std::pair<juce::String, juce::String>> variableClasses;

    /** A component that goes with the editor and is deleted with it. */
    juce::Component::SafePointer<juce::Component> auxiliaryWindow;

    const juce::Array<Bookmark>& getBookmarks() const noexcept { return bookmarks; }
    const juce::String& getHoverText() const noexcept { return hoverText; }

    static juce::Range<int> findJsonRegion (const juce::CodeDocument& doc, const juce::Identifier& id);

    /** Walks up from pos to the line that opens its block; blockIndent is that line's leading
        white space and lineIndent the indentation a new line inside the block takes. */
    static bool findBlockIndentation (const juce::CodeDocument& doc, const juce::CodeDocument::Position& pos,
                                      const juce::String& indentUnit, juce::String& blockIndent,
                                      juce::String& lineIndent);
    static int countBraces (const juce::String& text);
    static juce::String getLeadingWhitespace (const juce::String& line);

    /** The argument list to select after an inserted completion (empty at 0 for none). */
    static juce::Range<int> getPlaceholderRange (const juce::CodeDocument::Position& pos);

    // juce::CodeEditorComponent ----------------------------------------------------------------

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void handleReturnKey() override;
    void handleEscapeKey() override;
    void addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* e) override;
    void performPopupMenuAction (int menuItemId) override;
    void insertTextAtCaret (const juce::String& text) override;

    void timerCallback() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    juce::String getObjectTypeName() override { return "Script Editor"; }
    void copyAction() override;
    void pasteAction() override;

    void changeListenerCallback (SafeChangeBroadcaster* b) override;

    MarkdownLink getLink() const override;

private:
    struct HoverTimer : public juce::Timer
    {
        explicit HoverTimer (JavascriptCodeEditor& e) : editor (e) {}
        void timerCallback() override;

        JavascriptCodeEditor& editor;
        juce::Point<int> lastMousePosition;
        juce::String hoverToken;
    };

    juce::Range<int> findTokenBounds (const juce::CodeDocument::Position& pos) const;
    juce::String getIndentUnit() const;
    void handleDoubleCharacter (const juce::KeyPress& key, juce::juce_wchar open, juce::juce_wchar close);
    bool handleBinding (const juce::KeyPress& key);
    void toggleSelectionLineComments();
    void toggleLineCommentAtCaret();
    void cutOrCopyWholeLine (bool cut);
    void mirrorInsertion (const juce::String& text);
    void mirrorBackspace();

    HoverTimer hoverTimer{ *this };
    juce::WeakReference<SafeChangeBroadcaster> fontSizeBroadcaster;
    juce::String hoverText;
    juce::Point<int> hoverPosition;
    juce::Array<juce::Range<int>> multiSelection;
    std::unique_ptr<AutoCompletePopup> currentPopup;
    juce::Identifier snippetId;
    juce::LookAndFeel_V3 menuLookAndFeel;
    int dragState = 0;
    int bookmarkIdOffset = 9000;
    juce::Array<Bookmark> bookmarks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JavascriptCodeEditor)
};

} // namespace vezu
