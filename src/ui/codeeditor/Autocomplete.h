// The completion list the code editor opens below the caret: the tokens that match the text in
// front of it, best first with the matched part in bold, keys and wheel to move through them, the
// selected token's description in a help popup beneath, and the chosen code handed back to the
// editor. ParameterSelection is one placeholder of inserted code, which the editor keeps to step
// through with Tab. Message thread only; the popup works on its own copy of the tokens.
#pragma once

#include "runtime/gui/ScrollbarFader.h"
#include "scripting/completion/TokenCollection.h"
#include "ui/codeeditor/Selection.h"
#include "ui/markdown/SimpleMarkdownDisplay.h"

namespace mcl
{

class TextEditor;
class TextDocument;

class Autocomplete : public juce::Component, public juce::KeyListener, public juce::ScrollBar::Listener
{
public:
    static constexpr int maxVisibleRows = 7, maxRows = 8192, minimumWidth = 500;

    /** A placeholder of inserted code; its ends follow the text as it changes. */
    struct ParameterSelection : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<ParameterSelection>;
        using List = juce::ReferenceCountedArray<ParameterSelection>;

        ParameterSelection (TextDocument& doc, int startIndex, int endIndex);

        Selection getSelection() const;

        juce::Path outline;
        juce::CodeDocument::Position start, end;
        juce::String text;
    };

    struct Item : public juce::Component
    {
        Item (TokenCollection::Token::Ptr t, const juce::String& input);

        bool isSelected() const;
        juce::AttributedString createDisplayText() const;

        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }
        void mouseDown (const juce::MouseEvent&) override { repaint(); }
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        TokenCollection::Token::Ptr token;
        juce::String input;
    };

    /** Lives in the popup's parent, beside the popup, and follows its moves. */
    struct HelpPopup : public juce::Component, public juce::ComponentListener
    {
        explicit HelpPopup (Autocomplete& a);
        ~HelpPopup() override;

        void updateText();
        void paint (juce::Graphics& g) override;
        void resized() override;
        void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;

        Autocomplete& owner;
        vezu::SimpleMarkdownDisplay display;
    };

    Autocomplete (TokenCollection::Ptr c, const juce::String& input, const juce::String& previousToken, int lineNumber,
                  TextEditor* e);
    ~Autocomplete() override;

    void setInput (const juce::String& input, const juce::String& previousToken, int lineNumber);
    void moveSelection (bool down, int count);
    void selectionChanged();

    /** Shrinks to nothing and lets the editor close the popup later. */
    void dismiss();

    int getNumDisplayedRows() const { return displayedRange.getLength(); }
    int getNumRows() const { return items.size(); }
    bool isOnlyExactMatch() const;
    TokenCollection::Token* getSelectedToken() const;
    juce::String getSelectedCode() const;
    juce::Array<juce::Range<int>> getSelectedRanges (const juce::String& input) const;

    float getZoom() const;
    int getRowHeight() const;
    juce::Font getRowFont() const;

    /** The list order for an input: tokens containing it (case-sensitive) first, document words
        after the rest, then those starting with it, priority and text. */
    static int compareForInput (const TokenCollection::Token* a, const TokenCollection::Token* b,
                                const juce::String& input);

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    juce::DropShadow shadow{ juce::Colours::black.withAlpha ((juce::uint8) 178), 5, {} };
    juce::OwnedArray<Item> items;
    int selectedIndex = 0;
    juce::Range<int> displayedRange;
    juce::String currentInput;
    TokenCollection::List allTokens;
    TokenCollection::Ptr collection;
    juce::ScrollBar scrollBar{ true };
    vezu::ScrollbarFader fader;
    bool helpAllowed = false;
    std::unique_ptr<HelpPopup> helpPopup;
    juce::WeakReference<TextEditor> editor;

private:
    void keepDisplayedRangeInside();

    JUCE_DECLARE_WEAK_REFERENCEABLE (Autocomplete)
};

} // namespace mcl
